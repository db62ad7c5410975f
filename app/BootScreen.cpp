/*
 * Builds the start-up screen and keeps its status line and Retry button in step with SdkBootstrap:
 * Start creates the nodes and subscribes to state changes, Refresh copies the current state into
 * them, and OnDestroy drops the subscription.
 */
#include "app/BootScreen.h"

#include "app/Logo.h"
#include "app/ScreenKit.h"
#include "app/Scenery.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/tween/NodeTweens.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "online/SdkBootstrap.h"

void BootScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, true);
  Node* safe = ScreenKit::SafeRoot(root);
  Logo::Build(safe, false);

  Label* s = Ui::Outlined(safe, SdkBootstrap::StatusText, 44, Theme::Parchment, Theme::Outline, 0.25f, 0.5f);
  s->GetNode()->name = "Status";
  s->wordWrap = true;
  Ui::Place(s, {0.5f, 0.5f}, {0, -60}, {900, 160});
  status = s;

  // A second press before the start-up reacts must not start it twice.
  Node* r = ScreenKit::NamedButton(safe, "Retry", RetryLabel, Theme::Go, 60, {0.5f, 0.5f}, {0, -260}, {460, 140}, [] {
    if (SdkBootstrap::Failed) SdkBootstrap::Retry();
  });
  retry = r;

  Ref<BootScreen> self = this;
  stateToken = SdkBootstrap::StateChanged.Subscribe([self] {
    if (BootScreen* b = self.Get()) b->Refresh();
  });
  // Applies the state reached before the subscription existed; without this call Retry's
  // visibility would not match Failed until the next change.
  Refresh();
}

void BootScreen::Refresh() {
  if (Label* s = status.Get()) s->text = SdkBootstrap::StatusText;
  if (Node* r = retry.Get()) r->SetActive(SdkBootstrap::Failed);
}

void BootScreen::OnDestroy() {
  // A zero token means Start never subscribed.
  if (stateToken) SdkBootstrap::StateChanged.Unsubscribe(stateToken);
  stateToken = 0;
  KillTweensInChildren(GetNode());
}
