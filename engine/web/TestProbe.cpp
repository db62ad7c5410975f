// Where a node is on the page and what its label says, for browser tests that touch the game as
// a player does: the page writes a query into the probe's buffer and reads the node's rectangle
// back, in canvas pixels (origin bottom-left, y up, as the engine's world), or its text.
// Read-only: it never changes the scene.
#include <emscripten.h>

#include <algorithm>
#include <string_view>

#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Node.h"

namespace {

char query[512];
float rect[4];  // x, y, width, height

Node* FirstActive(Node* root, std::string_view name) {
  if (!root || !root->ActiveInHierarchy()) return nullptr;
  if (root->name == name) return root;
  for (const auto& child : root->Children())
    if (Node* n = FirstActive(child.get(), name)) return n;
  return nullptr;
}

// "ROOT/PATH" names a node from its scene root; "ROOT/PATH//NAME" the first active node called
// NAME below it (buttons sit at different depths on different screens).
Node* Resolve(std::string_view q) {
  const size_t split = q.find("//");
  if (split == std::string_view::npos) return Engine::Find(q);
  return FirstActive(Engine::Find(q.substr(0, split)), q.substr(split + 2));
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* mj_probe_query() { return query; }
EMSCRIPTEN_KEEPALIVE float* mj_probe_rect() { return rect; }

// 1 with the text of the label on the active node the query names in the query buffer (cut to
// fit), else 0.
EMSCRIPTEN_KEEPALIVE int mj_probe_text() {
  query[sizeof query - 1] = '\0';
  Node* n = Resolve(query);
  const Label* label = n && n->ActiveInHierarchy() ? n->GetComponent<Label>() : nullptr;
  if (!label) return 0;
  const size_t length = std::min(label->text.size(), sizeof query - 1);
  std::copy_n(label->text.data(), length, query);
  query[length] = '\0';
  return 1;
}

// 1 with the rectangle of the active node the query names in mj_probe_rect, else 0.
EMSCRIPTEN_KEEPALIVE int mj_probe_find() {
  query[sizeof query - 1] = '\0';
  Node* n = Resolve(query);
  if (!n || !n->ActiveInHierarchy()) return 0;
  Vector2 c[4];
  n->GetWorldCorners(c);
  const float left = std::min(c[0].x, c[2].x), bottom = std::min(c[0].y, c[2].y);
  rect[0] = left;
  rect[1] = bottom;
  rect[2] = std::max(c[0].x, c[2].x) - left;
  rect[3] = std::max(c[0].y, c[2].y) - bottom;
  return 1;
}
}
