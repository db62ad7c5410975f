#pragma once
// The screens around the puzzle in their first, plain form: boot (online start-up status and
// retry), home (play, map, shop, settings), map (the 50 levels), story (a scene line by line,
// with choices), reward (the restored portrait's outro and the way on), and the riddle door.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/AppScreen.h"
#include "engine/Object.h"
#include "story/Story.h"

class Label;
class Modal;
class Node;

class BootScreen : public AppScreen {
 public:
  void Start() override;
  void Update() override;

 private:
  Ref<Label> status;
  Ref<Node> retry;
};

class HomeScreen : public AppScreen {
 public:
  void Start() override;
  void Update() override;

 private:
  Ref<Label> coins;
};

class MapScreen : public AppScreen {
 public:
  void Start() override;
};

// The plain scene player, used when the dialogue screen of the story library is not built in.
class PlainStoryScreen : public AppScreen {
 public:
  // Plays `lines` under the chapter line `chapter`; `done` runs once at the end (or on skip).
  void Play(std::vector<Story::Line> lines, int portraitLevel, std::string chapter, std::string scene,
            std::function<void()> done, bool intro);
  void Start() override;
  // Shows the next line, or finishes.
  void Advance();
  size_t Index() const { return index; }
  bool Done() const { return finished; }

 private:
  void ShowLine();
  void Finish();
  void Choose(const Story::Option& option);
  std::vector<Story::Line> lines;
  int portraitLevel = 1;
  std::string chapter;
  std::function<void()> done;
  size_t index = 0;
  bool finished = false;
  bool built = false;
  std::optional<Story::Line> reply;
  Ref<Label> who, text, chapterText;
  Ref<Node> choices;
};

class RewardScreen : public AppScreen {
 public:
  void Begin(int level, int coins);
  int Level() const { return level; }
  int Coins() const { return coins; }

 private:
  int level = 0, coins = 0;
};

class RiddlePanel {
 public:
  static Modal* Open(const Story::Riddle* riddle);
  // Records the riddle as solved (once), saves and tells the controller.
  static void Solve(const Story::Riddle* riddle);
};
