#pragma once
// Single-line text entry: a press focuses it (EventSystem::selected); the frame's text edits
// apply in order: typed and pasted (Ctrl+V) text is appended up to characterLimit characters
// (0: no limit; control characters dropped), each Backspace, repeats included, removes the last
// character. Return ends editing. The label shows the text; the placeholder shows while it
// is empty. The back-end starts text input while a field is focused.

#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

class Label;

class InputField : public Component {
 public:
  Ref<Label> textComponent;
  Ref<Node> placeholder;
  int characterLimit = 0;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  const std::string& Text() const { return text; }
  // Sets the text (cut to the limit) without raising onValueChanged.
  void SetTextWithoutNotify(const std::string& value);
  void SetText(const std::string& value);
  void ActivateInputField();
  void DeactivateInputField();
  bool IsFocused() const;
  // A field has focus somewhere (the back-end shows the keyboard / starts text input).
  static bool AnyFocused();

  int PointerEvents() const override;
  void OnPointerDown(const PointerEvent&) override;
  void Update() override;
  void OnDisable() override;

 private:
  void Refresh();
  std::string text;
};
