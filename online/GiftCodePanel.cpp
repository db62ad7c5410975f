#include "online/GiftCodePanel.h"

#include <cmath>
#include <vector>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/UiTemplate.h"
#include "engine/tween/NodeTweens.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "online/GiftCodeService.h"

namespace {

constexpr const char* InputPath = "OpenAnim/RedeemCodePanel/Bg";
constexpr const char* ClaimPath = "OpenAnim/ClaimBtn";
constexpr const char* ClosePath = "OpenAnim/CloseBtn";
// Above the game's canvas and its dialogs, below the toasts that carry the answers.
constexpr int SortingOrder = 1000;
constexpr float WellRadius = 30;
constexpr float CaretBlink = 0.53f;

void Rounded(Image* image, float radius) {
  if (!image) return;
  image->sprite = Ui::Fill();
  image->type = Image::Type::Sliced;
  image->pixelsPerUnitMultiplier = Ui::RadiusScale(radius);
}

// Turns a template button (a hit image, a Button and a plain "Label") into the game's layered
// candy button: the kit builds one, its parts move onto the template's node, and the shape and
// press components join them there. The template's Button stays the one that clicks.
void DressButton(Node* button, Color accent, std::string_view icon) {
  std::string text;
  float fontSize = Theme::SizeButton;
  if (Node* plain = button->Find("Label")) {
    if (const Label* label = plain->GetComponent<Label>()) {
      text = label->text;
      fontSize = label->fontSize;
    }
    plain->SetActive(false);
    Node::Destroy(plain);
  }
  if (!icon.empty()) text.clear();
  Node* made = Ui::Button(button, text, accent, nullptr, fontSize, true);
  std::vector<Node*> parts;
  for (const auto& child : made->Children()) parts.push_back(child.get());
  for (Node* part : parts) part->SetParent(button);
  made->SetActive(false);
  Node::Destroy(made);

  if (Image* hit = button->GetComponent<Image>()) {
    hit->sprite = Ui::White();
    hit->color = Color::White().WithAlpha(0);
    hit->raycastTarget = true;
  }
  button->AddComponent<ButtonShape>()->Init(accent, true);
  button->AddComponent<PressFeedback>();
  if (!icon.empty()) Ui::At(Ui::Icon(Ui::Face(button), icon, 0.53f * button->sizeDelta.y, Color::White()), {0.5f, 0.5f}, {0, 0});
}

}  // namespace

// ---- Showing and removing ----

void GiftCodePanel::Open() {
  if (open) return;
  const auto layout = Resources::LoadTemplate(TemplatePath);
  if (!layout) {
    Log::Error(std::string("[GiftCode] Panel template missing: ") + TemplatePath);
    return;
  }
  Node* made = layout->Instantiate(nullptr);
  if (!made) {
    Log::Error(std::string("[GiftCode] Panel template could not be built: ") + TemplatePath);
    return;
  }
  // A template without its controls would leave the player a panel that cannot work.
  const Node* field = made->Find(InputPath);
  const Node* claimNode = made->Find(ClaimPath);
  const Node* closeNode = made->Find(ClosePath);
  const char* lacking = !(field && field->GetComponent<InputField>())         ? InputPath
                        : !(claimNode && claimNode->GetComponent<Button>()) ? ClaimPath
                        : !(closeNode && closeNode->GetComponent<Button>()) ? ClosePath
                                                                            : nullptr;
  if (lacking) {
    Log::Error(std::string("[GiftCode] Panel template ") + TemplatePath + " lacks " + lacking);
    made->SetActive(false);
    Node::Destroy(made);
    return;
  }
  open = made->AddComponent<GiftCodePanel>();
}

void GiftCodePanel::CloseIfOpen() {
  if (GiftCodePanel* panel = open) panel->Remove(false);
}

void GiftCodePanel::Awake() {
  Node* n = GetNode();
  if (!n->GetComponent<Canvas>()) n->AddComponent<Canvas>()->sortingOrder = SortingOrder;
  if (CanvasScaler* s = n->GetComponent<CanvasScaler>()) {
    scaler = s;
    templateMatch = s->matchWidthOrHeight;
  }
  FitScaler();
  Bind();
  Dress();
}

void GiftCodePanel::Bind() {
  Node* n = GetNode();
  if (Node* f = n->Find(InputPath)) input = f->GetComponent<InputField>();
  if (Node* b = n->Find(ClaimPath)) claim = b->GetComponent<Button>();
  if (Node* b = n->Find(ClosePath)) close = b->GetComponent<Button>();
  Ref<GiftCodePanel> self = this;
  if (InputField* f = input.Get()) f->characterLimit = static_cast<int>(GiftCodeService::MaxLength);
  if (Button* b = claim.Get()) b->onClick.Subscribe([self] {
    if (GiftCodePanel* p = self.Get()) p->Claim();
  });
  if (Button* b = close.Get()) b->onClick.Subscribe([self] {
    if (GiftCodePanel* p = self.Get()) p->Close();
  });
  finishedToken = GiftCodeService::Finished.Subscribe([self](RedeemOutcome outcome) {
    if (GiftCodePanel* p = self.Get()) p->OnFinished(outcome);
  });
  subscribed = true;
}

// What the template format cannot carry: the generated sprites of the game's dialogs.
void GiftCodePanel::Dress() {
  Node* n = GetNode();
  if (Node* dim = n->Find("Dim"))
    if (Image* image = dim->GetComponent<Image>()) {
      const float alpha = image->color.a;
      image->sprite = Ui::White();
      image->color.a = 0;
      DOFade(image, alpha, Theme::DimTime).SetUnscaled();
    }

  Node* anim = n->Find("OpenAnim");
  if (Node* panel = n->Find("OpenAnim/RedeemCodePanel")) {
    if (Image* flat = panel->GetComponent<Image>()) flat->color.a = 0;  // still swallows touches
    Node* plate = Ui::Plate(panel, "Plate", Theme::Gold, 1, false);
    Ui::Stretch(plate);
    plate->SetAsFirstSibling();
    if (Node* title = panel->Find("Title")) {
      const Label* label = title->GetComponent<Label>();
      Node* ribbon = Ui::Ribbon(panel, label ? label->text : "", Theme::Rose, 0, Theme::RibbonFont);
      Ui::At(ribbon, {0.5f, 1}, {0, 0});
      const float room = panel->Size().x - 160;
      if (room > 0 && ribbon->sizeDelta.x > room) ribbon->sizeDelta.x = room;
      title->SetActive(false);
    }
    if (Node* icon = panel->Find("Icon")) {
      if (Image* ring = icon->GetComponent<Image>()) ring->sprite = TexGen::Disc();
      if (Node* disc = icon->Find("Disc")) {
        if (Image* face = disc->GetComponent<Image>()) face->sprite = TexGen::Disc();
        Ui::At(Ui::Icon(disc, "Gift", 0.62f * icon->sizeDelta.x, Color::White()), {0.5f, 0.5f}, {0, 3});
      }
    }
  }

  if (InputField* f = input.Get()) {
    Node* well = f->GetNode();
    Rounded(well->GetComponent<Image>(), WellRadius);
    if (Node* fill = well->Find("Fill")) {
      Rounded(fill->GetComponent<Image>(), WellRadius - 5);
      if (Node* shade = fill->Find("Shade")) Rounded(shade->GetComponent<Image>(), WellRadius - 5);
      Image* bar = Ui::Img(fill, "Caret", Ui::White(), Theme::Ink);
      Ui::Place(bar, {0, 0.5f}, {0, 0}, {5, 62});
      bar->GetNode()->SetActive(false);
      caret = bar->GetNode();
    }
  }
  if (Button* b = claim.Get()) DressButton(b->GetNode(), Theme::Go, {});
  if (Button* b = close.Get()) DressButton(b->GetNode(), Theme::Ruby, "Close");

  if (anim) {
    anim->localScale = {Theme::PopupFrom, Theme::PopupFrom, Theme::PopupFrom};
    DOScale(anim, 1.f, Theme::PopupTime).SetEase(Ease::OutBack, Theme::PopupOvershoot).SetUnscaled();
  }
}

void GiftCodePanel::Start() {
  Refresh();
  FocusInput();
}

void GiftCodePanel::Remove(bool animated) {
  if (closing) return;
  closing = true;
  if (subscribed) {
    GiftCodeService::Finished.Unsubscribe(finishedToken);
    subscribed = false;
  }
  if (open == this) open = nullptr;
  if (InputField* f = input.Get()) f->DeactivateInputField();
  Node* n = GetNode();
  if (!animated) {
    n->SetActive(false);
    Node::Destroy(n);
    return;
  }
  // The game's dialog exit: nothing under it takes touches, the dim fades, the plate shrinks away.
  closedAt = Time::unscaledTime;
  KillTweensInChildren(n);
  for (Graphic* g : n->GetComponentsInChildren<Graphic>(true)) g->raycastTarget = false;
  if (Node* dim = n->Find("Dim"))
    if (Image* image = dim->GetComponent<Image>()) DOFade(image, 0.f, Theme::PopupCloseTime).SetUnscaled();
  if (Node* anim = n->Find("OpenAnim")) {
    CanvasGroup* group = anim->GetComponent<CanvasGroup>();
    if (!group) group = anim->AddComponent<CanvasGroup>();
    DOScale(anim, Theme::PopupCloseScale, Theme::PopupCloseTime).SetEase(Ease::InQuad).SetUnscaled();
    DOFade(group, 0.f, Theme::PopupCloseTime).SetUnscaled();
  }
}

void GiftCodePanel::OnDestroy() {
  if (subscribed) {
    GiftCodeService::Finished.Unsubscribe(finishedToken);
    subscribed = false;
  }
  if (open == this) open = nullptr;
  KillTweensInChildren(GetNode());
}

void GiftCodePanel::Reset() {
  open = nullptr;
  BackHandledFrame = -1;
}

// ---- The steps ----

void GiftCodePanel::Refresh() {
  const bool waiting = GiftCodeService::Busy() && !GiftCodeService::TimedOut();
  const bool idle = !GiftCodeService::Busy();
  if (InputField* f = input.Get()) {
    f->SetEnabled(!waiting);
    Node* well = f->GetNode();
    CanvasGroup* group = well->GetComponent<CanvasGroup>();
    if (!group) group = well->AddComponent<CanvasGroup>();
    group->alpha = waiting ? 0.55f : 1.f;
  }
  if (Button* b = claim.Get()) {
    b->interactable = idle;
    Ui::SetEnabledLook(b->GetNode(), idle);
  }
  if (Button* b = close.Get()) {
    b->interactable = !waiting;
    Ui::SetEnabledLook(b->GetNode(), !waiting);
  }
}

void GiftCodePanel::Claim() {
  if (closing || GiftCodeService::Busy()) return;
  InputField* f = input.Get();
  if (GiftCodeService::Redeem(f ? f->Text() : std::string()))
    Refresh();
  else
    FocusInput();
}

void GiftCodePanel::Close() {
  if (GiftCodeService::Busy() && !GiftCodeService::TimedOut()) return;
  Remove(true);
}

void GiftCodePanel::OnFinished(RedeemOutcome outcome) {
  if (closing) return;
  Refresh();
  if (outcome == RedeemOutcome::Success) {
    if (InputField* f = input.Get()) {
      f->SetText("");
      f->DeactivateInputField();
      resting = true;
    }
  } else {
    FocusInput();
  }
}

void GiftCodePanel::FocusInput() {
  if (InputField* f = input.Get(); f && f->Enabled() && !closing) f->ActivateInputField();
}

bool GiftCodePanel::HandleBack() {
  if (BackHandledFrame == Time::frameCount) return true;
  if (!open || !Input::BackPressed()) return false;
  BackHandledFrame = Time::frameCount;
  open->Close();
  return true;
}

// ---- Each frame ----

void GiftCodePanel::Update() {
  if (closing) {
    // Timed here rather than by a tween's callback, so a killed tween cannot leave it behind.
    if (Time::unscaledTime - closedAt >= Theme::PopupCloseTime) Node::Destroy(GetNode());
    return;
  }
  InputField* f = input.Get();
  // Return sends the code the field was holding (the field itself drops focus on Return first).
  if (Input::GetKeyDown(Key::Return) && focusedLastFrame) Claim();
  if (HandleBack() || closing) return;
  KeepFocus();
  FitScaler();
  FollowText();
  focusedLastFrame = f && f->IsFocused();
}

// Typing goes to the field while the panel is open: a press on the plate, the dim or a button
// takes the engine's selection (and so the keyboard), which is given back at once. After a
// success the field rests unfocused, as it was left, until the player presses it again.
void GiftCodePanel::KeepFocus() {
  InputField* f = input.Get();
  if (!f) return;
  if (f->IsFocused()) {
    resting = false;
    return;
  }
  if (!resting && f->Enabled() && !InputField::AnyFocused()) f->ActivateInputField();
}

void GiftCodePanel::FitScaler() {
  CanvasScaler* s = scaler.Get();
  if (!s || Screen::height <= 0) return;
  const float aspect = static_cast<float>(Screen::width) / static_cast<float>(Screen::height);
  s->matchWidthOrHeight = aspect > 0.5625f ? 1.f : templateMatch;
}

// Keeps the end of a long code in view and the caret after it, blinking while the field has focus.
void GiftCodePanel::FollowText() {
  InputField* f = input.Get();
  Label* text = f ? f->textComponent.Get() : nullptr;
  Node* bar = caret.Get();
  if (!text || !bar) return;
  const bool focused = f->IsFocused();
  // The caret restarts lit whenever the text changes or the field takes focus.
  if (f->Text() != shownText || (focused && !focusedLastFrame)) caretSince = Time::unscaledTime;
  shownText = f->Text();
  const float width = text->GetNode()->Size().x;
  const float wanted = shownText.empty() ? text->marginLeft + text->marginRight : text->PreferredWidth();
  const bool overflows = wanted > width;
  text->alignment = overflows ? Label::Align::Right : Label::Align::Left;
  const float x = overflows ? width - text->marginRight : wanted - text->marginRight;
  bar->anchoredPosition = {x + 4, 0};
  const bool on = focused && std::fmod(Time::unscaledTime - caretSince, 2 * CaretBlink) < CaretBlink;
  if (bar->ActiveSelf() != on) bar->SetActive(on);
}
