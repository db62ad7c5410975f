#pragma once
// A 1080 x 1920 canvas on a 540 x 960 surface, and small node builders for the engine's tests.

#include <gtest/gtest.h>

#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/headless/Headless.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Headless::Start(540, 960);
    canvas = Node::Create("Canvas");
    canvas->AddComponent<Canvas>()->sortingOrder = 100;
    auto* s = canvas->AddComponent<CanvasScaler>();
    s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = {1080, 1920};
    s->matchWidthOrHeight = 1;
  }
  // A node centred at canvas point `at` (origin bottom-left), `size` units.
  Node* Box(const char* name, Node* parent, Vector2 at, Vector2 size) {
    Node* n = Node::Create(name, parent ? parent : canvas);
    if (!parent) {
      n->anchorMin = n->anchorMax = {0, 0};
      n->anchoredPosition = at;
    } else {
      n->anchoredPosition = at;
    }
    n->sizeDelta = size;
    return n;
  }
  Image* Target(Node* n) {
    auto* img = n->AddComponent<Image>();
    img->raycastTarget = true;
    return img;
  }
  // Canvas units to pixels (scale 0.5).
  static Vector2 Px(Vector2 canvasPoint) { return canvasPoint * 0.5f; }
  Node* canvas = nullptr;
};
