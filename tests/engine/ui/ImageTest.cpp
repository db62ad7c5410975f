/*
 * Tests the image layout helpers directly, then checks what images, masks and raw images put into
 * the frame's draw list. The drawing tests build nodes, call Headless::Step to produce a frame,
 * and read Engine::LastDrawList afterwards, so any change to a node needs another step before it
 * shows. Positions are set in canvas units and drawn at half a pixel per unit, which is where the
 * factors of 0.5 in the expected values come from.
 */
#include "engine/CanvasGroup.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/RectClip.h"
#include "engine/RawImage.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

// Makes a square sprite over a whole new texture, with the same border on all four sides and the
// pivot in the centre.
std::shared_ptr<Sprite> Bordered(int size, float border, float ppu) {
  auto tex = Texture::Create(size, size);
  return Sprite::Create(tex, {0, 0, static_cast<float>(size), static_cast<float>(size)}, {0.5f, 0.5f}, ppu, border,
                        border, border, border);
}

TEST(SlicedBorders, TexelsTimesHundredOverPpuOverMultiplierAndShrinkWhenSmall) {
  // Border width is border * 100 / ppu / multiplier, so 40 texels at 200 give 20. Each axis
  // shrinks on its own: two borders of 40 do not fit in 60, so x falls to 30 while y keeps 40. A
  // zero width gives zero borders.
  struct Case { float border, ppu, multiplier; Vector2 size; float expectX, expectY; };
  const Case cases[] = {
      {40, 100, 1, {400, 400}, 40, 40},
      {40, 100, 2, {400, 400}, 20, 20},     // multiplier halves the border
      {40, 200, 1, {400, 400}, 20, 20},     // denser sprite
      {40, 100, 0.5f, {400, 400}, 80, 80},  // a 20-unit corner radius on a 40-unit sprite
      {40, 100, 1, {60, 400}, 30, 40},      // narrower than both borders: shrink to half each
      {40, 100, 1, {0, 10}, 0, 5},
  };
  for (const auto& c : cases) {
    float b[4];
    Image::SlicedBorders(*Bordered(128, c.border, c.ppu), c.multiplier, c.size, b);
    // Entries 0 and 2 lie along x, and entries 1 and 3 along y.
    EXPECT_NEAR(b[0], c.expectX, 1e-4) << c.border << " " << c.multiplier << " " << c.size.x;
    EXPECT_NEAR(b[2], c.expectX, 1e-4);
    EXPECT_NEAR(b[1], c.expectY, 1e-4);
    EXPECT_NEAR(b[3], c.expectY, 1e-4);
  }
}

TEST(FitAspect, FitsInsideAndFollowsThePivot) {
  // Aspect is width over height, so a width of 1000 needs a height of 500. The spare 580 is shared
  // out by the pivot: 580 * 0.5 puts y at 290.
  const Rect r = Image::FitAspect({0, 0, 1000, 1080}, 2.0f, {0.5f, 0.5f});
  EXPECT_NEAR(r.width, 1000, 1e-3);
  EXPECT_NEAR(r.height, 500, 1e-3);
  EXPECT_NEAR(r.y, 290, 1e-3);
  // Half as wide as high gives 500, and a pivot of 0 leaves all the spare width on the far side.
  const Rect tall = Image::FitAspect({0, 0, 1000, 1000}, 0.5f, {0, 0});
  EXPECT_NEAR(tall.width, 500, 1e-3);
  EXPECT_NEAR(tall.x, 0, 1e-3);
}

class Images : public UiTest {
 protected:
  // Pixel box of everything drawn this frame.
  static Rect Bounds() {
    const DrawList& dl = Engine::LastDrawList();
    // The box starts inside out so that the first vertex sets every edge. With no vertices it
    // stays that way and the size is negative, so it is useful only after something was drawn.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& v : dl.vertices) {
      x0 = std::min(x0, v.x); x1 = std::max(x1, v.x);
      y0 = std::min(y0, v.y); y1 = std::max(y1, v.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
};

TEST_F(Images, NineSliceFilledAndAlphaInTheDrawList) {
  Node* n = Box("Panel", nullptr, {540, 960}, {400, 200});
  auto* img = n->AddComponent<Image>();
  img->sprite = Bordered(128, 40, 100);
  img->type = Image::Type::Sliced;
  Headless::Step();
  // Borders on all sides cut the image into 3 x 3 quads; leaving out the centre gives the 8 below.
  EXPECT_EQ(Engine::LastDrawList().QuadCount(), 9);
  img->fillCenter = false;
  Headless::Step();
  EXPECT_EQ(Engine::LastDrawList().QuadCount(), 8);

  img->type = Image::Type::Filled;
  img->fillAmount = 0.25f;
  Headless::Step();
  // This has to stop the test on failure, since the bounds and texture rows below mean something
  // only for this single quad.
  ASSERT_EQ(Engine::LastDrawList().QuadCount(), 1);
  const Rect b = Bounds();  // window pixels, y down: the bottom quarter of the rect
  EXPECT_NEAR(b.height, 200 * 0.25f * 0.5f, 1e-3);
  // The centre is at 960 * 0.5 = 480 and half the height is 50 pixels, so the bottom edge is at
  // 530.
  EXPECT_NEAR(b.yMax(), 480 + 50, 1e-3);
  const auto& v = Engine::LastDrawList().vertices;
  float vmin = 1;
  for (const auto& x : v) vmin = std::min(vmin, x.v);
  EXPECT_NEAR(vmin, 0.75f, 1e-5) << "texture rows follow the fill (v runs down the image)";
  img->fillAmount = 0;
  Headless::Step();
  EXPECT_EQ(Engine::LastDrawList().QuadCount(), 0);

  img->type = Image::Type::Simple;
  img->color = {1, 1, 1, 0.5f};
  n->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Headless::Step();
  // Image and group alpha multiply: 0.5 * 0.5 * 255 = 63.75, stored as 64.
  EXPECT_EQ(Engine::LastDrawList().vertices[0].a, 64);
}

TEST_F(Images, HiddenMaskGraphicStillClipsItsChildren) {
  Node* clipNode = Box("ThumbClip", nullptr, {540, 960}, {200, 200});
  Target(clipNode);
  clipNode->AddComponent<Mask>()->showMaskGraphic = false;
  Node* thumb = Box("Thumb", clipNode, {0, 0}, {400, 400});
  thumb->AddComponent<Image>();
  Headless::Step();
  EXPECT_EQ(Engine::LastDrawList().QuadCount(), 1) << "only the child";
  const ClipRect clip = Engine::LastDrawList().batches[0].clip;
  EXPECT_TRUE(clip.enabled);
  EXPECT_EQ(clip.w, 100);  // 200 units at 0.5 pixel per unit
  EXPECT_EQ(EventSystem::Raycast(Px({540, 960}))->GetNode(), thumb) << "children stay on top";
}

TEST_F(Images, ShapedMaskFadesChildrenOutsideItsSprite) {
  // A 64 x 64 sprite whose left half is transparent masks a child over the whole rect.
  auto tex = Texture::Create(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) tex->SetPixel(x, y, {255, 255, 255, static_cast<uint8_t>(x < 32 ? 0 : 255)});
  Node* m = Box("Mask", nullptr, {540, 960}, {400, 400});
  m->AddComponent<Image>()->sprite = Sprite::Create(tex);
  m->AddComponent<Mask>()->showMaskGraphic = false;
  Node* child = Box("Child", m, {0, 0}, {400, 400});
  child->AddComponent<Image>();
  Headless::Step();
  const DrawList& dl = Engine::LastDrawList();
  // The mask fades through the alpha of vertices, and four corners alone could not show an edge
  // down the middle.
  ASSERT_GT(dl.vertices.size(), 4u) << "the crossing quad was cut into a grid";
  int opaqueLeft = 0, clearRight = 0;
  for (const auto& v : dl.vertices) {
    // The mask covers 170 to 370 pixels with its edge at 270. A band of 60 pixels on each side is
    // left out because the alpha changes across the grid cells there.
    if (v.x < 270 - 60 && v.a > 10) ++opaqueLeft;   // well inside the transparent half
    if (v.x > 270 + 60 && v.a < 245) ++clearRight;  // well inside the opaque half
  }
  EXPECT_EQ(opaqueLeft, 0);
  EXPECT_EQ(clearRight, 0);
  // Points are relative to the centre of a rect reaching 200 units each way, so 150 lies in the
  // opaque half, -150 in the clear half, and 500 outside, where alpha is 0.
  EXPECT_NEAR(m->GetComponent<Image>()->AlphaAt({150, 0}, m->GetRect()), 1.0f, 1e-3);
  EXPECT_NEAR(m->GetComponent<Image>()->AlphaAt({-150, 0}, m->GetRect()), 0.0f, 1e-3);
  EXPECT_EQ(m->GetComponent<Image>()->AlphaAt({500, 0}, m->GetRect()), 0.0f);

  // A rotated child gets the uniform grid; a mask inside the mask passes its grid through.
  child->localRotation = 30;
  // Placed at x = 100 and 150 wide, the inner mask covers 25 to 175, entirely within the opaque
  // half of the outer one.
  Node* inner = Box("Inner", m, {100, 0}, {150, 150});
  inner->AddComponent<Image>()->sprite = Sprite::Create(tex);
  inner->AddComponent<Mask>();
  Box("Leaf", inner, {0, 0}, {150, 150})->AddComponent<Image>();
  Headless::Step();
  const DrawList& nested = Engine::LastDrawList();
  EXPECT_GT(nested.QuadCount(), 2);
  // Cutting quads adds vertices and rewrites indices, so each index must still point into the
  // final vertex list.
  for (int i : nested.indices) ASSERT_LT(static_cast<size_t>(i), nested.vertices.size());
}

TEST_F(Images, PointFilteredRawImageAndInactiveNodesDrawNothing) {
  Node* n = Box("Sand", nullptr, {540, 960}, {540, 540});
  auto* raw = n->AddComponent<RawImage>();
  raw->texture = Texture::Create(90, 90, FilterMode::Point);
  Headless::Step();
  ASSERT_EQ(Engine::LastDrawList().batches.size(), 1u);
  EXPECT_EQ(Engine::LastDrawList().batches[0].texture, raw->texture);
  n->SetActive(false);
  Headless::Step();
  EXPECT_EQ(Engine::LastDrawList().QuadCount(), 0);
}

}  // namespace
