/*
 * Builds the text of the game's desktop entry: Text lays out the file and passes the binary's path
 * through ExecArgument. The path is escaped in two layers, first for the Exec format and then for
 * entry strings, and the order matters because the second layer must also double the backslashes
 * added by the first.
 */
#include "tools/desktop/DesktopEntry.h"

#include <string_view>

std::string DesktopEntry::ExecArgument(const std::string& path) {
  // Characters that make the Exec format want the argument quoted.
  constexpr std::string_view Reserved = " \t\n\"'\\><~|&;$*?#()`";
  bool quote = false;
  for (char ch : path) quote = quote || Reserved.find(ch) != std::string_view::npos;
  std::string arg;
  for (char ch : path) {
    if (ch == '%') {
      arg += "%%";  // a field code otherwise
    } else if (quote && (ch == '"' || ch == '`' || ch == '$' || ch == '\\')) {
      arg += '\\';
      arg += ch;
    } else {
      arg += ch;
    }
  }
  if (quote) arg = "\"" + arg + "\"";
  // The entry's string values escape backslashes once more.
  std::string value;
  // A dollar in the path was quoted as one backslash and a dollar and now gets two backslashes; a
  // backslash of the path itself ends up as four.
  for (char ch : arg) {
    if (ch == '\\') value += '\\';
    value += ch;
  }
  return value;
}

std::string DesktopEntry::Text(const std::string& exec) {
  return std::string("[Desktop Entry]\n"
                     "Type=Application\n"
                     "Version=1.0\n"
                     "Name=Moonlit Jars\n"
                     "Comment=Wake the castle's sleeping portraits, one jar of sand at a time\n"
                     "Exec=") +
         ExecArgument(exec) +
         "\n"
         "Icon=" + IconName + "\n"
         "Categories=Game;PuzzleGame;\n"
         "Terminal=false\n"
         "StartupWMClass=moonlit-jars\n";
}
