/*
 * Checks how audio clips are built from raw samples, from a file on disk and from bytes in memory.
 * The sound files are assembled here byte by byte, so each expected sample can be worked out from
 * the integers passed in. Input that fails to load must give a null clip, while a valid file with
 * no samples must still give a clip.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace {

// Appends the value's bytes in host order, which matches WAV's little-endian fields on a
// little-endian machine.
void Put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// A 16-bit PCM WAV of interleaved frames.
std::string Wav(int channels, int rate, const std::vector<int16_t>& samples) {
  std::string s = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36, plus 2 per sample.
  Put32(s, static_cast<uint32_t>(36 + samples.size() * 2));
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, static_cast<uint16_t>(channels));
  Put32(s, static_cast<uint32_t>(rate));
  Put32(s, static_cast<uint32_t>(rate * channels * 2));
  Put16(s, static_cast<uint16_t>(channels * 2));
  Put16(s, 16);
  s += "data";
  Put32(s, static_cast<uint32_t>(samples.size() * 2));
  for (int16_t v : samples) Put16(s, static_cast<uint16_t>(v));
  return s;
}

TEST(AudioClip, CreateKeepsSamplesAndRate) {
  auto clip = AudioClip::Create("click", {0.5f, -0.5f, 0.25f});
  EXPECT_EQ(clip->Name(), "click");
  EXPECT_EQ(clip->Frequency(), 44100);
  EXPECT_EQ(clip->SampleCount(), 3u);
  EXPECT_FLOAT_EQ(clip->Length(), 3.0f / 44100.0f);
  // A rate of 0 falls back to 44100.
  EXPECT_EQ(AudioClip::Create("x", {}, 0)->Frequency(), 44100);
}

TEST(AudioClip, LoadsStereoWavAsMono) {
  const auto dir = std::filesystem::temp_directory_path() / ("mj_clip_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "coin.wav";
  {
    // The inner scope closes the stream, so the bytes are written out before Load reads the file.
    std::ofstream out(file, std::ios::binary);
    out << Wav(2, 22050, {16384, 0, -16384, -16384, 32767, 32767});
  }
  std::string error;
  auto clip = AudioClip::Load(file, &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->Name(), "coin");
  EXPECT_EQ(clip->Frequency(), 22050);
  ASSERT_EQ(clip->SampleCount(), 3u);
  // The first frame averages 16384 and 0 to 8192, and 8192 / 32768 = 0.25.
  EXPECT_NEAR(clip->Samples()[0], 0.25f, 1e-3f);
  EXPECT_NEAR(clip->Samples()[1], -0.5f, 1e-3f);
  EXPECT_NEAR(clip->Samples()[2], 1.0f, 1e-3f);
  std::filesystem::remove_all(dir);
}

TEST(AudioClip, BadInputIsNoClipWithAReason) {
  std::string error;
  EXPECT_FALSE(AudioClip::Load("/nonexistent/none.wav", &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
  const std::string junk = "this is not a sound file at all";
  EXPECT_FALSE(AudioClip::LoadFromMemory("junk", junk.data(), junk.size(), &error));
  EXPECT_EQ(error, "not a WAV or Ogg Vorbis file");
  // The right four-byte marker gets past format detection, so the error comes from decoding
  // instead.
  std::string badOgg = "OggS" + std::string(60, '\x01');
  EXPECT_FALSE(AudioClip::LoadFromMemory("bad", badOgg.data(), badOgg.size(), &error));
  EXPECT_EQ(error, "unreadable Ogg Vorbis data");
  // The header takes 44 bytes; 30 end it 10 bytes into the 16-byte format body.
  std::string truncated = Wav(1, 44100, {1, 2, 3, 4}).substr(0, 30);
  EXPECT_FALSE(AudioClip::LoadFromMemory("cut", truncated.data(), truncated.size(), &error));
  EXPECT_NE(error.find("WAV"), std::string::npos);
  EXPECT_FALSE(AudioClip::LoadFromMemory("none", nullptr, 0));
  // A well-formed file without sound is an empty clip.
  const std::string silent = Wav(1, 8000, {});
  auto empty = AudioClip::LoadFromMemory("silent", silent.data(), silent.size(), &error);
  ASSERT_TRUE(empty) << error;
  EXPECT_EQ(empty->SampleCount(), 0u);
  EXPECT_EQ(empty->Frequency(), 8000);
}

}  // namespace
