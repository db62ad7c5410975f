#pragma once
// The world of the story screen tests: the effects' world (a 1080 x 1920 canvas on a 540 x 960
// headless window, "Screens" and the effects' layer "Modals"), plus a fresh save in a data folder
// of its own, the sound bank on a persistent host, a small script, and portraits and art read
// from this folder's fixtures ("Portraits/fx_lady" with all four patches and a face rectangle,
// the 2:1 "Portraits/fx_wide", "Art/pip").
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/toast/Toast.h"
#include "app/toast/ToastHost.h"
#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/audio/AudioSource.h"
#include "engine/headless/Headless.h"
#include "engine/tween/Tweens.h"
#include "look/Sfx.h"
#include "look/Ui.h"
#include "save/SaveManager.h"
#include "story/Story.h"
#include "story/screen/LivePortrait.h"
#include "tests/app/fx/FxWorld.h"

class StoryWorld : public FxWorld {
 protected:
  static constexpr const char* Script = R"({
    "characters":[
      {"id":"ada","slot":"lady","name":"Ada","color":"C8243C"},
      {"id":"bran","slot":"knight","name":"Bran","color":"4FA8E8"},
      {"id":"cora","slot":"cook","name":"Cora","color":"F5C24B"},
      {"id":"dora","slot":"maid","name":"Dora","color":"5BD16A"},
      {"id":"eli","slot":"ghost","name":"Eli","color":"8A3FD1"}],
    "levels":[
      {"level":1,"portrait":"fx_lady","characters":["ada","bran"]},
      {"level":2,"portrait":"fx_wide","characters":["cora"]},
      {"level":3,"portrait":"fx_lady","characters":["ada"]},
      {"level":5,"portrait":"p_dora","characters":["dora"]}]})";

  void SetUp() override {
    FxWorld::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("mj-storyui-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir);
    Paths::SetDataDirOverride(dir);
    SaveManager::Reset();
    SaveManager::Load();
    Story::UseJson(std::string(Script));

    Toast::Reset();
    Sfx::Reset();
    Ui::Reset();
    LivePortrait::ResetRandom();
    const std::string fixtures = std::string(MJ_TEST_DATA) + "/fixtures/";
    const auto file = [fixtures](const std::string& path) { return fixtures + path + ".png"; };
    LivePortrait::LoadSprite = [file](const std::string& path) -> LivePortrait::SpritePtr { return Load(file(path)); };
    LivePortrait::LoadText = [fixtures](const std::string& path) { return Paths::ReadFile(fixtures + path + ".txt"); };
    Ui::LoadSprite = [file](const std::string& path) -> Ui::SpritePtr {
      return path.rfind("Art/", 0) == 0 ? Load(file(path)) : Resources::LoadSprite(path);
    };

    Node* host = Node::Create("[Sound]");
    host->DontDestroyOnLoad();
    Sfx::Init(host);
    soundHost = host;

    canvas = screen->Parent()->GetComponent<Canvas>();
  }

  void TearDown() override {
    LivePortrait::LoadSprite = nullptr;
    LivePortrait::LoadText = nullptr;
    Ui::LoadSprite = nullptr;
    Ui::Reset();
    Toast::Reset();
    // The voices go before the mixer's statics do at exit.
    if (Node* host = soundHost.Get()) Node::DestroyImmediate(host);
    Sfx::Reset();
    Story::Reset();
    SaveManager::Reset();
    Paths::SetDataDirOverride({});
    std::filesystem::remove_all(dir);
    FxWorld::TearDown();
  }

  // A fixture picture as the resource loader gives it (bilinear); null when missing.
  static LivePortrait::SpritePtr Load(const std::string& file) {
    auto tex = Resources::ReadImageFile(file);
    if (!tex) return nullptr;
    tex->filterMode = FilterMode::Bilinear;
    return Sprite::Create(tex);
  }
  // A tap at a canvas point (units from the bottom-left corner).
  void TapAt(Vector2 canvasPoint) { Headless::Tap(Headless::CanvasToScreen(canvasPoint, canvas)); }

  // The voices now playing `name`.
  static std::vector<AudioSource*> Playing(const std::string& name) {
    std::vector<AudioSource*> out;
    const auto clip = Sfx::Clip(name);
    for (AudioSource* v : Sfx::VoiceSources())
      if (clip && v->Clip() == clip && v->IsPlaying()) out.push_back(v);
    return out;
  }
  static std::vector<std::string> ToastTexts() {
    std::vector<std::string> out;
    if (!ToastHost::HasInstance()) return out;
    for (const auto& e : ToastHost::Instance()->Visible()) out.push_back(e->text);
    for (const auto& e : ToastHost::Instance()->Queued()) out.push_back(e->text);
    return out;
  }
  std::filesystem::path dir;
  Ref<Node> soundHost;
  Canvas* canvas = nullptr;  // the main one (toasts bring a canvas of their own)
};
