#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"

namespace {

// Constant-initialised, so destroyed after every static made at run time (the mixer's among
// them), like a sound bank or an engine node that still holds a source when the program ends.
std::optional<AudioSource> heldAtExit;

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioMixer::Reset();
    AudioMixer::StartCapture();
  }
  void TearDown() override { AudioMixer::Reset(); }

  // Plays exactly `frames` output samples and returns them.
  static std::vector<float> Play(int frames) {
    AudioMixer::TakeCapture();
    AudioMixer::Advance(static_cast<float>(frames) / AudioMixer::OutputFrequency + 1e-7f);
    std::vector<float> out = AudioMixer::TakeCapture();
    out.resize(frames);
    return out;
  }
  // 0, 0.01, 0.02 ... (n samples).
  static std::shared_ptr<const AudioClip> Ramp(int n, int frequency = 44100) {
    std::vector<float> s(n);
    for (int i = 0; i < n; ++i) s[i] = 0.01f * static_cast<float>(i);
    return AudioClip::Create("ramp", s, frequency);
  }
};

TEST_F(MixerTest, PlaysTheClipAtItsVolumeThenFallsSilent) {
  AudioSource source;
  source.SetClip(Ramp(50));
  source.SetVolume(0.5f);
  EXPECT_FALSE(source.IsPlaying());
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  const auto out = Play(60);
  for (int i = 0; i < 50; ++i) ASSERT_NEAR(out[i], 0.005f * i, 1e-6f) << i;
  for (int i = 50; i < 60; ++i) EXPECT_FLOAT_EQ(out[i], 0.0f);
  EXPECT_FALSE(source.IsPlaying());  // played out
  EXPECT_FLOAT_EQ(source.Time(), 0.0f);
}

TEST_F(MixerTest, PitchResamplesTheClip) {
  struct Case {
    float pitch;
    int clipRate;
    float stepPerFrame;
  };
  const Case cases[] = {{2.0f, 44100, 2.0f}, {0.5f, 44100, 0.5f}, {1.0f, 22050, 0.5f}, {1.5f, 88200, 3.0f}};
  for (const Case& c : cases) {
    AudioSource source;
    source.SetClip(Ramp(100, c.clipRate));
    source.SetPitch(c.pitch);
    source.Play();
    const auto out = Play(20);
    for (int i = 0; i < 20; ++i)
      ASSERT_NEAR(out[i], 0.01f * c.stepPerFrame * i, 1e-5f) << "pitch " << c.pitch << " rate " << c.clipRate;
    // It ends after 100 / step output frames.
    const int left = static_cast<int>(100 / c.stepPerFrame) - 20;
    Play(left - 1);
    EXPECT_TRUE(source.IsPlaying()) << c.pitch;
    Play(2);
    EXPECT_FALSE(source.IsPlaying()) << c.pitch;
  }
}

TEST_F(MixerTest, ReusedVoiceCutsTheOldSoundAndStartsTheNewOne) {
  auto low = AudioClip::Create("low", std::vector<float>(1000, 0.25f));
  auto high = AudioClip::Create("high", std::vector<float>(1000, 0.75f));
  // A pool of two voices used in turn, as the sound bank does.
  AudioSource voices[2];
  int next = 0;
  auto play = [&](const std::shared_ptr<const AudioClip>& clip, float pitch, float volume) {
    AudioSource& v = voices[next];
    next = (next + 1) % 2;
    v.SetPitch(pitch);
    v.SetVolume(volume);
    v.SetClip(clip);
    v.Play();
  };
  play(low, 1.0f, 1.0f);
  play(low, 1.0f, 1.0f);
  EXPECT_NEAR(Play(10)[5], 0.5f, 1e-6f);
  play(high, 1.0f, 0.5f);  // takes over the first voice
  EXPECT_EQ(AudioMixer::PlayingCount(), 2);
  EXPECT_NEAR(Play(10)[5], 0.25f + 0.375f, 1e-6f);
  EXPECT_EQ(voices[0].Clip(), high);
  EXPECT_NEAR(voices[0].Time(), 10.0f / 44100.0f, 1e-7f);  // restarted from the beginning at the takeover
}

TEST_F(MixerTest, LoopRepeatsUntilStopped) {
  std::vector<float> s = {0.1f, 0.2f, 0.3f, 0.4f};
  AudioSource source;
  source.SetClip(AudioClip::Create("loop", s));
  source.SetLoop(true);
  source.Play();
  const auto out = Play(10);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], s[i % 4], 1e-6f) << i;
  Play(44100);
  EXPECT_TRUE(source.IsPlaying());
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  for (float v : Play(10)) EXPECT_FLOAT_EQ(v, 0.0f);
  // Changing the clip stops a playing source; Play without a clip does nothing.
  source.Play();
  source.SetClip(nullptr);
  EXPECT_FALSE(source.IsPlaying());
  source.Play();
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(MixerTest, SumIsClippedAndMasterVolumeAndPauseApply) {
  auto loud = AudioClip::Create("loud", std::vector<float>(2000, 0.8f));
  AudioSource a, b;
  for (AudioSource* s : {&a, &b}) {
    s->SetClip(loud);
    s->Play();
  }
  EXPECT_FLOAT_EQ(Play(4)[0], 1.0f);
  AudioMixer::SetMasterVolume(0.25f);
  EXPECT_NEAR(Play(4)[0], 0.4f, 1e-6f);
  AudioMixer::SetPaused(true);
  EXPECT_FLOAT_EQ(Play(4)[0], 0.0f);
  const float held = a.Time();
  Play(100);
  EXPECT_FLOAT_EQ(a.Time(), held);  // paused voices hold still
  AudioMixer::SetPaused(false);
  EXPECT_NEAR(Play(4)[0], 0.4f, 1e-6f);
}

TEST_F(MixerTest, WhilePausedAOneShotIsDroppedAndALoopWaits) {
  auto tone = AudioClip::Create("tone", std::vector<float>(2000, 0.5f));
  AudioSource shot, loop;
  shot.SetClip(tone);
  loop.SetClip(tone);
  loop.SetLoop(true);
  AudioMixer::SetPaused(true);
  shot.Play();
  loop.Play();
  EXPECT_FALSE(shot.IsPlaying());
  EXPECT_TRUE(loop.IsPlaying());
  AudioMixer::SetPaused(false);
  EXPECT_FLOAT_EQ(Play(4)[0], 0.5f);  // the loop alone
}

TEST_F(MixerTest, HeadlessFrameClockAdvancesTheMixer) {
  ASSERT_FALSE(AudioDevice::IsOpen());
  AudioSource source;
  source.SetClip(AudioClip::Create("tick", std::vector<float>(4410, 0.5f)));  // 0.1 s
  source.Play();
  for (int frame = 0; frame < 5; ++frame) AudioDevice::Update(1.0f / 60.0f);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_EQ(AudioMixer::TakeCapture().size(), 3675u);  // 5/60 s, fractions carried over
  for (int frame = 0; frame < 2; ++frame) AudioDevice::Update(1.0f / 60.0f);
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(MixerTest, DestroyedSourcesLeaveTheMix) {
  const int before = AudioMixer::VoiceCount();
  {
    AudioSource s;
    s.SetClip(AudioClip::Create("x", std::vector<float>(100, 1.0f)));
    s.Play();
    EXPECT_EQ(AudioMixer::VoiceCount(), before + 1);
    AudioSource moved = std::move(s);
    EXPECT_TRUE(moved.IsPlaying());
    EXPECT_FALSE(s.IsPlaying());  // NOLINT: a moved-from source is empty and harmless
  }
  EXPECT_EQ(AudioMixer::VoiceCount(), before);
  EXPECT_FLOAT_EQ(Play(4)[0], 0.0f);
}

// A source still alive when the program exits unregisters from a mixer that is still there (the
// address sanitizer reports the freed state otherwise).
TEST(MixerLifetime, SourceStillHeldAtExitUnregistersSafely) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the mixer made after the holder
  EXPECT_EXIT(
      {
        heldAtExit.emplace();
        heldAtExit->SetClip(AudioClip::Create("tone", std::vector<float>(441, 0.5f), 44100));
        heldAtExit->SetLoop(true);
        heldAtExit->Play();
        AudioMixer::Advance(0.01f);
        std::exit(heldAtExit->IsPlaying() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
