#pragma once
// Where the game's files live on this machine.
// DataDir: the persistent data directory (save, caches, preferences). In order: the override set
//   from the command line (--data-dir), $MOONLIT_JARS_DATA_DIR, $XDG_DATA_HOME/moonlit-jars,
//   ~/.local/share/moonlit-jars. Created on first use.
// ProjectRoot: the folder holding Assets/. $MOONLIT_JARS_ROOT, else the source tree the binary
//   was built from.

#include <filesystem>
#include <optional>
#include <string>

namespace Paths {

std::filesystem::path DataDir();
// An empty path clears the override.
void SetDataDirOverride(const std::filesystem::path& dir);

std::filesystem::path ProjectRoot();
std::filesystem::path ResourcesRoot();         // ProjectRoot()/Assets/Resources
std::filesystem::path StreamingAssetsRoot();   // ProjectRoot()/Assets/StreamingAssets

// Reads a whole file; nullopt when it is missing or unreadable.
std::optional<std::string> ReadFile(const std::filesystem::path& file);

// A text resource by its path without extension under Assets/Resources ("Levels/level_07"),
// tried with ".txt", ".json" and no extension; nullopt when none exists.
std::optional<std::string> ReadTextResource(const std::string& path);

}  // namespace Paths
