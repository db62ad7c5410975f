// The gift-code panel on the real service and the desktop stand-in: one panel at a time, a
// missing or broken template refused with a log line, codes typed and claimed, the 128-character
// limit, no closing while a request waits, the back key, and removal on log-out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/headless/Headless.h"
#include "engine/tween/Tweens.h"
#include "hostsdk/HostSdk.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "online/GiftCodePanel.h"
#include "online/GiftCodeService.h"
#include "save/SaveManager.h"
#include "tests/online/support/ServicesWorld.h"

namespace {

namespace fs = std::filesystem;

class Panel : public OnlineTest::ServicesWorld {
 protected:
  void SetUp() override {
    ServicesWorld::SetUp();
    GiftCodePanel::Reset();
    Resources::ClearCache();
  }
  void TearDown() override {
    GiftCodePanel::Reset();
    ServicesWorld::TearDown();
  }

  // Opens the panel and lets its pop-in finish.
  GiftCodePanel* OpenShown() {
    GiftCodePanel::Open();
    for (int i = 0; i < 30; ++i) Frame();
    return GiftCodePanel::open;
  }
  static Node* Root() { return Engine::FindRoot("KestrelSdkGiftCode"); }
  static InputField* Field() { return GiftCodePanel::open->input.Get(); }
  // A tap at the middle of a node, as a finger would.
  static void TapOn(const Component* c) {
    Vector2 corners[4];
    c->GetNode()->GetWorldCorners(corners);
    Headless::Tap((corners[0] + corners[2]) * 0.5f);
  }
  void Type(const std::string& text) {
    Input::QueueText(text);
    Frame();
  }
  std::vector<std::string> Toasts() const { return shell->Texts("redeem"); }
};

TEST_F(Panel, OpensOnceWithItsControlsAndTakesTheKeyboard) {
  GiftCodePanel::Open();
  GiftCodePanel* first = GiftCodePanel::open;
  ASSERT_NE(first, nullptr);
  GiftCodePanel::Open();
  EXPECT_EQ(GiftCodePanel::open, first);
  int roots = 0;
  for (Node* r : Engine::Roots()) roots += r->name == "KestrelSdkGiftCode" ? 1 : 0;
  EXPECT_EQ(roots, 1);
  EXPECT_EQ(first->GetNode(), Root());

  ASSERT_TRUE(first->input && first->claim && first->close);
  EXPECT_EQ(first->input->GetNode(), Root()->Find("OpenAnim/RedeemCodePanel/Bg"));
  EXPECT_EQ(first->claim->GetNode(), Root()->Find("OpenAnim/ClaimBtn"));
  EXPECT_EQ(first->close->GetNode(), Root()->Find("OpenAnim/CloseBtn"));
  EXPECT_EQ(first->input->characterLimit, 128);
  // Drawn above the game's canvas (100), below the toasts (32000).
  const Canvas* canvas = Root()->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_GT(canvas->sortingOrder, 100);
  EXPECT_LT(canvas->sortingOrder, 32000);

  Frame();
  EXPECT_TRUE(first->input->IsFocused());
  EXPECT_TRUE(InputField::AnyFocused());
}

TEST_F(Panel, AMissingOrBrokenTemplateIsLoggedAndShowsNothing) {
  const fs::path root = dataDir / "root";
  fs::create_directories(root / "Assets/Resources/UI");
  const fs::path file = root / "Assets/Resources/UI/KestrelSdkGiftCode.json";
  ::setenv("MOONLIT_JARS_ROOT", root.c_str(), 1);
  struct Case {
    const char* what;
    const char* json;  // null: no file
    const char* logged;
  };
  const Case cases[] = {
      {"missing", nullptr, "[GiftCode] "},
      {"not JSON", "{ \"name\": ", "[GiftCode] "},
      {"no claim button", R"({"name":"KestrelSdkGiftCode","components":[{"type":"Canvas"}],"children":[
          {"name":"OpenAnim","children":[
            {"name":"RedeemCodePanel","children":[{"name":"Bg","components":[{"type":"InputField"}]}]},
            {"name":"CloseBtn","components":[{"type":"Button"}]}]}]})",
       "lacks OpenAnim/ClaimBtn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    if (c.json) std::ofstream(file) << c.json;
    Resources::ClearCache();
    Log::Capture log;
    GiftCodePanel::Open();
    Frame();
    EXPECT_EQ(GiftCodePanel::open, nullptr);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(log.Has(Log::Level::Error, c.logged));
    EXPECT_TRUE(log.Has(Log::Level::Error, "UI/KestrelSdkGiftCode"));
  }
  ::unsetenv("MOONLIT_JARS_ROOT");
}

TEST_F(Panel, ATypedCodeIsClaimedThroughTheServiceAndTheStandIn) {
  LaunchReady();
  ASSERT_NE(OpenShown(), nullptr);
  Type("  moonlit ");
  EXPECT_EQ(Field()->Text(), "  moonlit ");
  TapOn(GiftCodePanel::open->claim.Get());
  EXPECT_TRUE(GiftCodeService::Busy());
  EXPECT_EQ(HostSdk::JournalCount("call:redeemCode"), 1u);
  // While it waits: no second claim, no typing, no closing.
  EXPECT_FALSE(GiftCodePanel::open->claim->IsInteractable());
  EXPECT_FALSE(GiftCodePanel::open->close->IsInteractable());
  EXPECT_FALSE(Field()->Enabled());
  ASSERT_TRUE(PumpUntil([] { return !GiftCodeService::Busy(); }));
  EXPECT_EQ(Coins(), 500);
  EXPECT_EQ(SaveManager::Data().items[0], 4);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{GiftCodeService::TextSuccess}));
  // Done: the field is emptied and let go, the buttons work again.
  ASSERT_NE(GiftCodePanel::open, nullptr);
  EXPECT_EQ(Field()->Text(), "");
  EXPECT_FALSE(Field()->IsFocused());
  EXPECT_TRUE(GiftCodePanel::open->claim->IsInteractable());
  EXPECT_TRUE(GiftCodePanel::open->close->IsInteractable());

  // The same code again: the server's refusal, and the field keeps the code with focus.
  Type("ignored");
  EXPECT_EQ(Field()->Text(), "");
  TapOn(Field());
  Type("MOONLIT");
  TapOn(GiftCodePanel::open->claim.Get());
  ASSERT_TRUE(PumpUntil([] { return !GiftCodeService::Busy(); }));
  Frame();
  EXPECT_EQ(Toasts().back(), GiftCodeService::TextUsed);
  EXPECT_EQ(Coins(), 500);
  EXPECT_EQ(Field()->Text(), "MOONLIT");
  EXPECT_TRUE(Field()->IsFocused());
}

TEST_F(Panel, ClaimsRefusedBeforeTheServerKeepTheFieldFocused) {
  LaunchReady();
  ASSERT_NE(OpenShown(), nullptr);
  Field()->DeactivateInputField();
  TapOn(GiftCodePanel::open->claim.Get());
  EXPECT_EQ(Toasts(), (std::vector<std::string>{GiftCodeService::TextEmpty}));
  EXPECT_TRUE(Field()->IsFocused());
  // Return sends the code too.
  Type("NOPE");
  Input::FeedKey(Key::Return, true);
  Frame();
  Input::FeedKey(Key::Return, false);
  EXPECT_TRUE(GiftCodeService::Busy());
  ASSERT_TRUE(PumpUntil([] { return !GiftCodeService::Busy(); }));
  EXPECT_EQ(Toasts().back(), GiftCodeService::TextInvalid);
  EXPECT_EQ(HostSdk::JournalCount("call:redeemCode"), 1u);
}

TEST_F(Panel, TheFieldNeverHoldsMoreThan128Characters) {
  ASSERT_NE(OpenShown(), nullptr);
  struct Case {
    const char* what;
    std::string typed;
    std::string kept;
  };
  std::string wide;  // two-byte characters count once each
  for (int i = 0; i < 130; ++i) wide += "\xC3\xA9";
  const Case cases[] = {
      {"128", std::string(128, 'A'), std::string(128, 'A')},
      {"129 typed", std::string(129, 'B'), std::string(128, 'B')},
      {"a long paste", std::string(5000, 'C'), std::string(128, 'C')},
      {"accents", wide, wide.substr(0, 256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Field()->SetText("");
    Type(c.typed);
    EXPECT_EQ(Field()->Text(), c.kept);
    Type("Z");
    EXPECT_EQ(Field()->Text(), c.kept);
  }
  Field()->SetText(std::string(300, 'D'));
  EXPECT_EQ(Field()->Text(), std::string(128, 'D'));
}

TEST_F(Panel, AWaitingRequestHoldsThePanelUntilItTimesOut) {
  ServeConfig(Config(R"({"redeemCode":{"timeout":true}})"));
  LaunchReady();
  ASSERT_NE(OpenShown(), nullptr);
  Type("MOONLIT");
  GiftCodePanel::open->Claim();
  ASSERT_TRUE(GiftCodeService::Busy());
  GiftCodePanel::open->Close();
  TapOn(GiftCodePanel::open->close.Get());
  Headless::PressBack();
  Frame();
  // The back press was still taken (the controller must not act on it), the panel stays.
  EXPECT_EQ(GiftCodePanel::BackHandledFrame, Time::frameCount);
  ASSERT_NE(GiftCodePanel::open, nullptr);
  EXPECT_NE(Root(), nullptr);

  // Given up waiting: the player may leave (claiming stays closed until the answer).
  Tweens::Update(0, GiftCodeService::TimeoutSeconds + 1);
  ASSERT_TRUE(GiftCodeService::TimedOut());
  EXPECT_TRUE(GiftCodePanel::open->close->IsInteractable());
  EXPECT_FALSE(GiftCodePanel::open->claim->IsInteractable());
  EXPECT_TRUE(Field()->Enabled());
  EXPECT_TRUE(Field()->IsFocused());
  Node* shown = Root();
  TapOn(GiftCodePanel::open->close.Get());
  EXPECT_EQ(GiftCodePanel::open, nullptr);
  // It pops out like the game's dialogs, taking no touches meanwhile, then is gone.
  Frame();
  ASSERT_EQ(Root(), shown);
  EXPECT_EQ(EventSystem::Raycast(Headless::CanvasToScreen({540, 960})), nullptr);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Root(), nullptr);
}

// A stand-in for the application controller: created before the panel, so it updates first.
class Controller : public Component {
 public:
  void Update() override {
    if (!Input::BackPressed()) return;
    if (GiftCodePanel::HandleBack()) {
      ++skipped;
      return;
    }
    ++acted;
  }
  int skipped = 0, acted = 0;
};

TEST_F(Panel, TheBackKeyClosesThePanelAndIsTakenForThatFrame) {
  Controller* controller = Node::Create("[App]")->AddComponent<Controller>();
  ASSERT_NE(OpenShown(), nullptr);
  Headless::PressBack();
  Frame();
  EXPECT_EQ(GiftCodePanel::open, nullptr);
  EXPECT_EQ(GiftCodePanel::BackHandledFrame, Time::frameCount);
  EXPECT_EQ(controller->skipped, 1);
  EXPECT_EQ(controller->acted, 0);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Root(), nullptr);
  // With no panel the key is the controller's again.
  Headless::PressBack();
  Frame();
  EXPECT_EQ(controller->acted, 1);
  EXPECT_FALSE(GiftCodePanel::HandleBack());

  // Without a controller the panel takes it from its own update.
  ASSERT_NE(OpenShown(), nullptr);
  Node::Destroy(controller->GetNode());
  Frame();
  Headless::PressBack();
  Frame();
  EXPECT_EQ(GiftCodePanel::open, nullptr);
  EXPECT_EQ(GiftCodePanel::BackHandledFrame, Time::frameCount);
}

TEST_F(Panel, CloseIfOpenRemovesItEvenWhileARequestWaits) {
  ServeConfig(Config(R"({"RedeemResult":{"delayMs":300}})"));
  LaunchReady();
  GiftCodePanel::CloseIfOpen();  // nothing on show: nothing happens
  ASSERT_NE(OpenShown(), nullptr);
  Type("CANDLES");
  GiftCodePanel::open->Claim();
  ASSERT_TRUE(GiftCodeService::Busy());
  GiftCodePanel::CloseIfOpen();
  EXPECT_EQ(GiftCodePanel::open, nullptr);
  EXPECT_FALSE(InputField::AnyFocused());
  Frame();
  EXPECT_EQ(Root(), nullptr);
  // The answer still lands in the service; the panel is gone and hears nothing.
  ASSERT_TRUE(PumpUntil([] { return !GiftCodeService::Busy(); }));
  EXPECT_EQ(Coins(), 350);
  EXPECT_EQ(GiftCodeService::Finished.Count(), 0u);
  // A new panel opens fresh.
  ASSERT_NE(OpenShown(), nullptr);
  EXPECT_EQ(Field()->Text(), "");
}

TEST_F(Panel, WideScreensMatchTheCanvasToTheHeight) {
  struct Case {
    int w, h;
    float match;
  };
  for (const Case& c : {Case{1080, 1920, 0.f}, Case{1920, 1080, 1.f}, Case{1080, 2400, 0.f}, Case{1200, 1600, 1.f}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen::SetSize(c.w, c.h);
    GiftCodePanel::Open();
    ASSERT_NE(GiftCodePanel::open, nullptr);
    const CanvasScaler* scaler = Root()->GetComponent<CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->matchWidthOrHeight, c.match);
    GiftCodePanel::CloseIfOpen();
    Frame();
  }
}

}  // namespace

// Real frames through the offscreen renderer, over a plain night backdrop (the PNGs stay in the
// test's folder for a look): the gold frame and the green claim button are drawn.
class PanelLook : public Panel {
 protected:
  static void Backdrop() {
    Node* root = Node::Create("Backdrop");
    root->AddComponent<Canvas>()->sortingOrder = 100;
    Ui::Stretch(Ui::Img(root, "Night", Ui::White(), Theme::Night));
  }
  static int Near(const std::vector<uint8_t>& rgba, Color c) {
    int n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
      n += std::abs(rgba[i] - c.r * 255) < 12 && std::abs(rgba[i + 1] - c.g * 255) < 12 &&
           std::abs(rgba[i + 2] - c.b * 255) < 12;
    return n;
  }
  void Shot(const std::string& name) {
    std::string error;
    EXPECT_TRUE(Headless::Screenshot(name + ".png", error)) << error;
  }
};

TEST_F(PanelLook, TheOpenPanelRenders) {
  ServeConfig(Config(R"({"redeemCode":{"timeout":true}})"));
  LaunchReady();
  Screen::SetSize(540, 960);
  Backdrop();
  ASSERT_NE(OpenShown(), nullptr);
  Shot("giftcode");
  std::vector<uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(Headless::Render(rgba, error)) << error;
  EXPECT_GT(Near(rgba, Theme::Gold), 1500);
  EXPECT_GT(Near(rgba, Theme::GoSet.Base), 3000);

  Type("HALLOWED-HALLS-OF-THE-MOONLIT-CASTLE-2026");
  Frame();
  Shot("giftcode_long");
  GiftCodePanel::open->Claim();
  Frame();
  Shot("giftcode_busy");
  ASSERT_TRUE(Headless::Render(rgba, error)) << error;
  EXPECT_LT(Near(rgba, Theme::GoSet.Base), 500);

}

// Its own test: the offscreen surface keeps the size of the first frame rendered in a process.
TEST_F(PanelLook, AWideScreenFitsThePanelToTheHeight) {
  Screen::SetSize(960, 540);
  Backdrop();
  ASSERT_NE(OpenShown(), nullptr);
  Shot("giftcode_wide");
  // The plate (840 of 1920 units high) keeps its share of the screen's height.
  Vector2 corners[4];
  GiftCodePanel::open->GetNode()->Find("OpenAnim")->GetWorldCorners(corners);
  EXPECT_NEAR(corners[2].y - corners[0].y, 840.f * 540 / 1920, 1);
}
