#pragma once
// The hub: the current portrait on its stage (a silhouette with a breathing "?" until it is
// restored; level 50's living portrait once every level is cleared), the logo, the wallet, the
// big play button, the gift-code and journal buttons and the menu. Built from the save when
// shown; while enabled it follows inventory changes and a save replaced from the cloud, and it
// reads the save again whenever the last dialog over it closes.
#include <functional>

#include "app/AppScreen.h"
#include "engine/Event.h"
#include "engine/Object.h"

class Label;
class Node;
struct ItemChange;

class HomeScreen : public AppScreen {
 public:
  static constexpr float StageTop = 440, StageMin = 520, StageMax = 1000, StageReserve = 1240;

  // The portrait stage's height when the safe area is `canvasHeight` units high.
  static float StageHeight(float canvasHeight);

  void Start() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Built again from scratch: the home screen keeps nothing but its layout.
  void Relayout() override;

  // The wallet, the level ribbon and the play button's word from the save; nothing before the
  // screen is built.
  void Refresh();
  void OnItemChanged(const ItemChange& change);

  Ref<Label> coins;
  Ref<Node> wallet;
  Ref<Label> levelText;
  Ref<Label> playText;

 private:
  void BuildStage(Node* safe, bool all, int level);
  void BuildMenu(Node* safe);
  // Refresh through a weak handle, for dialogs that may outlive the screen.
  std::function<void()> Refresher();

  Event<const ItemChange&>::Token itemToken = 0;
  Event<>::Token replacedToken = 0;
  bool covered = false;  // a dialog was open over the screen last frame
};
