#pragma once
// The freedesktop menu entry of the game: "moonlit-jars.desktop", whose Exec line runs the given
// game binary and whose Icon names the themed icon "moonlit-jars".

#include <string>

namespace DesktopEntry {
inline constexpr const char* FileName = "moonlit-jars.desktop";
inline constexpr const char* IconName = "moonlit-jars";
// The whole entry for a game binary at `exec` (an absolute path).
std::string Text(const std::string& exec);
// `path` as one argument of an Exec line, quoted and escaped where the entry format needs it
// (so a space, quote, dollar or percent in a folder name stays part of the path).
std::string ExecArgument(const std::string& path);
}  // namespace DesktopEntry
