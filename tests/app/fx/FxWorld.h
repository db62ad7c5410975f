#pragma once
// A canvas of 1080 x 1920 on a 540 x 960 window (layer scale k = 0.5) with the dialog layer
// "Modals" as the effects' layer, and helpers to watch the pieces the effects put on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/fx/Fx.h"
#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/headless/Headless.h"
#include "engine/tween/Tweens.h"
#include "look/Ui.h"

class FxWorld : public ::testing::Test {
 protected:
  static constexpr float K = 0.5f;

  void SetUp() override {
    Headless::Start(540, 960);
    Fx::Reset();
    Tweens::SetCapacity(800, 200);  // as the game sets it
    Node* canvasNode = Node::Create("Canvas");
    canvasNode->AddComponent<Canvas>()->sortingOrder = 100;
    auto* scaler = canvasNode->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    scaler->matchWidthOrHeight = 0;
    screen = Ui::Rect("Screens", canvasNode);
    screen->Stretch();
    layer = Ui::Rect("Modals", canvasNode);
    layer->Stretch();
    Fx::Layer = layer;
  }
  void TearDown() override { Fx::Reset(); }

  // A 100 x 100 node on the screen layer at canvas point (x, y) from the centre.
  Node* Spot(const std::string& name, float x, float y) {
    Node* n = Ui::Rect(name, screen);
    Ui::Place(n, {0.5f, 0.5f}, {x, y}, {100, 100});
    return n;
  }
  std::vector<Node*> Pieces(const std::string& name) const {
    std::vector<Node*> out;
    for (const auto& c : layer->Children())
      if (c->name == name && !c->IsDestroyed()) out.push_back(c.get());
    return out;
  }
  // Where the piece that has just landed (destroyed this frame) ended.
  Vector3 LandedAt() const {
    for (const auto& c : layer->Children())
      if (c->IsDestroyed()) return c->Position();
    ADD_FAILURE() << "no piece landed";
    return {};
  }
  static void Run(float seconds, float delta = 1.0f / 60.0f) {
    Headless::Step(static_cast<int>(seconds / delta + 0.5f), delta);
  }

  Node* screen = nullptr;
  Node* layer = nullptr;
};
