#pragma once
// After a won level: the restored portrait's outro and the way on.
#include <string>

#include "app/AppScreen.h"
#include "engine/Object.h"

class Label;
class Node;

class RewardScreen : public AppScreen {
 public:
  void Begin(int level, int coins);
  int Level() const { return level; }
  int Coins() const { return coins; }

 private:
  int level = 0, coins = 0;
};
