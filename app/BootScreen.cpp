#include "app/BootScreen.h"

#include "app/App.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/Notify.h"
#include "app/ScreenKit.h"
#include "app/Scenery.h"
#include "core/Balance.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "look/Sfx.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "online/SdkBootstrap.h"
#include "save/SaveManager.h"
#include "story/riddle/RiddlePanel.h"

namespace {

Label* Title(Node* parent, const std::string& text, float y, float size) {
  Label* l = Ui::GoldTitle(parent, text, size);
  Ui::Place(l, {0.5f, 1}, {0, y}, {1000, size * 1.4f});
  l->autoSize = true;
  l->fontSizeMin = size * 0.5f;
  l->fontSizeMax = size;
  return l;
}

}  // namespace

void BootScreen::Start() {
  Node* root = GetNode();
  Scenery::Build(root, true);
  Node* safe = ScreenKit::SafeRoot(root);
  Title(safe, "Moonlit Jars", -600, 120);
  Label* s = Ui::Text(safe, SdkBootstrap::StatusText, 44, Theme::TextMuted, Label::Align::Center);
  s->GetNode()->name = "Status";
  s->wordWrap = true;
  Ui::Place(s, {0.5f, 0.5f}, {0, -200}, {900, 160});
  status = s;
  Node* r = ScreenKit::NamedButton(safe, "Retry", "Retry", Theme::Go, 56, {0.5f, 0.5f}, {0, -420}, {420, 130},
                        [] { SdkBootstrap::Retry(); });
  r->SetActive(false);
  retry = r;
}

void BootScreen::Update() {
  if (Label* s = status.Get()) s->text = SdkBootstrap::StatusText;
  if (Node* r = retry.Get(); r && r->ActiveSelf() != SdkBootstrap::Failed) r->SetActive(SdkBootstrap::Failed);
}
