/*
 * Fills a LaunchOptions from the argument vector in one left-to-right pass, matching flags exactly
 * and setting aside whatever it does not recognise. The first malformed value ends the pass with
 * an error text, and the fields read up to then stay filled in. Settings that depend on several
 * options wait until the loop is over, so the order of the flags does not matter.
 */
#include "engine/LaunchOptions.h"

#include <charconv>
#include <cstdio>

#include "engine/Paths.h"

namespace {

// from_chars stops quietly at the first character it cannot use, so "12x" would pass as 12 without
// the check that the whole string was consumed. Empty text fails too.
bool ParseInt(const std::string& s, int& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool LaunchOptions::Parse(int argc, const char* const* argv, LaunchOptions& out, std::string& error) {
  out = LaunchOptions{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advancing the shared index keeps the value from being read as a flag on the next turn.
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      if (!ParseInt(v, out.frames) || out.frames < 1) {
        error = "--frames needs a positive number, got \"" + v + "\"";
        return false;
      }
    } else if (arg == "--screenshot") {
      if (!value(out.screenshot)) return false;
    } else if (arg == "--data-dir") {
      if (!value(out.dataDir)) return false;
    } else if (arg == "--window") {
      if (!value(v)) return false;
      const size_t x = v.find('x');
      if (x == std::string::npos || !ParseInt(v.substr(0, x), out.width) || !ParseInt(v.substr(x + 1), out.height) ||
          out.width < 16 || out.height < 16 || out.width > 16384 || out.height > 16384) {
        error = "--window needs WIDTHxHEIGHT (16 to 16384), got \"" + v + "\"";
        return false;
      }
    } else if (arg == "--safe-inset") {
      if (!value(v)) return false;
      float l, b, r, t;
      char tail;
      // The extra %c detects trailing text: "0,34,0,21" converts 4 items, "0,34,0,21px" converts 5
      // and is refused.
      if (std::sscanf(v.c_str(), "%f,%f,%f,%f%c", &l, &b, &r, &t, &tail) != 4 || l < 0 || b < 0 || r < 0 || t < 0) {
        error = "--safe-inset needs LEFT,BOTTOM,RIGHT,TOP pixels, got \"" + v + "\"";
        return false;
      }
      out.insetLeft = l; out.insetBottom = b; out.insetRight = r; out.insetTop = t;
    } else {
      out.rest.push_back(arg);
    }
  }
  // A negative count here means --frames was not given, since accepted values start at 1.
  if (!out.screenshot.empty() && out.frames < 0) out.frames = 60;
  if (!out.dataDir.empty()) Paths::SetDataDirOverride(out.dataDir);
  return true;
}
