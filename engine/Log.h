#pragma once
// The game's one log. Every subsystem writes tagged lines here ("[Save] ...", "[Story] ...");
// by default they go to stderr, a sink can take them instead (the engine's log file, a test).
// Safe to call from any thread: sinks run under one lock, so keep them short.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Log {

enum class Level { Info, Warning, Error };

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(Level level, std::string_view text);

using Sink = std::function<void(Level, std::string_view)>;
// Replaces the sink; an empty sink restores the stderr default. Returns the previous one.
Sink SetSink(Sink sink);

const char* LevelName(Level level);

// Collects every line written while it lives, for tests; restores the previous sink after.
class Capture {
 public:
  struct Entry {
    Level level;
    std::string text;
  };
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Entry> Entries() const;
  // True when some line of the level (any level when omitted) contains the fragment.
  bool Has(std::string_view fragment) const;
  bool Has(Level level, std::string_view fragment) const;
  void Clear();

 private:
  struct State;
  std::unique_ptr<State> state;
  Sink previous;
};

}  // namespace Log
