#pragma once
// The two failures the puzzle model raises. FormatError: outside text (a level or picture file,
// a step) that does not follow its format. IndexError: a cell, stone, jar id or colour outside
// the array it indexes; the operation stops before anything is written.

#include <stdexcept>
#include <string>

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IndexError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};
