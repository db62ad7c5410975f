#pragma once
// The screens around the puzzle in their first, plain form: boot (online start-up status and
// retry), home (play, map, shop, settings, gift code, journal), map (the 50 levels, the riddle
// doors, the journal) and reward (the restored portrait's outro and the way on). The story scenes
// are story/screen/'s StoryScreen; the doors and the journal are story/riddle/'s RiddlePanel.
#include <functional>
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

class RewardScreen : public AppScreen {
 public:
  void Begin(int level, int coins);
  int Level() const { return level; }
  int Coins() const { return coins; }

 private:
  int level = 0, coins = 0;
};
