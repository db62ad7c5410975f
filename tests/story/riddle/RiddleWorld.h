#pragma once
// The world of the riddle panel tests: the story screen's world (a 1080 x 1920 canvas on a
// 540 x 960 headless window with "Screens" and the dialog layer "Modals", a fresh save, the sound
// bank, toasts) plus a minimal dialog frame behind RiddlePanel's hook (a dark plate "Body" with
// its ribbon on the dialog layer; close destroys it) that remembers what it was asked.
#include <memory>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "look/Theme.h"
#include "story/riddle/RiddlePanel.h"
#include "tests/story/screen/StoryWorld.h"

class RiddleWorld : public StoryWorld {
 protected:
  struct Frame {
    std::string title;
    Color accent;
    Vector2 size;
    bool dismissable = true;
    Ref<Node> root;
  };

  void SetUp() override {
    StoryWorld::SetUp();
    RiddlePanel::Reset();
    RiddlePanel::OpenDialog = [this](const std::string& title, Color accent, Vector2 size, bool dismissable) {
      Node* root = Ui::Rect("Modal " + title, layer);
      root->Stretch();
      Image* dim = Ui::Stretch(Ui::Img(root, "Dim", Ui::White(), Theme::Outline.WithAlpha(0.6f)));
      dim->raycastTarget = true;
      Node* body = Ui::Plate(root, "Body", Theme::Gold, 1, false);
      Ui::Place(body, {0.5f, 0.5f}, {0, 0}, size);
      Ui::At(Ui::Ribbon(body, title, accent, 0, 56), {0.5f, 1}, {0, 0});
      frames.push_back({title, accent, size, dismissable, root});
      const size_t index = frames.size() - 1;
      auto d = std::make_shared<RiddlePanel::Dialog>();
      d->root = root;
      d->body = body;
      Ref<Node> ref = root;
      d->close = [this, ref] {
        ++closes;
        if (Node* n = ref.Get()) Node::Destroy(n);
      };
      d->setDismissable = [this, index](bool on) { frames[index].dismissable = on; };
      return d;
    };
    RiddlePanel::AfterRiddle = [this](const Story::Riddle* r) { handedOver.push_back(r); };
  }

  void TearDown() override {
    RiddlePanel::Reset();
    StoryWorld::TearDown();
  }

  static void SetLevel(int level) { SaveManager::Data().level = level; }

  // The node at `path` under the body of the dialog `d`, or null.
  static Node* At(const RiddlePanel::DialogPtr& d, const std::string& path) {
    Node* body = d ? d->Body() : nullptr;
    return body ? body->Find(path) : nullptr;
  }
  static ::Label* LabelAt(const RiddlePanel::DialogPtr& d, const std::string& path) {
    Node* n = At(d, path);
    return n ? n->GetComponent<::Label>() : nullptr;
  }
  static std::string ButtonText(Node* button) {
    ::Label* l = Ui::Label(button);
    return l ? l->text : "";
  }
  // A press of a button, as its click.
  static void Press(Node* button) {
    ASSERT_NE(button, nullptr);
    ::Button* b = button->GetComponent<::Button>();
    ASSERT_NE(b, nullptr);
    b->onClick.Raise();
  }
  std::vector<Frame> frames;
  int closes = 0;
  std::vector<const Story::Riddle*> handedOver;
};
