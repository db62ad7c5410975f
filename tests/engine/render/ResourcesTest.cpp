/*
 * Checks loading by path, the sprite cache, the size limit on image files, node trees built from
 * JSON templates, and fitting a picture to its parent by aspect ratio. The loading tests read the
 * real resources folder, so they depend on its portraits and on an installed font. The template
 * and fitter tests start a headless screen and make a canvas before they build nodes. The sprite
 * cache is shared by the whole process, which is why its test clears it first and last.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/AspectRatioFitter.h"
#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/InputField.h"
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "engine/UiTemplate.h"
#include "engine/headless/Headless.h"
#include "tests/engine/FontsInstalled.h"

namespace {

TEST(Resources, MissingAndEscapingPathsAreAPlainNone) {
  Log::Capture capture;
  EXPECT_FALSE(Resources::LoadText("Nope/none").has_value());
  EXPECT_EQ(Resources::LoadSprite("Art/does_not_exist"), nullptr);
  EXPECT_EQ(Resources::LoadSprite("Art/does_not_exist"), nullptr) << "misses are cached too";
  EXPECT_EQ(Resources::LoadFont("Fonts/Missing"), nullptr);
  EXPECT_EQ(Resources::LoadTemplate("UI/Missing"), nullptr);
  EXPECT_EQ(Resources::LoadAudioClip("Audio/missing"), nullptr);
  // The paths climb out at once, climb out after entering a folder, or start at the root. The
  // check and the loader are both asked, so a loader that skipped the check would be noticed.
  for (const char* bad : {"../README", "Fonts/../../CMakeLists", "/etc/passwd", ""}) {
    EXPECT_FALSE(Resources::SafePath(bad)) << bad;
    EXPECT_FALSE(Resources::LoadText(bad).has_value()) << bad;
  }
  EXPECT_TRUE(Resources::SafePath("Portraits/ada_o1"));
  ASSERT_TRUE(FontInstalled("Poetsen One SDF"));
  EXPECT_NE(Resources::LoadFont("Fonts/Poetsen One SDF"), nullptr);
}

// Decoded portraits are 2 MB each: the cache keeps what is drawn and the few last asked for,
// never every portrait of a whole play.
TEST(Resources, SpritesStayCachedWhileHeldOrRecentAndNoLonger) {
  // Sprites cached by earlier tests would be counted by CachedSprites below.
  Resources::ClearCache();
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(Paths::ResourcesRoot() / "Portraits"))
    if (entry.path().extension() == ".png") paths.push_back("Portraits/" + entry.path().stem().string());
  // A folder is listed in no fixed order; sorting makes each run use the same portraits.
  std::sort(paths.begin(), paths.end());
  // More than RecentSprites + 2 means at least the RecentSprites + 3 kept below; with fewer,
  // resize would add empty paths.
  ASSERT_GT(paths.size(), Resources::RecentSprites + 2);
  paths.resize(Resources::RecentSprites + 3);

  const auto held = Resources::LoadSprite(paths[0]);
  ASSERT_NE(held, nullptr);
  // The returned pointer is a temporary and the weak one does not own, so after this line only the
  // cache can keep the sprite alive.
  std::weak_ptr<Sprite> dropped = Resources::LoadSprite(paths[1]);
  for (size_t i = 2; i < paths.size(); ++i) ASSERT_NE(Resources::LoadSprite(paths[i]), nullptr) << paths[i];

  // RecentSprites + 3 sprites were loaded. If the limit were 4, that is seven: the last four stay
  // as recent, the first stays because it is held, and the other two go, leaving five.
  EXPECT_EQ(Resources::CachedSprites(), Resources::RecentSprites + 1) << "the recent ones and the held one";
  EXPECT_TRUE(dropped.expired()) << "an old sprite nobody draws is released";
  EXPECT_EQ(Resources::LoadSprite(paths[0]), held) << "a held sprite is the same object, never reloaded";
  const auto recent = Resources::LoadSprite(paths.back());
  EXPECT_EQ(Resources::LoadSprite(paths.back()), recent);
  Resources::ClearCache();
}

// A PNG of only its header chunk, declaring w x h RGBA pixels: a few dozen bytes.
std::string PngHeader(uint32_t w, uint32_t h) {
  // The CRC-32 that ends every PNG chunk, worked out bit by bit. Subtracting the low bit from zero
  // gives a mask of all ones or all zeros, so the constant is mixed in only when that bit was set.
  auto crc = [](const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    // Read as unsigned, so a byte above 127 is not widened with ones into the upper bits.
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  // PNG stores numbers with the highest byte first: 16000 is 0x3E80 and becomes 00 00 3E 80.
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // The length counts the data alone, while the checksum covers the type and the data.
  auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc(type + data));
  };
  // The explicit length 5 keeps the zero bytes, at which a plain literal would end. With two sizes
  // of 4 bytes each, the header data comes to the 13 bytes that IHDR must have.
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5)) +
         chunk("IEND", "");
}

// Images are judged by the size their header declares before anything is decoded.
TEST(Resources, ImagesAboveTheSizeCapAreRefusedBeforeDecoding) {
  const auto dir = std::filesystem::temp_directory_path() / ("mj_images_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    std::string bytes;
    // A part of the expected message, not the whole of it.
    const char* error;
  };
  const Case cases[] = {
      {"65535 x 65535", PngHeader(65535, 65535), ""},
      {"16000 x 16000, a gigabyte decoded", PngHeader(16000, 16000), "16000 x 16000 pixels, above 4096 a side"},
      {"one very long side", PngHeader(20000, 1), "20000 x 1 pixels, above 4096 a side"},
      {"not an image", "hello", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / "image.png";
    std::ofstream(file, std::ios::binary) << c.bytes;
    std::string error;
    // 16000 x 16000 at four bytes a pixel would take 1,024,000,000 bytes, but 20000 x 1 only
    // 80,000: the limit applies to each side, not to the area.
    EXPECT_EQ(Resources::ReadImageFile(file.string(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);
  // A shipped sprite decodes, bottom row first.
  const auto tex = Resources::ReadImageFile((Paths::ResourcesRoot() / "Portraits/ada_blush.png").string());
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->Width(), 168);
  EXPECT_EQ(tex->Height(), 104);
}

TEST(UiTemplate, BuildsTheTreeAndRejectsMalformedInput) {
  Headless::Start(540, 960);
  Node* canvas = Node::Create("Canvas");
  canvas->AddComponent<Canvas>();
  const char* json = R"({
    "name": "Panel", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [10, 20], "offsetMax": [-10, -20],
    "components": [ { "type": "CanvasGroup", "alpha": 0.5 } ],
    "children": [
      { "name": "Bg", "children": [
        { "name": "Field", "sizeDelta": [400, 80],
          "components": [ { "type": "Image", "color": "#202020CC" },
                          { "type": "InputField", "characterLimit": 4 } ],
          "children": [ { "name": "Text", "components": [ { "type": "Label", "fontSize": 40, "alignment": "Center" } ] },
                        { "name": "Placeholder", "components": [ { "type": "Label", "text": "Code" } ] } ] } ] },
      { "name": "ClaimBtn", "active": false, "components": [ { "type": "Image" }, { "type": "Button" } ] } ] })";
  std::shared_ptr<UiTemplate> t;
  std::string error;
  ASSERT_TRUE(UiTemplate::Parse(json, t, error)) << error;
  EXPECT_EQ(t->RootName(), "Panel");
  // One parsed template is instantiated twice under the same parent, and each call must give a
  // tree of its own.
  Node* a = t->Instantiate(canvas);
  Node* b = t->Instantiate(canvas);
  ASSERT_NE(a, b);
  EXPECT_FLOAT_EQ(a->OffsetMin().y, 20);
  // An inactive node is still built with its components, and Find reaches it.
  EXPECT_FALSE(a->Find("ClaimBtn")->ActiveSelf());
  ASSERT_NE(a->Find("ClaimBtn")->GetComponent<Button>(), nullptr);
  auto* field = a->Find("Bg/Field")->GetComponent<InputField>();
  ASSERT_NE(field, nullptr);
  field->ActivateInputField();
  // The literal is split because c, d, e and f are hex digits and would be read as part of the
  // escape. Without the control character the text is abcdef, which the limit of 4 cuts to abcd.
  // The field is activated before the step that delivers the text.
  Input::QueueText("ab\x01" "cdef");
  Headless::Step();
  EXPECT_EQ(field->Text(), "abcd") << "control characters dropped, limit kept";
  EXPECT_EQ(a->Find("Bg/Field/Text")->GetComponent<Label>()->text, "abcd");
  EXPECT_FALSE(a->Find("Bg/Field/Placeholder")->ActiveSelf());

  // Apart from the first, these are well-formed JSON, so the refusal must come from checking the
  // content: an unknown component type, a size with one number, a child name that is a number, a
  // colour given as a word.
  for (const char* bad : {"{", R"({"name": ""})", R"({"name": "A", "components": [{"type": "Hologram"}]})",
                          R"({"name": "A", "sizeDelta": [1]})", R"({"name": "A", "children": [{"name": 5}]})",
                          R"({"name": "A", "components": [{"type": "Image", "color": "red"}]})"}) {
    std::shared_ptr<UiTemplate> none;
    EXPECT_FALSE(UiTemplate::Parse(bad, none, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  // Seventy nodes nested around a leaf, with every bracket closed, so only the depth can make the
  // parse fail.
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += R"({"name": "N", "children": [)";
  deep += R"({"name": "Leaf"})";
  for (int i = 0; i < 70; ++i) deep += "]}";
  std::shared_ptr<UiTemplate> none;
  EXPECT_FALSE(UiTemplate::Parse(deep, none, error)) << "nesting is bounded";
}

TEST(AspectRatioFitter, EnvelopeCoversAndFitStaysInside) {
  Headless::Start(540, 960);
  Node* canvas = Node::Create("Canvas");
  canvas->AddComponent<Canvas>();
  Node* area = Node::Create("Area", canvas);
  // The ratio is width over height. At 2, the full width of 1000 needs a height of 500, which fits
  // inside; the full height of 1080 needs a width of 2160, which covers the area and runs over its
  // sides.
  area->sizeDelta = {1000, 1080};
  Node* pic = Node::Create("Pic", area);
  auto* f = pic->AddComponent<AspectRatioFitter>();
  f->aspectRatio = 2;
  f->aspectMode = AspectRatioFitter::Mode::FitInParent;
  // Applied by hand, so the size can be read without stepping a frame.
  f->Apply();
  EXPECT_NEAR(pic->Size().x, 1000, 1e-3);
  EXPECT_NEAR(pic->Size().y, 500, 1e-3);
  f->aspectMode = AspectRatioFitter::Mode::EnvelopeParent;
  f->Apply();
  EXPECT_NEAR(pic->Size().x, 2160, 1e-3);
  EXPECT_NEAR(pic->Size().y, 1080, 1e-3);
}

}  // namespace
