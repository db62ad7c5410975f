#pragma once
// Crash-safe small-file writes: the data goes to FILE.tmp, is synced, renamed over FILE and the
// folder is synced, so a crash at any point leaves either the old file or the new one, never a
// torn one. For the preference store and the other small files of the data directory.

#include <filesystem>
#include <string>

namespace AtomicFile {
// False with an error text (the old file is untouched and no temporary is left behind).
bool Write(const std::filesystem::path& file, const std::string& data, std::string& error);
}  // namespace AtomicFile
