// The checked atomic write on faulty disks: every failure is reported with its reason, the old
// file stays as it was, and no temporary file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "engine/Paths.h"
#include "engine/prefs/AtomicFile.h"
#include "tests/app/support/TempFolder.h"
#include "tests/support/SmallDisk.h"

namespace fs = std::filesystem;

namespace {

enum class Fault { DevFullAtTheTemporaryName, FullFileSystem, ReadOnlyFileSystem };

void PrintTo(Fault f, std::ostream* os) { *os << static_cast<int>(f); }

class AtomicFileOnAFaultyDisk : public ::testing::TestWithParam<Fault> {};

TEST_P(AtomicFileOnAFaultyDisk, FailsWithItsReasonAndKeepsTheOldFile) {
  TempFolder folder("mj-atomic-");
  std::unique_ptr<SmallDisk> disk;
  const fs::path dir = folder.path / "disk";
  fs::create_directories(dir);
  if (GetParam() != Fault::DevFullAtTheTemporaryName) {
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
  }
  EXPECT_FALSE(AtomicFile::Write(file, std::string(8192, 'n'), error));
  EXPECT_NE(error.find(reason), std::string::npos) << error;
  EXPECT_EQ(Paths::ReadFile(file).value_or("(none)"), "{\"old\":true}");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "state.json.tmp")));
}

INSTANTIATE_TEST_SUITE_P(EachFault, AtomicFileOnAFaultyDisk,
                         ::testing::Values(Fault::DevFullAtTheTemporaryName, Fault::FullFileSystem,
                                           Fault::ReadOnlyFileSystem),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           switch (info.param) {
                             case Fault::DevFullAtTheTemporaryName: return "DevFullAtTheTemporaryName";
                             case Fault::FullFileSystem: return "FullFileSystem";
                             case Fault::ReadOnlyFileSystem: return "ReadOnlyFileSystem";
                           }
                           return "Unknown";
                         });

}  // namespace
