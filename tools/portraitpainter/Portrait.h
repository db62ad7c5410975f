#pragma once
// The castle's portraits as parametric drawings. A Resident is one sitter's traits (head, hair,
// headwear, clothes, background and the inks they are painted in); Paint turns it into a 90 x 90
// grid of roles, then into a Picture with exactly K colours. The same Face geometry drives the
// live portrait's patches (blink, blush, talk), so painter and sprite tool never disagree.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Picture.h"

namespace Portrait {

constexpr int N = 90;  // grains per side

// What a cell shows. The first ten are painted into the picture; the last few only appear in
// the expression patches of the sprites.
enum Role : uint8_t {
  Bg, Bg2, Skin, Hair, Cloth, Cloth2, Hat, Hat2, Dark, Light, Frame,
  RoleCount,
  Blush = RoleCount, MouthInner, Lid,
};
constexpr uint16_t Bit(Role r) { return uint16_t(1u << r); }

enum class Backdrop { Plain, Stripes, Bricks, Moon, Diamonds, Stars, Checks, Arch, Curtains, Shelves, Candles, Waves };
enum class Head { Oval, Round, Long, Square, Skull, Pumpkin, Ghost, Cat, Wolf, Frog, Owl, Dragon, Mouse, Bear, Furry, Gremlin };
enum class HairStyle { None, Cap, Bob, Long, Bun, TwinBuns, Spiky, Curly, Pigtails, SideTufts, Peak, Wild, Bowl, Beehive };
enum class Headwear { None, Witch, Crown, TopHat, Nightcap, Helmet, Hood, Bow, Chef, Horns, Tiara, Beret, Bandana, Turban, Veil, Jester, Cap, Flower, Goggles, Tricorn };
enum class Outfit { Plain, Buttons, VNeck, HighCollar, Ruff, Armour, Sash, Apron, Bandages, Bowtie, Pearls, Scarf, Stars, Robe };
enum class Extra { None, Moustache, Beard, LongBeard, Glasses, Monocle, Fangs, Eyepatch, Stitches, BigNose, Tusks, Whiskers, Freckles, Bolts, Earrings, Wraps };

// One colour of a sitter's palette: which roles it paints, and, when the level has fewer
// colours than the sitter's palette, the earlier ink that takes its place.
struct Ink {
  const char* hex = "";
  uint16_t roles = 0;
  int fallback = 0;
};

struct Resident {
  const char* key = "";   // portrait key, also the picture's story name
  const char* name = "";  // who it is, for the contact sheet and the table's reader
  std::array<Ink, 9> inks{};  // in priority order: a level with K colours keeps the first K
  Backdrop backdrop = Backdrop::Plain;
  Head head = Head::Oval;
  HairStyle hair = HairStyle::Cap;
  Headwear hat = Headwear::None;
  Outfit outfit = Outfit::Plain;
  Extra extra = Extra::None;
  Extra extra2 = Extra::None;
  int headW = 15;      // head half-width in grains
  int headH = 18;      // head half-height
  int headY = 40;      // head centre row
  int shoulders = 34;  // half-width of the shoulders
  bool collar = false;  // a high standing collar behind the head (in Hat2)
  bool wings = false;   // bat wings behind the shoulders (in Skin)
  bool frame = false;   // a ledge behind the sitter's shoulders (Frame) with a Dark edge
  bool eyeWhites = false;
  bool brows = false;
  uint32_t seed = 1;   // for the few scattered details (stars, freckles, fur)
};

// A rectangle of grains, x and y from the top-left.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// Where the face's moving parts are, in grains. `rect` holds all of them with a margin; the
// sprite patches cover exactly `rect`.
struct Face {
  Box eyeL, eyeR, mouth, cheekL, cheekR, rect;
};

struct Expression {
  enum class Eyes { Open, Half, Closed } eyes = Eyes::Open;
  bool talk = false;
  bool blush = false;
};

// The role of every cell, index x + y * N.
using RoleGrid = std::array<uint8_t, N * N>;

Face FaceOf(const Resident& r);
RoleGrid PaintRoles(const Resident& r, const Expression& e = {});

// Ink index (into r.inks) that paints each role at K colours; -1 for a role no kept ink paints.
std::array<int, RoleCount> InkMap(const Resident& r, int k);
// The picture with exactly k colours (throws std::runtime_error when the table cannot give it).
Picture Paint(const Resident& r, int k);
// RGB of every cell, expression roles included, for sprites and contact sheets.
std::vector<uint8_t> PaintRgb(const Resident& r, int k, const Expression& e = {});

// The residents, one per level: Residents()[level - 1].
const std::vector<Resident>& Residents();

// Writes an RGB or RGBA image as PNG; false on failure.
bool WritePng(const std::string& path, int w, int h, int channels, const std::vector<uint8_t>& px);

}  // namespace Portrait
