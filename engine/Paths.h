#pragma once
// Where the game's files live on this machine.
// DataDir: the persistent data directory (save, caches, preferences). In order: the override set
//   from the command line (--data-dir), $MOONLIT_JARS_DATA_DIR, $XDG_DATA_HOME/moonlit-jars,
//   ~/.local/share/moonlit-jars. Created on first use.
// ProjectRoot: the folder holding Assets/. $MOONLIT_JARS_ROOT, else the source tree the binary
//   was built from.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Paths {

std::filesystem::path DataDir();
// An empty path clears the override.
void SetDataDirOverride(const std::filesystem::path& dir);

// Writers call Persisted() after every completed atomic write in the data directory (the rename
// is the commit). The host's hook makes it durable where the rename alone is not: the browser
// writes the folder out to IndexedDB. No hook on the desktop.
void SetPersistedHook(std::function<void()> hook);
void Persisted();

std::filesystem::path ProjectRoot();
std::filesystem::path ResourcesRoot();         // ProjectRoot()/Assets/Resources
std::filesystem::path StreamingAssetsRoot();   // ProjectRoot()/Assets/StreamingAssets

// The cap of a reader that names none of its own. Each kind of file names a cap that fits it.
inline constexpr size_t DefaultMaxFileBytes = size_t{64} << 20;

// Reads a whole regular file of at most `maxBytes` bytes. Nullopt when it is missing, is not a
// regular file (a folder, a FIFO, a device), is larger than the cap or cannot be read; `error`,
// when given, then says which. Never waits on a FIFO and never reads past the cap, whatever the
// file claims its size is.
std::optional<std::string> ReadFile(const std::filesystem::path& file, size_t maxBytes = DefaultMaxFileBytes,
                                    std::string* error = nullptr);

// A text resource by its path without extension under Assets/Resources ("Levels/level_07"),
// tried with ".txt", ".json" and no extension; nullopt when none exists. A file that exists but
// cannot be taken (too large, not a regular file, unreadable) logs a warning with the reason.
std::optional<std::string> ReadTextResource(const std::string& path, size_t maxBytes = DefaultMaxFileBytes);

}  // namespace Paths
