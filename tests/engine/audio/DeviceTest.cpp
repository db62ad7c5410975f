#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"

namespace {

// SDL's "disk" driver writes the device's stream to a file: the test hears what was mixed.
TEST(AudioDevice, DiskDriverWritesTheMix) {
  AudioMixer::Reset();
  const auto file = std::filesystem::temp_directory_path() / ("mj_audio_" + std::to_string(::getpid()) + ".raw");
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ASSERT_TRUE(AudioDevice::Open("disk"));
  EXPECT_TRUE(AudioDevice::IsOpen());
  EXPECT_EQ(AudioDevice::DriverName(), "disk");
  EXPECT_TRUE(AudioDevice::Open("disk"));  // already open

  AudioSource source;
  source.SetClip(AudioClip::Create("hum", {0.5f, 0.25f}));
  source.SetLoop(true);
  source.SetVolume(0.5f);
  source.Play();
  // Sources keep being driven from this thread while the device thread mixes.
  for (int i = 0; i < 30; ++i) {
    source.SetPitch(i % 2 ? 1.0f : 1.0f);
    (void)source.IsPlaying();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // With a device open the frame clock does not advance the mixer a second time.
  AudioMixer::StartCapture();
  AudioDevice::Update(1.0f);
  EXPECT_TRUE(AudioMixer::TakeCapture().empty());
  AudioMixer::StopCapture();
  AudioDevice::Close();
  EXPECT_FALSE(AudioDevice::IsOpen());
  AudioDevice::Close();  // harmless

  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  ASSERT_GE(bytes.size(), sizeof(float) * 4);
  const auto* samples = reinterpret_cast<const float*>(bytes.data());
  const size_t count = bytes.size() / sizeof(float);
  int loud = 0;
  for (size_t i = 0; i < count; ++i) {
    const float v = samples[i];
    ASSERT_TRUE(v == 0.0f || std::abs(v - 0.25f) < 1e-6f || std::abs(v - 0.125f) < 1e-6f) << v;
    if (v != 0.0f) ++loud;
  }
  EXPECT_GT(loud, 1000);  // 0.3 s of stereo hum at 44100 Hz, give or take the driver's pacing
}

TEST(AudioDevice, UnknownDriverFallsBackToAWorkingOne) {
  ASSERT_TRUE(AudioDevice::Open("no-such-driver"));
  EXPECT_FALSE(AudioDevice::DriverName().empty());
  EXPECT_NE(AudioDevice::DriverName(), "no-such-driver");
  AudioDevice::Close();
}

// Where no card is there, the sound library's own complaints stay off stderr; the game's one
// warning line says it instead.
TEST(AudioDevice, AMissingCardWritesNothingOfItsOwnToStderr) {
  const auto file = std::filesystem::temp_directory_path() / ("mj_stderr_" + std::to_string(::getpid()) + ".txt");
  std::fflush(stderr);
  const int saved = ::dup(2);
  FILE* sink = std::fopen(file.c_str(), "w");
  ASSERT_NE(sink, nullptr);
  ::dup2(::fileno(sink), 2);
  const bool opened = AudioDevice::Open("alsa");
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(sink);
  AudioDevice::Close();
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  EXPECT_TRUE(opened);
  EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
}

}  // namespace
