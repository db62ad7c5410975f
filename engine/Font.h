#pragma once
// A TrueType font used by text labels (SDL2_ttf on FreeType). Layout is measured at a fixed
// reference size and scaled linearly, so it does not depend on the window's resolution; glyph
// coverage masks are rendered at the pixel size of the frame and cached per face (size, style and
// dilation) for the MaxFaces faces last used, so auto-sized texts cannot grow the cache without
// bound. Main-thread only. Fonts live as long as the process (cached by the resources).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

struct _TTF_Font;

namespace FontStyle {
constexpr int Normal = 0, Bold = 1, Italic = 2;
}

class Font {
 public:
  ~Font();
  // A font file larger than this is refused (the game's two are under 200 KB).
  static constexpr size_t MaxFileBytes = size_t{32} << 20;
  // Faces kept open with their glyphs; one label draws with a handful.
  static constexpr size_t MaxFaces = 32;
  // Null when the file is missing, too large or not a font.
  static std::shared_ptr<Font> Load(const std::filesystem::path& file);
  // The text engine's default: the body font of the game when present, else a system sans.
  static std::shared_ptr<Font> Default();

  std::string name;
  int InstanceId() const { return instanceId; }

  // Metrics in units of the font size (multiply by the size in canvas units).
  float Ascent() const { return ascent; }    // above the baseline, positive
  float Descent() const { return descent; }  // below the baseline, positive
  float LineHeight() const { return lineHeight; }
  float Advance(uint32_t codepoint, int style);
  float Kerning(uint32_t left, uint32_t right);
  bool HasGlyph(uint32_t codepoint);
  // Every character of the UTF-8 text has a glyph in this font.
  bool HasCharacters(const std::string& utf8);

  // A coverage mask rendered at `pixelSize` (the font size in pixels), the filled glyph grown
  // by `dilate` pixels all round (faces, outlines and shadows are such shapes, stacked). The
  // mask's top-left sits at (pen + offsetX, baseline − offsetY) in pixels, y down. The mask stays
  // valid while the caller holds it, even once its face has been let go.
  struct Glyph {
    int width = 0, height = 0;
    int offsetX = 0, offsetY = 0;
    std::vector<uint8_t> alpha;
  };
  std::shared_ptr<const Glyph> RenderGlyph(uint32_t codepoint, int pixelSize, int style, int dilate);
  // Faces open now (at most MaxFaces), for tests and memory checks.
  size_t OpenFaces() const { return faces.size(); }

 private:
  // One size, style and dilation of the font, with the glyph masks rendered from it.
  struct Face {
    _TTF_Font* ttf = nullptr;
    std::unordered_map<uint32_t, std::shared_ptr<const Glyph>> glyphs;
    uint64_t lastUse = 0;
  };

  Font() = default;
  Face& Sized(int pixelSize, int style, int dilate);
  std::vector<uint8_t> data;  // the file, kept for the size variants
  std::map<std::tuple<int, int, int>, Face> faces;
  uint64_t uses = 0;
  std::unordered_map<uint64_t, float> advances;
  int instanceId = 0;
  float ascent = 0.8f, descent = 0.2f, lineHeight = 1.2f;
};

namespace Utf8 {
// Decodes UTF-8 to code points; invalid bytes become U+FFFD.
std::vector<uint32_t> Decode(const std::string& s);
void Append(std::string& out, uint32_t cp);
}  // namespace Utf8
