#pragma once
// Small text helpers of the file readers: line and token splitting, trimming, and the removal
// of carriage returns that both file formats ask for.

#include <string>
#include <string_view>
#include <vector>

namespace Text {

bool IsBlank(char c);  // space, tab, line feed, carriage return, vertical tab, form feed
std::string_view Trim(std::string_view s);
std::string WithoutCarriageReturns(std::string_view s);
// Every piece between separators, empty ones kept ("a  b" by ' ' gives "a", "", "b").
std::vector<std::string_view> Split(std::string_view s, char sep);
// The non-empty pieces only.
std::vector<std::string_view> Tokens(std::string_view s, char sep);

}  // namespace Text
