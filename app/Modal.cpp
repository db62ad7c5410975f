/*
 * Builds a dialog's frame under the app's modal layer, fits it to the safe area and takes it away
 * again. Open pushes the new dialog on the shared stack; Close takes it off first, then runs
 * OnDispose and OnClose, and after that starts the pop-out that frees the nodes. Callers add their
 * content to Body once Open has returned.
 */
#include "app/Modal.h"

#include <algorithm>

#include "app/App.h"
#include "app/fx/Fx.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/tween/NodeTweens.h"
#include "look/Theme.h"
#include "look/Ui.h"

Modal* Modal::Open(const std::string& title, Color accent, Vector2 size, bool dismissable) {
  Node* layer = App::I ? App::I->ModalLayer() : nullptr;
  Node* root = Ui::Rect("Modal " + title, layer);
  root->Stretch();
  auto* modal = root->AddComponent<Modal>();
  modal->Dismissable = dismissable;

  Image* dim = Ui::Stretch(Ui::Img(root, "Dim", Ui::White(), Theme::Outline.WithAlpha(0)));
  dim->raycastTarget = true;
  // Runs on unscaled time, so a stopped game clock does not hold up the fade.
  DOFade(dim, Theme::DimAlpha, Theme::DimTime).SetUnscaled();
  modal->dim = dim;

  Node* body = Ui::Plate(root, "Body", Theme::Gold, 1, false);
  Ui::Place(body, {0.5f, 0.5f}, {0, 0}, size);
  modal->body = body;

  Node* ribbon = Ui::Ribbon(body, title, accent, 0, 56);
  Ui::At(ribbon, {0.5f, 1}, {0, 0});
  if (ribbon->sizeDelta.x > size.x - 160) ribbon->sizeDelta.x = size.x - 160;

  if (dismissable) {
    Ref<Modal> self = modal;
    Node* close = Ui::Button(body, "", Theme::Ruby, [self] {
      if (Modal* m = self.Get()) m->Close();
    }, 58, true);
    close->name = "Close";
    Ui::Place(close, {1, 1}, {-10, -4}, {110, 110});
    Ui::At(Ui::Icon(Ui::Face(close), "Close", 58, Color::White()), {0.5f, 0.5f}, {0, 0});
  }
  Fx::PopIn(body);
  stack.push_back(modal);
  // Fit measures the body's children, so the ribbon and the close button must already hang on it.
  modal->Fit();
  return modal;
}

void Modal::Fit() {
  Node* root = GetNode();
  Node* b = body.Get();
  Node* layer = root ? root->Parent() : nullptr;
  if (!b || !layer) return;
  const Vector2 S = layer->Size();
  Vector2 lo{0, 0}, hi{1, 1};
  Ui::SafeAnchors(lo, hi);
  const Vector2 safeMin{lo.x * S.x + Margin, lo.y * S.y + Margin}, safeMax{hi.x * S.x - Margin, hi.y * S.y - Margin};
  // The frame: the body and everything hung on its edges (the ribbon over the top, the close
  // button on the corner), in the body's units from its centre.
  const Vector2 half = b->sizeDelta / 2;
  Vector2 fMin = -half, fMax = half;
  for (const auto& child : b->Children()) {
    if (!(child->anchorMin == child->anchorMax)) continue;  // stretched parts stay inside
    const ::Rect r = child->GetRect();
    const Vector2 at = Vector2::Scale(child->anchorMin, b->sizeDelta) - half + child->anchoredPosition;
    fMin = {std::min(fMin.x, at.x + r.xMin()), std::min(fMin.y, at.y + r.yMin())};
    fMax = {std::max(fMax.x, at.x + r.xMax()), std::max(fMax.y, at.y + r.yMax())};
  }
  const Vector2 room = safeMax - safeMin, need = fMax - fMin;
  // Shrinks but does not enlarge: a frame 1320 wide in a room of 1056 gives k = 0.8. The tighter
  // of the two axes decides.
  const float k = std::min({1.f, room.x / std::max(need.x, 1.f), room.y / std::max(need.y, 1.f)});
  // The root (stretched over the layer, pivot at its centre) scales by k and moves so the frame's
  // centre lands on the safe area's; the dim still covers the whole layer.
  const Vector2 t = (safeMin + safeMax) / 2 - S / 2 - (fMin + fMax) / 2 * k;
  root->localScale = {k, k, 1};
  root->Stretch(t.x, t.y, -t.x, -t.y);
  // Undoes the root's scale and shift for the dim: with S.x = 1000, k = 0.5 and t.x = 0 each side
  // offset is -500, so the dim is 2000 wide and covers 1000 after scaling.
  if (Image* d = dim.Get())
    d->GetNode()->Stretch((-t.x - S.x / 2) / k + S.x / 2, (-t.y - S.y / 2) / k + S.y / 2,
                          -((S.x / 2 - t.x) / k - S.x / 2), -((S.y / 2 - t.y) / k - S.y / 2));
}

void Modal::FitAll() {
  for (auto& r : stack)
    if (Modal* m = r.Get()) m->Fit();
}

Modal* Modal::Top() {
  while (!stack.empty() && !stack.back().Alive()) stack.pop_back();
  return stack.empty() ? nullptr : stack.back().Get();
}

// Top prunes dead entries from the back alone, so some may linger below a live dialog and are
// skipped here.
size_t Modal::Count() {
  size_t n = 0;
  for (auto& m : stack) n += m.Alive() ? 1 : 0;
  return n;
}

void Modal::Back() {
  if (Dismissable) Close();
}

void Modal::Dispose() {
  // Reached from both Close and OnDestroy; emptying the member before the call keeps the callback
  // from running twice.
  if (auto dispose = std::move(OnDispose)) {
    OnDispose = nullptr;
    dispose();
  }
}

void Modal::Close() {
  if (closing) return;
  closing = true;
  // Off the stack before the callbacks run, so one that asks for Top or opens another dialog finds
  // this one gone.
  stack.erase(std::remove_if(stack.begin(), stack.end(), [this](const Ref<Modal>& m) { return m.Get() == this; }),
              stack.end());
  Node* root = GetNode();
  KillTweensInChildren(root);
  Dispose();
  if (auto onClose = std::move(OnClose)) {
    OnClose = nullptr;
    onClose();
  }
  // The frame stays visible while it pops out, but must not catch touches any more.
  for (Graphic* g : root->GetComponentsInChildren<Graphic>(true)) g->raycastTarget = false;
  if (Image* d = dim.Get()) DOFade(d, 0.f, Theme::DimTime).SetUnscaled();
  Ref<Node> ref = root;
  auto destroy = [ref] {
    if (Node* n = ref.Get()) Node::Destroy(n);
  };
  if (Node* b = body.Get())
    Fx::PopOut(b, destroy);
  else
    destroy();
}

void Modal::CloseAll() {
  // Close erases from the stack, so the loop walks a copy.
  auto copy = stack;
  for (auto& r : copy)
    if (Modal* m = r.Get()) {
      m->OnClose = nullptr;
      m->Close();
      // Gone from now on; freed at the end of the frame (a button of it may be mid-click).
      Node* n = m->GetNode();
      n->SetActive(false);
      n->SetParent(nullptr);
      Node::Destroy(n);
    }
  stack.clear();
}

void Modal::OnDestroy() {
  // Covers a dialog destroyed without Close: the clean-up still runs, OnClose does not.
  KillTweensInChildren(GetNode());
  Dispose();
}

void Modal::Reset() { stack.clear(); }
