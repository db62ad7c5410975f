#pragma once
// A tiny writer for the flat JSON objects the bridge sends (event payloads of its own, product
// lists). Keys are written as given (they are constants of the code); string values are escaped.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace KestrelSDK::Json {

// No value (null), a boolean, an integer, a double or a string.
using Value = std::variant<std::monostate, bool, int64_t, double, std::string>;
using Pairs = std::vector<std::pair<std::string, Value>>;

// {"k1":v1,"k2":v2} in the order given, no white space.
std::string Object(const Pairs& pairs);

// Backslash, quotation mark, line feed and carriage return escaped (in that order); nothing else.
std::string Escape(std::string_view text);

// A new random GUID as 32 lower-case hexadecimal digits, no separators.
std::string NewGuidHex();

}  // namespace KestrelSDK::Json
