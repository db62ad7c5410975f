/*
 * Draws the game's generated look onto PNG sheets and saves its sounds as WAV files, all in one
 * folder. Each sheet function makes a Sheet, which starts the headless engine at that sheet's
 * pixel size, places widgets by top-left coordinates and ends in Capture. Because the engine is
 * started anew each time, one sheet must be captured before the next is made. LookBook::Write runs
 * the functions in order and stops at the first that fails, with the reason in error and earlier
 * files left in the folder.
 */
#include "tools/lookbook/LookBook.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/audio/AudioClip.h"
#include "engine/headless/Headless.h"
#include "look/Sfx.h"
#include "look/TexArt.h"
#include "look/TexGen.h"
#include "look/Theme.h"
#include "look/Ui.h"
#include "look/Wav.h"

namespace fs = std::filesystem;

namespace {

constexpr Vector2 TopLeftAnchor{0, 1};

// One sheet: a canvas of exactly its pixel size (one canvas unit per pixel) over a plain backdrop.
class Sheet {
 public:
  Sheet(int width, int height, Color backdrop) {
    Headless::Start(width, height);
    canvas = Node::Create("Sheet");
    canvas->AddComponent<Canvas>();
    Image* back = Ui::Img(canvas, "Backdrop", Ui::White(), backdrop);
    back->GetNode()->Stretch();
  }

  Node* Root() const { return canvas; }

  // Places `n` with its top-left corner at (x, y) from the sheet's top-left, size w x h.
  static Node* Put(Node* n, float x, float y, float w, float h) {
    // Anchored coordinates grow upward, so y is negated, and the offset goes to the centre pivot:
    // a 100 x 40 box at (10, 20) is stored as (60, -40).
    n->anchorMin = n->anchorMax = TopLeftAnchor;
    n->pivot = {0.5f, 0.5f};
    n->anchoredPosition = {x + w / 2, -(y + h / 2)};
    n->sizeDelta = {w, h};
    return n;
  }
  template <class T> static T* Put(T* c, float x, float y, float w, float h) {
    // GetNode gives a Node*, for which the plain overload wins over the template, so this does not
    // call itself.
    Put(c->GetNode(), x, y, w, h);
    return c;
  }

  // A caption, centred in the given box.
  void Caption(const std::string& text, float x, float y, float w, float size = 26, Color colour = Theme::TextMuted) {
    // The box height follows the font size: 26 gives 36.4.
    Put(Ui::Text(canvas, text, size, colour), x, y, w, size * 1.4f);
  }

  bool Capture(const fs::path& file, std::string& error) {
    Headless::Step(2);  // start, lay out, notice sizes
    if (Headless::Screenshot(file.string(), error)) return true;
    // Puts the sheet's file name before the reason, so the caller need not know which sheet
    // failed.
    error = file.filename().string() + ": " + error;
    return false;
  }

 private:
  Node* canvas = nullptr;
};

// Every accent a button may take from the theme, and one colour from outside it.
const std::vector<std::pair<const char*, Color>>& Accents() {
  // Built on the first call and kept, so the returned reference stays valid. The number of entries
  // sets the height of the button sheets.
  static const std::vector<std::pair<const char*, Color>> accents = {
      {"Go", Theme::Go},           {"Ruby", Theme::Ruby},         {"Gold", Theme::Gold},
      {"Candle", Theme::Candle},   {"Violet", Theme::Violet},     {"Frost", Theme::Frost},
      {"Parchment", Theme::Parchment}, {"Muted", Theme::Muted},   {"PanelFill", Theme::PanelFill},
      {"Night", Theme::Night},     {"Plum", Theme::Plum},         {"Teal (derived)", Theme::Rgb("2AA198")},
  };
  return accents;
}

bool IconSheet(const fs::path& dir, std::string& error) {
  const int cols = 8, cellW = 210, cellH = 210, top = 70;
  // The five rows are fixed: 32 icons and the unknown name make 33 cells, four full rows of 8 and
  // one more. More than 40 names would run off the bottom.
  Sheet sheet(cols * cellW, top + 5 * cellH, Theme::NightDeep);
  sheet.Caption("The 32 icons (white, tinted by the image), and an unknown name", 0, 16, cols * cellW, 34,
                Theme::TextLight);
  std::vector<std::string_view> names(TexArt::IconNames.begin(), TexArt::IconNames.end());
  // A name outside the list, to show what Ui::Icon draws then; its caption gets "(disc)" below
  // because its index lies past the real names.
  names.push_back("StarLine");
  for (size_t i = 0; i < names.size(); ++i) {
    // The row comes from an integer division made before the cast: i = 9 is column 1, row 1, so x
    // = 210 and y = 280.
    const float x = static_cast<float>(i % cols) * cellW, y = top + static_cast<float>(i / cols) * cellH;
    Image* plate = Ui::Round(sheet.Root(), "Cell", Ui::Fill(), Theme::PanelFill, 24);
    Sheet::Put(plate, x + 12, y + 6, cellW - 24, cellH - 12);
    Sheet::Put(Ui::Icon(sheet.Root(), names[i], 128, Color::White()), x + (cellW - 128) / 2.f, y + 18, 128, 128);
    sheet.Caption(i < TexArt::IconNames.size() ? std::string(names[i]) : std::string(names[i]) + " (disc)", x,
                  y + 154, cellW);
  }
  return sheet.Capture(dir / "icons.png", error);
}

bool TextureSheet(const fs::path& dir, std::string& error) {
  Sheet sheet(1500, 600, Theme::Muted);
  sheet.Caption("Every generated texture at its own size (white shapes shown on grey)", 0, 16, 1500, 34,
                Theme::TextLight);
  struct Shown {
    std::string caption;
    std::shared_ptr<Texture> texture;
    float scale;
  };
  const std::vector<Shown> shown = {
      {"round 128", TexGen::Round()->texture, 1},
      {"roundrim 128", TexGen::RoundRim()->texture, 1},
      {"disc 128", TexGen::Disc()->texture, 1},
      {"dot 64 (x2)", TexGen::Dot(), 2},
      {"white 4 (x16)", TexGen::White(), 16},
      {"confetti 16x32 (x4)", TexGen::Confetti()->texture, 4},
      {"rgrad NightSky/Night", TexGen::RoundGradient(Theme::NightSky, Theme::Night)->texture, 1},
      {"rgrad TitleTop/TitleBottom", TexGen::RoundGradient(Theme::TitleTop, Theme::TitleBottom)->texture, 1},
      {"grad 4x128 (x16 wide)", TexGen::Gradient("lookbook", Theme::Moon, Theme::Plum)->texture, 1},
      {"ribbon end 160x168", TexGen::RibbonEnd(Theme::RubySet.Dark, Theme::Outline)->texture, 1},
      {"ribbon fold 48x44 (x2)", TexGen::RibbonFold(Theme::RubyDeep, Theme::Outline)->texture, 2},
      {"door arch 160x200", TexGen::DoorArch(Theme::Rgb("7A4A2A"), Theme::Outline)->texture, 1},
  };
  float x = 30, y = 80, rowH = 0;
  // Fills rows from left to right. Cells are at least 200 wide with 40 between them, so narrow
  // ones start at 30, 270 and on to 1230, six to a row; a seventh would end at 1670, past 1480,
  // and wraps.
  for (const Shown& s : shown) {
    float w = s.texture->Width() * s.scale, h = s.texture->Height() * s.scale;
    // The strip is too thin to see at its own size, so it ignores scale and is drawn 16 times as
    // wide and twice as tall.
    if (s.texture->Width() == 4 && s.texture->Height() == 128) w = 64, h = 256;  // the gradient strip
    const float cellW = std::max(w, 200.f);
    if (x + cellW > 1480) {
      x = 30;
      // The tallest texture sets the row's height; the 60 below it holds the caption, which ends
      // about 37 units under its texture.
      y += rowH + 60;
      rowH = 0;
    }
    RawImage* raw = Ui::Rect("Texture", sheet.Root())->AddComponent<RawImage>();
    raw->texture = s.texture;
    Sheet::Put(raw, x + (cellW - w) / 2, y, w, h);
    // The caption reaches 10 units past the cell on both sides, still inside the 40-unit gap.
    sheet.Caption(s.caption, x - 10, y + h + 6, cellW + 20, 22, Theme::TextLight);
    x += cellW + 40;
    rowH = std::max(rowH, h);
  }
  return sheet.Capture(dir / "textures.png", error);
}

bool PlateSheet(const fs::path& dir, std::string& error) {
  const std::vector<std::pair<const char*, Color>> accents = {
      {"Gold", Theme::Gold}, {"Ruby", Theme::Ruby}, {"Frost", Theme::Frost}, {"Go", Theme::Go}, {"Violet", Theme::Violet}};
  const float w = 360, h = 260, gap = 40;
  // A gap stands before each column and after the last: five accents make 5 * 400 + 40 = 2040
  // pixels.
  Sheet sheet(static_cast<int>(accents.size() * (w + gap) + gap), 1150, Theme::Night);
  sheet.Caption("Light plates, dark plates (fill alpha 1) and dark slates, by accent", 0, 16, sheet.Root()->Size().x, 34,
                Theme::TextLight);
  for (size_t i = 0; i < accents.size(); ++i) {
    const float x = gap + i * (w + gap);
    // The three rows start 350 apart, which leaves 90 units under each 260-high plate for its
    // caption.
    Sheet::Put(Ui::LightPlate(sheet.Root(), "Light", accents[i].second), x, 80, w, h);
    sheet.Caption(std::string("LightPlate ") + accents[i].first, x, 80 + h + 6, w);
    Sheet::Put(Ui::Plate(sheet.Root(), "Dark", accents[i].second, 1, false), x, 430, w, h);
    sheet.Caption(std::string("Plate (dark) ") + accents[i].first, x, 430 + h + 6, w);
    Sheet::Put(Ui::DarkPlate(sheet.Root(), "Slate", accents[i].second), x, 780, w, h);
    sheet.Caption(std::string("DarkPlate ") + accents[i].first, x, 780 + h + 6, w);
  }
  return sheet.Capture(dir / "plates.png", error);
}

// One row for each accent and four columns. The sheet grows with the button: 640 x 140 gives 220 +
// 4 * 670 + 30 = 2930 pixels across.
bool ButtonSheet(const fs::path& dir, Vector2 size, std::string& error) {
  const auto& accents = Accents();
  const float labelW = 220, gapX = 30, gapY = 26, top = 110;
  const float cellW = size.x + gapX, cellH = size.y + gapY;
  Sheet sheet(static_cast<int>(labelW + 4 * cellW + gapX), static_cast<int>(top + accents.size() * cellH + 20),
              Theme::Night);
  char title[96];
  std::snprintf(title, sizeof title, "Buttons %.0f x %.0f", size.x, size.y);
  sheet.Caption(title, 0, 14, sheet.Root()->Size().x, 34, Theme::TextLight);
  const char* columns[4] = {"solid", "solid, disabled", "cream", "cream, disabled"};
  for (int c = 0; c < 4; ++c) sheet.Caption(columns[c], labelW + c * cellW, 64, size.x, 24);
  // Nearly square buttons get the short text: 120 x 120 shows OK, while 170 x 120 is over 1.2 *
  // 120 = 144 and shows Play.
  const std::string text = size.x <= 1.2f * size.y ? "OK" : "Play";
  for (size_t r = 0; r < accents.size(); ++r) {
    const float y = top + r * cellH;
    sheet.Caption(accents[r].first, 10, y + size.y / 2 - 16, labelW - 20, 24, Theme::TextLight);
    for (int c = 0; c < 4; ++c) {
      // Columns 0 and 1 are solid, 2 and 3 cream; the odd ones are then given the disabled look,
      // in step with the column titles above.
      Node* b = Ui::Button(sheet.Root(), text, accents[r].second, nullptr, Theme::SizeButton, c < 2);
      Sheet::Put(b, labelW + c * cellW, y, size.x, size.y);
      if (c % 2 == 1) Ui::SetEnabledLook(b, false);
    }
  }
  char name[64];
  // The name must match its entry in SheetNames; %.0f prints the size without decimals, as in
  // buttons_640x140.png.
  std::snprintf(name, sizeof name, "buttons_%.0fx%.0f.png", size.x, size.y);
  return sheet.Capture(dir / name, error);
}

bool RibbonSheet(const fs::path& dir, std::string& error) {
  const std::vector<std::pair<const char*, Color>> colours = {
      {"Ruby", Theme::Ruby},          {"Gold", Theme::Gold},        {"Go", Theme::Go},
      {"Frost", Theme::Frost},        {"Violet", Theme::Violet},    {"Candle", Theme::Candle},
      {"pale pink (legible)", Theme::Rgb("FFE4EC")}, {"black (legible)", Theme::Rgb("000000")},
  };
  const float rowH = 160;
  Sheet sheet(2600, static_cast<int>(90 + colours.size() * rowH), Theme::PanelFill);
  sheet.Caption("Ribbons: short and long titles, fitted widths", 0, 16, 2600, 34, Theme::TextLight);
  for (size_t i = 0; i < colours.size(); ++i) {
    const float y = 90 + i * rowH;
    sheet.Caption(colours[i].first, 10, y + 30, 260, 24, Theme::TextLight);
    Node* shortRibbon = Ui::Ribbon(sheet.Root(), "Level 7", colours[i].second);
    // A ribbon comes with a width fitted to its title, so its own sizeDelta is passed back and Put
    // only moves it.
    Sheet::Put(shortRibbon, 340, y, shortRibbon->sizeDelta.x, shortRibbon->sizeDelta.y);
    Node* longRibbon = Ui::Ribbon(sheet.Root(), "The Portrait Gallery of the Sleeping Castle", colours[i].second);
    Sheet::Put(longRibbon, 900, y, longRibbon->sizeDelta.x, longRibbon->sizeDelta.y);
  }
  return sheet.Capture(dir / "ribbons.png", error);
}

bool CoinAndStarSheet(const fs::path& dir, std::string& error) {
  Sheet sheet(1400, 900, Theme::PanelFill);
  sheet.Caption("Coin pills, star rows and display text", 0, 16, 1400, 34, Theme::TextLight);
  const std::pair<const char*, bool> pills[] = {{"0", false}, {"1,234", true}, {"999,999", true}};
  for (size_t i = 0; i < std::size(pills); ++i) {
    ::Label* amount = nullptr;
    // CoinPill hands back its amount label through the pointer, and the text is set afterwards. A
    // callback, even an empty one, gives the pill its plus; nullptr leaves it out.
    Node* pill = Ui::CoinPill(sheet.Root(), "Wallet", &amount, pills[i].second ? std::function<void()>([] {}) : nullptr);
    amount->text = pills[i].first;
    Sheet::Put(pill, 60 + i * 440.f, 90, Theme::CoinPillW, Theme::CoinPillH);
    sheet.Caption(pills[i].second ? "with plus" : "without plus", 60 + i * 440.f, 190, Theme::CoinPillW);
  }
  // Runs from no stars to all three, with both sizes in one column.
  for (int got = 0; got <= 3; ++got) {
    const float x = 30 + got * 340.f;
    Sheet::Put(Ui::Stars(sheet.Root(), got, 60), x, 300, 320, 80);
    sheet.Caption(std::to_string(got) + " of 3 (size 60)", x, 370, 320);
    Sheet::Put(Ui::Stars(sheet.Root(), got, 80), x, 450, 320, 110);
    sheet.Caption("size 80", x, 560, 320);
  }
  Sheet::Put(Ui::GoldTitle(sheet.Root(), "Moonlit Jars", Theme::SizeTitle), 0, 630, 700, 120);
  Sheet::Put(Ui::Title(sheet.Root(), "Chapter One", Theme::SizeTitle), 700, 630, 700, 120);
  Sheet::Put(Ui::Outlined(sheet.Root(), "Outlined label", Theme::SizeButton, Theme::Moon, Theme::Plum, 0.24f, true), 0,
             770, 700, 90);
  Sheet::Put(Ui::Text(sheet.Root(), "Body text, " + Ui::Num(1234567) + " grains", Theme::SizeBody, Theme::Parchment), 700,
             770, 700, 90);
  return sheet.Capture(dir / "coins_stars_text.png", error);
}

bool WriteSounds(const fs::path& dir, std::string& error) {
  // Nothing is captured here, so a small screen will do.
  Headless::Start(64, 64);
  Node* host = Node::Create("[Sfx]");
  Sfx::Reset();
  Sfx::Init(host);
  // The list comes from Sfx itself, so a newly named sound is written without a change here; a
  // name without a clip stops the run.
  for (const std::string& name : Sfx::Names()) {
    auto clip = Sfx::Clip(name);
    if (!clip) {
      error = "no clip registered for " + name;
      return false;
    }
    if (!Wav::Write(dir / (name + ".wav"), clip->Samples(), clip->Frequency(), error)) return false;
  }
  Sfx::Reset();
  Headless::Start(64, 64);  // frees the voices now, while the mixer still exists
  return true;
}

}  // namespace

// Kept by hand in the order in which Write makes the files. A new sheet or button size must be
// added here as well; the WAV files are not listed.
std::vector<std::string> LookBook::SheetNames() {
  return {"icons.png",
          "textures.png",
          "plates.png",
          "buttons_120x120.png",
          "buttons_640x140.png",
          "buttons_220x170.png",
          "buttons_100x100.png",
          "buttons_170x120.png",
          "ribbons.png",
          "coins_stars_text.png"};
}

bool LookBook::Write(const fs::path& dir, std::string& error) {
  std::error_code ec;
  // A folder that already exists is no error, so the book can be written again over an old one.
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  if (!IconSheet(dir, error) || !TextureSheet(dir, error) || !PlateSheet(dir, error)) return false;
  // Each size makes one file, in the order of the buttons_ names in SheetNames.
  for (Vector2 size : {Vector2{120, 120}, Vector2{640, 140}, Vector2{220, 170}, Vector2{100, 100}, Vector2{170, 120}}) {
    if (!ButtonSheet(dir, size, error)) return false;
  }
  return RibbonSheet(dir, error) && CoinAndStarSheet(dir, error) && WriteSounds(dir, error);
}
