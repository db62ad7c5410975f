#pragma once
// Automatic play of the real game, for bots, checks and screenshots.
//   --play N   once home is up, open level N (without its story scenes)
//   --bot      also play it: the stored solution, else the solver's hints
//   --autoplay play a fresh save from the boot screen to the epilogue through the real screens:
//              taps on story lines, the most trusting answer at every choice, every level won
//              with GameScreen::BotMove, riddle doors answered through their buttons, the reward
//              screen's "Next". One line per level won on stdout; the run ends with Result set.
// A road that makes no progress for StallSeconds of simulated time ends as a failure with the
// reason. Presses are real pointer clicks at the button's centre, routed by the engine like a
// finger's; when something covers the button the press goes to the button itself.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

class GameScreen;
class Node;

class AutoPlay : public Component {
 public:
  struct Plan {
    int level = 0;       // --play N
    bool bot = false;    // --bot
    bool road = false;   // --autoplay
    bool quitWhenWon = false;  // the --play bot ends the run once its level is won
    int lastLevel = 50;  // --autoplay-until N: a road ends once level N is won (shorter runs)
    int turbo = 24;      // --turbo N: ticks per frame while a bot plays
    float stallSeconds = 120;  // --stall SECONDS
    std::string shots;   // --shots DIR: PNGs of the home screen, the first level and its reward
  };

  // How the road ended: 0 success, 1 failure (`reason` says why).
  struct Outcome {
    int code = 1;
    std::string reason;
  };

  // Takes this component's options out of the program's own arguments, leaving the rest. False
  // with an error text on a malformed value.
  static bool Parse(std::vector<std::string>& args, Plan& plan, std::string& error);
  // Adds the component to `host` when the plan asks for anything; returns it (or null).
  static AutoPlay* Add(Node* host, const Plan& plan);
  // Parse, then Add.
  static bool Install(Node* host, std::vector<std::string>& args, std::string& error);

  // One move of an automated player on a settled game: the level's stored solution while the
  // play still follows it (`next` is the bot's place in it), else the solver's hint. False when
  // neither gives a legal move.
  static bool BotStep(GameScreen& game, size_t& next);

  // The command-line options of this component, one "  --flag ARG   what" line each.
  static std::string Usage();
  // The product version ("1.2.0").
  static std::string Version();

  // Writes a PNG of the current frame; set by the binary (the renderer lives below the app).
  static inline std::function<bool(const std::string& path, std::string& error)> Capture;
  // Set when a road has ended (the program then quits).
  static inline std::optional<Outcome> Result;

  Plan plan;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Bot();
  void Road();
  void OnGame();
  void OnStory();
  void OnReward();
  bool OnDialog();
  bool Press(Node* button);
  void Shot(const std::string& name);
  void End(int code, const std::string& reason);
  void Won(const GameScreen& game);
  std::string Where() const;

  bool started = false;
  size_t next = 0;
  int restarts = 0;
  int wait = 0;          // frames to let a press or a screen settle before acting again
  float quiet = 0;       // simulated seconds without progress
  std::string lastState;
  bool endSeen = false;  // the epilogue's closing toast was shown
  std::string pendingShot;  // taken once `wait` has run out
  bool homeShot = false, gameShot = false, rewardShot = false;
  Ref<Component> game;  // the game screen being played
  int restartLevel = 0;
  double startedAt = 0, levelStart = 0;
  float levelSim = 0;
  bool rewardShown = false;
  unsigned long long eventToken = 0;
};
