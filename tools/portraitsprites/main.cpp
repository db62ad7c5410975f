// portraitsprites [--out DIR] [--scale S]: for every level's portrait key in the story script,
// writes the live portrait's sprites into DIR (default Assets/Resources/Portraits): KEY.png (the
// level's picture scaled S times, default 8, without smoothing), KEY_half.png, KEY_closed.png,
// KEY_blush.png, KEY_talk.png (patches over the face rectangle) and KEY_face.txt.
// --preview DIR also writes sheets of the faces put together from the written sprites (base,
// half, closed, blush, talk; ten portraits a sheet) to check that the patches sit right.
// Exit 1 when a key has no painted resident or a picture is missing or stale; 2 for bad usage.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "core/Balance.h"
#include "engine/Paths.h"
#include "story/Story.h"
#include "tools/portraitsprites/Sprites.h"

namespace fs = std::filesystem;

namespace {

// One row of the preview: the head of each face, composed from the base and its patch the way
// the live portrait lays them, sampled back to grains and shown 4 times larger.
void PreviewRow(std::vector<uint8_t>& sheet, int sheetW, int row, const Sprites::Set& set, const std::string& faceText,
                int scale) {
  constexpr int X0 = 18, Y0 = 12, W = 54, H = 54, Z = 4, Gap = 4;
  double fx = 0, fy = 0, fw = 0, fh = 0;
  std::sscanf(faceText.c_str(), "%lf %lf %lf %lf", &fx, &fy, &fw, &fh);
  const int px = int(fx * set.base.w + 0.5), py = int(fy * set.base.h + 0.5);
  const char* faces[] = {"", "half", "closed", "blush", "talk"};
  for (int col = 0; col < 5; ++col) {
    const Sprites::Image* patch = col ? &set.patches.at(faces[col]) : nullptr;
    for (int y = 0; y < H * Z; ++y)
      for (int x = 0; x < W * Z; ++x) {
        const int sx = (X0 + x / Z) * scale + scale / 2, sy = (Y0 + y / Z) * scale + scale / 2;
        const uint8_t* c = &set.base.rgba[(size_t(sy) * set.base.w + sx) * 4];
        if (patch) {
          const int qx = sx - px, qy = sy - py;
          if (qx >= 0 && qy >= 0 && qx < patch->w && qy < patch->h) {
            const uint8_t* q = &patch->rgba[(size_t(qy) * patch->w + qx) * 4];
            if (q[3]) c = q;
          }
        }
        uint8_t* d = &sheet[(size_t(Gap + row * (H * Z + Gap) + y) * sheetW + Gap + col * (W * Z + Gap) + x) * 3];
        d[0] = c[0]; d[1] = c[1]; d[2] = c[2];
      }
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out = Paths::ResourcesRoot() / "Portraits";
  int scale = 8;
  std::string preview;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--preview" && i + 1 < argc) {
      preview = argv[++i];
    } else if (a == "--scale" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
      if (scale < 1 || scale > 32) { std::cerr << "--scale must be 1 to 32\n"; return 2; }
    } else {
      std::cerr << "usage: portraitsprites [--out DIR] [--scale S] [--preview DIR]\n";
      return 2;
    }
  }
  fs::create_directories(out);
  if (!preview.empty()) fs::create_directories(preview);
  constexpr int RowsPerSheet = 10, SheetW = 4 + 5 * (54 * 4 + 4), SheetH = 4 + RowsPerSheet * (54 * 4 + 4);
  std::vector<uint8_t> sheet;
  int bad = 0, written = 0;
  for (int level = 1; level <= Balance::Levels; ++level) {
    const auto key = Story::PortraitOf(level);
    if (!key || key->empty()) { std::cerr << "level " << level << ": no portrait key in the story\n"; ++bad; continue; }
    const Portrait::Resident* resident = nullptr;
    for (const auto& r : Portrait::Residents())
      if (*key == r.key) resident = &r;
    if (!resident) { std::cerr << "level " << level << ": no resident painted for key " << *key << "\n"; ++bad; continue; }
    const std::string pic = std::string("Levels/pic_") + (level < 10 ? "0" : "") + std::to_string(level);
    const auto text = Paths::ReadTextResource(pic);
    if (!text) { std::cerr << "level " << level << ": missing " << pic << "\n"; ++bad; continue; }
    try {
      const Sprites::Set set = Sprites::Make(*resident, Picture::Parse(*text), scale);
      const std::string stem = (out / *key).string();
      bool ok = Portrait::WritePng(stem + ".png", set.base.w, set.base.h, 4, set.base.rgba);
      for (const auto& [face, img] : set.patches) ok = Portrait::WritePng(stem + "_" + face + ".png", img.w, img.h, 4, img.rgba) && ok;
      std::ofstream f(stem + "_face.txt", std::ios::binary);
      f << set.faceText;
      if (!ok || !f) { std::cerr << "level " << level << ": could not write " << stem << "*\n"; ++bad; continue; }
      ++written;
      if (!preview.empty()) {
        if ((level - 1) % RowsPerSheet == 0) sheet.assign(size_t(SheetW) * SheetH * 3, 24);
        PreviewRow(sheet, SheetW, (level - 1) % RowsPerSheet, set, set.faceText, scale);
        if (level % RowsPerSheet == 0 || level == Balance::Levels)
          Portrait::WritePng(preview + "/faces_" + std::to_string(level - (level - 1) % RowsPerSheet) + ".png", SheetW,
                             SheetH, 3, sheet);
      }
    } catch (const std::exception& e) {
      std::cerr << "level " << level << ": " << e.what() << "\n";
      ++bad;
    }
  }
  std::cout << "wrote sprites for " << written << " portraits to " << out.string() << "\n";
  return bad ? 1 : 0;
}
