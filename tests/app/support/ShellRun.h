#pragma once
// The tests that drive the built game binary run it through the shell, as a script would.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

// `s` as one word of a shell command, whatever it holds.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ShellOutcome {
  int code = -1;  // the exit status; -1 when it did not exit normally or could not start
  std::string out;
};

// Runs `command` through the shell and gathers what it writes to its standard output.
inline ShellOutcome ShellRun(const std::string& command) {
  ShellOutcome r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
