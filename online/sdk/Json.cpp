/*
 * Builds flat JSON text by appending to one string, and makes random request ids. Object walks the
 * pairs once, picks the output form from the alternative each value holds, and sends text through
 * Escape and doubles through DoubleText. NewGuidHex stands apart from the writer and shares one
 * locked generator among its callers.
 */
#include "online/sdk/Json.h"

#include <cmath>
#include <mutex>
#include <random>

#include "core/Numbers.h"

namespace KestrelSDK::Json {

namespace {

std::string DoubleText(double value) {
  if (!std::isfinite(value)) return "null";  // JSON has no NaN or infinities
  return Numbers::ToChars(value);
}

}  // namespace

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Object(const Pairs& pairs) {
  std::string out = "{";
  bool first = true;
  // Keys are not checked for duplicates: a key given twice is written twice.
  for (const auto& [key, value] : pairs) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += key;
    out += "\":";
    if (std::holds_alternative<std::monostate>(value)) {
      out += "null";
    } else if (const bool* b = std::get_if<bool>(&value)) {
      out += *b ? "true" : "false";
    } else if (const int64_t* n = std::get_if<int64_t>(&value)) {
      out += std::to_string(*n);
    } else if (const double* d = std::get_if<double>(&value)) {
      out += DoubleText(*d);
    } else {
      out += '"';
      out += Escape(std::get<std::string>(value));
      out += '"';
    }
  }
  out += '}';
  return out;
}

std::string NewGuidHex() {
  static std::mutex lock;
  static std::mt19937_64 generator{std::random_device{}() ^
                                   (static_cast<uint64_t>(std::random_device{}()) << 32)};
  uint64_t halves[2];
  {
    // The generator's state is not thread-safe, so both draws happen under the lock; the
    // formatting below uses local data.
    std::lock_guard<std::mutex> guard(lock);
    halves[0] = generator();
    halves[1] = generator();
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 0; i < 32; ++i) {
    const uint64_t half = halves[i / 16];
    // Highest four bits first: i = 0 shifts halves[0] by 60, i = 15 by 0, and i = 16 starts
    // halves[1] at 60 again.
    out[i] = digits[(half >> ((15 - i % 16) * 4)) & 0xF];
  }
  return out;
}

}  // namespace KestrelSDK::Json
