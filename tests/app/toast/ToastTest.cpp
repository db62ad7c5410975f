/*
 * Shows toasts through Toast in a headless engine, steps time in fixed frames and checks what the
 * host then holds: the visible and waiting lists, the phase and alpha of an entry, and the text,
 * size and place of its view. Show returns a handle, the handle leads to the entry and the entry
 * to the view, so a test can follow one toast from fade-in to removal. Toast and CoinToast keep
 * static state, which the fixture resets before and after a test. The layout tests reuse that
 * fixture and measure the plate against the safe area.
 */
#include "app/toast/Toast.h"

#include <gtest/gtest.h>

#include <string>

#include "app/toast/ToastHost.h"
#include "engine/CanvasGroup.h"
#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/headless/Headless.h"
#include "look/Ui.h"
#include "save/CoinToast.h"
#include "save/Inventory.h"
#include "save/ItemIds.h"

namespace {

constexpr float Frame = 1.0f / 60.0f;

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Headless::Start(540, 960);
    Toast::Reset();
    CoinToast::Reset();
  }
  void TearDown() override {
    Toast::Reset();
    CoinToast::Reset();
  }

  static ToastHost& Host() { return *ToastHost::Instance(); }
  // Rounds to the nearest whole frame: 0.2 s gives 12 steps. Without the added 0.5, a float
  // quotient just under 12 would be cut to 11 and a timing check could miss its phase.
  static void Run(float seconds) { Headless::Step(static_cast<int>(seconds / Frame + 0.5f), Frame); }
  static float Alpha(const ToastHost::EntryPtr& e) { return e->view->group->alpha; }
  static Node* Plate(const ToastHost::EntryPtr& e) { return e->view->rect.Get(); }
  // Keeps the order of the list, so a comparison with the result checks the stacking or queue
  // order as well as the contents.
  static std::vector<std::string> Texts(const std::vector<ToastHost::EntryPtr>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e->text);
    return out;
  }
  static ToastOptions Keyed(const std::string& key) {
    ToastOptions o;
    o.mergeKey = key;
    return o;
  }
  // Raises the change event by hand and touches no stock. The gain is the difference of the two
  // amounts, and a smaller second amount stands for spending.
  static void GainCoins(int32_t from, int32_t to) {
    Inventory::Changed.Raise(ItemChange{ItemIds::Coin, from, to, "test"});
  }
};

TEST_F(ToastTest, HostIsOnePersistentOverlayThatIgnoresPointers) {
  Toast::Show("Hello");
  Node* root = Engine::FindRoot("[ToastHost]");
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->Persistent());
  EXPECT_NE(root->Find("SafeArea/Toast"), nullptr);
  EXPECT_FALSE(CanvasGroup::BlocksRaycastsAt(root->Find("SafeArea/Toast")));
  Toast::Show("Again");
  EXPECT_EQ(Engine::Roots().size(), 1u);  // one host for every toast
}

TEST_F(ToastTest, FourthToastWaitsForTheFirstToFadeOut) {
  for (const char* text : {"One", "Two", "Three", "Four"}) Toast::Show(text);
  EXPECT_EQ(Texts(Host().Visible()), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(Texts(Host().Queued()), (std::vector<std::string>{"Four"}));
  // The first three live for 0.15 + 1.6 + 0.25 = 2.0 s, so at 1.9 s they are still fading and keep
  // their places. A place becomes free when the fade ends, not when it starts.
  Run(1.9f);
  EXPECT_EQ(Host().Queued().size(), 1u);
  Run(0.2f);  // 0.15 in + 1.6 held + 0.25 out, to the frame; the three started together
  EXPECT_EQ(Texts(Host().Visible()), (std::vector<std::string>{"Four"}));
  EXPECT_TRUE(Host().Queued().empty());
  EXPECT_EQ(Host().PoolSize(), 2u);  // one of the views was reused
}

TEST_F(ToastTest, FadesInHoldsAndFadesOut) {
  ToastHandle h = Toast::Show("Fading");
  const auto e = h.Entry();
  EXPECT_FLOAT_EQ(Alpha(e), 0);
  // Half of the 0.15 s fade-in is four or five frames of nine, depending on float rounding. A
  // linear fade then stands at 0.44 or 0.56, which the tolerance of 0.07 admits.
  Run(0.075f);
  EXPECT_NEAR(Alpha(e), 0.5f, 0.07f);
  Run(0.1f);
  EXPECT_EQ(e->phase, ToastEntry::Holding);
  EXPECT_FLOAT_EQ(Alpha(e), 1);
  // Brings the total to 1.775 s, just past the end of the hold at 0.15 + 1.6 = 1.75 s.
  Run(1.6f);
  EXPECT_EQ(e->phase, ToastEntry::FadingOut);
  Run(0.125f);
  EXPECT_NEAR(Alpha(e), 0.5f, 0.1f);
  EXPECT_TRUE(h.IsActive());
  Run(0.15f);
  EXPECT_FALSE(h.IsActive());
  EXPECT_TRUE(Host().Visible().empty());
  EXPECT_FALSE(Engine::Find("[ToastHost]/SafeArea/Toast")->ActiveSelf());  // pooled, hidden
}

TEST_F(ToastTest, HoldSecondsAndImmediateOptions) {
  ToastOptions quick;
  quick.holdSeconds = 0.2f;
  quick.immediate = true;
  const auto e = Toast::Show("Quick", quick).Entry();
  // An immediate toast skips the fade-in: it is in its hold at full alpha before a single frame
  // has run, so the 0.2 s hold counts from the call.
  EXPECT_EQ(e->phase, ToastEntry::Holding);
  EXPECT_FLOAT_EQ(Alpha(e), 1);
  Run(0.25f);
  EXPECT_EQ(e->phase, ToastEntry::FadingOut);
}

TEST_F(ToastTest, NineMoreWhileFullQueueEightAndDropTheNinth) {
  // Three toasts fill the screen, so the nine that follow have to wait. The queue takes eight, and
  // the last caller gets an inactive handle instead of an older toast being pushed out.
  for (int i = 0; i < 3; ++i) Toast::Show("Shown " + std::to_string(i));
  std::vector<ToastHandle> more;
  for (int i = 0; i < 9; ++i) more.push_back(Toast::Show("Waiting " + std::to_string(i)));
  EXPECT_EQ(Host().Queued().size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(more[i].IsActive()) << i;
  EXPECT_FALSE(more[8].IsActive());
}

TEST_F(ToastTest, SameKeylessTextIsThrottledForAMoment) {
  EXPECT_TRUE(Toast::Show("Not enough coins").IsActive());
  Run(0.2f);
  EXPECT_FALSE(Toast::Show("Not enough coins").IsActive());
  EXPECT_TRUE(Toast::Show("Another text").IsActive());
  Run(0.15f);
  // Now 0.35 s after the first showing, but 0.15 s after the refused one. It is accepted, so a
  // refused call does not start the throttle time again.
  EXPECT_TRUE(Toast::Show("Not enough coins").IsActive());
  EXPECT_EQ(Host().Visible().size(), 3u);
}

TEST_F(ToastTest, EmptyTextShowsNothing) {
  EXPECT_FALSE(Toast::Show("").IsActive());
  ToastOptions o;
  // The text built by mergeText takes the place of the one passed in, so an empty result
  // suppresses the toast although "ignored" is not empty.
  o.mergeText = [](int32_t) { return std::string(); };
  EXPECT_FALSE(Toast::Show("ignored", o).IsActive());
  EXPECT_TRUE(Host().Visible().empty());
}

TEST_F(ToastTest, CoinGainsMergeIntoOneRunningTotal) {
  CoinToast::Install();
  Toast::InstallCoinToast();
  GainCoins(100, 130);
  // Long enough to be well into the hold, so that the zero phaseTime checked below can come only
  // from a restart.
  Run(1.0f);
  ASSERT_EQ(Host().Visible().size(), 1u);
  const auto e = Host().Visible().front();
  EXPECT_EQ(e->text, "coin +30");
  ASSERT_EQ(e->phase, ToastEntry::Holding);
  // The same toast takes the second gain: 30 + 50 = 80. The entry fetched earlier stays valid, and
  // its label has to change together with its text.
  GainCoins(130, 180);
  ASSERT_EQ(Host().Visible().size(), 1u);
  EXPECT_EQ(e->text, "coin +80");
  EXPECT_EQ(e->view->label->text, "coin +80");
  EXPECT_EQ(e->mergedValue, 80);
  EXPECT_FLOAT_EQ(e->phaseTime, 0);  // the hold restarted
  GainCoins(180, 170);               // spending shows nothing
  // Adds 1420 to the 80 already shown, which makes 1,500. The loss of 10 in between is not
  // subtracted, or the total would read 1,490.
  GainCoins(170, 1590);
  EXPECT_EQ(e->text, "coin +1,500");
  EXPECT_EQ(Host().Visible().size(), 1u);
}

TEST_F(ToastTest, MergeKeepsFadingInAndRevivesAFadingOutToast) {
  const auto e = Toast::Show("Bought", Keyed("purchase")).Entry();
  Run(0.05f);
  // At 0.05 s the toast is still fading in. A merge swaps the text but lets the fade go on, since
  // a jump to the hold would make it flash.
  Toast::Show("Bought twice", Keyed("purchase"));
  EXPECT_EQ(e->phase, ToastEntry::FadingIn);
  EXPECT_EQ(e->text, "Bought twice");
  // At 1.9 s the toast is between the end of its hold at 1.75 s and its removal at 2.0 s, the span
  // in which a merge has to bring it back.
  Run(1.85f);
  ASSERT_EQ(e->phase, ToastEntry::FadingOut);
  Toast::Show("", Keyed("purchase"));  // no new text: keeps its own
  EXPECT_EQ(e->phase, ToastEntry::Holding);
  EXPECT_FLOAT_EQ(Alpha(e), 1);
  EXPECT_EQ(e->text, "Bought twice");
}

TEST_F(ToastTest, QueuedToastMergesOnlyWithinTheWindow) {
  ToastOptions slow;
  // Holding for 5 s keeps the three places taken through the 4 s this test runs, so the keyed
  // toasts stay in the queue throughout.
  slow.holdSeconds = 5;
  for (int i = 0; i < 3; ++i) Toast::Show("Busy " + std::to_string(i), slow);
  const auto first = Toast::Show("Redeemed 1", Keyed("redeem")).Entry();
  Run(1.0f);
  Toast::Show("Redeemed 2", Keyed("redeem"));
  EXPECT_EQ(Host().Queued().size(), 1u);
  EXPECT_EQ(first->text, "Redeemed 2");
  Run(1.4f);
  Toast::Show("Redeemed 2", Keyed("redeem"));  // 1.4 s after the last merge: still merges
  EXPECT_EQ(Host().Queued().size(), 1u);
  // The merge window counts from the last merge, not from the first showing: the call at 2.4 s
  // still merged, being 1.4 s after the one before. A gap of 1.6 s is too long, so a second entry
  // with the same key joins the queue.
  Run(1.6f);  // past the window
  Toast::Show("Redeemed 3", Keyed("redeem"));
  EXPECT_EQ(Texts(Host().Queued()), (std::vector<std::string>{"Redeemed 2", "Redeemed 3"}));
}

TEST_F(ToastTest, HigherPriorityJumpsAheadOfLowerOnly) {
  for (int i = 0; i < 3; ++i) Toast::Show("Shown " + std::to_string(i));
  for (const char* t : {"a", "b", "c"}) Toast::Show(t);
  ToastOptions urgent;
  urgent.priority = 5;
  Toast::Show("urgent", urgent);
  // Equal priorities keep their order of arrival, so this one goes behind "urgent" yet ahead of
  // the three plain toasts.
  Toast::Show("urgent too", urgent);
  EXPECT_EQ(Texts(Host().Queued()), (std::vector<std::string>{"urgent", "urgent too", "a", "b", "c"}));
  // Just past the 2.0 s life of the first three. Their places are filled from the front of the
  // queue, which leaves "b" and "c" waiting.
  Run(2.05f);
  EXPECT_EQ(Texts(Host().Visible()), (std::vector<std::string>{"urgent", "urgent too", "a"}));
}

TEST_F(ToastTest, PoliciesWhenTheScreenIsFull) {
  for (int i = 0; i < 3; ++i) Toast::Show("Shown " + std::to_string(i));
  ToastOptions drop;
  drop.queuePolicy = ToastQueuePolicy::DropIfFull;
  EXPECT_FALSE(Toast::Show("dropped", drop).IsActive());

  ToastOptions replace;
  replace.queuePolicy = ToastQueuePolicy::ReplaceOldest;
  // The oldest toast leaves the visible list within the call, without waiting for a fade, and the
  // new one joins at the end. The list thus runs from oldest to newest.
  EXPECT_TRUE(Toast::Show("replaces", replace).IsActive());
  EXPECT_EQ(Texts(Host().Visible()), (std::vector<std::string>{"Shown 1", "Shown 2", "replaces"}));

  ToastOptions now;
  now.immediate = true;
  now.queuePolicy = ToastQueuePolicy::DropIfFull;  // immediate wins over the policy
  EXPECT_TRUE(Toast::Show("at once", now).IsActive());
  EXPECT_EQ(Texts(Host().Visible()), (std::vector<std::string>{"Shown 2", "replaces", "at once"}));
  EXPECT_TRUE(Host().Queued().empty());
}

TEST_F(ToastTest, HandleClosesAWaitingOrAShownToast) {
  std::vector<ToastHandle> shown;
  for (int i = 0; i < 3; ++i) shown.push_back(Toast::Show("Shown " + std::to_string(i)));
  ToastHandle waiting = Toast::Show("Waiting");
  waiting.Close();
  EXPECT_FALSE(waiting.IsActive());
  EXPECT_TRUE(Host().Queued().empty());

  // Takes the toasts past their fade-in, so Close below acts on one that is holding.
  Run(0.5f);
  // A shown toast fades out after Close, whereas the waiting one above was gone at once. Its
  // handle stays active until the 0.25 s fade is over, which the next 0.3 s covers.
  shown[1].Close();
  EXPECT_EQ(shown[1].Entry()->phase, ToastEntry::FadingOut);
  Run(0.3f);
  EXPECT_FALSE(shown[1].IsActive());
  EXPECT_EQ(Host().Visible().size(), 2u);
  ToastHandle().Close();  // never created: harmless
}

TEST_F(ToastTest, HideAllAndClearByKeyActAtOnce) {
  Toast::Show("Logging out", Keyed("logout"));
  Toast::Show("Plain");
  Toast::Show("Other", Keyed("hint"));
  // The text mentions logout but the key is "lock", so clearing "logout" must leave it alone: keys
  // are compared, not texts.
  Toast::Show("Waiting logout 1", Keyed("lock"));
  ToastHandle queuedLogout = Toast::Show("Queued", Keyed("coins"));
  Toast::ClearByKey("");  // nothing
  EXPECT_EQ(Host().Visible().size(), 3u);
  Toast::ClearByKey("logout");
  // Two toasts remain although others are waiting. A freed place is filled on a later frame, not
  // inside the clearing call.
  EXPECT_EQ(Texts(Host().Visible()), (std::vector<std::string>{"Plain", "Other"}));
  Toast::ClearByKey("coins");
  EXPECT_FALSE(queuedLogout.IsActive());
  Toast::HideAll();
  EXPECT_TRUE(Host().Visible().empty());
  EXPECT_TRUE(Host().Queued().empty());
}

TEST_F(ToastTest, HideAllWithoutAHostCreatesNone) {
  Toast::HideAll();
  Toast::ClearByKey("coin");
  // Asks HasInstance rather than Host(), which dereferences the instance and so cannot be used to
  // prove that there is none.
  EXPECT_FALSE(ToastHost::HasInstance());
}

TEST_F(ToastTest, SceneChangeRemovesOnlyNonPersistentToasts) {
  ToastOptions keep;
  keep.persistAcrossScenes = true;
  Toast::Show("Stays", keep);
  Toast::Show("Goes");
  Toast::Show("Goes too");
  ToastHandle waiting = Toast::Show("Waiting goes");
  Toast::Show("Waiting stays", keep);
  Engine::LoadScene();
  // "Waiting stays" has survived too but is still queued, because loading the scene runs no frame
  // that could move it up.
  EXPECT_EQ(Texts(Host().Visible()), (std::vector<std::string>{"Stays"}));
  EXPECT_FALSE(waiting.IsActive());
  Run(Frame);  // the persistent waiting toast takes a free place
  EXPECT_EQ(Texts(Host().Visible()), (std::vector<std::string>{"Stays", "Waiting stays"}));
}

TEST_F(ToastTest, ADestroyedHostIsMadeAgainOnTheNextShow) {
  ToastHandle h = Toast::Show("Before");
  // Destroys the node at once, so the next line already sees no host. The old handle has to cope
  // with that and report its toast as inactive.
  Node::DestroyImmediate(Engine::FindRoot("[ToastHost]"));
  EXPECT_FALSE(ToastHost::HasInstance());
  EXPECT_FALSE(h.IsActive());
  EXPECT_TRUE(Toast::Show("After").IsActive());
  EXPECT_EQ(Engine::Roots().size(), 1u);
}

// ---- Layout and stacking ----

class ToastLayoutTest : public ToastTest {
 protected:
  static float SafeWidth() { return Host().SafeRoot()->Size().x; }
  // Joins the words with single spaces, which give the label places to wrap, and puts none in
  // front of the first word.
  static std::string Long(int words) {
    std::string s;
    for (int i = 0; i < words; ++i) s += (i ? " " : "") + std::string("moonlight");
    return s;
  }
};

TEST_F(ToastLayoutTest, ShortTextKeepsOneLineWithPadding) {
  const auto e = Toast::Show("Hi").Entry();
  Label* label = e->view->label;
  const Vector2 size = Plate(e)->sizeDelta;
  EXPECT_NEAR(size.x, label->PreferredWidth() + 104, 0.5f);
  // One line at the default font size of 50 is 50 * 1.25 = 62.5 high. With 60 of padding the plate
  // may reach 122.5, plus half a unit of tolerance.
  EXPECT_LT(size.y, 50 * 1.25f + 60 + 0.5f);
  EXPECT_EQ(label->LineCount(), 1);
  EXPECT_TRUE(label->fontStyle & FontStyle::Bold);
}

TEST_F(ToastLayoutTest, WideTextWrapsAtEightyPercentWhateverTheRatio) {
  // The share is the part of the safe width expected for a requested ratio. A ratio of 1.0 is
  // capped at 0.8, and 0.5 is used as given. The word counts make the text wider than its limit,
  // so the plate has to reach it.
  const struct {
    float ratio;
    float share;
    int words;
  } table[] = {{1.0f, 0.8f, 5}, {0.8f, 0.8f, 5}, {0.5f, 0.5f, 3}};
  for (const auto& row : table) {
    // The first two rows show the same text without a key. Unless the state is reset, the second
    // would be refused as a repeat within the throttle time.
    Toast::Reset();
    ToastOptions o;
    o.maxWidthRatio = row.ratio;
    const auto e = Toast::Show(Long(row.words), o).Entry();
    EXPECT_NEAR(Plate(e)->sizeDelta.x, SafeWidth() * row.share, 0.5f) << row.ratio;
    EXPECT_GE(e->view->label->LineCount(), 2) << row.ratio;
    EXPECT_FALSE(e->view->label->IsTruncated()) << row.ratio;
  }
}

TEST_F(ToastLayoutTest, LongTextIsCutWithAnEllipsisAfterMaxLines) {
  // No value means the default of three lines. The plate height follows from the count: 122.5 for
  // one line, 185 for two and 247.5 for three.
  const struct {
    std::optional<int> lines;
    int expect;
  } table[] = {{std::nullopt, 3}, {1, 1}, {2, 2}};
  for (const auto& row : table) {
    Toast::Reset();
    ToastOptions o;
    o.maxLines = row.lines;
    const auto e = Toast::Show(Long(40), o).Entry();
    Label* label = e->view->label;
    EXPECT_EQ(label->LineCount(), row.expect);
    EXPECT_TRUE(label->IsTruncated());
    EXPECT_NEAR(Plate(e)->sizeDelta.y, 50 * 1.25f * row.expect + 60, 0.5f);
  }
}

TEST_F(ToastLayoutTest, FontSizeAndColoursFromOptions) {
  ToastOptions o;
  o.fontSize = 70;
  o.textColor = Color{1, 0, 0, 1};
  o.backgroundColor = Color{0, 0, 1, 1};
  const auto e = Toast::Show("Big", o).Entry();
  const ToastView* view = e->view;
  EXPECT_FLOAT_EQ(e->view->label->fontSize, 70);
  EXPECT_EQ(e->view->label->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(e->view->background->color, (Color{0, 0, 1, 1}));
  // A pooled view takes the defaults again.
  Toast::HideAll();
  const auto plain = Toast::Show("Plain").Entry();
  // Proves that the view really was reused. With a new view the default size and colour below
  // would say nothing about leftovers from the first toast.
  EXPECT_EQ(plain->view, view);
  EXPECT_FLOAT_EQ(plain->view->label->fontSize, 50);
  EXPECT_EQ(plain->view->background->color, ToastConfig::Background);
}

TEST_F(ToastLayoutTest, OlderToastsMoveAwayFromTheAnchorEdge) {
  // Base is the height of the newest toast relative to its anchor, and direction is the way older
  // ones are pushed: up from Center and Bottom, down from Top.
  const struct {
    ToastAnchor anchor;
    float base, direction;
    Vector2 pivot;
  } table[] = {{ToastAnchor::Center, 760, 1, {0.5f, 0.5f}},
               {ToastAnchor::Bottom, 240, 1, {0.5f, 0}},
               {ToastAnchor::Top, -180, -1, {0.5f, 1}}};
  for (const auto& row : table) {
    Toast::Reset();
    ToastOptions o;
    o.anchor = row.anchor;
    const auto a = Toast::Show("Oldest", o).Entry();
    EXPECT_FLOAT_EQ(Plate(a)->anchoredPosition.y, row.base);  // the newest snaps into place
    ToastOptions tall = o;
    // Gives the middle toast another height than its neighbours, so stacking by one fixed height
    // would fail the check on the oldest.
    tall.maxLines = 2;
    const auto b = Toast::Show(Long(10), tall).Entry();
    const auto c = Toast::Show("Newest", o).Entry();
    EXPECT_EQ(Plate(c)->pivot, row.pivot);
    EXPECT_EQ(Plate(c)->anchorMin, row.pivot);
    // Time for the glides to settle, yet less than the 1.75 s after which the toasts begin to
    // fade.
    Run(1.0f);
    const float hc = Plate(c)->sizeDelta.y, hb = Plate(b)->sizeDelta.y;
    EXPECT_FLOAT_EQ(Plate(c)->anchoredPosition.y, row.base);
    // An older toast is moved by the heights of the newer ones plus a gap of 18 for each. At
    // Center, with hc = 122.5, this one rests at 760 + 140.5 = 900.5.
    EXPECT_NEAR(Plate(b)->anchoredPosition.y, row.base + row.direction * (hc + 18), 0.5f);
    EXPECT_NEAR(Plate(a)->anchoredPosition.y, row.base + row.direction * (hc + hb + 36), 0.5f);
  }
}

// Columns of different anchors never overlap, whatever the mix, on phone and tablet shapes.
TEST_F(ToastLayoutTest, StackedToastsOfDifferentAnchorsNeverOverlap) {
  using A = ToastAnchor;
  const struct {
    int w, h;
  } windows[] = {{540, 960}, {540, 1170}, {720, 960}};
  const std::vector<std::vector<A>> mixes{
      {A::Top, A::Top, A::Center}, {A::Center, A::Top, A::Top}, {A::Top, A::Center, A::Bottom},
      {A::Center, A::Center, A::Top}, {A::Bottom, A::Bottom, A::Center}};
  for (const auto& win : windows)
    for (const auto& mix : mixes) {
      Headless::Start(win.w, win.h);
      Toast::Reset();
      std::vector<ToastHost::EntryPtr> shown;
      for (size_t i = 0; i < mix.size(); ++i) {
        ToastOptions o;
        o.anchor = mix[i];
        // The leading index makes the texts differ, so the throttle for repeated texts does not
        // refuse the later ones.
        shown.push_back(Toast::Show(std::to_string(i) + " " + Long(14), o).Entry());  // three lines
      }
      Run(1.0f);
      const Vector2 safe = Host().SafeRoot()->Size();
      auto span = [&](const ToastHost::EntryPtr& e) {
        const Node* n = Plate(e);
        // Turns the anchored position into a height above the bottom of the safe area, relying on
        // the anchor being equal to the pivot. With a safe height of 1000, a pivot of 1, an offset
        // of -180 and a plate 200 high, the span is 620 to 820.
        const float low = n->pivot.y * safe.y + n->anchoredPosition.y - n->pivot.y * n->sizeDelta.y;
        return std::pair<float, float>{low, low + n->sizeDelta.y};
      };
      for (size_t i = 0; i < shown.size(); ++i) {
        const auto [low, high] = span(shown[i]);
        EXPECT_GE(low, 0) << win.w << "x" << win.h << " toast " << i;
        EXPECT_LE(high, safe.y) << win.w << "x" << win.h << " toast " << i;
        for (size_t j = i + 1; j < shown.size(); ++j) {
          const auto [low2, high2] = span(shown[j]);
          // One plate has to lie wholly above the other with the gap of 18 between them. Either
          // order will do, and 0.5 allows for rounding.
          EXPECT_TRUE(high + 18 <= low2 + 0.5f || high2 + 18 <= low + 0.5f)
              << win.w << "x" << win.h << " toasts " << i << " and " << j;
        }
      }
    }
}

TEST_F(ToastLayoutTest, StackGlidesWhenAToastLeaves) {
  ToastOptions shortHold;
  shortHold.holdSeconds = 0.1f;
  Toast::Show("Old");
  Toast::Show("Brief", shortHold);
  const auto newest = Toast::Show("New").Entry();
  const auto oldest = Host().Visible().front();
  // "Brief" lives 0.15 + 0.1 + 0.25 = 0.5 s, so it still holds its place at 0.3 s and has left at
  // 0.55 s.
  Run(0.3f);
  const float before = Plate(oldest)->anchoredPosition.y;
  Run(0.25f);  // "Brief" has gone: the oldest glides down, not jumps
  EXPECT_EQ(Host().Visible().size(), 2u);
  const float target = 760 + Plate(newest)->sizeDelta.y + 18;
  Run(Frame);
  const float step = Plate(oldest)->anchoredPosition.y;
  EXPECT_LT(step, before);
  // One frame later the toast must have moved but not arrived, which tells a glide from a jump.
  // The final check then confirms that it does arrive.
  EXPECT_GT(step, target + 1);
  Run(1.0f);
  EXPECT_NEAR(Plate(oldest)->anchoredPosition.y, target, 0.5f);
}

TEST_F(ToastLayoutTest, CustomOffsetSetsBothAxes) {
  ToastOptions o;
  o.offset = Vector2{120, 300};
  const auto e = Toast::Show("Moved", o).Entry();
  // Runs a frame so that the check also covers the layout done while stepping, which must not put
  // the toast back at its anchor's usual place.
  Run(Frame);
  EXPECT_EQ(Plate(e)->anchoredPosition, (Vector2{120, 300}));
}

TEST_F(ToastLayoutTest, SafeAreaChangeRefitsAndLaysOutAgain) {
  const auto e = Toast::Show(Long(12)).Entry();
  const float wide = Plate(e)->sizeDelta.x;
  Screen::insetLeft = 54;  // a tenth of the 540-pixel window
  Screen::insetRight = 54;
  Run(Frame);
  EXPECT_NEAR(Host().SafeRoot()->anchorMin.x, 0.1f, 1e-4f);
  // The text is long enough to wrap, so the plate width follows the safe width. Two insets of a
  // tenth leave 0.8 of the window, and the plate shrinks by the same factor.
  EXPECT_NEAR(Plate(e)->sizeDelta.x, wide * 0.8f, 0.5f);
}

}  // namespace
