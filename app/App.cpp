/*
 * Runs the game's shell: Launch creates one persistent component, wires the online services to it
 * and puts up the boot screen. From then on a screen change goes through Show, which removes the
 * old screen and its dialogs before it builds the next. Where to go is worked out afresh from the
 * save record each time: Continue, StartLevel and AfterRiddle test it in a fixed order, and a
 * story scene gets a callback that re-enters the flow when it ends. Prologue, interlude and
 * farewell marks are saved before their scene plays, so re-entry finds them set. Update compares
 * the window with the surface last laid out before it looks at the keys.
 */
#include "app/App.h"
#include "app/AppUtil.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/GameScreen.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/Notify.h"
#include "app/Scenery.h"
#include "app/Shortcuts.h"
#include "app/GameIcon.h"
#include "app/BootScreen.h"
#include "app/HomeScreen.h"
#include "app/MapScreen.h"
#include "app/RewardScreen.h"
#include "app/fx/Fx.h"
#include "app/toast/Toast.h"
#include "core/Balance.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/sdl/WindowIcon.h"
#include "engine/tween/Tweens.h"
#include "look/Sfx.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "online/GiftCodePanel.h"
#include "online/OnlineShell.h"
#include "online/SdkBootstrap.h"
#include "online/StoreCatalogService.h"
#include "save/CoinToast.h"
#include "save/SaveManager.h"
#include "story/riddle/RiddlePanel.h"
#include "story/screen/StoryScreen.h"

namespace {

// The shell side of the online services: their toasts and the boot and home screens.
class AppShell final : public OnlineShell {
 public:
  void ShowToast(const std::string& text, const std::string& mergeKey) override { Notify::Toast(text, mergeKey); }
  void HideAllToasts() override { Toast::HideAll(); }
  bool IsBootScreenShown() override { return App::I && App::I->CurrentAs<BootScreen>() != nullptr; }
  void ShowBootScreen() override {
    if (App::I) App::I->ShowBoot();
  }
  void ShowHomeScreen() override {
    if (App::I) App::I->ShowHome();
  }
  void CloseGiftCodePanel() override { GiftCodePanel::CloseIfOpen(); }
};

bool Contains(const std::vector<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// The riddle panels open in the shell's dialog frame and hand a solved door back to the
// controller.
void InstallRiddleHooks() {
  RiddlePanel::OpenDialog = [](const std::string& title, Color accent, Vector2 size, bool dismissable) {
    Modal* m = Modal::Open(title, accent, size, dismissable);
    auto d = std::make_shared<RiddlePanel::Dialog>();
    d->root = m->GetNode();
    d->body = m->Body();
    // The closures below hold this reference and test it on each call, so a panel that calls them
    // after the dialog is gone does nothing.
    Ref<Modal> ref = m;
    d->close = [ref] {
      if (Modal* x = ref.Get()) x->Close();
    };
    d->setDismissable = [ref](bool on) {
      if (Modal* x = ref.Get()) {
        x->Dismissable = on;
        // A dialog that may not be dismissed shows no close button.
        if (Node* c = x->Body() ? x->Body()->Find("Close") : nullptr) c->SetActive(on);
      }
    };
    return d;
  };
  RiddlePanel::AfterRiddle = [](const Story::Riddle* riddle) {
    if (App::I) App::I->AfterRiddle(riddle);
  };
}

}  // namespace

using AppUtil::ReplaceAll;

// ---- Start-up ----

void App::Launch() {
  if (I) return;
  WindowIcon::Painter = [](int size) { return GameIcon::Paint(size); };
  Node* root = Node::Create("[App]");
  root->DontDestroyOnLoad();
  // The riddle hooks and the online shell reach the controller through I, so it is set before
  // either is installed.
  I = root->AddComponent<App>();
  I->Build();
  OnlineShell::Install(std::make_shared<AppShell>());
  SdkBootstrap::Install(root);
  I->ShowBoot();
  // Last, with the boot screen already current: IsBootScreenShown answers true from the moment the
  // online start-up begins.
  SdkBootstrap::Begin();
}

void App::Build() {
  Node* root = GetNode();
  Application::targetFrameRate = 60;
  Application::vSync = false;
  Screen::sleepTimeout = -1;
  Tweens::SetCapacity(800, 200);

  Camera* camera = Camera::Main();
  if (!camera) {
    Node* camNode = Node::Create("Main Camera", root);
    camera = camNode->AddComponent<Camera>();
    camera->isMain = true;
  }
  camera->orthographic = true;
  camera->backgroundColor = Theme::Night;
  camera->nearClipPlane = 0.1f;
  camera->farClipPlane = 50;
  cam = camera;

  Node* canvasNode = Node::Create("Canvas", root);
  canvasNode->layer = 5;
  auto* canvas = canvasNode->AddComponent<Canvas>();
  canvas->sortingOrder = 100;
  canvas->planeDistance = 5;
  auto* scaler = canvasNode->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  // Stored before FitCanvas, which sets the match rule through this reference and skips that step
  // while it is empty.
  this->scaler = scaler;
  FitCanvas();

  Node* s = Ui::Rect("Screens", canvasNode);
  s->Stretch();
  Node* m = Ui::Rect("Modals", canvasNode);
  m->Stretch();
  screens = s;
  modals = m;
  Fx::Layer = m;
  InstallRiddleHooks();

  StoryScreen::Backdrop = [](Node* screen, bool home) { return Scenery::Build(screen, home); };

  SaveManager::Load();
  // A failing disk would take the player's progress unseen: say so once per launch. Every later
  // save tries again by itself.
  SaveManager::WriteFailed.Subscribe([told = false](const std::string&) mutable {
    // exchange hands back the old flag while setting it: false on the first failure, true on each
    // later one.
    if (std::exchange(told, true)) return;
    Notify::Toast("Your progress can't be saved right now", "save");
  });
  CoinToast::Install();
  Toast::InstallCoinToast();
  StoreCatalogService::LoadLocal();
  Sfx::Init(root);
}

// ---- Canvas ----

App::Surface App::SurfaceNow() {
  // The values follow the member order of Surface: width, height, then left, bottom, right, top. A
  // swapped pair would still compile.
  return {Screen::width, Screen::height, Screen::insetLeft, Screen::insetBottom, Screen::insetRight, Screen::insetTop};
}

void App::FitCanvas() {
  // Recorded here so that the next Update finds the surface unchanged and does not lay everything
  // out again.
  surface = SurfaceNow();
  const float a = Screen::height > 0 ? static_cast<float>(Screen::width) / static_cast<float>(Screen::height) : 0.5625f;
  // One side stays at its reference size and the other grows. A 1920x1080 window has a = 1.78 and
  // gets a canvas of about 3413x1920; a 1080x2400 one has a = 0.45 and gets 1080x2400. Exactly
  // 9:16 takes the second branch and gives 1080x1920. A width of zero falls back to 1920 high.
  if (a > 0.5625f) {
    CanvasHeight = 1920;
    CanvasWidth = a * 1920;
  } else {
    CanvasHeight = a > 0 ? 1080 / a : 1920;
    CanvasWidth = 1080;
  }
  // The scaler must match the side held fixed above: height (1) on a wide window, width (0)
  // otherwise.
  if (CanvasScaler* s = scaler.Get()) s->matchWidthOrHeight = a > 0.5625f ? 1.f : 0.f;
}

void App::Relayout() {
  FitCanvas();
  // Every safe-area root of the screen and of the dialogs; the screen then redoes what it sized
  // from the canvas, and the dialogs fit their frames again.
  std::vector<Node*> open{screens.Get()};
  // Walks the screen layer with an explicit stack; a missing layer enters as null and is skipped.
  // The children of a "Safe" node are visited too, so an outer one is fitted before one nested in
  // it.
  while (!open.empty()) {
    Node* n = open.back();
    open.pop_back();
    if (!n) continue;
    if (n->name == "Safe") Ui::FitSafeArea(n);
    for (const auto& child : n->Children()) open.push_back(child.get());
  }
  if (auto* screen = dynamic_cast<AppScreen*>(Current())) screen->Relayout();
  Modal::FitAll();
}

// ---- Screens ----

template <class T> T* App::Show(const std::string& name) {
  // Until AddComponent returns, Current() is null: code run while the component is being added
  // can't find the new screen through the controller.
  Clear();
  Node* n = Ui::Rect(name, screens.Get());
  n->Stretch();
  T* screen = n->AddComponent<T>();
  current = screen;
  return screen;
}

void App::Clear() {
  if (Component* s = current.Get()) {
    // Out of the tree at once (a new screen takes the same name); freed at the end of the frame.
    Node* n = s->GetNode();
    n->SetActive(false);
    n->SetParent(nullptr);
    Node::Destroy(n);
  }
  current.Reset();
  // Part of each screen change, so a dialog meant to stay up has to be opened after Show, not
  // before it.
  Modal::CloseAll();
}

void App::ShowHome() { Show<HomeScreen>("Home"); }
void App::ShowBoot() { Show<BootScreen>("Boot"); }
void App::ShowMap() { Show<MapScreen>("Map"); }

void App::ShowReward(int level, int coins) { Show<RewardScreen>("Reward")->Begin(level, coins); }

// ---- Queries ----

int App::Level() { return std::clamp(SaveManager::Data().level, 1, Balance::Levels); }

// The record's level runs one past the end: with 50 levels, 51 means all cleared, while Level()
// clamps the same record to 50.
bool App::AllCleared() { return SaveManager::Data().level > Balance::Levels; }

bool App::Solved(const Story::Riddle* riddle) { return Story::RiddleSolved(riddle); }

bool App::ClueLit(const Story::Clue& clue) { return Story::ClueLit(clue); }

const Story::Riddle* App::PendingRiddle() { return Story::PendingRiddle(); }

bool App::LevelOpen(int level) {
  if (SaveManager::Data().level < level) return false;
  const auto chapters = Story::Chapters();
  // Starts at the second chapter, since the first has no door before it. A level in the first
  // chapter, or in none, falls through to true; a chapter that follows one without a riddle is
  // open as well.
  for (size_t k = 1; k < chapters.size(); ++k) {
    if (!Contains(chapters[k].levels, level)) continue;
    const Story::Riddle* door = chapters[k - 1].riddle;
    return door ? Solved(door) : true;
  }
  return true;
}

// ---- Flow ----

void App::Continue() {
  // Asked before AllCleared because both can hold after the last level; the other way round the
  // map would come up instead of the door.
  if (const Story::Riddle* riddle = PendingRiddle()) {
    RiddlePanel::Open(riddle);
    return;
  }
  if (AllCleared()) {
    ShowMap();
    return;
  }
  StartLevel(Level(), true);
}

// With story on, a call plays at most one scene and returns: prologue, then an unseen interlude,
// then the intro. The first two come back with story still true, because their saved mark moves
// the next pass on. The intro has no mark, so it comes back with false; true would play it again
// without end. Levels outside the range are clamped to it.
void App::StartLevel(int level, bool story) {
  const int L = level <= 0 ? 1 : std::min(level, Balance::Levels);
  SaveData& data = SaveManager::Data();
  if (story) {
    if (L == 1 && !data.seenPrologue) {
      data.seenPrologue = true;
      SaveManager::Save("prologue");
      PlayCard(Story::Prologue(), L, "prologue", [L] { App::I->StartLevel(L, true); }, "");
      return;
    }
    for (const auto& interlude : Story::Interludes()) {
      if (interlude.before != L || Contains(data.seenInterludes, L)) continue;
      // The mark is the level number, not the interlude, so at most one interlude plays before a
      // given level.
      data.seenInterludes.push_back(L);
      SaveManager::Save("interlude");
      // The portrait belongs to the level just behind the player; max keeps it at 1 for an
      // interlude before level 1.
      Show<StoryScreen>("Story")->Play(interlude.lines, std::max(L - 1, 1), interlude.card.title, interlude.card.scene,
                                        [L] { App::I->StartLevel(L, true); }, false);
      return;
    }
  }
  const Story::Level* entry = Story::For(L);
  if (entry && story && !entry->intro.empty()) {
    Show<StoryScreen>("Story")->Play(entry->intro, L, entry->chapter, entry->scene,
                                      [L] { App::I->StartLevel(L, false); }, true);
    return;
  }
  GameScreen* game = Show<GameScreen>("Game");
  try {
    game->Begin(L);
  } catch (const std::exception& e) {
    // A broken level file must not take the game down: say so and go home.
    Log::Error("[Game] level " + std::to_string(L) + " could not be loaded: " + e.what());
    // This also clears away the game screen whose Begin threw, which was already current.
    ShowHome();
    Notify::Toast("This level could not be loaded", "level");
  }
}

void App::PlayCard(const std::vector<Story::Line>& lines, int portraitLevel, const std::string& cardKey,
                   std::function<void()> done, const std::string& name) {
  const Story::Card card = Story::CardFor(cardKey);
  Show<StoryScreen>("Story")->Play(lines, portraitLevel, ReplaceAll(card.title, "{name}", name), card.scene,
                                    std::move(done), false);
}

// The last riddle of the script leads to the finale from whatever screen is up. A solved riddle
// elsewhere in the script, or a null one, moves on only from the reward or the map; on other
// screens the player stays put.
void App::AfterRiddle(const Story::Riddle* riddle) {
  const auto& riddles = Story::Riddles();
  if (!riddles.empty() && riddle && riddle->id == riddles.back().id) {
    ShowFinale();
    return;
  }
  if (!CurrentAs<RewardScreen>() && !CurrentAs<MapScreen>()) return;
  if (AllCleared())
    ShowMap();
  else
    StartLevel(Level(), true);
}

void App::ShowFinale() {
  const Story::Finale finale = Story::FinaleFor(SaveManager::Data());
  const std::string& id = finale.farewell;
  int portrait = 50;
  std::string name;
  // A negative character means nobody says farewell in person: the default portrait stays and the
  // name is empty.
  if (finale.character >= 0) {
    portrait = std::max(1, Story::LatestPortraitOf(finale.character, 50));
    name = Story::Characters()[static_cast<size_t>(finale.character)].name;
  }
  SaveData& d = SaveManager::Data();
  // Seeing the same farewell again adds no duplicate and writes no save.
  if (std::find(d.farewells.begin(), d.farewells.end(), id) == d.farewells.end()) {
    d.farewells.push_back(id);
    SaveManager::Save("farewell");
  }
  PlayCard(Story::Farewell(id), portrait, finale.card, [] { App::I->ShowEpilogue(); }, name);
}

void App::ShowEpilogue() {
  PlayCard(Story::Epilogue(), 50, "epilogue", [] {
    App::I->ShowHome();
    // AutoPlay listens for the key "end" to learn that the story is over, so the key must stay the
    // same in both places.
    Notify::Toast("More rooms are coming soon!", "end");
  }, "");
}

// ---- Back key and host notices ----

void App::Update() {
  // The window was resized, turned or went full screen: everything as if it had started so.
  if (!(SurfaceNow() == surface)) Relayout();
  if (Input::BackPressed()) Back();
  Shortcuts::Poll(*this);
}

void App::Back() {
  // A match means this frame's press has already been used up elsewhere. The initial -1 fits no
  // frame.
  if (BackHandledFrame == Time::frameCount) return;
  // The gift-code panel sits above the dialogs: it takes the key first.
  if (GiftCodePanel::HandleBack()) return;
  // Tested before the dialogs, so a dialog over the boot screen does not get the key either.
  if (CurrentAs<BootScreen>()) return;
  if (Modal* top = Modal::Top()) {
    top->Back();
    return;
  }
  if (GameScreen* game = CurrentAs<GameScreen>()) {
    Modals::Pause(game);
    return;
  }
  if (CurrentAs<HomeScreen>()) {
    Modals::Quit();
    return;
  }
  ShowHome();
}

void App::OnApplicationPause(bool paused) {
  SdkBootstrap::OnHostPause(paused);
  // Leaving the window mid-level pauses the level, as the back key would; the engine has already
  // silenced the mixer until the player returns.
  if (!paused || GiftCodePanel::open) return;
  // A finished level gets no pause dialog, as there is no play left to halt.
  if (GameScreen* game = CurrentAs<GameScreen>(); game && !game->Finished) Modals::Pause(game);
}

void App::OnApplicationQuit() { SdkBootstrap::OnHostQuit(); }

void App::OnDestroy() {
  // After Reset a new App may exist before the old one is destroyed; the old one must not clear
  // the new pointer.
  if (I == this) I = nullptr;
}

void App::Reset() {
  I = nullptr;
  BackHandledFrame = -1;
  CanvasWidth = 1080;
  CanvasHeight = 1920;
  GameScreen::TurboSteps = 0;
  GameScreen::LoadText = nullptr;
  Modal::Reset();
  Notify::Reset();
  Toast::Reset();
  Fx::Layer.Reset();
  RiddlePanel::Reset();
  GiftCodePanel::Reset();
}
