// The castle's residents, one per level, in story order. Each row is the sitter's traits and
// inks; a level with K colours keeps the first K inks, so the inks are listed most important
// first and every role a kept ink does not paint falls back to the ink named after it.
#include "tools/portraitpainter/Portrait.h"

namespace Portrait {
namespace {

constexpr uint16_t BG = Bit(Bg), BG2 = Bit(Bg2), SK = Bit(Skin), HA = Bit(Hair), CL = Bit(Cloth), CL2 = Bit(Cloth2),
                   HT = Bit(Hat), HT2 = Bit(Hat2), DK = Bit(Dark), LT = Bit(Light), FR = Bit(Frame);

using B = Backdrop;
using H = Head;
using S = HairStyle;
using W = Headwear;
using O = Outfit;
using X = Extra;

std::vector<Resident> Table() {
  return {
      // 1: Lumi, the little ghost of the candle library. Three colours: night, ghost-white, ink.
      {.key = "lumi", .name = "Lumi, the library ghost",
       .inks = {{{"2B3A67", BG | FR}, {"EAF2FF", SK | CL | LT | BG2 | HT2}, {"2A1F3D", HA | DK | HT | CL2}}},
       .backdrop = B::Stars, .head = H::Ghost, .hair = S::Bob, .hat = W::Bow, .outfit = O::Buttons, .headW = 15, .headH = 17, .shoulders = 28, .seed = 1},
      // 2: Sir Percival Clank, the ghost knight with the squeaky visor. Blue steel and a mint
      // ghost-glow, so the knight stands apart from the lavender board as well as his wall.
      {.key = "percy", .name = "Sir Percival, the ghost knight",
       .inks = {{{"4A4466", BG | FR}, {"8FA3BF", HT | CL}, {"C8F2E4", SK | LT}, {"231C33", DK | CL2 | HA | BG2 | HT2}}},
       .backdrop = B::Bricks, .head = H::Oval, .hair = S::None, .hat = W::Helmet, .outfit = O::Armour, .extra = X::Moustache,
       .headW = 14, .headH = 17, .shoulders = 36, .seed = 2},
      // 3: Granny Nell, the witch who cooks soup at midnight.
      {.key = "nell", .name = "Granny Nell, the witch cook",
       .inks = {{{"4E3670", BG | FR}, {"251C33", HT | CL | DK}, {"A8D67E", SK}, {"EEE8F4", HA | CL2 | LT | HT2 | BG2}}},
       .backdrop = B::Moon, .head = H::Oval, .hair = S::Curly, .hat = W::Witch, .outfit = O::Apron,
       .headW = 14, .headH = 16, .headY = 44, .shoulders = 32, .seed = 3},
      // 4: Countess Ada Greymoor, the vampire who only drinks tea.
      {.key = "ada", .name = "Countess Ada, the vampire",
       .inks = {{{"1F2A4A", BG | FR}, {"17121F", HA | DK | CL}, {"EDE4F0", SK | LT}, {"B3203A", CL2 | HT2}, {"F0D27A", BG2}}},
       .backdrop = B::Moon, .head = H::Long, .hair = S::Peak, .outfit = O::Plain, .extra = X::Fangs, .extra2 = X::Earrings,
       .headW = 15, .headH = 18, .shoulders = 33, .collar = true, .seed = 4},
      // 5: Boris, the gargoyle who guards the front door and fears pigeons.
      {.key = "boris", .name = "Boris, the gargoyle doorkeeper",
       .inks = {{{"5A4A3A", BG | FR}, {"A3A9B3", SK}, {"26222D", DK | HA | BG2}, {"6C4A8A", CL}, {"E3E6EC", HT2 | LT | CL2}}},
       .backdrop = B::Bricks, .head = H::Square, .hair = S::None, .hat = W::Horns, .outfit = O::Buttons, .extra = X::Tusks,
       .extra2 = X::BigNose, .headW = 16, .headH = 16, .shoulders = 34, .wings = true, .eyeWhites = true, .brows = true, .seed = 5},
      // 6: Marmalade, the kitchen cat.
      {.key = "marmalade", .name = "Marmalade, the kitchen cat",
       .inks = {{{"2F5D62", BG}, {"F0923A", SK | HA}, {"FFE6C7", LT | BG2 | FR}, {"3A2622", DK | CL2}, {"4E8F58", CL | HT2}}},
       .backdrop = B::Checks, .head = H::Cat, .hair = S::None, .outfit = O::Bowtie, .extra = X::Whiskers,
       .headW = 15, .headH = 15, .headY = 42, .shoulders = 30, .frame = true, .seed = 6},
      // 7: Mr. Bones, the skeleton who plays the ballroom piano.
      {.key = "bones", .name = "Mr. Bones, the skeleton pianist",
       .inks = {{{"3A2E5A", BG}, {"EAE4D3", SK}, {"1C1824", DK | CL | HT | HA}, {"C2314B", CL2 | HT2 | FR}, {"4D3D78", BG2}, {"CFE2EE", LT}}},
       .backdrop = B::Arch, .head = H::Skull, .hair = S::None, .hat = W::TopHat, .outfit = O::Bowtie,
       .headW = 14, .headH = 17, .headY = 44, .shoulders = 32, .frame = true, .seed = 7},
      // 8: Madame Sable, the banshee soprano of the little opera.
      {.key = "sable", .name = "Madame Sable, the opera banshee",
       .inks = {{{"1E1B3A", BG}, {"A3243B", BG2 | FR}, {"DCE4F6", SK | LT}, {"8A63C9", HA}, {"2A1D31", DK | CL2}, {"2E8C8C", CL | HT2}}},
       .backdrop = B::Curtains, .head = H::Oval, .hair = S::Curly, .outfit = O::Pearls, .extra = X::Earrings,
       .headW = 14, .headH = 17, .shoulders = 24, .frame = true, .brows = true, .seed = 8},
      // 9: Gus, the patchwork gardener with bolts in his neck.
      {.key = "gus", .name = "Gus, the patchwork gardener",
       .inks = {{{"35573A", BG | FR}, {"6E9A55", BG2}, {"B8DB8E", SK | LT}, {"1E2420", DK | HA}, {"5B6C93", CL}, {"A0703E", CL2 | HT2}}},
       .backdrop = B::Diamonds, .head = H::Square, .hair = S::Bowl, .outfit = O::Apron, .extra = X::Bolts, .extra2 = X::Stitches,
       .headW = 16, .headH = 17, .shoulders = 38, .seed = 9},
      // 10: Auntie Wrappa, the mummy who knits.
      {.key = "wrappa", .name = "Auntie Wrappa, the mummy",
       .inks = {{{"3A4A6B", BG}, {"6B5A9A", BG2}, {"EDE3C4", SK | CL}, {"B5A888", LT | CL2}, {"E2637F", HT2}, {"E8B64A", FR | HT}, {"231D2E", DK | HA}}},
       .backdrop = B::Arch, .head = H::Oval, .hair = S::None, .hat = W::Flower, .outfit = O::Bandages, .extra = X::Wraps, .extra2 = X::Earrings,
       .headW = 15, .headH = 17, .shoulders = 33, .frame = true, .seed = 10},
      // 11: Wolfgang, the werewolf butler.
      {.key = "wolfgang", .name = "Wolfgang, the werewolf butler",
       .inks = {{{"2D3B4F", BG}, {"C98A3A", BG2}, {"8C7A6B", SK}, {"E8DCCB", LT}, {"1D1A22", CL | DK}, {"A3263A", CL2 | HT2 | FR}, {"5E5048", HA}}},
       .backdrop = B::Candles, .head = H::Wolf, .hair = S::Spiky, .outfit = O::Bowtie, .headW = 15, .headH = 16, .headY = 42,
       .shoulders = 34, .frame = true, .brows = true, .seed = 11},
      // 12: Prince Ribbit, the frog who was a prince first and prefers being a frog.
      {.key = "ribbit", .name = "Prince Ribbit, the frog prince",
       .inks = {{{"27506A", BG}, {"3D7390", BG2}, {"79C25A", SK}, {"F2F0D8", LT | CL2}, {"1C2A22", DK | HA}, {"8B3FA0", CL}, {"F2C14E", HT2 | HT | FR}}},
       .backdrop = B::Waves, .head = H::Frog, .hair = S::None, .hat = W::Crown, .outfit = O::Sash, .headW = 15, .headH = 16,
       .headY = 44, .shoulders = 32, .frame = true, .seed = 12},
      // 13: Old King Eldric, the ghost of the throne room.
      {.key = "eldric", .name = "King Eldric, the ghost king",
       .inks = {{{"232B4D", BG}, {"3E4A7A", BG2}, {"C9E2F5", SK}, {"F4F7FF", HA | LT}, {"7A2E5A", CL}, {"D9A93E", CL2 | HT2}, {"8F6A3A", FR | HT}, {"1A1630", DK}}},
       .backdrop = B::Arch, .head = H::Oval, .hair = S::SideTufts, .hat = W::Crown, .outfit = O::Robe, .extra = X::LongBeard,
       .headW = 14, .headH = 17, .shoulders = 36, .frame = true, .brows = true, .seed = 13},
      // 14: Hoot, the owl who keeps the library's quiet.
      {.key = "hoot", .name = "Hoot, the owl librarian",
       .inks = {{{"3A2A22", BG}, {"7A4E2E", BG2}, {"A57A4E", SK}, {"F0DDB5", LT}, {"4A6B3A", CL}, {"B8434A", CL2}, {"C9A25A", FR | HT2}, {"1E1714", DK | HA}}},
       .backdrop = B::Moon, .head = H::Owl, .hair = S::None, .outfit = O::Scarf, .extra = X::Glasses,
       .headW = 15, .headH = 16, .headY = 42, .shoulders = 32, .frame = true, .seed = 14},
      // 15: Jangles, the jester who tells the same joke every night.
      {.key = "jangles", .name = "Jangles, the jester",
       .inks = {{{"2D2850", BG}, {"3C3670", BG2}, {"F4D2B8", SK}, {"D23A4A", HT}, {"F2C232", HT2 | CL}, {"EDEAF4", CL2 | LT}, {"6C4FA0", FR}, {"2A1C2C", DK | HA}}},
       .backdrop = B::Diamonds, .head = H::Round, .hair = S::Cap, .hat = W::Jester, .outfit = O::Ruff, .extra = X::Freckles,
       .headW = 14, .headH = 16, .headY = 44, .shoulders = 32, .frame = true, .eyeWhites = true, .seed = 15},
      // 16: Lady Verdigris, the mermaid of the moat.
      {.key = "verdigris", .name = "Lady Verdigris, the moat mermaid",
       .inks = {{{"1C3A5A", BG}, {"2A5A80", BG2}, {"BFE6D8", SK}, {"2FA39A", HA}, {"6E4FB0", CL}, {"F7D6E0", LT | HT2 | FR}, {"E2B04A", CL2 | HT}, {"1A1F2E", DK}}},
       .backdrop = B::Moon, .head = H::Oval, .hair = S::Pigtails, .hat = W::Tiara, .outfit = O::Stars, .headW = 14, .headH = 17,
       .shoulders = 26, .frame = true, .seed = 16},
      // 17: Captain Barnacle, the pirate ghost who got lost on the way to the sea.
      {.key = "barnacle", .name = "Captain Barnacle, the pirate ghost",
       .inks = {{{"2A3550", BG}, {"566A90", BG2 | HT2 | LT}, {"CFE6F0", SK}, {"C9622E", HA}, {"1C1A24", HT | DK}, {"7A5232", FR}, {"2F5E8F", CL}, {"B3283A", CL2}}},
       .backdrop = B::Stars, .head = H::Oval, .hair = S::None, .hat = W::Tricorn, .outfit = O::Sash, .extra = X::Beard,
       .extra2 = X::Eyepatch, .headW = 15, .headH = 16, .headY = 42, .shoulders = 36, .frame = true, .seed = 17},
      // 18: Professor Quill, the alchemist whose experiments go pop.
      {.key = "quill", .name = "Professor Quill, the alchemist",
       .inks = {{{"2E3B3A", BG}, {"4F6A5A", BG2}, {"F2C9A8", SK}, {"F1F1F4", HA | LT}, {"7A9CC6", CL}, {"3E8E5A", CL2}, {"B8863A", HT | HT2 | FR}, {"201A1E", DK}}},
       .backdrop = B::Arch, .head = H::Oval, .hair = S::Wild, .hat = W::Goggles, .outfit = O::VNeck, .extra = X::Moustache,
       .headW = 14, .headH = 16, .headY = 42, .shoulders = 33, .frame = true, .brows = true, .seed = 18},
      // 19: Dolly, the porcelain doll of the nursery.
      {.key = "dolly", .name = "Dolly, the nursery doll",
       .inks = {{{"4A2F4E", BG}, {"6B4470", BG2}, {"FBE8E0", SK}, {"F2CF5A", HA}, {"5FA8D3", CL}, {"FFFFFF", CL2 | LT}, {"E86A9A", HT | HT2 | FR}, {"2A1A24", DK}}},
       .backdrop = B::Diamonds, .head = H::Round, .hair = S::Pigtails, .hat = W::Bow, .outfit = O::Buttons, .headW = 15,
       .headH = 15, .headY = 42, .shoulders = 30, .frame = true, .eyeWhites = true, .seed = 19},
      // 20: Jack, the pumpkin-headed scarecrow of the kitchen garden.
      {.key = "jack", .name = "Jack, the pumpkin scarecrow",
       .inks = {{{"1E2440", BG}, {"F0DC8A", BG2}, {"F08A2A", SK}, {"B7541C", HA}, {"3F6FA8", CL}, {"4F8A3A", HT | FR}, {"1E1410", DK}, {"E8C87A", LT | HT2 | CL2}}},
       .backdrop = B::Moon, .head = H::Pumpkin, .hair = S::None, .outfit = O::Ruff, .headW = 14, .headH = 16, .headY = 42,
       .shoulders = 34, .frame = true, .seed = 20},
      // 21: Duchess Petunia, who talks to her roses.
      {.key = "petunia", .name = "Duchess Petunia",
       .inks = {{{"3A2B45", BG}, {"5B4B75", BG2}, {"F6D5C4", SK}, {"A3472E", HA}, {"3D7A5A", CL}, {"F4EEF7", CL2 | LT | HT2}, {"D9AE4A", FR | HT}, {"2A1E2A", DK}}},
       .backdrop = B::Stripes, .head = H::Oval, .hair = S::Bun, .hat = W::Flower, .outfit = O::Ruff, .extra = X::Earrings,
       .headW = 14, .headH = 17, .headY = 42, .shoulders = 32, .frame = true, .seed = 21},
      // 22: Brother Candlewick, who lights every candle in the castle, slowly.
      {.key = "candlewick", .name = "Brother Candlewick, the candle monk",
       .inks = {{{"2A2233", BG}, {"E8C46A", BG2}, {"EFC39E", SK}, {"6E4B35", HT}, {"4F3526", CL}, {"C9A06A", CL2 | HT2}, {"9A6A3A", FR}, {"1E1822", DK | HA}}},
       .backdrop = B::Diamonds, .head = H::Round, .hair = S::None, .hat = W::Hood, .outfit = O::Robe, .headW = 14, .headH = 16,
       .headY = 42, .shoulders = 34, .frame = true, .seed = 22},
      // 23: Mossbottom, the troll from under the drawbridge.
      {.key = "mossbottom", .name = "Mossbottom, the drawbridge troll",
       .inks = {{{"2F3A40", BG}, {"4C5B60", BG2}, {"8FA66A", SK}, {"4E7A2E", HA}, {"F2EBD0", LT | CL2}, {"8A5A3A", CL}, {"6E5A48", FR | HT2}, {"1E201C", DK}}},
       .backdrop = B::Bricks, .head = H::Round, .hair = S::Spiky, .outfit = O::VNeck, .extra = X::BigNose, .extra2 = X::Tusks,
       .headW = 16, .headH = 16, .headY = 44, .shoulders = 38, .frame = true, .brows = true, .seed = 23},
      // 24: Monsieur Fenwick, the fencing master who duels his own shadow.
      {.key = "fenwick", .name = "Monsieur Fenwick, the fencing master",
       .inks = {{{"2B3A55", BG}, {"34476A", BG2}, {"F0C8A4", SK}, {"1E1A1E", HA | DK}, {"B8283A", HT}, {"DCD6C8", CL | HT2}, {"3E5FA0", CL2 | LT}, {"C9A24A", FR}}},
       .backdrop = B::Diamonds, .head = H::Long, .hair = S::Cap, .hat = W::Beret, .outfit = O::VNeck, .extra = X::Moustache,
       .headW = 15, .headH = 17, .shoulders = 34, .frame = true, .brows = true, .seed = 24},
      // 25: Little Ember, the dragon who lives in the great chimney.
      {.key = "ember", .name = "Little Ember, the chimney dragon",
       .inks = {{{"3A2630", BG}, {"5A3A40", BG2}, {"4FB07A", SK}, {"F2E3B0", LT | HT2 | CL2}, {"C0403A", CL}, {"2F7A55", HA}, {"8A5A3A", FR}, {"1F1A1E", DK}}},
       .backdrop = B::Bricks, .head = H::Dragon, .hair = S::Spiky, .hat = W::Horns, .outfit = O::Scarf, .headW = 15, .headH = 16,
       .headY = 42, .shoulders = 32, .frame = true, .eyeWhites = true, .seed = 25},
      // 26: Madame Zara, who reads the future in teacups.
      {.key = "zara", .name = "Madame Zara, the fortune teller",
       .inks = {{{"241B3D", BG}, {"DCD8F4", BG2}, {"D9A07A", SK}, {"1A1420", HA | DK}, {"7A3FA8", HT}, {"E8B23A", HT2 | FR}, {"2F8C8A", CL}, {"E26A5A", CL2 | LT}}},
       .backdrop = B::Moon, .head = H::Oval, .hair = S::Bob, .hat = W::Turban, .outfit = O::Sash, .extra = X::Earrings,
       .headW = 14, .headH = 17, .headY = 42, .shoulders = 32, .frame = true, .seed = 26},
      // 27: Doctor Leech, the castle doctor, who prescribes naps.
      {.key = "leech", .name = "Doctor Leech, the castle doctor",
       .inks = {{{"2E2A3A", BG}, {"4A3F5A", BG2}, {"F2D0B8", SK}, {"BFC3CC", HA | LT}, {"1C1A22", HT | DK}, {"3D4F7A", CL}, {"F4F0E8", CL2}, {"C9A24A", HT2 | FR}}},
       .backdrop = B::Arch, .head = H::Oval, .hair = S::SideTufts, .hat = W::TopHat, .outfit = O::VNeck, .extra = X::Monocle,
       .extra2 = X::Moustache, .headW = 14, .headH = 16, .headY = 44, .shoulders = 33, .frame = true, .brows = true, .seed = 27},
      // 28: Tilly, the chimney sweep who knows every rooftop.
      {.key = "tilly", .name = "Tilly, the chimney sweep",
       .inks = {{{"22304A", BG}, {"EDE3B0", BG2 | FR}, {"F4CDAE", SK}, {"D2672E", HA}, {"3A3A44", HT | HT2}, {"5A4A3E", CL}, {"C8323C", CL2}, {"1C1C24", DK | LT}}},
       .backdrop = B::Moon, .head = H::Round, .hair = S::Bob, .hat = W::Cap, .outfit = O::Scarf, .extra = X::Freckles,
       .headW = 14, .headH = 15, .headY = 42, .shoulders = 30, .frame = true, .seed = 28},
      // 29: Maestro Fugue, the ghost who plays the organ at three in the morning.
      {.key = "fugue", .name = "Maestro Fugue, the organ ghost",
       .inks = {{{"1F2236", BG}, {"A89A6A", BG2}, {"D3E6EE", SK}, {"B9A6E0", HA}, {"1A1826", CL | DK}, {"7A1F3A", HT2}, {"5A4A7A", FR}, {"F0EEF4", CL2 | LT}}},
       .backdrop = B::Arch, .head = H::Long, .hair = S::Wild, .outfit = O::VNeck, .headW = 14, .headH = 17, .headY = 42,
       .shoulders = 32, .collar = true, .frame = true, .brows = true, .seed = 29},
      // 30: Queen Rosalind, the ghost queen of the east tower.
      {.key = "rosalind", .name = "Queen Rosalind, the ghost queen",
       .inks = {{{"2A1E3E", BG}, {"6A2E5A", BG2}, {"DCD6F2", SK}, {"9FA8C8", HA}, {"3A4E8A", CL}, {"F4F2FA", CL2 | LT}, {"E2B64A", HT2 | HT | FR}, {"1A1426", DK}}},
       .backdrop = B::Curtains, .head = H::Oval, .hair = S::Curly, .hat = W::Tiara, .outfit = O::Ruff, .extra = X::Earrings,
       .headW = 14, .headH = 17, .headY = 42, .shoulders = 32, .frame = true, .seed = 30},
      // 31: Baker Crumb, whose bread rises at midnight.
      {.key = "crumb", .name = "Baker Crumb",
       .inks = {{{"3A5A6A", BG}, {"4A6E7E", BG2}, {"F3C7A0", SK}, {"6B3F22", HA}, {"F7F4EE", HT | CL2 | LT}, {"C9503A", CL}, {"B8864A", FR | HT2}, {"201814", DK}}},
       .backdrop = B::Moon, .head = H::Round, .hair = S::SideTufts, .hat = W::Chef, .outfit = O::Apron, .extra = X::Moustache,
       .headW = 15, .headH = 15, .headY = 46, .shoulders = 36, .frame = true, .seed = 31},
      // 32: Sprocket, the gremlin who mends the clocks (and sometimes unmends them).
      {.key = "sprocket", .name = "Sprocket, the clock gremlin",
       .inks = {{{"2B2B3A", BG}, {"8FA8B8", BG2 | LT}, {"9DBA7A", SK}, {"8A5A3A", HT | CL2}, {"D0A040", HT2 | FR}, {"4A6A9A", CL}, {"5A3A5A", HA}, {"1A1418", DK}}},
       .backdrop = B::Bricks, .head = H::Gremlin, .hair = S::Spiky, .hat = W::Goggles, .outfit = O::Apron, .headW = 13,
       .headH = 14, .headY = 44, .shoulders = 30, .frame = true, .eyeWhites = true, .seed = 32},
      // 33: Lady Ashcombe, the ghost in the veil who sighs beautifully.
      {.key = "ashcombe", .name = "Lady Ashcombe, the veiled ghost",
       .inks = {{{"1E2238", BG}, {"E4E0C4", BG2}, {"D8E4EC", SK}, {"241E2E", HT | DK | HA}, {"B8A8D8", HT2}, {"4A3A5E", CL}, {"F2EEF6", LT | CL2}, {"8A7A9A", FR}}},
       .backdrop = B::Moon, .head = H::Oval, .hair = S::Cap, .hat = W::Veil, .outfit = O::Ruff, .headW = 14, .headH = 17,
       .headY = 42, .shoulders = 31, .frame = true, .seed = 33},
      // 34: Mistress Hemlock, the herbalist of the glasshouse.
      {.key = "hemlock", .name = "Mistress Hemlock, the herbalist",
       .inks = {{{"2A3A2E", BG}, {"4E6A48", BG2}, {"F0CFB0", SK}, {"9C3A26", HA}, {"6FA84A", HT | CL2}, {"5A3A6A", CL}, {"2A1E22", FR | DK | HT2 | LT}}},
       .backdrop = B::Shelves, .head = H::Oval, .hair = S::Long, .hat = W::Bandana, .outfit = O::Robe, .headW = 14, .headH = 17,
       .headY = 42, .shoulders = 31, .frame = true, .seed = 34},
      // 35: Bertram, the bell-ringer who is a little deaf and very cheerful.
      {.key = "bertram", .name = "Bertram, the bell-ringer",
       .inks = {{{"6A8AB8", BG}, {"5A5060", BG2}, {"F0C09A", SK}, {"5A3A28", HA | DK}, {"8A6A3A", CL}, {"E8957A", CL2 | HT2 | LT}, {"3A3040", FR}}},
       .backdrop = B::Arch, .head = H::Round, .hair = S::SideTufts, .outfit = O::Buttons, .extra = X::BigNose, .headW = 16,
       .headH = 15, .headY = 44, .shoulders = 38, .frame = true, .brows = true, .seed = 35},
      // 36: Nanny Nightshade, who tucks in everyone, even the suits of armour.
      {.key = "nightshade", .name = "Nanny Nightshade",
       .inks = {{{"3A2E4A", BG}, {"54466A", BG2}, {"F2D6C6", SK}, {"A7A2B4", HA}, {"2A2234", CL | DK}, {"E9E2F2", CL2 | LT | HT2}, {"8A4A6A", FR}}},
       .backdrop = B::Diamonds, .head = H::Oval, .hair = S::Bun, .outfit = O::Buttons, .extra = X::Glasses, .headW = 14,
       .headH = 17, .headY = 42, .shoulders = 32, .frame = true, .seed = 36},
      // 37: Sir Whiskers, the mouse knight of the pantry.
      {.key = "whiskers", .name = "Sir Whiskers, the mouse knight",
       .inks = {{{"3A3A5E", BG}, {"46467A", BG2}, {"A8A0A8", SK}, {"F2C6CC", LT | HT2}, {"B7C0CC", CL}, {"6E7A8A", CL2}, {"2A2430", FR | DK | HA}}},
       .backdrop = B::Checks, .head = H::Mouse, .hair = S::None, .outfit = O::Armour, .extra = X::Whiskers, .headW = 14,
       .headH = 14, .headY = 46, .shoulders = 34, .frame = true, .eyeWhites = true, .seed = 37},
      // 38: Stitch, the zombie tailor, who measures everyone twice.
      {.key = "stitch", .name = "Stitch, the zombie tailor",
       .inks = {{{"3A2F3E", BG}, {"4B3E50", BG2}, {"A6C98E", SK}, {"1E1A20", HA | DK}, {"7A5AA0", CL}, {"F2D04A", CL2 | LT}, {"8A6A4A", FR | HT2}}},
       .backdrop = B::Stripes, .head = H::Oval, .hair = S::Cap, .outfit = O::Scarf, .extra = X::Stitches, .headW = 15,
       .headH = 17, .headY = 42, .shoulders = 33, .frame = true, .brows = true, .seed = 38},
      // 39: Baroness Frost, who keeps the ice cellar and cold feet.
      {.key = "frost", .name = "Baroness Frost",
       .inks = {{{"1E3A5E", BG}, {"CFE8F8", BG2 | LT}, {"E6F2FA", SK}, {"9CC8E8", HA}, {"3A6AA8", CL}, {"8FE0F0", CL2 | HT2 | HT}, {"1A2440", FR | DK}}},
       .backdrop = B::Stars, .head = H::Long, .hair = S::Long, .hat = W::Crown, .outfit = O::Robe, .headW = 15, .headH = 18,
       .headY = 42, .shoulders = 32, .frame = true, .seed = 39},
      // 40: Griswold, the blacksmith who makes keys for doors that do not exist yet.
      {.key = "griswold", .name = "Griswold, the blacksmith",
       .inks = {{{"3A2A22", BG}, {"A8482A", BG2}, {"D9A07A", SK}, {"1E1816", HA | DK}, {"C8323C", HT | HT2}, {"5A6A7A", CL | LT}, {"7A5232", CL2 | FR}}},
       .backdrop = B::Bricks, .head = H::Square, .hair = S::None, .hat = W::Bandana, .outfit = O::Apron, .extra = X::Beard,
       .headW = 16, .headH = 16, .headY = 42, .shoulders = 40, .frame = true, .brows = true, .seed = 40},
      // 41: Minerva, the astronomer of the roof.
      {.key = "minerva", .name = "Minerva, the astronomer",
       .inks = {{{"1A2040", BG}, {"F2E6A8", BG2}, {"E8B894", SK}, {"4A2E22", HA}, {"3A3A8A", CL}, {"F2CF4A", CL2 | LT | HT2}, {"2A1E2E", FR | DK}}},
       .backdrop = B::Moon, .head = H::Oval, .hair = S::Bun, .outfit = O::Stars, .extra = X::Glasses, .headW = 14, .headH = 17,
       .headY = 42, .shoulders = 32, .frame = true, .seed = 41},
      // 42: Piper, the page who runs messages nobody sent.
      {.key = "piper", .name = "Piper, the page",
       .inks = {{{"3A4A2E", BG}, {"4A5E3A", BG2}, {"F4D2B4", SK}, {"E8C24A", HA | HT2}, {"3F7A4A", HT | CL2}, {"A83A3A", CL}, {"2A1E1A", FR | DK | LT}}},
       .backdrop = B::Checks, .head = H::Round, .hair = S::Bowl, .hat = W::Beret, .outfit = O::Buttons, .extra = X::Freckles,
       .headW = 14, .headH = 15, .headY = 44, .shoulders = 30, .frame = true, .seed = 42},
      // 43: Mr. Fuzzle, the snow beast of the ice cellar, who is mostly hug.
      {.key = "fuzzle", .name = "Mr. Fuzzle, the snow beast",
       .inks = {{{"2A4A6E", BG}, {"6A8AB0", BG2}, {"8FA8C0", SK}, {"F4F6FA", HA | CL | LT}, {"D8323A", CL2 | HT2}, {"4A3A5A", FR}, {"1E1E2A", DK}}},
       .backdrop = B::Stars, .head = H::Furry, .hair = S::None, .outfit = O::Scarf, .headW = 15, .headH = 15, .headY = 42,
       .shoulders = 38, .frame = true, .eyeWhites = true, .seed = 43},
      // 44: Old Mother Cobweb, who weaves the castle's curtains.
      {.key = "cobweb", .name = "Mother Cobweb, the weaver",
       .inks = {{{"2A2238", BG}, {"B6AECB", BG2}, {"D8CCE0", SK}, {"1E1828", HA | DK}, {"5A3A6A", CL}, {"A8324A", CL2}, {"6A5A7A", FR | HT2 | LT}}},
       .backdrop = B::Diamonds, .head = H::Oval, .hair = S::TwinBuns, .outfit = O::Scarf, .extra = X::Glasses, .headW = 14,
       .headH = 17, .headY = 44, .shoulders = 32, .frame = true, .seed = 44},
      // 45: Sister Lark, the ghost who sings in the chapel.
      {.key = "lark", .name = "Sister Lark, the choir ghost",
       .inks = {{{"3A5A8A", BG}, {"2A2A44", BG2}, {"DFE8F4", SK}, {"27305A", HT | CL}, {"F4F2EA", HT2 | CL2 | LT}, {"B8903A", FR}, {"1A1A24", DK | HA}}},
       .backdrop = B::Arch, .head = H::Oval, .hair = S::None, .hat = W::Veil, .outfit = O::Ruff, .headW = 14, .headH = 17,
       .headY = 42, .shoulders = 32, .frame = true, .seed = 45},
      // 46: Grimble, the wizard who lost his spell book in his beard.
      {.key = "grimble", .name = "Grimble, the wizard",
       .inks = {{{"1E1A3A", BG}, {"8A7AD0", BG2}, {"F0C8A8", SK}, {"F2F2F6", HA | LT}, {"3A4AA8", HT | CL}, {"F2C64A", HT2 | CL2}, {"2A1E30", FR | DK}}},
       .backdrop = B::Stars, .head = H::Oval, .hair = S::SideTufts, .hat = W::Witch, .outfit = O::Robe, .extra = X::LongBeard,
       .headW = 14, .headH = 16, .headY = 46, .shoulders = 34, .frame = true, .brows = true, .seed = 46},
      // 47: Penny, the maid who dusts the ghosts.
      {.key = "penny", .name = "Penny, the maid",
       .inks = {{{"5A3A4A", BG}, {"6E4A5A", BG2}, {"F6D8C4", SK}, {"7A4A2E", HA}, {"2A2230", CL | DK}, {"F6F2F0", CL2 | HT | HT2 | LT}, {"C89A4A", FR}}},
       .backdrop = B::Checks, .head = H::Oval, .hair = S::Bob, .hat = W::Cap, .outfit = O::Apron, .headW = 14, .headH = 16,
       .headY = 42, .shoulders = 31, .frame = true, .seed = 47},
      // 48: Professor Pumpernickel, the bear who teaches history to the mice.
      {.key = "pumpernickel", .name = "Professor Pumpernickel, the bear",
       .inks = {{{"3A2E26", BG}, {"6A4A32", BG2}, {"9A6A42", SK | HA}, {"E8D2B0", LT}, {"4A6A48", CL}, {"B8323A", CL2 | HT2 | FR}, {"1E1612", DK}}},
       .backdrop = B::Shelves, .head = H::Bear, .hair = S::None, .outfit = O::Bowtie, .extra = X::Glasses, .headW = 15,
       .headH = 15, .headY = 44, .shoulders = 36, .frame = true, .seed = 48},
      // 49: Lady Voltessa, the lightning bride of the high laboratory.
      {.key = "voltessa", .name = "Lady Voltessa, the lightning bride",
       .inks = {{{"2A2240", BG}, {"3E3460", BG2}, {"D8EAD6", SK}, {"2A1E30", HA | DK}, {"F2F2F8", HT2 | LT}, {"9A7AC0", CL}, {"C8B04A", FR | CL2}}},
       .backdrop = B::Diamonds, .head = H::Long, .hair = S::Beehive, .outfit = O::Pearls, .headW = 14, .headH = 16,
       .headY = 48, .shoulders = 31, .frame = true, .brows = true, .seed = 49},
      // 50: Baron Hush, who cast the Long Nap because the castle was too noisy.
      {.key = "hush", .name = "Baron Hush",
       .inks = {{{"1C1E38", BG}, {"EFE2A8", BG2}, {"E6D2C6", SK}, {"C8CCD8", HA | HT2 | LT}, {"4A5A9A", HT | CL2}, {"6E7AB8", CL}, {"2A2236", FR | DK}}},
       .backdrop = B::Moon, .head = H::Long, .hair = S::SideTufts, .hat = W::Nightcap, .outfit = O::Buttons, .extra = X::Moustache,
       .headW = 14, .headH = 17, .headY = 44, .shoulders = 32, .frame = true, .brows = true, .seed = 50},
  };
}

}  // namespace

const std::vector<Resident>& Residents() {
  static const std::vector<Resident> table = Table();
  return table;
}

}  // namespace Portrait
