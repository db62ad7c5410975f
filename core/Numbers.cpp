#include "core/Numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/Errors.h"
#include "core/Text.h"

namespace Numbers {

double Nearest(double value) {
  if (!std::isfinite(value)) return value;
  const double floor = std::floor(value);
  const double rest = value - floor;
  if (rest < 0.5) return floor;
  if (rest > 0.5) return floor + 1.0;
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
  digits.append(buf + 2, buf + 16);
  int point = std::atoi(buf + 17) + 1;  // digits before the decimal point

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

}  // namespace Numbers
