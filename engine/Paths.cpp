/*
 * Works out the data and asset folders from an override, environment variables or built-in
 * defaults, and reads whole files under a size cap. The folders are resolved afresh on each call,
 * so a changed override or variable counts from the next one. ReadTextResource joins the two
 * halves: it searches under ResourcesRoot and reads through ReadFile.
 */
#include "engine/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/Log.h"

namespace Paths {
namespace fs = std::filesystem;
namespace {

std::mutex overrideLock;
fs::path dataDirOverride;

// Unset and set-but-empty both give an empty path, which callers take as no answer and move on to
// the next choice.
fs::path FromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? fs::path(value) : fs::path();
}

std::function<void()>& PersistedHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void SetPersistedHook(std::function<void()> hook) { PersistedHook() = std::move(hook); }

void Persisted() {
  if (PersistedHook()) PersistedHook()();
}

void SetDataDirOverride(const fs::path& dir) {
  std::lock_guard guard(overrideLock);
  dataDirOverride = dir;
}

fs::path DataDir() {
  fs::path dir;
  {
    // Held only for the copy, so no file system work runs under the lock.
    std::lock_guard guard(overrideLock);
    dir = dataDirOverride;
  }
  if (dir.empty()) dir = FromEnv("MOONLIT_JARS_DATA_DIR");
  if (dir.empty()) {
    fs::path xdg = FromEnv("XDG_DATA_HOME");
    if (!xdg.empty()) dir = xdg / "moonlit-jars";
  }
  if (dir.empty()) {
    fs::path home = FromEnv("HOME");
    dir = (home.empty() ? fs::temp_directory_path() : home / ".local" / "share") / "moonlit-jars";
  }
  // A failure to create the folder is not reported here; the path is returned all the same.
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  return dir;
}

fs::path ProjectRoot() {
  fs::path root = FromEnv("MOONLIT_JARS_ROOT");
  return root.empty() ? fs::path(MJ_SOURCE_ROOT) : root;
}

fs::path ResourcesRoot() { return ProjectRoot() / "Assets" / "Resources"; }
fs::path StreamingAssetsRoot() { return ProjectRoot() / "Assets" / "StreamingAssets"; }

std::optional<std::string> ReadFile(const fs::path& file, size_t maxBytes, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // Non-blocking, so a FIFO's open returns at once; the type is judged on the open descriptor,
  // so the name cannot change between the check and the read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  // Declared after the open succeeded, so every return below closes the descriptor exactly once.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  if (static_cast<uint64_t>(info.st_size) > maxBytes) return fail(tooLarge);
  std::string text;
  text.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) return text;
    // A file that grows while it is read is held to the same cap.
    if (static_cast<size_t>(n) > maxBytes - text.size()) return fail(tooLarge);
    // The check above keeps text within maxBytes, so its subtraction cannot wrap: with a cap of 10
    // and 8 bytes held, 2 are left and a read of 3 is refused.
    text.append(buffer, static_cast<size_t>(n));
  }
}

std::optional<std::string> ReadTextResource(const std::string& path, size_t maxBytes) {
  const fs::path base = ResourcesRoot() / path;
  for (const char* extension : {".txt", ".json", ""}) {
    fs::path file = base;
    file += extension;
    std::error_code ignored;
    if (!fs::exists(file, ignored)) continue;
    std::string error;
    if (auto text = ReadFile(file, maxBytes, &error)) return text;
    // A file that cannot be read does not end the search; the next extension still gets its turn.
    Log::Warning("[Engine] Unreadable resource " + file.string() + ": " + error);
  }
  return std::nullopt;
}

}  // namespace Paths
