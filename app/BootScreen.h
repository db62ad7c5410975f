#pragma once
// The boot screen: the logo over the castle backdrop, the online start-up's status line, and a
// Retry button shown only while the start-up reports failure. It follows every state change of
// the start-up until the controller moves on to the home screen.
#include "app/AppScreen.h"
#include "engine/Event.h"
#include "engine/Object.h"

class Label;
class Node;

class BootScreen : public AppScreen {
 public:
  static constexpr const char* RetryLabel = "Retry";

  void Start() override;
  void OnDestroy() override;

  // Shows the start-up's current status, and Retry only while it has failed.
  void Refresh();

  Ref<Label> status;
  Ref<Node> retry;

 private:
  Event<>::Token stateToken = 0;
};
