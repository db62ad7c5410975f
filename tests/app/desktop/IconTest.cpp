// The game's icon and its desktop entry.
#include <gtest/gtest.h>

#include <string>

#include "app/GameIcon.h"
#include "tools/desktop/DesktopEntry.h"

namespace {

TEST(GameIcon, ATransparentCornerAroundAnOpaqueTileAtEverySize) {
  // Four bytes per pixel, so size 16 needs 16 * 16 * 4 = 1024 bytes. The centre is opaque at each
  // size, while two opposite corners stay clear.
  for (int size : {16, 48, 128, 512}) {
    const auto px = GameIcon::Paint(size);
    ASSERT_EQ(px.size(), static_cast<size_t>(size) * size * 4) << size;
    // Alpha is the last of a pixel's four bytes, hence the + 3. The cast widens the index before
    // it is multiplied.
    auto alpha = [&](int x, int y) { return px[(static_cast<size_t>(y) * size + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0) << size;
    EXPECT_EQ(alpha(size - 1, size - 1), 0) << size;
    EXPECT_EQ(alpha(size / 2, size / 2), 255) << size;
  }
  // The moon sits top right (row 0 is the top): light pixels there, night in the bottom right.
  const auto px = GameIcon::Paint(128);
  auto red = [&](int x, int y) { return px[(static_cast<size_t>(y) * 128 + x) * 4]; };
  int moonlit = 0;
  // The window is 40 by 40 pixels, so more than 100 of its 1600 must be bright in red.
  for (int y = 10; y < 50; ++y)
    for (int x = 78; x < 118; ++x) moonlit += red(x, y) > 200;
  EXPECT_GT(moonlit, 100);
  EXPECT_LT(red(118, 118), 100);
}

TEST(DesktopEntry, TheEntryNamesTheGameAndRunsItWithoutATerminal) {
  const std::string text = DesktopEntry::Text("/opt/mj/moonlit-jars");
  // The leading newline ties a key to the start of its line, so a longer key ending in "Name="
  // would not match. The header has none, and Comment's value is left open.
  for (const char* line : {"[Desktop Entry]\n", "\nName=Moonlit Jars\n", "\nExec=/opt/mj/moonlit-jars\n",
                           "\nIcon=moonlit-jars\n", "\nCategories=Game;PuzzleGame;\n", "\nTerminal=false\n",
                           "\nType=Application\n", "\nComment="})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(DesktopEntry, PathsStayOneArgumentOnTheExecLine) {
  struct Case {
    const char* path;
    const char* exec;
  };
  // A space or shell character brings quotes, and a percent sign is doubled because Exec reads it
  // as a field code. Inside quotes, $ and " get two backslashes: one for the quoting, one for the
  // entry file's own string escape.
  for (const Case& c : {Case{"/home/ann/mj/moonlit-jars", "/home/ann/mj/moonlit-jars"},
                        Case{"/home/ann/My Games/moonlit-jars", "\"/home/ann/My Games/moonlit-jars\""},
                        Case{"/tmp/100%/moonlit-jars", "/tmp/100%%/moonlit-jars"},
                        Case{"/tmp/$HOME/mj", "\"/tmp/\\\\$HOME/mj\""},
                        Case{"/tmp/a\"b/mj", "\"/tmp/a\\\\\"b/mj\""},
                        Case{"/tmp/a;rm -rf ~/mj", "\"/tmp/a;rm -rf ~/mj\""}})
    EXPECT_EQ(DesktopEntry::ExecArgument(c.path), c.exec) << c.path;
}

}  // namespace
