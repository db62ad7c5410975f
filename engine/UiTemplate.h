#pragma once
// A node tree described in JSON, loaded once and instantiated any number of times (the gift-code
// panel). Format (every key optional except "name"):
//   { "name": "Panel", "active": true,
//     "anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y],
//     "anchoredPosition": [x, y], "sizeDelta": [w, h],
//     "offsetMin": [l, b], "offsetMax": [-r, -t],          (applied after the others)
//     "scale": [x, y], "rotation": degrees,
//     "components": [ { "type": "Image", ... }, ... ],
//     "children": [ { ... }, ... ] }
// Component types and their keys (colours "#RRGGBB" or "#RRGGBBAA"):
//   Image        color, sprite (resource path), imageType ("Simple", "Sliced", "Filled"),
//                pixelsPerUnitMultiplier, fillAmount, preserveAspect, raycastTarget
//   RawImage     color, texture (resource path), raycastTarget
//   Label        text, font (resource path), fontSize, color, alignment ("TopLeft", "Top",
//                "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom", "BottomRight"),
//                wordWrap, autoSize, fontSizeMin, fontSizeMax, margins [l, t, r, b], bold,
//                italic, characterSpacing, lineSpacing, overflow ("Overflow", "Ellipsis",
//                "Truncate"), outlineColor, outlineWidth, shadow (alpha), raycastTarget
//   Button       interactable
//   CanvasGroup  alpha, interactable, blocksRaycasts, ignoreParentGroups
//   RectClip
//   Mask         showMaskGraphic
//   Canvas       sortingOrder
//   CanvasScaler referenceResolution [w, h], matchWidthOrHeight, scaleWithScreenSize
//   InputField   characterLimit, text, textPath, placeholderPath (child paths of the labels)
//   ScrollView   contentPath, viewportPath, elastic, sensitivity
// Unknown component types or keys of the wrong kind are format errors at load time.

#include <memory>
#include <string>

class Node;

class UiTemplate {
 public:
  // False with an error text when the JSON is malformed or does not describe a node tree.
  static bool Parse(const std::string& json, std::shared_ptr<UiTemplate>& out, std::string& error);
  // A new copy of the tree under `parent` (a scene root when null).
  Node* Instantiate(Node* parent) const;
  const std::string& RootName() const;

  struct Impl;
  explicit UiTemplate(std::shared_ptr<const Impl> impl) : impl(std::move(impl)) {}

 private:
  std::shared_ptr<const Impl> impl;
};
