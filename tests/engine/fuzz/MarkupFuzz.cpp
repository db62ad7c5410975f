// Rich-text markup, UTF-8 decoding, label layout and UI templates never crash on any input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/UiTemplate.h"
#include "engine/headless/Headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Built for the first input only and then reused, so the label goes from one input's state
  // straight to the next.
  static Label* label = [] {
    Headless::Start(270, 480);
    Node* canvas = Node::Create("Canvas");
    canvas->AddComponent<Canvas>();
    Node* n = Node::Create("Text", canvas);
    n->sizeDelta = {200, 80};
    auto* l = n->AddComponent<Label>();
    l->fontSize = 20;
    l->overflow = Label::Overflow::Ellipsis;
    l->autoSize = true;
    l->fontSizeMin = 8;
    l->fontSizeMax = 20;
    return l;
  }();
  Label::Parse(text, true, 0);
  // Layout gets at most 400 bytes, while both parsers get the whole input. The cut may split a
  // UTF-8 sequence.
  label->text = text.substr(0, 400);
  // Taken from the length, so both wrapping modes are reached without spending input bytes.
  label->wordWrap = size % 2 == 0;
  label->ForceUpdate();
  label->PreferredWidth();

  std::shared_ptr<UiTemplate> t;
  std::string error;
  if (UiTemplate::Parse(text, t, error)) {
    // Destroyed at once, as no frame is stepped here to finish a deferred destroy.
    if (Node* made = t->Instantiate(nullptr)) Node::DestroyImmediate(made);
  }
  return 0;
}
