#pragma once
// Raw image: a whole texture (or the uvRect part of it, normalised, v up) over the rect.

#include <memory>

#include "engine/Graphic.h"
#include "engine/Texture.h"

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  Rect uvRect{0, 0, 1, 1};

  void Populate(const DrawContext& ctx) override;
};
