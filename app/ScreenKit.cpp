/*
 * Builds and tears down the parts of a screen, working directly on its child nodes.
 */
#include "app/ScreenKit.h"

#include <vector>

#include "engine/Node.h"
#include "engine/tween/NodeTweens.h"
#include "look/Ui.h"

namespace ScreenKit {

Node* SafeRoot(Node* screen) {
  Node* safe = Ui::Rect("Safe", screen);
  safe->Stretch();
  Ui::FitSafeArea(safe);
  return safe;
}

// The children are copied to a list first because detaching changes the list being walked. Tweens
// are killed while the subtree is still whole, so none goes on driving a node that is being
// destroyed.
void Clear(Node* screen) {
  std::vector<Node*> built;
  for (const auto& child : screen->Children()) built.push_back(child.get());
  for (Node* n : built) {
    KillTweensInChildren(n);
    n->SetActive(false);
    n->SetParent(nullptr);
    Node::Destroy(n);
  }
}

Node* NamedButton(Node* parent, const std::string& name, const std::string& label, Color accent, float font,
                  Vector2 anchor, Vector2 pos, Vector2 size, std::function<void()> onClick) {
  Node* b = Ui::Button(parent, label, accent, std::move(onClick), font, true);
  b->name = name;
  Ui::Place(b, anchor, pos, size);
  return b;
}

}  // namespace ScreenKit
