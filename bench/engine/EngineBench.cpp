// Frame cost of a 500-node interface screen: headless (update, layout, draw-list build), drawn
// by SDL's software renderer at 540 x 960 (and opengl for comparison), and re-uploading the
// 90 x 90 sand texture.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/RectClip.h"
#include "engine/Resources.h"
#include "engine/headless/Headless.h"
#include "engine/sdl/SdlRenderer.h"

namespace {

// Changes the node's rotation by a fixed step on each Update, so the screen is never static
// between timed frames. BuildScreen puts it on six images per card, 60 in all.
struct Spin : Component {
  void Update() override { GetNode()->localRotation += 1; }
};

std::shared_ptr<Sprite> Rounded() {
  auto tex = Texture::Create(64, 64);
  for (auto& p : tex->Pixels()) p = {255, 255, 255, 255};
  tex->Apply();
  return Sprite::Create(tex, {0, 0, 64, 64}, {0.5f, 0.5f}, 100, 20, 20, 20, 20);
}

// 10 cards of 50 nodes: a sliced plate, 30 images (some spinning), 10 labels, a clipped strip.
int BuildScreen() {
  Headless::Start(540, 960);
  Node* canvas = Node::Create("Canvas");
  canvas->AddComponent<Canvas>()->sortingOrder = 100;
  auto* s = canvas->AddComponent<CanvasScaler>();
  s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  // At 540 x 960 both ratios to this reference are 0.5 (540 / 1080 and 960 / 1920), so matching by
  // height or by width gives the same scale.
  s->referenceResolution = {1080, 1920};
  s->matchWidthOrHeight = 1;
  const auto sprite = Rounded();
  const auto font = Resources::LoadFont("Fonts/Lilita One SDF");
  // One texture is shared by the strips of all ten cards, and its pixels are not written here.
  auto sand = Texture::Create(90, 90, FilterMode::Point);
  int count = 1;
  for (int c = 0; c < 10; ++c) {
    Node* card = Node::Create("Card" + std::to_string(c), canvas);
    card->anchorMin = card->anchorMax = {0.5f, 1};
    // Two columns and five rows, hung from the top centre. Card 7 has c % 2 = 1 and c / 2 = 3, so
    // it sits at x = 260, y = -1180. The steps of 520 and 360 leave 20 units between cards of 500
    // x 340.
    card->anchoredPosition = {(c % 2) * 520.f - 260, -100.f - (c / 2) * 360};
    card->sizeDelta = {500, 340};
    card->AddComponent<CanvasGroup>()->alpha = 0.95f;
    auto* plate = card->AddComponent<Image>();
    plate->sprite = sprite;
    plate->type = Image::Type::Sliced;
    ++count;
    Node* strip = Node::Create("Strip", card);
    strip->Stretch(10, 10, 10, 200);
    strip->AddComponent<RectClip>();
    strip->AddComponent<RawImage>()->texture = sand;
    ++count;
    for (int i = 0; i < 48; ++i) {
      // Items 0 to 29 hang from the card itself; the last 18 go under the strip, so they are drawn
      // beneath its RectClip.
      Node* n = Node::Create("Item" + std::to_string(i), i < 30 ? card : strip);
      n->anchorMin = n->anchorMax = {0, 0};
      // Eight items to a row, counted from the parent's lower left corner: item 13 is column 5,
      // row 1, at x = 320, y = 70.
      n->anchoredPosition = {20.f + (i % 8) * 60, 20.f + (i / 8) * 50};
      n->sizeDelta = {50, 40};
      // The label test comes first and wins over the others. Item 7 is a sliced image that spins,
      // item 21 a simple one that spins (21 % 3 is 0), while item 14 is a multiple of 7 but
      // becomes a label and stays still.
      if (i % 5 == 4) {
        auto* l = n->AddComponent<Label>();
        l->font = font;
        l->text = "Lv " + std::to_string(i);
        l->fontSize = 24;
        l->material.outlineWidth = 0.2f;
      } else {
        auto* img = n->AddComponent<Image>();
        img->sprite = sprite;
        img->type = i % 3 ? Image::Type::Sliced : Image::Type::Simple;
        if (i % 7 == 0) n->AddComponent<Spin>();
      }
      ++count;
    }
  }
  Headless::Step(2);  // rasterise the labels once
  // The canvas counts too: 1 + 10 * (card + strip + 48 items) = 501.
  return count;
}

// The screen is built once, outside the loop, so a timed pass is a single engine step over nodes
// that already exist.
void BM_Frame500NodesHeadless(benchmark::State& state) {
  const int nodes = BuildScreen();
  for (auto _ : state) {
    Engine::Step(1.0f / 60.0f);
    benchmark::DoNotOptimize(Engine::LastDrawList().vertices.data());
  }
  state.counters["nodes"] = nodes;
  // Quads and batches describe the last frame stepped, not an average over the run.
  state.counters["quads"] = Engine::LastDrawList().QuadCount();
  state.counters["batches"] = static_cast<double>(Engine::LastDrawList().batches.size());
}
BENCHMARK(BM_Frame500NodesHeadless)->Unit(benchmark::kMicrosecond);

// "software": SDL's software renderer drawing into a 540 x 960 surface (no window, so no
// platform present cost); "opengl": a hidden window on the offscreen driver, presented.
struct Surface {
  SDL_Window* window = nullptr;
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::string name;
  // Failure is not thrown: renderer stays null or name stays empty, and callers must check both
  // before drawing.
  explicit Surface(const std::string& driver) {
    if (driver == "software") {
      target = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
      renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    } else {
      // The final 0 keeps a driver already set in the environment. SDL reads the variable when
      // video starts, so this has to come before SDL_InitSubSystem.
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
      SDL_InitSubSystem(SDL_INIT_VIDEO);
      window = SDL_CreateWindow("bench", 0, 0, 540, 960, SDL_WINDOW_HIDDEN);
      // The hint is only a preference, and SDL may fall back to another driver. That is why the
      // name is read back from the renderer below and compared by the callers.
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
      renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    }
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) name = info.name;
  }
  ~Surface() {
    // The renderer goes first because it draws into the surface or window released after it.
    if (renderer) SDL_DestroyRenderer(renderer);
    if (target) SDL_FreeSurface(target);
    if (window) SDL_DestroyWindow(window);
  }
};

void Render(benchmark::State& state, const char* driver) {
  BuildScreen();
  Surface surface(driver);
  // Without the name check, a fallback driver would be timed and reported under the wrong
  // benchmark.
  if (!surface.renderer || surface.name != driver) {
    state.SkipWithError("renderer not available");
    return;
  }
  // Declared after surface, so it is destroyed first, while the SDL renderer still exists.
  SdlRenderer draw(surface.renderer);
  for (auto _ : state) {
    Engine::Step(1.0f / 60.0f);
    draw.Draw(Engine::LastDrawList());
    // SDL may queue draw commands until present, so keeping it inside the loop charges the drawing
    // to the frame that asked for it, even for the surface with no window.
    SDL_RenderPresent(surface.renderer);
  }
  std::vector<uint8_t> px;
  int w, h;
  draw.ReadPixels(px, w, h);  // make sure the GPU queue is drained at least once
  state.SetLabel(surface.name);
}
void BM_Frame500NodesSoftware540x960(benchmark::State& state) { Render(state, "software"); }
void BM_Frame500NodesOpenGL540x960(benchmark::State& state) { Render(state, "opengl"); }
BENCHMARK(BM_Frame500NodesSoftware540x960)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame500NodesOpenGL540x960)->Unit(benchmark::kMillisecond);

void Reupload(benchmark::State& state, const char* driver) {
  Surface surface(driver);
  if (!surface.renderer || surface.name != driver) {
    state.SkipWithError("renderer not available");
    return;
  }
  SdlRenderer draw(surface.renderer);
  auto tex = Texture::Create(90, 90, FilterMode::Point);
  uint8_t k = 0;
  for (auto _ : state) {
    // k changes the colours on every pass, so the same image is never sent twice in a row. Both
    // channels wrap as bytes: k = 100 gives 300 - 256 = 44 for green. Filling the 8100 pixels is
    // part of the measured time, along with Apply and Upload.
    for (auto& p : tex->Pixels()) p = {k, static_cast<uint8_t>(k * 3), 40, 255};
    ++k;
    tex->Apply();
    benchmark::DoNotOptimize(draw.Upload(tex));
  }
  state.SetLabel(surface.name);
}
void BM_Reupload90x90Software(benchmark::State& state) { Reupload(state, "software"); }
void BM_Reupload90x90OpenGL(benchmark::State& state) { Reupload(state, "opengl"); }
BENCHMARK(BM_Reupload90x90Software)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reupload90x90OpenGL)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The story screen's typewriter: a 1000 x 440 body of 44-unit text gains a character per frame,
// at full 1080 x 1920 resolution (the label is rasterised again each time).
void BM_TypewriterLabelFrame(benchmark::State& state) {
  Headless::Start(1080, 1920);
  Node* canvas = Node::Create("Canvas");
  canvas->AddComponent<Canvas>();
  Node* n = Node::Create("Body", canvas);
  n->sizeDelta = {1000, 440};
  auto* l = n->AddComponent<Label>();
  l->font = Resources::LoadFont("Fonts/Poetsen One SDF");
  l->fontSize = 44;
  l->wordWrap = true;
  l->lineSpacing = 8;
  l->SetMargins(56, 84, 56, 50);
  l->material.outlineWidth = 0.2f;
  l->text = "The portrait's eyes follow you across the hall. <i>Someone</i> painted them with care, "
            "and someone else, much later, tried to paint them shut.";
  int visible = 0;
  for (auto _ : state) {
    // Counts 0 to 139 and starts again, so the first frame shows no characters and the 141st is
    // back at 0. A long run therefore averages over short and long text alike.
    l->maxVisibleCharacters = visible++ % 140;
    Engine::Step(1.0f / 60.0f);
  }
}
BENCHMARK(BM_TypewriterLabelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
