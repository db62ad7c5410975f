#include "engine/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace {

constexpr int RefSize = 100;  // measuring size in pixels
int nextInstance = 1;

bool EnsureTtf() {
  static bool ok = TTF_WasInit() || TTF_Init() == 0;
  return ok;
}

uint64_t GlyphKey(uint32_t cp, int px, int style, int outline) {
  return (static_cast<uint64_t>(cp) << 32) | (static_cast<uint64_t>(px & 0xFFFF) << 16) |
         (static_cast<uint64_t>(style & 0xF) << 12) | static_cast<uint64_t>(outline & 0xFFF);
}

int TtfStyle(int style) {
  int s = TTF_STYLE_NORMAL;
  if (style & FontStyle::Bold) s |= TTF_STYLE_BOLD;
  if (style & FontStyle::Italic) s |= TTF_STYLE_ITALIC;
  return s;
}

}  // namespace

namespace Utf8 {
std::vector<uint32_t> Decode(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n;
    uint32_t cp;
    if (c < 0x80) { out.push_back(c); ++i; continue; }
    if ((c >> 5) == 6) { n = 1; cp = c & 0x1F; }
    else if ((c >> 4) == 14) { n = 2; cp = c & 0x0F; }
    else if ((c >> 3) == 30) { n = 3; cp = c & 0x07; }
    else { out.push_back(0xFFFD); ++i; continue; }
    bool ok = true;
    for (int k = 1; ok && k <= n; ++k) {
      if (i + k >= s.size()) { ok = false; break; }
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) { ok = false; break; }
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) { out.push_back(0xFFFD); ++i; continue; }
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

void Append(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace Utf8

Font::~Font() {
  if (!TTF_WasInit()) return;
  for (auto& [key, f] : sized) TTF_CloseFont(f);
}

std::shared_ptr<Font> Font::Load(const std::filesystem::path& file) {
  if (!EnsureTtf()) return nullptr;
  auto bytes = Paths::ReadFile(file);
  if (!bytes || bytes->empty()) return nullptr;
  std::shared_ptr<Font> font(new Font());
  font->data.assign(bytes->begin(), bytes->end());
  font->name = file.stem().string();
  TTF_Font* ref = font->Sized(RefSize, 0, 0);
  if (!ref) {
    Log::Warning("[Engine] Not a font: " + file.string());
    return nullptr;
  }
  font->instanceId = nextInstance++;
  font->ascent = TTF_FontAscent(ref) / static_cast<float>(RefSize);
  font->descent = -TTF_FontDescent(ref) / static_cast<float>(RefSize);
  font->lineHeight = TTF_FontLineSkip(ref) / static_cast<float>(RefSize);
  return font;
}

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font = [] {
    auto f = Load(Paths::ResourcesRoot() / "Fonts" / "Poetsen One SDF.ttf");
    if (!f) f = Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return f;
  }();
  return font;
}

_TTF_Font* Font::Sized(int px, int style, int outline) {
  const auto key = std::make_tuple(px, style, outline);
  if (auto it = sized.find(key); it != sized.end()) return it->second;
  SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
  TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, std::max(px, 1)) : nullptr;
  if (f) {
    TTF_SetFontStyle(f, TtfStyle(style));
    TTF_SetFontOutline(f, outline);
    TTF_SetFontKerning(f, 1);
  }
  sized[key] = f;
  return f;
}

float Font::Advance(uint32_t cp, int style) {
  const uint64_t key = GlyphKey(cp, 0, style & FontStyle::Bold, 0);
  if (auto it = advances.find(key); it != advances.end()) return it->second;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  TTF_Font* f = Sized(RefSize, style & FontStyle::Bold, 0);
  if (f) TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv);
  const float a = adv / static_cast<float>(RefSize);
  advances[key] = a;
  return a;
}

float Font::Kerning(uint32_t left, uint32_t right) {
  TTF_Font* f = Sized(RefSize, 0, 0);
  if (!f) return 0;
  return TTF_GetFontKerningSizeGlyphs32(f, left, right) / static_cast<float>(RefSize);
}

bool Font::HasGlyph(uint32_t cp) {
  TTF_Font* f = Sized(RefSize, 0, 0);
  return f && TTF_GlyphIsProvided32(f, cp) != 0;
}

bool Font::HasCharacters(const std::string& utf8) {
  for (uint32_t cp : Utf8::Decode(utf8))
    if (cp >= 32 && !HasGlyph(cp)) return false;
  return true;
}

const Font::Glyph& Font::RenderGlyph(uint32_t cp, int px, int style, int outline) {
  px = std::clamp(px, 1, 4000);
  outline = std::clamp(outline, 0, 255);
  const uint64_t key = GlyphKey(cp, px, style, outline);
  if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;
  Glyph& g = glyphs[key];
  TTF_Font* f = Sized(px, style, outline);
  TTF_Font* plain = Sized(px, style, 0);
  if (!f || !plain || cp == ' ' || cp == '\n') return g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  TTF_GlyphMetrics32(plain, cp, &minx, &maxx, &miny, &maxy, &adv);
  SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255});
  if (!s) return g;
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!conv) return g;
  SDL_LockSurface(conv);
  g.width = conv->w;
  g.height = conv->h;
  g.alpha.resize(static_cast<size_t>(g.width) * g.height);
  for (int y = 0; y < g.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
    for (int x = 0; x < g.width; ++x) g.alpha[static_cast<size_t>(y) * g.width + x] = static_cast<uint8_t>(row[x] >> 24);
  }
  SDL_UnlockSurface(conv);
  SDL_FreeSurface(conv);
  // SDL_ttf puts the pen at max(0, −minx) and grows outlined glyphs by the outline on the
  // right and bottom only; shift them back so fills and outlines line up.
  g.offsetX = -std::max(0, -minx) - outline;
  g.offsetY = TTF_FontAscent(plain) + outline;
  return g;
}
