/*
 * Keeps the window's size and full-screen flag in a small text file. Load parses that file at
 * start, and its result can seed the tracker. Note then records each new state with its time, and
 * Tick writes the latest one once it has stayed unchanged long enough. Flush writes without
 * waiting. The tracker compares the latest state with the last one written, so an unchanged window
 * causes no write.
 */
#include "engine/sdl/WindowMemory.h"

#include <charconv>
#include <sstream>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/prefs/AtomicFile.h"

namespace {

// The whole string has to be one decimal int: from_chars stops at the first bad character, so
// "12px" fails the end check, and an overflowing number sets ec.
bool ParseInt(const std::string& s, int& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

std::filesystem::path WindowMemory::FilePath() { return Paths::DataDir() / FileName; }

bool WindowMemory::Parse(const std::string& text, WindowState& out, std::string& error) {
  WindowState s;
  bool haveW = false, haveH = false, haveF = false;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::istringstream words(line);
    std::string key, value, extra;
    words >> key >> value;
    int v = 0;
    // Reading a third word has to fail, so "width 800 px" is rejected as a whole.
    if (value.empty() || (words >> extra) || !ParseInt(value, v)) {
      error = "line " + std::to_string(number) + " is not \"key number\"";
      return false;
    }
    // One pointer serves two checks: null means an unknown key, and a flag already set means a
    // duplicate.
    bool* seen = key == "width" ? &haveW : key == "height" ? &haveH : key == "fullscreen" ? &haveF : nullptr;
    if (!seen) {
      error = "unknown key \"" + key + "\" on line " + std::to_string(number);
      return false;
    }
    if (*seen) {
      error = "\"" + key + "\" given twice";
      return false;
    }
    *seen = true;
    if (key == "fullscreen") {
      if (v != 0 && v != 1) {
        error = "fullscreen must be 0 or 1, got " + value;
        return false;
      }
      s.fullscreen = v == 1;
      continue;
    }
    if (v < MinSide || v > MaxSide) {
      error = key + " " + value + " is outside " + std::to_string(MinSide) + " to " + std::to_string(MaxSide);
      return false;
    }
    (key == "width" ? s.width : s.height) = v;
  }
  if (!haveW || !haveH) {
    error = "width and height are required";
    return false;
  }
  // Assigned only after every check has passed, so a failed parse leaves the caller's state
  // untouched.
  out = s;
  return true;
}

std::string WindowMemory::Format(const WindowState& s) {
  return "width " + std::to_string(s.width) + "\nheight " + std::to_string(s.height) + "\nfullscreen " +
         (s.fullscreen ? "1" : "0") + "\n";
}

std::optional<WindowState> WindowMemory::Load() {
  const auto file = FilePath();
  const auto text = Paths::ReadFile(file);
  if (!text) return std::nullopt;  // first run
  WindowState s;
  std::string error;
  if (!Parse(*text, s, error)) {
    Log::Warning("[Window] ignoring " + file.string() + ": " + error);
    return std::nullopt;
  }
  return s;
}

bool WindowMemory::Save(const WindowState& s) {
  const auto file = FilePath();
  std::string error;
  if (!AtomicFile::Write(file, Format(s), error)) {
    Log::Error("[Window] cannot write " + file.string() + ": " + error);
    return false;
  }
  return true;
}

void WindowMemory::Note(const WindowState& state, double now) {
  // Repeating the same state keeps the old time; otherwise a call every frame would postpone the
  // write forever.
  if (state == latest) return;
  latest = state;
  changedAt = now;
}

bool WindowMemory::Tick(double now) {
  // With changes at 10.0 and 10.3 seconds, the write waits until 10.8. A window put back to its
  // written state needs none.
  if (latest == written || now - changedAt < SettleSeconds) return false;
  // A failed write is logged and retried at the next change or at quit, not every frame.
  if (Save(latest)) written = latest;
  else changedAt = now + 3600;
  return true;
}

void WindowMemory::Flush() {
  if (latest != written && Save(latest)) written = latest;
}
