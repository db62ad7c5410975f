// Real frames through SDL's offscreen driver: a known scene, a few pixels read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/RectClip.h"
#include "engine/Resources.h"
#include "engine/headless/Headless.h"
#include "engine/sdl/Offscreen.h"
#include "tests/engine/FontsInstalled.h"

namespace {

struct Rgba {
  int r, g, b, a;
};

class Screenshot : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Offscreen::UseRenderer(GetParam());
    Headless::Start(200, 100);
    Node::Create("Cam")->AddComponent<Camera>()->backgroundColor = {0, 0, 1, 1};
    canvas = Node::Create("Canvas");
    canvas->AddComponent<Canvas>();  // 1 unit = 1 pixel
  }
  Rgba At(int x, int y) const {  // y from the top
    const size_t i = (static_cast<size_t>(y) * 200 + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
  void Render() {
    std::string error;
    ASSERT_TRUE(Headless::Render(pixels, error)) << error;
    ASSERT_EQ(pixels.size(), 200u * 100 * 4);
  }
  Node* canvas = nullptr;
  std::vector<uint8_t> pixels;
};

TEST_P(Screenshot, ClearColourImageTintClipAndPointFilteredTexture) {
  // Left half: a red image; a half-transparent white one over its top-left quarter.
  Node* red = Node::Create("Red", canvas);
  red->anchorMin = {0, 0};
  red->anchorMax = {0.5f, 1};
  red->sizeDelta = {0, 0};
  red->AddComponent<Image>()->color = {1, 0, 0, 1};
  Node* veil = Node::Create("Veil", red);
  veil->anchorMin = {0, 0.5f};
  veil->anchorMax = {0.5f, 1};
  veil->sizeDelta = {0, 0};
  veil->AddComponent<Image>()->color = {1, 1, 1, 0.5f};

  // Right half: a clip 40 wide showing the middle of a texture 80 wide, 8 texels (4 green, 4
  // white; 10 pixels each: the software renderer may shift a cut texture by one texel).
  Node* clip = Node::Create("Clip", canvas);
  clip->anchorMin = clip->anchorMax = {0.75f, 0.5f};
  clip->sizeDelta = {40, 100};
  clip->AddComponent<RectClip>();
  Node* pic = Node::Create("Pic", clip);
  pic->sizeDelta = {80, 60};
  auto tex = Texture::Create(8, 1, FilterMode::Point);
  for (int x = 0; x < 8; ++x) tex->SetPixel(x, 0, x < 4 ? Color32{0, 255, 0, 255} : Color32{255, 255, 255, 255});
  tex->Apply();
  pic->AddComponent<RawImage>()->texture = tex;

  Render();
  auto expect = [&](int x, int y, Rgba want, int tol = 3) {
    const Rgba got = At(x, y);
    EXPECT_NEAR(got.r, want.r, tol) << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tol) << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tol) << x << "," << y;
  };
  expect(70, 80, {255, 0, 0, 255});       // red
  expect(20, 20, {255, 128, 128, 255}, 4); // white at half over red
  expect(135, 50, {0, 255, 0, 255});      // texel 0, inside the clip
  expect(165, 50, {255, 255, 255, 255});  // texel 1, sharp edge (point filtering)
  expect(125, 50, {0, 0, 255, 255});      // the texture is wider than the clip: cut away
  expect(150, 10, {0, 0, 255, 255});      // above the picture: clear colour
  EXPECT_EQ(Offscreen::RendererName(), GetParam());

  // Rows count from the bottom: a 1 x 2 texture shows row 1 on top.
  auto column = Texture::Create(1, 2, FilterMode::Point);
  column->SetPixel(0, 0, {255, 0, 0, 255});
  column->SetPixel(0, 1, {0, 255, 0, 255});
  column->Apply();
  Node* col = Node::Create("Column", canvas);
  col->anchorMin = col->anchorMax = {0, 0};
  col->pivot = {0, 0};
  col->sizeDelta = {10, 20};
  col->AddComponent<RawImage>()->texture = column;
  Render();
  expect(5, 95, {255, 0, 0, 255});  // bottom
  expect(5, 85, {0, 255, 0, 255});  // top

  // Re-uploading a changed texture shows the new pixels.
  for (int x = 0; x < 4; ++x) tex->SetPixel(x, 0, {255, 0, 255, 255});
  tex->Apply();
  Render();
  expect(135, 50, {255, 0, 255, 255});
}

TEST_P(Screenshot, LabelDrawsGlyphPixelsAndPngIsWritten) {
  Node* n = Node::Create("Text", canvas);
  n->Stretch();
  auto* l = n->AddComponent<Label>();
  ASSERT_TRUE(FontInstalled("Lilita One SDF"));
  l->font = Resources::LoadFont("Fonts/Lilita One SDF");
  ASSERT_NE(l->font, nullptr);
  l->text = "III";
  l->fontSize = 80;
  l->color = {1, 1, 0, 1};
  l->alignment = Label::Align::Center;
  Render();
  int yellow = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const Rgba p = At(x, y);
      if (p.r > 200 && p.g > 200 && p.b < 60) ++yellow;
    }
  EXPECT_GT(yellow, 300);
  // One file per renderer and process: the renderers' cases run in parallel.
  const auto file = std::filesystem::temp_directory_path() /
                    ("mj_engine_shot_" + std::string(GetParam()) + "_" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(Headless::Screenshot(file.string(), error)) << error;
  EXPECT_GT(std::filesystem::file_size(file), 100u);
  std::filesystem::remove(file);
}

// Face, outline and shadow are filled shapes stacked: the middle of a thick stroke shows the
// face, a band around it the outline, the offset copy the shadow.
TEST_P(Screenshot, OutlinedLabelHasASolidFaceOverItsOutlineAndShadow) {
  Node* n = Node::Create("Text", canvas);
  n->Stretch();
  auto* l = n->AddComponent<Label>();
  ASSERT_TRUE(FontInstalled("Lilita One SDF"));
  l->font = Resources::LoadFont("Fonts/Lilita One SDF");
  ASSERT_NE(l->font, nullptr);
  l->text = "I";
  l->fontSize = 100;
  l->color = {1, 1, 0, 1};
  l->alignment = Label::Align::Center;
  auto isFace = [](Rgba p) { return p.r > 200 && p.g > 200 && p.b < 60; };
  // The plain glyph's stem along the middle row.
  Render();
  int left = -1, right = -1;
  for (int x = 0; x < 200; ++x)
    if (isFace(At(x, 50))) {
      if (left < 0) left = x;
      right = x;
    }
  ASSERT_GT(right - left, 14) << "a thick stem";

  // Field units become pixels through the stroke scale: face grown by 0.2, outline 0.4 more,
  // shadow 2.8 to the right, each times 100 (the font size) times the scale.
  const float unit = 100 * TextMaterial::StrokeScale;
  const int grow = static_cast<int>(std::lround(0.2f * unit));
  const int outline = static_cast<int>(std::lround(0.4f * unit));
  const int shift = static_cast<int>(std::lround(2.8f * unit));
  ASSERT_GE(grow, 3);
  ASSERT_GE(outline, 6);
  l->material.faceDilate = 0.2f;
  l->material.outlineWidth = 0.4f;
  l->material.outlineColor = {1, 0, 0, 1};
  l->material.underlay = true;
  l->material.underlayColor = {0, 1, 0, 1};
  l->material.underlayOffset = {2.8f, 0};
  Render();
  const int mid = (left + right) / 2;
  auto expect = [&](int x, Rgba want, const char* what) {
    const Rgba got = At(x, 50);
    EXPECT_NEAR(got.r, want.r, 12) << what << " at " << x;
    EXPECT_NEAR(got.g, want.g, 12) << what << " at " << x;
    EXPECT_NEAR(got.b, want.b, 12) << what << " at " << x;
  };
  for (int x = mid - 3; x <= mid + 3; ++x) expect(x, {255, 255, 0, 255}, "face");
  expect(left - grow / 2, {255, 255, 0, 255}, "dilated face");
  expect(left - grow - outline / 2, {255, 0, 0, 255}, "outline");
  expect(right + grow + outline / 2, {255, 0, 0, 255}, "outline");
  expect(left - grow - outline - 8, {0, 0, 255, 255}, "clear colour");
  for (int x = mid + shift - 3; x <= mid + shift + 3; ++x) expect(x, {0, 255, 0, 255}, "shadow");
}

// One offscreen context serves every size: after growing (and shrinking) it, the whole frame is
// drawn, not only the part inside its first size.
TEST_P(Screenshot, ResizedSurfaceIsDrawnAllOver) {
  Node* red = Node::Create("Red", canvas);
  red->Stretch();
  red->AddComponent<Image>()->color = {1, 0, 0, 1};
  Render();  // the context is made at 200 x 100
  for (auto [w, h] : {std::pair{420, 310}, std::pair{150, 260}, std::pair{500, 500}}) {
    Headless::Start(w, h);
    Node::Create("Cam")->AddComponent<Camera>()->backgroundColor = {0, 0, 1, 1};
    Node* c = Node::Create("Canvas");
    c->AddComponent<Canvas>();
    Node* n = Node::Create("Red", c);
    n->Stretch();
    n->AddComponent<Image>()->color = {1, 0, 0, 1};
    std::string error;
    ASSERT_TRUE(Headless::Render(pixels, error)) << error;
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h * 4);
    int wrong = 0;
    for (int y = 0; y < h; y += 3)
      for (int x = 0; x < w; x += 3) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
        wrong += !(p[0] > 250 && p[1] < 5 && p[2] < 5);
      }
    EXPECT_EQ(wrong, 0) << w << " x " << h << " on " << Offscreen::RendererName();
  }
}

// The software renderer blits plain rectangles instead of drawing geometry: both must agree.
// A tilted picture blends into what lies behind it along its edges, whatever its texture's
// filter; inside, a point-filtered texture is sampled linearly too (the software renderer
// samples geometry nearest, so only the edges are asked of it).
TEST_P(Screenshot, ATiltedPictureHasSmoothEdges) {
  for (FilterMode filter : {FilterMode::Bilinear, FilterMode::Point}) {
    SCOPED_TRACE(filter == FilterMode::Point ? "point" : "bilinear");
    auto tex = Texture::Create(2, 1, filter);
    tex->SetPixel(0, 0, {255, 255, 255, 255});
    tex->SetPixel(1, 0, {255, 0, 0, 255});
    tex->Apply();
    Node* pic = Node::Create("Tilted", canvas);
    pic->sizeDelta = {60, 60};
    pic->localRotation = 8;
    pic->AddComponent<RawImage>()->texture = tex;
    Render();
    // Middle rows: the left edge turns from the clear colour (no red) to white (full red).
    int edge = 0, inside = 0;
    for (int y = 40; y < 60; ++y)
      for (int x = 50; x < 150; ++x) {
        const Rgba p = At(x, y);
        if (x < 85 && p.r > 40 && p.r < 215) ++edge;
        if (x > 85 && x < 115 && p.g > 40 && p.g < 215) ++inside;  // white meets red
      }
    EXPECT_GE(edge, 10);
    if (std::string(GetParam()) != "software") {
      EXPECT_GE(inside, 100);
    }
    Node::DestroyImmediate(pic);
  }
}

INSTANTIATE_TEST_SUITE_P(Renderers, Screenshot, ::testing::Values("opengl", "software"));

}  // namespace
