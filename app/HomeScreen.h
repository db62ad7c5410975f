#pragma once
// The hub: the current portrait, the wallet, the play button and the menu.
#include <string>

#include "app/AppScreen.h"
#include "engine/Object.h"

class Label;
class Node;

class HomeScreen : public AppScreen {
 public:
  void Start() override;
  void Update() override;

 private:
  Ref<Label> coins;
};
