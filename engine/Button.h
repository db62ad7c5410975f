#pragma once
// A clickable node: raises onClick on a click when interactable and every transparency group
// above lets it interact. Press visuals are other components' business.

#include "engine/Component.h"
#include "engine/Event.h"

class Button : public Component {
 public:
  bool interactable = true;
  Event<> onClick;

  // Interactable here and by every group above.
  bool IsInteractable() const;
  int PointerEvents() const override;
  void OnPointerClick(const PointerEvent&) override;
};
