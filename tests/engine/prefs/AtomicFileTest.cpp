// The checked atomic write on faulty disks: every failure is reported with its reason, the old
// file stays as it was, and no temporary file is left behind.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Paths.h"
#include "engine/prefs/AtomicFile.h"
#include "tests/app/support/TempFolder.h"
#include "tests/support/SmallDisk.h"

namespace fs = std::filesystem;

// Failures no local file system gives on demand, injected at the system-call boundary: a close
// that reports a failed write-back (as a network file system may) and a folder that cannot be
// synced. Armed by a test for its next such call only; every other call passes through.
namespace {
std::atomic<bool> failNextTempClose{false};
std::atomic<bool> failNextFolderSync{false};

bool IsTemporary(int fd) {
  char link[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
  return n > 4 && std::string(link, static_cast<size_t>(n)).ends_with(".tmp");
}

bool IsFolder(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

extern "C" int close(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "close"));
  const bool fail = failNextTempClose.load() && IsTemporary(fd) && failNextTempClose.exchange(false);
  const int result = real(fd);
  if (!fail) return result;
  errno = EIO;
  return -1;
}

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  if (failNextFolderSync.load() && IsFolder(fd) && failNextFolderSync.exchange(false)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

namespace {

enum class Fault { DevFullAtTheTemporaryName, FullFileSystem, ReadOnlyFileSystem, CloseReportsAWriteBackError };

void PrintTo(Fault f, std::ostream* os) { *os << static_cast<int>(f); }

class AtomicFileOnAFaultyDisk : public ::testing::TestWithParam<Fault> {};

TEST_P(AtomicFileOnAFaultyDisk, FailsWithItsReasonAndKeepsTheOldFile) {
  TempFolder folder("mj-atomic-");
  std::unique_ptr<SmallDisk> disk;
  const fs::path dir = folder.path / "disk";
  fs::create_directories(dir);
  if (GetParam() == Fault::FullFileSystem || GetParam() == Fault::ReadOnlyFileSystem) {
    disk = std::make_unique<SmallDisk>(dir);
    if (!disk->Mounted()) GTEST_SKIP() << disk->Why();
  }
  const fs::path file = dir / "state.json";
  std::string error;
  ASSERT_TRUE(AtomicFile::Write(file, "{\"old\":true}", error)) << error;

  const char* reason = "No space left on device";
  switch (GetParam()) {
    case Fault::DevFullAtTheTemporaryName: fs::create_symlink("/dev/full", dir / "state.json.tmp"); break;
    case Fault::FullFileSystem: disk->FillUp(); break;
    case Fault::ReadOnlyFileSystem:
      ASSERT_TRUE(disk->MakeReadOnly());
      reason = "Read-only file system";
      break;
    case Fault::CloseReportsAWriteBackError:
      failNextTempClose = true;
      reason = "close: Input/output error";
      break;
  }
  EXPECT_FALSE(AtomicFile::Write(file, std::string(8192, 'n'), error));
  EXPECT_NE(error.find(reason), std::string::npos) << error;
  EXPECT_EQ(Paths::ReadFile(file).value_or("(none)"), "{\"old\":true}");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "state.json.tmp")));
}

INSTANTIATE_TEST_SUITE_P(EachFault, AtomicFileOnAFaultyDisk,
                         ::testing::Values(Fault::DevFullAtTheTemporaryName, Fault::FullFileSystem,
                                           Fault::ReadOnlyFileSystem, Fault::CloseReportsAWriteBackError),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           switch (info.param) {
                             case Fault::DevFullAtTheTemporaryName: return "DevFullAtTheTemporaryName";
                             case Fault::FullFileSystem: return "FullFileSystem";
                             case Fault::ReadOnlyFileSystem: return "ReadOnlyFileSystem";
                             case Fault::CloseReportsAWriteBackError: return "CloseReportsAWriteBackError";
                           }
                           return "Unknown";
                         });

// The new file is in place, but a crash could still lose its name: the caller must not count on it.
TEST(AtomicFile, AFolderThatCannotBeSyncedFailsTheWrite) {
  TempFolder folder("mj-atomic-");
  const fs::path file = folder.path / "state.json";
  std::string error;
  failNextFolderSync = true;
  EXPECT_FALSE(AtomicFile::Write(file, "{\"new\":true}", error));
  EXPECT_FALSE(failNextFolderSync);
  EXPECT_NE(error.find("sync folder: Input/output error"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(folder.path / "state.json.tmp"));
}

}  // namespace

// Two parts of the game may write one file at the same moment (two components of the SDK
// stand-in during a retried start). Each write must land whole, and the file ends as one of them.
TEST(AtomicFile, WritersOfOneFileAtOnceEachLandWhole) {
  TempFolder folder("mj-atomic-");
  const fs::path file = folder.path / "account.json";
  constexpr int threads = 6, writes = 40;
  std::atomic<int> failed{0};
  std::vector<std::string> payloads;
  for (int t = 0; t < threads; ++t) payloads.push_back(std::string(2000 + 500 * t, static_cast<char>('a' + t)));
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t) {
    writers.emplace_back([&, t] {
      std::string error;
      for (int i = 0; i < writes; ++i)
        if (!AtomicFile::Write(file, payloads[t], error)) ++failed;
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(failed.load(), 0);
  const auto text = Paths::ReadFile(file);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(std::find(payloads.begin(), payloads.end(), *text), payloads.end()) << "a torn file";
}
