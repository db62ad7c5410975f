/*
 * Drives the sound effects through the real mixer and a headless engine, without an audio device
 * being heard. The fixture gives each test a host node, on which Init builds twelve effect voices
 * and a separate music source. Tests then set the clock and the saved switches by hand, call Play
 * or Apply, and read the state of the sources. Sfx, the mixer, the save record and the clip cache
 * are global, so setup and teardown reset them in a fixed order.
 */
#include "look/Sfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/headless/Headless.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "look/Wav.h"
#include "save/SaveManager.h"

namespace fs = std::filesystem;

namespace {

// Each test starts from no voices and a fresh save record in a temporary data directory.
class SfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mj_sfx_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The data folder is redirected before the save record is reset, so no test works on the
    // player's own record.
    Paths::SetDataDirOverride(dir / "data");
    SaveManager::Reset();
    Headless::Start(540, 960);
    Sfx::Reset();
    AudioMixer::Reset();
    host = Node::Create("[Sfx]");
  }
  void TearDown() override {
    Sfx::Reset();
    Engine::Reset();  // frees the voices now, not at exit after the mixer is gone
    SaveManager::Reset();
    Paths::SetDataDirOverride({});
    ::unsetenv("MOONLIT_JARS_ROOT");
    // Runs after the root variable is unset; otherwise clips loaded from this test's folder could
    // be served to the next test.
    Resources::ClearCache();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Counts the effect voices only. The music source is not among them, so the count is 0 right
  // after Init although the music plays.
  static int Playing() {
    int n = 0;
    for (AudioSource* v : Sfx::VoiceSources()) n += v->IsPlaying();
    return n;
  }
  // Sets the clock that the gap between repeated effects is measured on, without running a frame.
  static void At(float seconds) { Time::unscaledTime = seconds; }

  fs::path dir;
  Node* host = nullptr;
};

TEST_F(SfxTest, InitRegistersTheBankAndStartsTheMusic) {
  EXPECT_FALSE(Sfx::Ready());
  Sfx::Init(host);
  ASSERT_TRUE(Sfx::Ready());
  EXPECT_EQ(Sfx::VoiceSources().size(), 12u);
  EXPECT_EQ(Playing(), 0);
  for (const char* name : {"click", "tap", "drop", "stack", "pop", "splash", "reveal", "win", "coin", "deny", "star",
                           "hint", "shuffle", "music"}) {
    ASSERT_NE(Sfx::Clip(name), nullptr) << name;
    EXPECT_EQ(Sfx::Clip(name)->Frequency(), 44100);
  }
  // 2205 samples at 44100 a second are 0.05 s; the music below lasts about 43.6 s.
  EXPECT_EQ(Sfx::Clip("click")->SampleCount(), 2205u);
  EXPECT_EQ(Sfx::Clip("music")->SampleCount(), 1924363u);
  EXPECT_EQ(Sfx::Clip("nothing"), nullptr);
  AudioSource* music = Sfx::MusicSource();
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_TRUE(music->Loop());
  EXPECT_FLOAT_EQ(music->Volume(), 0.32f);
  EXPECT_EQ(music->Clip(), Sfx::Clip("music"));
  // A second Init keeps what is there.
  const auto click = Sfx::Clip("click");
  Sfx::Init(host);
  EXPECT_EQ(Sfx::Clip("click"), click);
}

TEST_F(SfxTest, PlayHonoursInitTheSwitchAndTheGap) {
  // The mixer is not advanced in this test, so a started voice keeps playing and the count can
  // only grow. Every rejected request shows as an unchanged count.
  At(1.0f);
  Sfx::Play("click", 1, 1, 0.04f);  // before Init: nothing, and nothing recorded
  Sfx::Init(host);
  Sfx::Play("click", 1, 1, 0.04f);
  EXPECT_EQ(Playing(), 1);

  At(1.02f);
  Sfx::Play("click", 1, 1, 0.04f);  // 0.02 s later, inside the gap
  EXPECT_EQ(Playing(), 1);
  Sfx::Play("click", 1, 1, 0);  // no gap: always
  EXPECT_EQ(Playing(), 2);
  // 0.05 s after the request without a gap and 0.07 s after the first one, so the gap of 0.04 s is
  // over whichever of them it is counted from.
  At(1.07f);
  Sfx::Play("click", 1, 1, 0.04f);
  EXPECT_EQ(Playing(), 3);

  SaveManager::Data().sound = false;
  At(2.0f);
  Sfx::Play("tap", 1, 1, 0.04f);
  EXPECT_EQ(Playing(), 3);
  SaveManager::Data().sound = true;
  // The clock still stands at 2.0, so this would be dropped if the muted request had started the
  // gap.
  Sfx::Play("tap", 1, 1, 0.04f);  // the muted request was not recorded
  EXPECT_EQ(Playing(), 4);

  Sfx::Play("nosuch", 1, 1, 0);
  EXPECT_EQ(Playing(), 4);
}

TEST_F(SfxTest, VoicesAreUsedInTurnWithTheirPitchAndVolume) {
  Sfx::Init(host);
  // One request more than there are voices. Pitch rises by 0.1 each time, so a voice's pitch tells
  // which request it holds: 1.5 is number 5, and 2.2 is number 12, which wrapped round to voice 0.
  for (int i = 0; i < 13; ++i) Sfx::Play(i == 12 ? "coin" : "win", 1 + i * 0.1f, 0.5f, 0);
  const auto voices = Sfx::VoiceSources();
  EXPECT_EQ(Playing(), 12);
  EXPECT_EQ(voices[0]->Clip(), Sfx::Clip("coin"));  // the thirteenth took the first voice
  EXPECT_NEAR(voices[0]->Pitch(), 2.2f, 1e-5f);
  EXPECT_EQ(voices[1]->Clip(), Sfx::Clip("win"));
  EXPECT_NEAR(voices[5]->Pitch(), 1.5f, 1e-5f);
  EXPECT_FLOAT_EQ(voices[5]->Volume(), 0.5f);
}

TEST_F(SfxTest, MusicFollowsItsSwitch) {
  SaveManager::Data().music = false;
  // The music source is made even when the switch is off; it just does not start.
  Sfx::Init(host);
  AudioSource* music = Sfx::MusicSource();
  EXPECT_FALSE(music->IsPlaying());
  SaveManager::Data().music = true;
  Sfx::Apply();
  EXPECT_TRUE(music->IsPlaying());
  // Moves the playback position off 0, so that the last check can tell a restart from a resume.
  AudioMixer::Advance(0.5f);
  EXPECT_GT(music->Time(), 0.4f);
  SaveManager::Data().music = false;
  Sfx::Apply();
  EXPECT_FALSE(music->IsPlaying());
  SaveManager::Data().music = true;
  Sfx::Apply();
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_FLOAT_EQ(music->Time(), 0);  // from the beginning
}

TEST_F(SfxTest, TheMixerHearsAnEffect) {
  // With the music silent, the capture holds nothing but the effect and can be compared with its
  // clip sample by sample.
  SaveManager::Data().music = false;
  Sfx::Init(host);
  AudioMixer::StartCapture();
  Sfx::Play("deny", 1, 1, 0);
  AudioMixer::Advance(0.2f);
  const std::vector<float> heard = AudioMixer::TakeCapture();
  const auto& clip = Sfx::Clip("deny")->Samples();
  ASSERT_GE(heard.size(), clip.size());
  double peak = 0;
  for (float x : heard) peak = std::max(peak, std::fabs(static_cast<double>(x)));
  EXPECT_GT(peak, 0.1);
  // The indices line up because the voice starts with the capture and plays at pitch 1 and volume
  // 1, so the samples pass through unchanged.
  EXPECT_NEAR(heard[500], clip[500], 1e-4f);
}

TEST_F(SfxTest, AResourceClipReplacesTheSynthesisedOne) {
  const fs::path root = dir / "root";
  fs::create_directories(root / "Assets" / "Resources" / "Audio");
  std::string error;
  ASSERT_TRUE(Wav::Write(root / "Assets" / "Resources" / "Audio" / "coin.wav", std::vector<float>(1000, 0.25f), 22050,
                         error))
      << error;
  ::setenv("MOONLIT_JARS_ROOT", root.c_str(), 1);
  // The root must be set and the cache emptied before Init, which is when the clips are looked up.
  Resources::ClearCache();
  Sfx::Init(host);
  ASSERT_NE(Sfx::Clip("coin"), nullptr);
  EXPECT_EQ(Sfx::Clip("coin")->SampleCount(), 1000u);
  // The file keeps its own rate and is not converted to 44100.
  EXPECT_EQ(Sfx::Clip("coin")->Frequency(), 22050);
  EXPECT_EQ(Sfx::Clip("star")->SampleCount(), 24255u);  // the others stay synthesised
  Sfx::Play("coin", 1, 1, 0);
  EXPECT_EQ(Sfx::VoiceSources()[0]->Clip(), Sfx::Clip("coin"));
}

TEST_F(SfxTest, AButtonClickPlaysTheClick) {
  Sfx::Init(host);
  Node* canvas = Node::Create("Canvas");
  canvas->AddComponent<Canvas>();
  // No click callback is given: the sound belongs to the button itself.
  Node* button = Ui::Button(canvas, "Go", Theme::Go);
  Ui::Place(button, {0.5f, 0.5f}, {0, 0}, {300, 140});
  Headless::Step();
  // This canvas has no scaler, so its units are the 540 x 960 pixels of the screen and (270, 480)
  // is the centre.
  Headless::Tap(Headless::CanvasToScreen({270, 480}));
  EXPECT_EQ(Playing(), 1);
  EXPECT_EQ(Sfx::VoiceSources()[0]->Clip(), Sfx::Clip("click"));
}

TEST_F(SfxTest, VoicesGoWithTheirHost) {
  Sfx::Init(host);
  ASSERT_TRUE(Sfx::Ready());
  Node::DestroyImmediate(host);
  EXPECT_FALSE(Sfx::Ready());
  Sfx::Play("click", 1, 1, 0);  // no voices: nothing, no crash
  // The old host is destroyed, so the pointer must be replaced before Init can build new voices.
  host = Node::Create("[Sfx2]");
  Sfx::Init(host);
  EXPECT_TRUE(Sfx::Ready());
}

}  // namespace
