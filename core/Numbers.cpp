/*
 * Converts between numbers and decimal text by working on the digits as characters. The two
 * FromChars overloads share one Parse template, which puts the standard's range errors on top of
 * fast_float. ToChars and ToCharsScientific share ShortestOf, which reduces fmt's shortest text to
 * a sign, digits and a decimal exponent; ToChars then compares the lengths of both notations.
 * Short goes its own way and rounds snprintf digits as text. No function here keeps state between
 * calls.
 */
#include "core/Numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include "core/Errors.h"
#include "core/Text.h"

namespace Numbers {

double Nearest(double value) {
  if (!std::isfinite(value)) return value;
  const double floor = std::floor(value);
  const double rest = value - floor;
  if (rest < 0.5) return floor;
  if (rest > 0.5) return floor + 1.0;
  // A tie goes to floor when that is even. fmod gives -1 for an odd negative floor, so the test is
  // against 0: for -2.5, floor is -3 and the result is -3 + 1 = -2.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

int32_t ParseInt(std::string_view text, std::string_view what) {
  std::string_view t = Text::Trim(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  auto fail = [&](const char* why) {
    throw FormatError(std::string(what) + " " + why + ": '" + std::string(text) + "'");
  };
  if (t.empty()) fail("is not an integer");
  int64_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') fail("is not an integer");
    value = value * 10 + (c - '0');
    // 2147483648 passes here because it is valid after a minus sign; the check below rejects it
    // when positive. Stopping at once also keeps the 64-bit value from overflowing on a long run
    // of digits.
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) fail("is out of range");
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
    fail("is out of range");
  }
  return static_cast<int32_t>(value);
}

std::string Short(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0.0) return "0";
  const bool negative = value < 0;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  // buf is "d.dddddddddddddde+XX": 15 significant digits and a decimal exponent.
  std::string digits;
  digits.push_back(buf[0]);
  // Position 1, the decimal separator, is skipped, so a locale that writes a comma there changes
  // nothing.
  digits.append(buf + 2, buf + 16);
  int point = std::atoi(buf + 17) + 1;  // digits before the decimal point

  // Digits up to the third decimal stay and the next one decides the rounding. 9.9996 has point 1
  // and keep 4: the 6 rounds 9999 up, the carry runs off the front, point becomes 2 and the result
  // is 10.
  const int keep = point + 3;
  if (keep < 0) return "0";
  if (keep < static_cast<int>(digits.size())) {
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits.insert(digits.begin(), '1');
        ++point;
      }
    }
  }
  while (!digits.empty() && digits.back() == '0' && static_cast<int>(digits.size()) > point) digits.pop_back();
  // Tested before the sign is written, so -0.0001 gives 0 and not -0; its keep is 0, which leaves
  // no digits at all.
  if (digits.find_first_not_of('0') == std::string::npos) return "0";

  std::string out = negative ? "-" : "";
  if (point <= 0) {
    out += "0";
  } else {
    for (int i = 0; i < point; ++i) out += i < static_cast<int>(digits.size()) ? digits[i] : '0';
  }
  std::string fraction;
  for (int i = point; i < static_cast<int>(digits.size()); ++i) fraction += i < 0 ? '0' : digits[i];
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

namespace {

template <typename T>
std::from_chars_result Parse(const char* first, const char* last, T& value) {
  T parsed{};
  const auto r = fast_float::from_chars(first, last, parsed);
  if (r.ec != std::errc()) return {r.ptr, r.ec};
  // fast_float saturates to infinity or zero; the standard calls that out of range and leaves
  // the value untouched.
  const std::string_view text(first, static_cast<size_t>(r.ptr - first));
  const bool named = text.find_first_of("iInN") != std::string_view::npos;  // inf, nan
  const bool overflow = !named && std::isinf(parsed);
  // A zero is an underflow only if the mantissa holds a nonzero digit: 1e-999 does, while 0e5 is a
  // true zero, which is why the exponent is cut off before the search.
  const bool underflow = parsed == 0 && text.substr(0, text.find_first_of("eE")).find_first_of("123456789") != std::string_view::npos;
  if (overflow || underflow) return {r.ptr, std::errc::result_out_of_range};
  value = parsed;
  return {r.ptr, r.ec};
}

}  // namespace

std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return Parse(first, last, value);
}

std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return Parse(first, last, value);
}

namespace {

// The shortest round-trip digits of a finite value (no leading or trailing zeros, "0" for zero)
// and the decimal exponent of the first one, read from fmt's shortest text.
struct Shortest {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The exponent starts from the digits before the point, adds the written exponent and drops by one
// for each leading zero. 0.00125 starts at 0, meets three zeros and ends with digits 125 and
// exponent -3.
Shortest ShortestOf(double value) {
  const std::string text = fmt::format("{}", value);  // "-ddd.ddd" or "-d.ddde+XX"
  Shortest out;
  out.negative = text[0] == '-';
  const size_t e = text.find('e');
  const std::string_view mantissa = std::string_view(text).substr(out.negative ? 1 : 0, e - (out.negative ? 1 : 0));
  const size_t point = mantissa.find('.');
  int exponent = static_cast<int>(point == std::string_view::npos ? mantissa.size() : point) - 1;
  if (e != std::string::npos) exponent += std::atoi(text.c_str() + e + 1);
  for (char c : mantissa) {
    if (c == '.') continue;
    if (out.digits.empty() && c == '0') {
      --exponent;
      continue;
    }
    out.digits.push_back(c);
  }
  while (!out.digits.empty() && out.digits.back() == '0') out.digits.pop_back();
  // Zero has lost all its digits and moved the exponent down, so both are set afresh; the sign
  // stays, so -0.0 is written as -0.
  if (out.digits.empty()) return {out.negative, "0", 0};
  out.exponent = exponent;
  return out;
}

std::string ScientificText(const Shortest& s) {
  std::string out = s.negative ? "-" : "";
  out += s.digits[0];
  if (s.digits.size() > 1) out += "." + s.digits.substr(1);
  out += s.exponent < 0 ? "e-" : "e+";
  const std::string magnitude = std::to_string(std::abs(s.exponent));
  if (magnitude.size() < 2) out += '0';
  return out + magnitude;
}

}  // namespace

std::string ToCharsScientific(double value) {
  if (!std::isfinite(value)) return fmt::format("{}", value);
  return ScientificText(ShortestOf(value));
}

std::string ToChars(double value) {
  if (!std::isfinite(value)) return fmt::format("{}", value);
  const Shortest s = ShortestOf(value);
  const std::string scientific = ScientificText(s);
  const int count = static_cast<int>(s.digits.size());
  std::string fixed;
  if (s.exponent >= count - 1) {
    // A whole number: fixed notation shows its exact value, not the shortest digits padded.
    fixed = fmt::format("{:.0f}", value);
  } else {
    fixed = s.negative ? "-" : "";
    if (s.exponent < 0) {
      fixed += "0." + std::string(-s.exponent - 1, '0') + s.digits;
    } else {
      fixed += s.digits.substr(0, s.exponent + 1) + "." + s.digits.substr(s.exponent + 1);
    }
  }
  // 100000 becomes 1e+05, five characters against six; 0.001 ties with 1e-03 and stays fixed.
  return fixed.size() <= scientific.size() ? fixed : scientific;
}

}  // namespace Numbers
