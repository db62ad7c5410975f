/*
 * Opens one in-memory font file at many sizes, styles and dilations, measures text with it and
 * renders glyph masks. Load reads the bytes, and from then on measuring and rendering reach
 * SDL_ttf through Sized, which opens a face on first use and closes the one least recently used
 * when there are too many. Measurements come from a face at RefSize and are divided by it, so they
 * hold for any drawing size. A face obtained from Sized may be closed by later calls to Sized, so
 * it should not be kept. The UTF-8 helpers convert between text and the code points used here.
 */
#include "engine/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace {

// An advance of 55 pixels at this size is stored as 0.55, which makes 11 units at font size 20.
constexpr int RefSize = 100;  // measuring size in pixels
int nextInstance = 1;

// The static makes this a single attempt per process: after a failure, later loads return null as
// well.
bool EnsureTtf() {
  static bool ok = TTF_WasInit() || TTF_Init() == 0;
  return ok;
}

// The code point fills the high 32 bits and the style the low ones, so pairs cannot collide: 'A'
// in bold is 0x4100000001.
uint64_t AdvanceKey(uint32_t cp, int style) { return (static_cast<uint64_t>(cp) << 32) | static_cast<uint64_t>(style); }

int TtfStyle(int style) {
  int s = TTF_STYLE_NORMAL;
  if (style & FontStyle::Bold) s |= TTF_STYLE_BOLD;
  if (style & FontStyle::Italic) s |= TTF_STYLE_ITALIC;
  return s;
}

// The coverage of one glyph surface (alpha of a blended render), or empty.
std::vector<uint8_t> Coverage(TTF_Font* f, uint32_t cp, int& w, int& h) {
  w = h = 0;
  SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255});
  if (!s) return {};
  // Converting to ARGB8888 puts alpha in the top byte of each 32-bit pixel, which the shift by 24
  // below relies on.
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!conv) return {};
  SDL_LockSurface(conv);
  w = conv->w;
  h = conv->h;
  std::vector<uint8_t> alpha(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    // Rows are found by pitch, in bytes, because a surface row may be padded beyond its w pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
    for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(row[x] >> 24);
  }
  SDL_UnlockSurface(conv);
  SDL_FreeSurface(conv);
  return alpha;
}

}  // namespace

namespace Utf8 {
// The lead byte gives the number of continuation bytes, each adding six bits. E2 82 AC starts with
// cp = 2 and n = 2, then becomes 0x82 and finally 0x20AC.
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
    // Only the lead byte is skipped, so the bytes after it are examined afresh: E2 82 41 gives
    // U+FFFD, U+FFFD, 'A' and the letter survives.
    if (!ok) { out.push_back(0xFFFD); ++i; continue; }
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

// Writes the shortest form for the value: U+00E9 becomes C3 A9, from 0xC0 | 3 and 0x80 | 0x29.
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
  // After SDL_ttf has shut down its fonts can no longer be closed, so the faces are left alone.
  if (!TTF_WasInit()) return;
  for (auto& [key, face] : faces)
    if (face.ttf) TTF_CloseFont(face.ttf);
}

std::shared_ptr<Font> Font::Load(const std::filesystem::path& file) {
  if (!EnsureTtf()) return nullptr;
  std::string error;
  auto bytes = Paths::ReadFile(file, MaxFileBytes, &error);
  if (!bytes) {
    std::error_code ignored;
    // A missing file is an ordinary null result; only a file that exists but cannot be read is
    // logged.
    if (std::filesystem::exists(file, ignored)) Log::Warning("[Engine] Unreadable font " + file.string() + ": " + error);
    return nullptr;
  }
  if (bytes->empty()) return nullptr;
  std::shared_ptr<Font> font(new Font());
  font->data.assign(bytes->begin(), bytes->end());
  font->name = file.stem().string();
  // Opening the reference face doubles as the check that the bytes are a font.
  TTF_Font* ref = font->Sized(RefSize, 0, 0).ttf;
  if (!ref) {
    Log::Warning("[Engine] Not a font: " + file.string());
    return nullptr;
  }
  font->instanceId = nextInstance++;
  font->ascent = TTF_FontAscent(ref) / static_cast<float>(RefSize);
  // SDL_ttf reports the descent as negative below the baseline; -25 at the reference size is
  // stored as 0.25.
  font->descent = -TTF_FontDescent(ref) / static_cast<float>(RefSize);
  font->lineHeight = TTF_FontLineSkip(ref) / static_cast<float>(RefSize);
  return font;
}

// The choice is made on the first call and kept, even when neither file loads and the result is
// null.
std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font = [] {
    auto f = Load(Paths::ResourcesRoot() / "Fonts" / "Poetsen One SDF.ttf");
    if (!f) f = Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return f;
  }();
  return font;
}

Font::Face& Font::Sized(int px, int style, int strokeRadius) {
  const auto [it, opened] = faces.try_emplace(std::make_tuple(px, style, strokeRadius));
  Face& face = it->second;
  // Stamped before the eviction below, so a new face carries the highest number and cannot be the
  // one removed.
  face.lastUse = ++uses;
  // A face that failed to open is found here too, with a null ttf, and is not retried while it
  // stays cached.
  if (!opened) return face;
  if (faces.size() > MaxFaces) {
    // The face used longest ago goes; glyphs a caller still holds stay valid.
    const auto oldest = std::min_element(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    });
    if (oldest->second.ttf) TTF_CloseFont(oldest->second.ttf);
    faces.erase(oldest);
  }
  // SDL reads straight from `data` without copying, so the bytes must stay unchanged while a face
  // is open. The 1 passed below makes SDL_ttf free the stream with the font.
  SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
  face.ttf = rw ? TTF_OpenFontRW(rw, 1, std::max(px, 1)) : nullptr;
  if (face.ttf) {
    TTF_SetFontStyle(face.ttf, TtfStyle(style));
    TTF_SetFontOutline(face.ttf, strokeRadius);
    TTF_SetFontKerning(face.ttf, 1);
  }
  return face;
}

float Font::Advance(uint32_t cp, int style) {
  // Only the bold bit counts, so italic text is measured like upright text. A failed lookup leaves
  // the advance at 0, and that is cached too.
  const uint64_t key = AdvanceKey(cp, style & FontStyle::Bold);
  if (auto it = advances.find(key); it != advances.end()) return it->second;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  TTF_Font* f = Sized(RefSize, style & FontStyle::Bold, 0).ttf;
  if (f) TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv);
  const float a = adv / static_cast<float>(RefSize);
  advances[key] = a;
  return a;
}

float Font::Kerning(uint32_t left, uint32_t right) {
  TTF_Font* f = Sized(RefSize, 0, 0).ttf;
  if (!f) return 0;
  return TTF_GetFontKerningSizeGlyphs32(f, left, right) / static_cast<float>(RefSize);
}

bool Font::HasGlyph(uint32_t cp) {
  TTF_Font* f = Sized(RefSize, 0, 0).ttf;
  return f && TTF_GlyphIsProvided32(f, cp) != 0;
}

// Control characters below 32, such as line breaks, need no glyph; an empty text passes.
bool Font::HasCharacters(const std::string& utf8) {
  for (uint32_t cp : Utf8::Decode(utf8))
    if (cp >= 32 && !HasGlyph(cp)) return false;
  return true;
}

std::shared_ptr<const Font::Glyph> Font::RenderGlyph(uint32_t cp, int px, int style, int dilate) {
  // Clamped before the face lookup, so sizes 0 and 1 share a face.
  px = std::clamp(px, 1, 4000);
  dilate = std::clamp(dilate, 0, 255);
  Face& face = Sized(px, style, dilate);
  auto& slot = face.glyphs[cp];
  if (slot) return slot;
  auto made = std::make_shared<Glyph>();
  // Stored before rendering, so blanks and failed glyphs are cached as empty masks and not tried
  // again on each draw.
  slot = made;
  Glyph& g = *made;
  TTF_Font* ring = face.ttf;
  // This may close an old face, but not the ring's, which was used immediately before.
  TTF_Font* plain = dilate > 0 ? Sized(px, style, 0).ttf : ring;
  if (!ring || !plain || cp == ' ' || cp == '\n') return made;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  TTF_GlyphMetrics32(plain, cp, &minx, &maxx, &miny, &maxy, &adv);
  g.alpha = Coverage(ring, cp, g.width, g.height);
  if (dilate > 0 && !g.alpha.empty()) {
    // FreeType's stroker gives a ring of the radius on both sides of the contour: fill it with
    // the plain glyph, which sits `dilate` pixels right and down in the ring's surface.
    int pw = 0, ph = 0;
    const std::vector<uint8_t> fill = Coverage(plain, cp, pw, ph);
    for (int y = 0; y < ph && y + dilate < g.height; ++y)
      for (int x = 0; x < pw && x + dilate < g.width; ++x) {
        // With dilate 3, plain pixel (0, 0) lands on ring pixel (3, 3). Taking the larger coverage
        // keeps soft edges from cutting into the ring.
        uint8_t& a = g.alpha[static_cast<size_t>(y + dilate) * g.width + x + dilate];
        a = std::max(a, fill[static_cast<size_t>(y) * pw + x]);
      }
  }
  // SDL_ttf puts the pen at max(0, −minx) and starts a stroked glyph's surface where the plain
  // one's starts, two radii larger; shift it back so every dilation of a glyph shares its centre.
  g.offsetX = -std::max(0, -minx) - dilate;
  // The surface starts at the font's ascent and the stroke raises it further: ascent 40 with
  // dilate 3 gives 43.
  g.offsetY = TTF_FontAscent(plain) + dilate;
  return made;
}
