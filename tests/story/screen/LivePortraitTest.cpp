// Live portraits: fitting, patches from the face rectangle, placeholders and scene pictures,
// faces and their fades, blinks, breathing, automatic faces and silhouettes.
#include <cmath>
#include <numbers>

#include "StoryWorld.h"
#include "app/fx/Ambient.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/tween/NodeTweens.h"
#include "look/Theme.h"

namespace {

// Builds portraits in a headless world, lets the clock run and compares their nodes, colours and
// timers with expected numbers. A portrait is made from a picture key, a level or a scene key; its
// face and blink patches are child images whose alpha shows which one is visible. The tests read
// and overwrite the portrait's own fields, such as blinkAt, to start a blink on demand or keep
// blinks away. Nothing animates until Run or Headless::Step advances the frames. The expected
// sizes follow from this box and the proportions of the fixture pictures, so changing either means
// recalculating them.
constexpr Vector2 Box{1000, 1080};

class LivePortraitTest : public StoryWorld {
 protected:
  // The last argument stays false so that no Ambient component is added; only the thumbnail test
  // asks for one.
  LivePortrait* Lady(bool autoFaces = false) { return LivePortrait::CreateKey(screen, "fx_lady", Box, autoFaces, false); }
  // The portrait must be alive and have this patch: at() throws for an unknown name, and the
  // reference is used without a null check.
  static float AlphaOf(LivePortrait* p, const char* patch) { return p->patches.at(patch).Get()->color.a; }
};

// Compares channel by channel with a small tolerance, since alpha blending of theme colours may
// round. A failure is reported here and not at the caller, so look at the test name first.
void ExpectColor(Color a, Color b) {
  EXPECT_NEAR(a.r, b.r, 1e-4);
  EXPECT_NEAR(a.g, b.g, 1e-4);
  EXPECT_NEAR(a.b, b.b, 1e-4);
  EXPECT_NEAR(a.a, b.a, 1e-4);
}

// Parsing needs exactly four finite numbers separated by blanks, with width and height above zero.
// A trailing newline is accepted, but a fifth number, a stray letter, a decimal comma or a
// semicolon voids the whole text.
TEST(FaceRectTest, ReadsFourNumbersAndRefusesAnythingElse) {
  const auto r = FaceRect::Parse("0.3 0.2 0.4 0.25\n");
  ASSERT_TRUE(r);
  EXPECT_FLOAT_EQ(r->x, 0.3f);
  EXPECT_FLOAT_EQ(r->y, 0.2f);
  EXPECT_FLOAT_EQ(r->w, 0.4f);
  EXPECT_FLOAT_EQ(r->h, 0.25f);
  for (const char* bad : {"", "0.3 0.2 0.4", "0.3 0.2 0.4 0.25 1", "0,3 0,2 0,4 0,25", "0.3;0.2;0.4;0.25",
                          "a b c d", "0.3 0.2 0 0.25", "0.3 0.2 0.4 -1", "nan 0 1 1", "0.3 0.2 0.4 0.25x"})
    EXPECT_FALSE(FaceRect::Parse(bad)) << bad;
}

TEST_F(LivePortraitTest, FitsThePictureInsideItsBox) {
  struct Case {
    const char* key;
    // The picture keeps its proportions and touches the box on its tighter side. The wide one is
    // limited by the width, 1000 x 500; the lady by the height, 1080 x 0.75 = 810; a missing
    // picture counts as square, so 1000 x 1000.
    Vector2 size;
  } cases[] = {{"fx_wide", {1000, 500}}, {"fx_lady", {810, 1080}}, {"missing", {1000, 1000}}};
  for (const Case& c : cases) {
    LivePortrait* p = LivePortrait::CreateKey(screen, c.key, Box, false, false);
    Node* n = p->GetNode();
    EXPECT_EQ(n->name, std::string("Portrait ") + c.key);
    EXPECT_FLOAT_EQ(n->sizeDelta.x, c.size.x) << c.key;
    EXPECT_FLOAT_EQ(n->sizeDelta.y, c.size.y) << c.key;
    EXPECT_EQ(n->anchoredPosition, (Vector2{0, 0}));
    Node* body = n->Find("Body");
    ASSERT_TRUE(body);
    // Breathing and swaying turn about this point, a tenth of the height above the lower edge. At
    // a vertical scale of 1.008 the top of a 1080 high picture rises by about 8 units while the
    // bottom moves by less than 1.
    EXPECT_EQ(body->pivot, (Vector2{0.5f, 0.1f}));
  }
}

TEST_F(LivePortraitTest, PatchesSitOnTheFaceRectangleInvisible) {
  LivePortrait* p = Lady();
  EXPECT_FALSE(p->stub);
  ASSERT_EQ(p->patches.size(), 4u);
  Node* body = p->body.Get();
  const char* order[] = {"Base", "blush", "talk", "half", "closed"};
  // Base is a child too but not a patch, hence five children for four patches. Its place before
  // them is checked along with their order.
  ASSERT_EQ(body->ChildCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(body->GetChild(i)->name, order[i]);
  for (const char* face : {"blush", "talk", "half", "closed"}) {
    Node* n = body->Find(face);
    // The face text measures y from the top, anchors from the bottom. With 0.3 0.2 0.4 0.25 the
    // upper anchor is 1 - 0.2 = 0.8, the lower one 0.8 - 0.25 = 0.55, and x runs from 0.3 to 0.3 +
    // 0.4 = 0.7.
    EXPECT_NEAR(n->anchorMin.x, 0.3f, 1e-6);
    EXPECT_NEAR(n->anchorMin.y, 0.55f, 1e-6);
    EXPECT_NEAR(n->anchorMax.x, 0.7f, 1e-6);
    EXPECT_NEAR(n->anchorMax.y, 0.8f, 1e-6);
    EXPECT_EQ(n->OffsetMin(), (Vector2{0, 0}));
    EXPECT_EQ(n->OffsetMax(), (Vector2{0, 0}));
    EXPECT_FLOAT_EQ(AlphaOf(p, face), 0);
  }
  // Blinks come between 1.2 and 3 s from now; the first automatic face at 2.5 s.
  EXPECT_GE(p->blinkAt, Time::time + 1.2f);
  EXPECT_LE(p->blinkAt, Time::time + 3.f);
  // The time is booked even though automatic faces are off here. Exact equality holds because no
  // frame passes between creation and this check.
  EXPECT_FLOAT_EQ(p->nextFaceAt, Time::time + 2.5f);
}

TEST_F(LivePortraitTest, NoFaceTextOrABrokenOneMeansNoPatches) {
  // fx_wide has a blush patch but no face text.
  EXPECT_TRUE(LivePortrait::CreateKey(screen, "fx_wide", Box, false, false)->patches.empty());
  LivePortrait::LoadText = [](const std::string&) { return std::optional<std::string>("0.3 0.2 0.4"); };
  // The capture must exist before Lady() runs, because the warning is logged while the portrait is
  // being created.
  Log::Capture log;
  EXPECT_TRUE(Lady()->patches.empty());
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Story] face rectangle Portraits/fx_lady_face"));
}

TEST_F(LivePortraitTest, AMissingPictureDrawsAPlaceholderWithItsKey) {
  for (const char* key : {"pic_99", ""}) {
    LivePortrait* p = LivePortrait::CreateKey(screen, key, Box, true, false);
    EXPECT_TRUE(p->stub);
    EXPECT_EQ(p->blinkAt, LivePortrait::Never);
    Node* body = p->body.Get();
    ASSERT_TRUE(body->Find("Base"));
    EXPECT_EQ(p->baseImg.Get(), body->Find("Base")->GetComponent<Image>());
    Node* bat = body->Find("Bat");
    ASSERT_TRUE(bat);
    EXPECT_FLOAT_EQ(bat->sizeDelta.x, 450);
    EXPECT_EQ(bat->anchorMin, (Vector2{0.5f, 0.55f}));
    ExpectColor(bat->GetComponent<Image>()->color, Ui::A(Theme::Muted, 0.5f));
    ::Label* name = body->GetComponentInChildren<::Label>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text, *key ? key : "?");
    EXPECT_FLOAT_EQ(name->fontSize, 70);
    EXPECT_EQ(name->GetNode()->anchorMin, (Vector2{0.5f, 0.18f}));
    EXPECT_EQ(name->GetNode()->sizeDelta, (Vector2{1000, 100}));
    Run(10);  // never blinks, has no faces to change
    EXPECT_TRUE(p->patches.empty());
  }
}

TEST_F(LivePortraitTest, ScenePicturesAndTheirDrawnStandIns) {
  struct Case {
    const char* key;
    const char* node;
    const char* emblem;
    Color tint;
    Vector2 anchor;
  } cases[] = {
      {"", "Scene empty", "Door", Ui::A(Theme::Outline, 0.85f), {0.5f, 0.45f}},
      {"crypt", "Scene crypt", "Door", Ui::A(Theme::Outline, 0.85f), {0.5f, 0.45f}},
      {"scene_gate", "Scene scene_gate", "Door", Color::White(), {0.5f, 0.45f}},
      {"scene_storm", "Scene scene_storm", "Castle", Ui::A(Theme::Outline, 0.9f), {0.5f, 0.3f}},
      {"scene_hall", "Scene scene_hall", "Crest", Ui::A(Theme::Gold, 0.55f), {0.5f, 0.5f}},
  };
  // Only the storm and hall keys have emblems of their own; the other keys in the table fall back
  // to the door, which scene_gate shows untinted.
  for (const Case& c : cases) {
    LivePortrait* p = LivePortrait::CreateArt(screen, c.key, Box);
    EXPECT_EQ(p->GetNode()->name, c.node);
    EXPECT_EQ(p->blinkAt, LivePortrait::Never);
    Node* emblem = p->body.Get()->Find(c.emblem);
    ASSERT_TRUE(emblem) << c.key;
    ExpectColor(emblem->GetComponent<Image>()->color, c.tint);
    EXPECT_EQ(emblem->anchorMin, c.anchor);
    if (std::string(c.emblem) == "Door") {
      EXPECT_EQ(emblem->sizeDelta, (Vector2{420, 525}));
      EXPECT_TRUE(emblem->GetComponent<Image>()->preserveAspect);
    }
  }
  // The art "pip" exists among the fixtures: shown as it is, fitted (square).
  LivePortrait* pip = LivePortrait::CreateArt(screen, "pip", Box);
  EXPECT_FALSE(pip->stub);
  EXPECT_FALSE(pip->body.Get()->Find("Bat"));
  EXPECT_EQ(pip->GetNode()->sizeDelta, (Vector2{1000, 1000}));
}

TEST_F(LivePortraitTest, FacesCrossFadeOnTheUnscaledClock) {
  LivePortrait* p = Lady();
  p->blinkAt = LivePortrait::Never;
  // With the scaled clock stopped, a fade that used it would stay at alpha 0 and fail the midpoint
  // check below.
  Time::timeScale = 0;  // a paused game still fades faces
  p->SetFace("smile", 0.25f);  // unknown: base, which it already is
  EXPECT_EQ(p->face, "base");
  EXPECT_EQ(Tweens::ActiveTweens(), 0);

  p->SetFace("blush", 0.25f);
  Run(0.1f);
  const float mid = AlphaOf(p, "blush");
  EXPECT_GT(mid, 0.1f);
  EXPECT_LT(mid, 0.9f);
  // By the next check 0.3 s have passed since the first call, enough for a 0.25 s fade. Had this
  // call restarted it, only 0.2 s would have run and the alpha would still be below 1.
  p->SetFace("blush", 0.25f);  // again: the running fade goes on, not over
  Run(0.2f);
  EXPECT_FLOAT_EQ(AlphaOf(p, "blush"), 1);
  EXPECT_FLOAT_EQ(AlphaOf(p, "talk"), 0);

  p->SetFace("talk", 0.25f);
  Run(0.3f);
  EXPECT_FLOAT_EQ(AlphaOf(p, "blush"), 0);
  EXPECT_FLOAT_EQ(AlphaOf(p, "talk"), 1);
  // An unknown face means base, which has no patch of its own, so the change consists only of
  // fading talk out.
  p->SetFace("grin", 0.25f);
  Run(0.3f);
  EXPECT_EQ(p->face, "base");
  EXPECT_FLOAT_EQ(AlphaOf(p, "talk"), 0);
  Time::timeScale = 1;
}

TEST_F(LivePortraitTest, ABlinkGoesHalfClosedHalfOpen) {
  LivePortrait* p = Lady();
  // Makes the blink due at once, so the steps below can be counted from its first frame.
  p->blinkAt = Time::time;
  const float dt = 0.02f;
  Headless::Step(1, dt);  // starts at 0: half
  EXPECT_FLOAT_EQ(AlphaOf(p, "half"), 1);
  EXPECT_FLOAT_EQ(AlphaOf(p, "closed"), 0);
  Headless::Step(3, dt);  // 0.06: closed
  EXPECT_FLOAT_EQ(AlphaOf(p, "half"), 0);
  EXPECT_FLOAT_EQ(AlphaOf(p, "closed"), 1);
  Headless::Step(4, dt);  // 0.14: half again
  EXPECT_FLOAT_EQ(AlphaOf(p, "half"), 1);
  EXPECT_FLOAT_EQ(AlphaOf(p, "closed"), 0);
  Headless::Step(3, dt);  // 0.20: open, next blink booked
  EXPECT_FLOAT_EQ(AlphaOf(p, "half"), 0);
  EXPECT_FLOAT_EQ(AlphaOf(p, "closed"), 0);
  EXPECT_EQ(p->blinkT, -1);
  // Measured in the very frame the blink ends, so the whole pause is still ahead: 0.25 s before a
  // second blink, otherwise 2.2 to 4.8 s.
  const float gap = p->blinkAt - Time::time;
  EXPECT_TRUE(std::fabs(gap - 0.25f) < 1e-4 || (gap >= 2.2f && gap <= 4.8f)) << gap;
}

TEST_F(LivePortraitTest, BlinksKeepComingAndSomeAreDouble) {
  LivePortrait* p = Lady();
  int blinks = 0, doubles = 0;
  // Far enough in the past that the first blink can't count as a double.
  float lastStart = -10;
  bool closed = false;
  // 7200 frames of 1/60 s make 120 s, or roughly 32 blinks at the average rate. The limits below
  // are wide because the pauses vary.
  for (int frame = 0; frame < 60 * 120; ++frame) {
    Headless::Step(1, 1.0f / 60.0f);
    const bool now = AlphaOf(p, "closed") > 0.5f;
    if (now && !closed) {
      ++blinks;
      // Between two closings lie 0.14 s to finish the blink, the pause, and 0.06 s until the lids
      // close again. A double gives about 0.45 s, a normal pause at least 2.4 s, so 0.6 separates
      // them.
      if (Time::time - lastStart < 0.6f) ++doubles;
      lastStart = Time::time;
    }
    closed = now;
  }
  // About one blink every 3.8 s, a fifth followed by a second one.
  EXPECT_GT(blinks, 25);
  EXPECT_LT(blinks, 50);
  EXPECT_GT(doubles, 1);
  EXPECT_LT(doubles, blinks / 2);
}

TEST_F(LivePortraitTest, TheBodyBreathesAndSways) {
  LivePortrait* p = Lady();
  Run(1.0f);
  const float t = Time::time;
  // The phase comes from the global clock, not from the portrait's age. A breath lasts 3.2 s; at
  // its peak, with s = 1, the scale is 1.003 across and 1.008 upwards.
  const float s = std::sin(2 * std::numbers::pi_v<float> * t / 3.2f);
  Node* body = p->body.Get();
  EXPECT_NEAR(body->localScale.x, 1 + 0.003f * s, 1e-5);
  EXPECT_NEAR(body->localScale.y, 1 + 0.008f * s, 1e-5);
  EXPECT_FLOAT_EQ(body->localScale.z, 1);
  EXPECT_NEAR(body->localRotation, 0.35f * std::sin(0.9f * t), 1e-5);
}

TEST_F(LivePortraitTest, AutomaticFacesGoOutAndBackToBase) {
  LivePortrait* p = Lady(true);
  p->blinkAt = LivePortrait::Never;
  Run(2.4f);
  EXPECT_EQ(p->face, "base");
  Run(0.2f);
  EXPECT_TRUE(p->face == "blush" || p->face == "talk") << p->face;
  // This is the time left, not the whole interval: the face changed at 2.5 s and about 2.6 s have
  // passed.
  const float next = p->nextFaceAt - Time::time;
  EXPECT_GE(next, 2.8f - 0.02f);
  EXPECT_LE(next, 4.5f);
  Run(next + 0.05f);
  EXPECT_EQ(p->face, "base");
}

TEST_F(LivePortraitTest, ASilhouetteIgnoresFacesAndNeverBlinks) {
  LivePortrait* p = Lady(true);
  p->SetFace("blush", 0.5f);
  Run(0.1f);
  p->blinkAt = Time::time;
  Headless::Step(1);  // mid-blink
  // Called with both a fade and a blink under way, so it has to end them as well as prevent new
  // ones.
  p->Silhouette(Theme::HomeSilhouette);
  EXPECT_TRUE(p->silhouette);
  EXPECT_FALSE(p->AutoFaces);
  ExpectColor(p->baseImg.Get()->color, Theme::HomeSilhouette);
  p->SetFace("talk", 0);
  EXPECT_EQ(p->face, "blush");  // unchanged: ignored
  // Longer than the longest blink pause (4.8 s) and the longest wait for a face (4.5 s), so
  // anything still booked would have shown up.
  Run(12);
  for (const char* patch : {"blush", "talk", "half", "closed"}) EXPECT_FLOAT_EQ(AlphaOf(p, patch), 0) << patch;

  // A placeholder keeps its gradient, its emblem turns Outline and its text goes.
  LivePortrait* stub = LivePortrait::CreateKey(screen, "nobody_o1", Box, false, false);
  stub->Silhouette();
  // White is the neutral tint, which leaves the gradient's own colours as they are.
  ExpectColor(stub->baseImg.Get()->color, Color::White());
  ExpectColor(stub->body.Get()->Find("Bat")->GetComponent<Image>()->color, Theme::Outline);
  EXPECT_FALSE(stub->body.Get()->GetComponentInChildren<::Label>(true)->Enabled());
}

TEST_F(LivePortraitTest, DestroyingThePortraitStopsItsFades) {
  LivePortrait* p = Lady();
  // A fade this long would still be running two frames later, so a count of zero shows that
  // destroying the node ended it. The count covers all tweens, not just this portrait's.
  p->SetFace("talk", 5);
  EXPECT_GT(Tweens::ActiveTweens(), 0);
  Node::Destroy(p->GetNode());
  Headless::Step(2);
  EXPECT_EQ(Tweens::ActiveTweens(), 0);
}

TEST_F(LivePortraitTest, ThumbnailsComeFromTheLevelsPortrait) {
  EXPECT_EQ(LivePortrait::Key(1), "fx_lady");
  EXPECT_EQ(LivePortrait::Key(4), "");
  EXPECT_TRUE(LivePortrait::BaseSprite(1));
  EXPECT_FALSE(LivePortrait::BaseSprite(4));
  EXPECT_FALSE(LivePortrait::BaseSprite(5));  // named, not shipped
  EXPECT_EQ(LivePortrait::Create(screen, 2, Box, false, false)->GetNode()->name, "Portrait fx_wide");
  // The ambience only when asked for.
  EXPECT_FALSE(LivePortrait::Create(screen, 1, Box, false, false)->GetComponent<Ambient>());
  EXPECT_TRUE(LivePortrait::Create(screen, 1, Box, false, true)->GetComponent<Ambient>());
}

}  // namespace
