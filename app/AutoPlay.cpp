/*
 * Plays the game without a player, as set by command-line flags: Parse takes its own flags out of
 * the arguments, Add attaches the component if there is something to play, and Update drives
 * either one level (Bot) or the whole story (Road). Road decides from what is on show, the dialog
 * first and then the kind of screen, and acts by a queued tap or, when the target is covered, by
 * calling it directly. After most actions it lets a few frames pass so that the effect can show.
 * Both modes take their moves from BotStep. End sets Result, which stops Update from doing more,
 * and quits.
 */
#include "app/AutoPlay.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/App.h"
#include "app/AppUtil.h"
#include "app/BootScreen.h"
#include "app/GameScreen.h"
#include "app/HomeScreen.h"
#include "app/MapScreen.h"
#include "app/Modal.h"
#include "app/Notify.h"
#include "app/RewardScreen.h"
#include "core/Balance.h"
#include "engine/Application.h"
#include "engine/Button.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "save/SaveManager.h"
#include "solve/Solver.h"
#include "story/Story.h"
#include "story/riddle/RiddlePanel.h"
#include "story/screen/StoryScreen.h"

#ifndef MJ_APP_VERSION
#define MJ_APP_VERSION "0.0.0"
#endif

namespace {

// Real seconds from a clock that does not jump with the system time; only the difference between
// two calls means anything.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Vector2 CentreOf(Node* n) {
  Vector2 c[4];
  n->GetWorldCorners(c);
  return (c[0] + c[2]) / 2;
}

// Whether a finger at `p` would reach a component on `target` that takes clicks: the top-most
// graphic there, bubbled up to the first node that takes clicks, is `target`.
bool Reaches(Vector2 p, const Node* target) {
  Graphic* g = EventSystem::Raycast(p);
  // With no graphic under the point the loop never runs and the answer is false. Disabled
  // components are passed over and the climb goes on.
  for (const Node* n = g ? g->GetNode() : nullptr; n; n = n->Parent()) {
    for (const auto& c : n->Components())
      if (c->Enabled() && (c->PointerEvents() & PointerMask::Click)) return n == target;
  }
  return false;
}

// The tap is only queued: nothing has changed yet when this returns, which is why callers set wait
// afterwards.
void Click(Vector2 p) {
  Input::QueuePointer({PointerAction::Down, p, 0, {}});
  Input::QueuePointer({PointerAction::Up, p, 0, {}});
}

// "Riddle 7" gives the riddle with id 7. Another prefix, trailing text as in "Riddle 7b", or an
// unknown id gives null, and the dialog is then treated as an ordinary one.
const Story::Riddle* RiddleOfDialog(const Node* dialog) {
  constexpr std::string_view prefix = "Riddle ";
  if (!dialog || dialog->name.rfind(prefix, 0) != 0) return nullptr;
  int id = 0;
  if (!AppUtil::ParseInt(dialog->name.substr(prefix.size()), id)) return nullptr;
  for (const auto& r : Story::Riddles())
    if (r.id == id) return &r;
  return nullptr;
}

// The answer that gives the most trust (the first of equals).
size_t BestChoice(const std::vector<Story::Option>& options) {
  // Trusts of 1, 3 and 3 give index 1, because only a strictly greater value replaces the best. An
  // empty list would give 0, so the caller rules that out first.
  size_t best = 0;
  for (size_t i = 1; i < options.size(); ++i)
    if (options[i].trust > options[best].trust) best = i;
  return best;
}

}  // namespace

// ---- Command line ----

bool AutoPlay::Parse(std::vector<std::string>& args, Plan& plan, std::string& error) {
  // Arguments that are not ours are kept in order for the next reader. The caller's list is
  // replaced only after the whole loop has passed, while plan may be partly filled on failure.
  std::vector<std::string> others;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes i by reference, so TakeNumber can step past the value and the loop does not read it as
    // a flag.
    auto number = [&](int& out, int low, int high, const char* what) {
      return AppUtil::TakeNumber(args, i, out, low, high, what, error);
    };
    if (arg == "--bot") {
      plan.bot = true;
    } else if (arg == "--autoplay") {
      plan.road = true;
    } else if (arg == "--play") {
      if (!number(plan.level, 1, Balance::Levels, "a level from 1 to 50")) return false;
    } else if (arg == "--autoplay-until") {
      if (!number(plan.lastLevel, 1, Balance::Levels, "a level from 1 to 50")) return false;
    } else if (arg == "--turbo") {
      if (!number(plan.turbo, 1, 1000, "a number of ticks per frame from 1 to 1000")) return false;
    } else if (arg == "--stall") {
      int s = 0;
      if (!number(s, 1, 86400, "a number of seconds from 1 to 86400")) return false;
      plan.stallSeconds = static_cast<float>(s);
    } else if (arg == "--shots") {
      // An empty folder counts as missing, because an empty plan.shots means "no screenshots"
      // everywhere else.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "--shots needs a folder";
        return false;
      }
      plan.shots = args[++i];
    } else {
      others.push_back(arg);
    }
  }
  args = std::move(others);
  // Level 0 stands for "no --play": accepted numbers start at 1.
  if (plan.road && plan.level != 0) {
    error = "--autoplay plays the whole road: it takes no --play";
    return false;
  }
  if (plan.bot && plan.level == 0 && !plan.road) plan.level = 1;
  return true;
}

AutoPlay* AutoPlay::Add(Node* host, const Plan& plan) {
  // Flags such as --turbo alone leave nothing to play, so no component is added; Install still
  // reports success.
  if (!host || (plan.level == 0 && !plan.road)) return nullptr;
  auto* a = host->AddComponent<AutoPlay>();
  // Start reads the plan, so it has to run after this assignment and not inside AddComponent.
  a->plan = plan;
  return a;
}

bool AutoPlay::Install(Node* host, std::vector<std::string>& args, std::string& error) {
  Plan plan;
  if (!Parse(args, plan, error)) return false;
  Add(host, plan);
  return true;
}

std::string AutoPlay::Usage() {
  return "  --play N             once the home screen is up, open level N (1 to 50)\n"
         "  --bot                play the opened level by itself (level 1 without --play)\n"
         "  --autoplay           play a fresh save from the boot screen to the epilogue, headless\n"
         "  --autoplay-until N   end the automatic play once level N is won\n"
         "  --turbo N            with --autoplay: sand ticks per frame (default 24)\n"
         "  --stall SECONDS      give up after this much game time without progress (default 120)\n"
         "  --shots DIR          with --autoplay: PNGs of the home screen, the first level and its reward\n";
}

std::string AutoPlay::Version() { return MJ_APP_VERSION; }

// ---- Frames ----

void AutoPlay::Start() {
  startedAt = Now();
  if (!plan.road) return;
  GameScreen::TurboSteps = plan.turbo;
  // The epilogue ends with a toast under this key; Road takes it as the sign that the story has
  // run to its end.
  eventToken = Notify::Shown.Subscribe([this](const std::string&, const std::string& key) {
    if (key == "end") endSeen = true;
  });
}

void AutoPlay::OnDestroy() {
  // The subscribed lambda holds this, so it must go before the component does. Outside --autoplay
  // there is no token to give back.
  if (eventToken) Notify::Shown.Unsubscribe(eventToken);
}

void AutoPlay::Update() {
  if (!App::I || Result) return;
  if (plan.road) Road();
  else Bot();
}

// --play / --bot: one level, no story.
void AutoPlay::Bot() {
  if (!started) {
    if (!App::I->CurrentAs<HomeScreen>()) return;
    started = true;
    App::I->StartLevel(plan.level, false);
    return;
  }
  GameScreen* game = App::I->CurrentAs<GameScreen>();
  // With --play alone the work ends here: the level is open and the player takes over.
  if (!plan.bot || !game || !game->R) return;
  // A different screen object means the level was opened again, so its times start over; BotStep
  // brings next back by itself.
  if (this->game.Get() != game) {
    this->game = game;
    levelStart = Now();
    levelSim = 0;
  }
  // Game time, kept beside the real time from levelStart; Won prints both, and they drift apart
  // when frames run faster or slower than real time.
  levelSim += Time::deltaTime;
  if (game->Finished) {
    if (!plan.quitWhenWon) return;
    Won(*game);
    End(0, "level " + std::to_string(game->Level) + " is won");
  } else if (game->Settled()) {
    BotStep(*game, next);
  }
}

void AutoPlay::Won(const GameScreen& game) {
  std::printf("Level %2d won: %3zu moves, %6.2f s (%.1f s of game time)\n", game.Level, game.Moves().size(),
              Now() - levelStart, levelSim);
  std::fflush(stdout);
}

// Makes one move, from the stored solution while the board still follows it, otherwise from the
// solver. False means that neither gave a move the game accepted: OnGame then restarts the level,
// while Bot simply tries again on a later frame.
bool AutoPlay::BotStep(GameScreen& game, size_t& next) {
  if (!game.R) return false;
  // Fewer moves than next means moves were taken back, the level began again, or the last step
  // came from the solver, which parks next at the end. With next at 10 and 5 moves made, the
  // replay resumes at index 5 if the board is on track.
  if (game.Moves().size() < next) next = game.Moves().size();
  const auto& solution = game.Data.Solution;
  if (game.OnTrack() && next < solution.size() && game.BotMove(solution[next])) {
    ++next;
    return true;
  }
  // Off the stored solution (or it does not fit the level any more): ask the solver.
  next = solution.size();
  // Searches from the board as it stands now, within the same limits the game sets for its hints.
  Solver solver;
  solver.MaxStates = GameScreen::HintStates;
  solver.NodeBudget = GameScreen::HintBudget;
  const auto step = solver.Hint(*game.R);
  return step && game.BotMove(*step);
}

std::string AutoPlay::Where() const {
  std::string s = "on the ";
  Component* c = App::I->Current();
  s += c ? c->GetNode()->name : std::string("empty");
  s += " screen";
  if (Modal* top = Modal::Top()) s += " under the dialog \"" + top->GetNode()->name + "\"";
  if (auto* g = App::I->CurrentAs<GameScreen>())
    s += ", level " + std::to_string(g->Level) + " after " + std::to_string(g->Moves().size()) + " moves";
  if (auto* st = App::I->CurrentAs<StoryScreen>())
    s += ", line " + std::to_string(st->index + 1) + " of " + std::to_string(st->lines.size());
  if (auto* r = App::I->CurrentAs<RewardScreen>())
    s += std::string(r->ready ? ", ready" : ", revealing") + ", line " + std::to_string(r->index + 1) + " of " +
         std::to_string(r->lines.size());
  s += ", save at level " + std::to_string(SaveManager::Data().level);
  return s;
}

// Result is set before Quit, so frames that still run find it and do nothing. Code 0 is a run that
// reached its goal, 1 one that got stuck.
void AutoPlay::End(int code, const std::string& reason) {
  char pace[96];
  std::snprintf(pace, sizeof pace, " (%d frames in %.1f s)", Time::frameCount, Now() - startedAt);
  Result = Outcome{code, reason + pace};
  GameScreen::TurboSteps = 0;
  Application::Quit();
}

void AutoPlay::Shot(const std::string& name) {
  // Without a Capture function there are no pictures. A failed picture is only reported, and the
  // run goes on.
  if (plan.shots.empty() || !Capture) return;
  const std::string path = plan.shots + "/" + name + ".png";
  std::string error;
  if (Capture(path, error)) std::printf("Screenshot: %s\n", path.c_str());
  else std::printf("Screenshot %s failed: %s\n", path.c_str(), error.c_str());
  std::fflush(stdout);
}

// True when a press was made. A null button gives false, so the result of FindActive can be passed
// in directly. A real tap is preferred, as it takes the same path as a player's finger.
bool AutoPlay::Press(Node* button) {
  if (!button) return false;
  const Vector2 p = CentreOf(button);
  if (Reaches(p, button)) {
    Click(p);
  } else if (auto* b = button->GetComponent<Button>(); b && b->IsInteractable()) {
    b->onClick.Raise();  // covered (a toast, an effect): press the button itself
  } else {
    return false;
  }
  wait = 4;
  return true;
}

// The whole road, one action at a time.
void AutoPlay::Road() {
  const SaveData& save = SaveManager::Data();
  Component* current = App::I->Current();

  // Progress is anything the player would see change.
  std::string state = current ? current->GetNode()->name : std::string();
  // For example "Game|3|0|0|4|812" is level 3 with no riddle solved, no dialog, 4 moves and 812
  // grains. Counting the grains lets draining sand pass as progress between moves.
  state += "|" + std::to_string(save.level) + "|" + std::to_string(save.riddlesSolved.size()) + "|" +
           std::to_string(Modal::Count()) + (Modal::Top() ? Modal::Top()->GetNode()->name : std::string());
  if (auto* g = App::I->CurrentAs<GameScreen>())
    state += "|" + std::to_string(g->Moves().size()) + "|" + std::to_string(g->R ? g->R->Sand.Grains() : 0) +
             (g->Finished ? "w" : "");
  if (auto* st = App::I->CurrentAs<StoryScreen>())
    state += "|" + std::to_string(st->index) + (st->choosing ? "c" : "") + (st->typing ? "t" : "");
  // The quiet time is unscaled, so a stopped game clock still runs into the limit. Frames spent
  // waiting count as well, since this comes before the wait test.
  if (state != lastState) {
    lastState = state;
    quiet = 0;
  } else if ((quiet += Time::unscaledDeltaTime) > plan.stallSeconds) {
    End(1, "stalled " + Where() + ": no progress for " + std::to_string(static_cast<int>(plan.stallSeconds)) +
               " s of game time");
    return;
  }

  // Checked before anything presses a button; otherwise the bot would press Play on the home
  // screen again.
  if (endSeen && App::I->CurrentAs<HomeScreen>()) {
    if (save.level > Balance::Levels) End(0, "the story's end is reached with every level cleared");
    else End(1, "the story ended with the save at level " + std::to_string(save.level));
    return;
  }
  if (wait > 0) {
    --wait;
    return;
  }
  // The name is set together with a wait, so the picture is taken once those frames have passed.
  if (!pendingShot.empty()) {
    Shot(pendingShot);
    pendingShot.clear();
  }
  if (App::I->CurrentAs<BootScreen>() || !current) {
    // The online start-up answers from a thread of its own, in real time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  if (OnDialog()) return;
  if (App::I->CurrentAs<HomeScreen>()) {
    if (!homeShot && !plan.shots.empty()) {
      homeShot = true;
      pendingShot = "home";
      wait = 60;  // the screen's entrance plays first
      return;
    }
    Press(AppUtil::FindActive(current->GetNode(), "Play"));
  } else if (App::I->CurrentAs<StoryScreen>()) {
    OnStory();
  } else if (App::I->CurrentAs<GameScreen>()) {
    OnGame();
  } else if (App::I->CurrentAs<RewardScreen>()) {
    OnReward();
  } else if (App::I->CurrentAs<MapScreen>()) {
    // Continue would only show the map again here, so the run ends with a failure instead of
    // circling.
    if (App::AllCleared() && !App::PendingRiddle()) {
      End(1, "every level is cleared but the story did not reach its end (the map is shown)");
      return;
    }
    App::I->Continue();
    wait = 4;
  }
}

void AutoPlay::OnStory() {
  auto* story = App::I->CurrentAs<StoryScreen>();
  if (story->finished || story->index < 0) return;  // the chapter card, or the scene handing over
  if (story->choosing) {
    const Story::Line& line = story->lines[static_cast<size_t>(story->index)];
    if (!line.choice || line.choice->empty()) return;
    const size_t best = BestChoice(*line.choice);
    Press(AppUtil::FindActive(story->GetNode(), "Choice" + std::to_string(best)));
    return;
  }
  // A tap on the dialogue box, as a player taps; the screen's own entry point when the box is
  // covered.
  Node* box = story->box.Get();
  // The tap lands on the box, but the screen's node is what takes the click, so that node is the
  // one to test for.
  if (box && box->ActiveInHierarchy() && Reaches(CentreOf(box), story->GetNode())) Click(CentreOf(box));
  else story->Tap();
  wait = 2;
}

void AutoPlay::OnGame() {
  GameScreen* game = App::I->CurrentAs<GameScreen>();
  if (!game->R) return;
  if (this->game.Get() != game) {
    this->game = game;
    levelStart = Now();
    levelSim = 0;
    next = 0;
    rewardShown = false;
    // The count survives the restart made below for the same level; any other level starts again
    // from zero.
    if (game->Level != restartLevel) restarts = 0;
    return;
  }
  levelSim += Time::deltaTime;
  if (game->Finished) {
    // The win is reported and the reward opened just once per game screen.
    if (rewardShown) return;
    rewardShown = true;
    Won(*game);
    // --autoplay-until 5 ends here once level 5 is won. When the limit is the final level the run
    // carries on, through the reward to the epilogue.
    if (game->Level >= plan.lastLevel && plan.lastLevel < Balance::Levels) {
      End(0, "level " + std::to_string(game->Level) + " is won");
      return;
    }
    // Fast play skips the win's pause; the reward follows at once.
    App::I->ShowReward(game->Level, game->GrantedCoins());
    wait = 2;
    return;
  }
  // Moves are chosen only once the board has settled.
  if (!game->Settled()) return;
  if (!gameShot && !plan.shots.empty() && game->Moves().size() == 2) {
    gameShot = true;
    Shot("level_" + std::to_string(game->Level));
  }
  if (BotStep(*game, next)) return;
  // Neither the stored solution nor the solver goes on from here: start the level again, once.
  if (++restarts > 1) {
    End(1, "level " + std::to_string(game->Level) + ": no move found " + Where());
    return;
  }
  // Noted so that the new screen keeps the count: the first dead end makes it 1 and restarts, a
  // second on the same level makes it 2 and ends the run. Starting without story skips the intro.
  restartLevel = game->Level;
  App::I->StartLevel(game->Level, false);
}

void AutoPlay::OnReward() {
  auto* reward = App::I->CurrentAs<RewardScreen>();
  if (!rewardShot && !plan.shots.empty()) {
    rewardShot = true;
    pendingShot = "reward_" + std::to_string(reward->Level());
    wait = 90;  // the reveal plays first
    return;
  }
  // Press fails while no active "Next" button is found, and the code below then moves the outro
  // on.
  if (Press(AppUtil::FindActive(reward->GetNode(), "Next"))) return;
  // The outro plays first: a tap on its box shows the next line (taps are ignored while the
  // picture and the clue animate).
  Node* box = reward->box.Get();
  if (!reward->ready || !box || !box->ActiveInHierarchy()) return;
  if (Reaches(CentreOf(box), reward->GetNode())) Click(CentreOf(box));
  else reward->Next();
  wait = 2;
}

// A dialog is open: answer a riddle door, or close whatever else came up. True when a dialog
// had the turn.
bool AutoPlay::OnDialog() {
  Modal* top = Modal::Top();
  if (!top) return false;
  // A closing dialog still holds the turn, so nothing beneath it is pressed early.
  if (top->Closing()) return true;
  Node* dialog = top->GetNode();
  if (const Story::Riddle* riddle = RiddleOfDialog(dialog)) {
    if (Press(AppUtil::FindActive(dialog, "OpenDoor"))) return true;
    if (App::Solved(riddle)) return true;  // the door opens after a pause
    const std::vector<int> order = RiddlePanel::Order(*riddle);
    for (size_t i = 0; i < order.size(); ++i) {
      // Buttons are numbered by place, and order maps a place to an option. With order {2, 0, 1}
      // and option 0 correct, the match is at i = 1, so "Answer1" is pressed.
      if (riddle->options[static_cast<size_t>(order[i])].text != riddle->answer) continue;
      Press(AppUtil::FindActive(dialog, "Answer" + std::to_string(i)));
      return true;
    }
    End(1, "riddle " + std::to_string(riddle->id) + " has no option that matches its answer");
    return true;
  }
  // Anything else (a pause, a tip, a gift): the player closes it.
  for (const char* name : {"Continue", "Ok", "OK", "Close", "Next"})
    if (Press(AppUtil::FindActive(dialog, name))) return true;
  // None of the known buttons could be pressed, so the dialog gets the back key's action instead.
  top->Back();
  wait = 4;
  return true;
}
