/*
 * Keeps one string and changes it from the frame's edits while its node is the selected one.
 * Update works on a copy and passes the result to SetText, which refreshes the label and
 * placeholder and reports a real change once. Focus is shared static state, so activating one
 * field takes it from another.
 */
#include "engine/InputField.h"

#include "engine/EventSystem.h"
#include "engine/Font.h"
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/Node.h"

namespace {
std::string Cut(const std::string& value, int limit) {
  std::string out;
  int count = 0;
  for (uint32_t cp : Utf8::Decode(value)) {
    // Dropped characters do not use up the limit: with a limit of 3, a, tab, b, c, d gives abc.
    if (cp < 32 || cp == 127) continue;
    if (limit > 0 && count >= limit) break;
    Utf8::Append(out, cp);
    ++count;
  }
  return out;
}

// Works on code points, not bytes, so a multi-byte UTF-8 character goes whole; empty text stays
// empty.
std::string WithoutLast(const std::string& value) {
  auto cps = Utf8::Decode(value);
  if (!cps.empty()) cps.pop_back();
  std::string out;
  for (uint32_t cp : cps) Utf8::Append(out, cp);
  return out;
}
}  // namespace

void InputField::SetTextWithoutNotify(const std::string& value) {
  text = Cut(value, characterLimit);
  Refresh();
}

void InputField::SetText(const std::string& value) {
  const std::string before = text;
  SetTextWithoutNotify(value);
  if (text != before) onValueChanged.Raise(text);
}

void InputField::Refresh() {
  if (Label* l = textComponent.Get()) l->text = text;
  if (Node* p = placeholder.Get()) p->SetActive(text.empty());
}

void InputField::ActivateInputField() { EventSystem::selected = GetNode(); }

void InputField::DeactivateInputField() {
  if (IsFocused()) {
    // Cleared before the event, so a handler already sees the field unfocused.
    EventSystem::selected.Reset();
    onEndEdit.Raise(text);
  }
}

bool InputField::IsFocused() const { return EventSystem::selected.Get() == GetNode(); }

bool InputField::AnyFocused() {
  Node* n = EventSystem::selected.Get();
  return n && n->GetComponent<InputField>() != nullptr;
}

int InputField::PointerEvents() const { return PointerMask::Down; }

void InputField::OnPointerDown(const PointerEvent&) { ActivateInputField(); }

void InputField::Update() {
  if (!IsFocused()) return;
  // Each edit in turn, cut to the limit after each, so what comes after an erase still fits.
  std::string next = text;
  for (const TextEdit& edit : Input::TextEdits()) {
    switch (edit.kind) {
      case TextEdit::Kind::Type: next = Cut(next + edit.text, characterLimit); break;
      case TextEdit::Kind::Paste: next = Cut(next + Input::ClipboardText(), characterLimit); break;
      case TextEdit::Kind::Erase: next = WithoutLast(next); break;
    }
  }
  if (next != text) SetText(next);
  // Comes after the edits, so text typed in the same frame as Return reaches onEndEdit.
  if (Input::GetKeyDown(Key::Return)) DeactivateInputField();
}

// Gives up focus without raising onEndEdit, unlike DeactivateInputField.
void InputField::OnDisable() {
  if (IsFocused()) EventSystem::selected.Reset();
}
