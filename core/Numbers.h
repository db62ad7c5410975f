#pragma once
// Number rules shared by the model, the generator and the file formats, fixed to the bit:
// rounding to nearest with ties to even, strict 32-bit integer parsing of outside text, and the
// short "0.###" number text of the level files (culture-free).

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace Numbers {

// Nearest integer, ties to the even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), independent of the
// floating-point rounding mode.
double Nearest(double value);

// A decimal 32-bit integer: optional surrounding blanks, optional sign, digits. Anything else,
// or a value out of range, throws FormatError naming `what` and the offending text.
int32_t ParseInt(std::string_view text, std::string_view what);

// The value written with at most three decimals, no trailing zeros, '.' as separator, no group
// separators: 71.5, 0.25, 3, 0.124 for 0.1239. The value is first taken to 15 significant
// digits, then the third decimal is rounded half away from zero (0.0625 -> 0.063).
std::string Short(double value);

// Correctly rounded decimal parsing, as std::from_chars in its general format: the number at
// `first` (no leading blanks or '+'), its end and errc in the result. Not every standard library
// has the floating-point forms, so every build uses this one.
std::from_chars_result FromChars(const char* first, const char* last, double& value);
std::from_chars_result FromChars(const char* first, const char* last, float& value);

// The shortest digits that read back to the same double, as std::to_chars writes them: plain
// (fixed or scientific, whichever is shorter, fixed on a tie) and always scientific ("1.5e+20").
std::string ToChars(double value);
std::string ToCharsScientific(double value);

}  // namespace Numbers
