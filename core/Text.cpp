/*
 * Cuts and cleans text for parsing. Trim, Split and Tokens return views into the caller's
 * characters, which must outlive them; WithoutCarriageReturns builds a new string.
 */
#include "core/Text.h"

namespace Text {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string WithoutCarriageReturns(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '\r') out.push_back(c);
  }
  return out;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = s.find(sep, start);
    if (end == std::string_view::npos) {
      // The rest after the last separator is a piece even when empty: "a," gives "a" and "", and
      // empty text gives one empty piece.
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string_view> Tokens(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (std::string_view part : Split(s, sep)) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

}  // namespace Text
