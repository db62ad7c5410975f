/*
 * Passes each log line to the installed sink, or to stderr when there is none, under one mutex
 * shared by the whole process. Capture is built on the same sink slot: it installs a recording
 * sink and puts the former one back when it ends, so overlapping captures must end in reverse
 * order of creation.
 */
#include "engine/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace Log {
namespace {

// A function-local static is built on first use, so logging also works during static
// initialisation.
std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

Sink& CurrentSink() {
  static Sink sink;
  return sink;
}

}  // namespace

const char* LevelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "?";
}

void Write(Level level, std::string_view text) {
  // The lock stays held while the sink runs and is not recursive, so a sink must not log or call
  // SetSink itself.
  std::lock_guard guard(SinkLock());
  if (CurrentSink()) {
    CurrentSink()(level, text);
    return;
  }
  // A string_view need not end in a null byte, hence the explicit length.
  std::fprintf(stderr, "%s: %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
}

void Info(std::string_view text) { Write(Level::Info, text); }
void Warning(std::string_view text) { Write(Level::Warning, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

Sink SetSink(Sink sink) {
  std::lock_guard guard(SinkLock());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

struct Capture::State {
  mutable std::mutex lock;
  std::vector<Entry> entries;
};

Capture::Capture() : state(std::make_unique<State>()) {
  State* s = state.get();
  previous = SetSink([s](Level level, std::string_view text) {
    std::lock_guard guard(s->lock);
    s->entries.push_back({level, std::string(text)});
  });
}

Capture::~Capture() {
  // SetSink waits for the lock, so no writer is still using the recording sink when state is
  // freed.
  SetSink(std::move(previous));
}

std::vector<Capture::Entry> Capture::Entries() const {
  std::lock_guard guard(state->lock);
  return state->entries;
}

bool Capture::Has(std::string_view fragment) const {
  std::lock_guard guard(state->lock);
  for (const auto& e : state->entries)
    if (e.text.find(fragment) != std::string::npos) return true;
  return false;
}

bool Capture::Has(Level level, std::string_view fragment) const {
  std::lock_guard guard(state->lock);
  for (const auto& e : state->entries)
    if (e.level == level && e.text.find(fragment) != std::string::npos) return true;
  return false;
}

void Capture::Clear() {
  std::lock_guard guard(state->lock);
  state->entries.clear();
}

}  // namespace Log
