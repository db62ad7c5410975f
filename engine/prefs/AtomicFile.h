#pragma once
// Crash-safe small-file writes: the data goes to FILE.tmp, is synced, renamed over FILE and the
// folder is synced, so a crash at any point leaves either the old file or the new one, never a
// torn one. Every step is checked (write, sync, close, rename, folder sync): a full disk or a
// read-only folder is a failure, never an empty or short file reported as written. Writes from
// several threads at once go one at a time. For the preference store and the other small files
// of the data directory.

#include <filesystem>
#include <string>

namespace AtomicFile {
// False with an error text; the old file is untouched and no temporary is left behind, except
// when only the folder sync failed: the new file is then in place but may not survive a crash.
bool Write(const std::filesystem::path& file, const std::string& data, std::string& error);
}  // namespace AtomicFile
