#pragma once
// The boot screen: the logo and the online start-up's status, with Retry while it has failed.
#include <string>

#include "app/AppScreen.h"
#include "engine/Object.h"

class Label;
class Node;

class BootScreen : public AppScreen {
 public:
  void Start() override;
  void Update() override;

 private:
  Ref<Label> status;
  Ref<Node> retry;
};
