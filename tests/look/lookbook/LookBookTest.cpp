/*
 * Runs the whole look book export into a temporary folder and reads the files back as raw bytes,
 * checking the PNG signature of each sheet and the WAV header of each sound. A second test makes
 * the export fail and expects a message.
 */
#include "tools/lookbook/LookBook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/Paths.h"
#include "look/SfxSynth.h"
#include "save/SaveManager.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, which the size checks then report.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies the bytes because the offset need not be aligned. They are taken in host order, so the
// WAV checks need a little-endian machine, and the caller makes sure that at + 4 bytes exist.
uint32_t U32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
uint16_t U16(const std::string& s, size_t at) {
  uint16_t v;
  std::memcpy(&v, s.data() + at, 2);
  return v;
}

TEST(LookBookTest, WritesEverySheetAndSound) {
  const fs::path dir = fs::temp_directory_path() / ("mj_lookbook_" + std::to_string(::getpid()));
  // The override comes before the reset so that the save record is looked for in the temporary
  // folder.
  Paths::SetDataDirOverride(dir / "data");
  SaveManager::Reset();
  std::string error;
  ASSERT_TRUE(LookBook::Write(dir / "out", error)) << error;

  for (const std::string& name : LookBook::SheetNames()) {
    const std::string png = ReadAll(dir / "out" / name);
    ASSERT_GT(png.size(), 1000u) << name;
    EXPECT_EQ(png.substr(1, 3), "PNG") << name;
  }
  SfxSynth::ResetNoise();
  for (const auto& [name, samples] : SfxSynth::Bank()) {
    // The offsets below are those of the plain 44-byte header, with the data size at 40: two bytes
    // for each mono sample.
    const std::string wav = ReadAll(dir / "out" / (name + ".wav"));
    ASSERT_GE(wav.size(), 44u) << name;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(U16(wav, 22), 1) << name << ": mono";
    EXPECT_EQ(U32(wav, 24), 44100u) << name;
    EXPECT_EQ(U16(wav, 34), 16) << name;
    EXPECT_EQ(U32(wav, 40), samples.size() * 2) << name;
  }

  SaveManager::Reset();
  Paths::SetDataDirOverride({});
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(LookBookTest, ReportsAFolderItCannotMake) {
  const fs::path file = fs::temp_directory_path() / ("mj_lookbook_file_" + std::to_string(::getpid()));
  std::ofstream(file) << "x";
  std::string error;
  // A regular file cannot be a parent folder, so creating sub fails.
  EXPECT_FALSE(LookBook::Write(file / "sub", error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  fs::remove(file);
}

}  // namespace
