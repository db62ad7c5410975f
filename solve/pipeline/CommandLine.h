#pragma once
// levelpipe's command line. One table declares every command: its arguments, a line of help and
// the options it takes. Parsing guarantees that the command exists, has its number of arguments
// and was given only options it takes; anything else is a UsageError that names the word at
// fault, so an option a command would ignore can never run it over more than was asked.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CommandLine {
 public:
  std::string Command;
  std::vector<std::string> Args;              // the command's own arguments
  std::map<std::string, std::string> Options;  // the options given; "" for a flag such as --write
  bool Help = false;                           // --help or -h: nothing else was checked

  // The words after the program name.
  static CommandLine Parse(const std::vector<std::string>& words);
  // The --help text, its command list drawn from the table.
  static std::string Usage();

  bool Has(const std::string& option) const { return Options.count(option) > 0; }
  // The option's value as an integer; fallback when it was not given.
  int32_t Int(const std::string& option, int32_t fallback) const;
  // Text as an integer; a UsageError naming `what` otherwise.
  static int32_t Int(const std::string& text, const std::string& what);
};
