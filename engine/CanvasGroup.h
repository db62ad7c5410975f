#pragma once
// Transparency group: multiplies the alpha of every graphic below; when blocksRaycasts is off the
// graphics below are no pointer targets; when interactable is off the buttons below ignore
// clicks. ignoreParentGroups cuts the influence of groups above it.

#include "engine/Component.h"

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Effective alpha / interactable / blocksRaycasts at `node`, combining every enabled group
  // from the node up.
  static float AlphaAt(const Node* node);
  static bool InteractableAt(const Node* node);
  static bool BlocksRaycastsAt(const Node* node);
};
