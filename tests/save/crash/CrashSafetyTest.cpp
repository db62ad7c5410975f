// The write order of SaveManager::Save under a real crash: a child process saves in a loop and
// is killed with SIGKILL at random moments; after every kill the parent loads and checks that the
// record is one that was completely written, and no older than the save before the last one.
// Then one save is killed as it enters each of its system calls in turn, the main file whole or
// already broken, and the same is checked after each kill.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "engine/Log.h"
#include "save/SaveManager.h"
#include "../SaveTestSupport.h"

namespace {

namespace fs = std::filesystem;
using CrashSafetyTest = SaveDirTest;

constexpr int KeysPerSave = 150;

// Save number n: every part of the record carries n, so a mix of two saves shows.
void FillRecord(SaveData& d, int32_t n) {
  d.runsPlayed = n;
  d.coins = n * 3;
  d.stars.assign(50, n % 4);
  d.grantedTransactions.clear();
  for (int k = 0; k < KeysPerSave; ++k) d.grantedTransactions.push_back("save" + std::to_string(n) + "-" + std::to_string(k));
  d.farewells.assign(1, std::string(static_cast<size_t>(n % 997), 'x'));
}

// Empty text when the record is whole, else what is wrong with it.
std::string Check(const SaveData& d) {
  const int32_t n = d.runsPlayed;
  if (n == 0) return d == SaveData() ? "" : "unsaved record with changes";
  SaveData want;
  FillRecord(want, n);
  want.updatedAtUnixMs = d.updatedAtUnixMs;
  return d == want ? "" : "record " + std::to_string(n) + " is not the one written";
}

// The child: continue from what is on disk, report each completed save on the pipe.
[[noreturn]] void Writer(int reportFd) {
  SaveManager::Reset();
  int32_t n = SaveManager::Data().runsPlayed;
  while (true) {
    FillRecord(SaveManager::Data(), ++n);
    if (!SaveManager::Save("kill_test")) _exit(2);
    if (::write(reportFd, &n, sizeof n) != sizeof n) _exit(3);
  }
}

TEST_F(CrashSafetyTest, KilledWritersAlwaysLeaveTheLastOrTheInFlightSave) {
  std::mt19937 random(20261223);
  const auto start = std::chrono::steady_clock::now();
  int32_t loaded = 0;  // the record the last check loaded
  int kills = 0, completed = 0;
  // Thousands of saves over a few hundred kills. The cap only guards against a stuck disk: a busy
  // machine (sanitizers, parallel tests) needs far longer than the usual few seconds.
  while ((completed < 3000 || kills < 200) && std::chrono::steady_clock::now() - start < std::chrono::seconds(180)) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      Writer(fds[1]);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    ++kills;

    int32_t last = loaded, n = 0;  // the newest save the child reported complete
    while (::read(fds[0], &n, sizeof n) == sizeof n) {
      last = n;
      ++completed;
    }
    ::close(fds[0]);

    SaveManager::Reset();
    Log::Capture capture;
    const SaveData& d = SaveManager::Data();
    ASSERT_EQ(Check(d), "") << "after kill " << kills;
    ASSERT_FALSE(capture.Has(Log::Level::Warning, "[Save]")) << "after kill " << kills << ": a file was unreadable";
    // The reported save, or the next one when it completed but the report did not get out.
    ASSERT_GE(d.runsPlayed, last) << "after kill " << kills;
    ASSERT_LE(d.runsPlayed, last + 1) << "after kill " << kills;
    loaded = d.runsPlayed;
  }
  // Enough of both to have hit every step of a save many times; a loaded sanitizer build reaches
  // the time cap with a few thousand kills but fewer completed saves.
  EXPECT_GE(kills, 50);
  EXPECT_GE(completed, 500);
  std::cout << "[ INFO     ] " << kills << " kills, " << completed << " completed saves\n";
}

// The states a crash can leave between the steps of a save, set up by hand.
TEST_F(CrashSafetyTest, EveryIntermediateStateLoadsTheNewestCompleteSave) {
  auto text = [](int32_t n) {
    SaveData d;
    FillRecord(d, n);
    return SaveManager::ToJson(d);
  };
  struct Case {
    const char* state;
    int32_t main, backup, temp;  // 0: absent, -1: a write cut short
    int32_t want;
    bool warns;  // a broken main or backup is reported
  };
  const Case cases[] = {
      {"temporary half written", 2, 1, -1, 2, false},
      {"temporary complete, not yet renamed", 2, 1, 3, 2, false},
      {"main moved to the backup", 0, 2, 3, 2, false},
      {"temporary renamed over main", 3, 2, 0, 3, false},
      {"first save, temporary half written", 0, 0, -1, 0, false},
      {"first save, temporary complete, not yet renamed", 0, 0, 1, 1, false},
      {"a broken main moved over the backup, temporary complete", 0, -1, 3, 3, true},
      {"all three cut short", -1, -1, -1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    for (const auto& path : {SaveManager::PathMain(), SaveManager::PathBackup(), SaveManager::PathTemp()}) fs::remove(path);
    auto place = [&](const fs::path& path, int32_t n) {
      if (n > 0) WriteText(path, text(n));
      if (n < 0) WriteText(path, text(9).substr(0, 100));
    };
    place(SaveManager::PathMain(), c.main);
    place(SaveManager::PathBackup(), c.backup);
    place(SaveManager::PathTemp(), c.temp);
    SaveManager::Reset();
    Log::Capture capture;
    EXPECT_EQ(SaveManager::Data().runsPlayed, c.want);
    EXPECT_EQ(capture.Has(Log::Level::Warning, "[Save]"), c.warns);
  }
}

std::string TextOf(int32_t n) {
  SaveData d;
  FillRecord(d, n);
  return SaveManager::ToJson(d);
}

enum class Outcome { Killed, Finished, Untraceable };

// Runs one save of record `n` in a traced child and kills it as it enters its `stop`-th system
// call, before the call runs. Between two calls only memory changes, so stopping at each entry
// in turn sees every state the files pass through.
Outcome SaveKilledAtSystemCall(int32_t n, int stop) {
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return Outcome::Finished;
  }
  if (pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(4);
    Log::Capture quiet;
    SaveManager::Reset();
    FillRecord(SaveManager::Data(), n);
    ::raise(SIGSTOP);  // the tracer takes over from here: only the save runs traced
    _exit(SaveManager::Save("kill_test") ? 0 : 2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 4) return Outcome::Untraceable;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int signal = 0;
  for (int entered = 0;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed, status " << status;
      return Outcome::Finished;
    }
    signal = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
    if (signal != 0) continue;
    __ptrace_syscall_info info{};
    ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY && ++entered == stop) break;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return Outcome::Killed;
}

TEST_F(CrashSafetyTest, ASaveKilledAtEachOfItsSystemCallsLeavesTheOldOrTheNewRecord) {
  struct Case {
    const char* state;
    std::optional<std::string> main, backup, temp;
    int32_t old;  // the record the game loads before the save
  };
  const std::string cut = TextOf(2).substr(0, 100);
  const Case cases[] = {
      {"main whole", TextOf(2), TextOf(1), std::nullopt, 2},
      {"main garbage", std::string("garbage"), TextOf(1), std::nullopt, 1},
      {"main a write cut short", cut, TextOf(1), std::nullopt, 1},
      {"main empty", std::string(), TextOf(1), std::nullopt, 1},
      {"main missing", std::nullopt, TextOf(1), std::nullopt, 1},
      {"only a finished temporary file loads", std::string("garbage"), cut, TextOf(2), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    bool finished = false;
    for (int stop = 1; !finished && !HasFailure(); ++stop) {
      SCOPED_TRACE("killed entering system call " + std::to_string(stop));
      for (const auto& path : {SaveManager::PathMain(), SaveManager::PathBackup(), SaveManager::PathTemp()})
        fs::remove(path);
      if (c.main) WriteText(SaveManager::PathMain(), *c.main);
      if (c.backup) WriteText(SaveManager::PathBackup(), *c.backup);
      if (c.temp) WriteText(SaveManager::PathTemp(), *c.temp);
      const Outcome outcome = SaveKilledAtSystemCall(3, stop);
      if (outcome == Outcome::Untraceable) GTEST_SKIP() << "this machine does not let a process trace its child";
      finished = outcome == Outcome::Finished;
      SaveManager::Reset();
      Log::Capture quiet;
      const SaveData& d = SaveManager::Data();
      EXPECT_EQ(Check(d), "");
      if (finished) {
        EXPECT_EQ(d.runsPlayed, 3);
      } else {
        EXPECT_TRUE(d.runsPlayed == c.old || d.runsPlayed == 3) << "loaded record " << d.runsPlayed;
      }
    }
  }
}

}  // namespace
