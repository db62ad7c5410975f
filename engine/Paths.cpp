#include "engine/Paths.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace Paths {
namespace fs = std::filesystem;
namespace {

std::mutex overrideLock;
fs::path dataDirOverride;

fs::path FromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? fs::path(value) : fs::path();
}

}  // namespace

void SetDataDirOverride(const fs::path& dir) {
  std::lock_guard guard(overrideLock);
  dataDirOverride = dir;
}

fs::path DataDir() {
  fs::path dir;
  {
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

std::optional<std::string> ReadFile(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

std::optional<std::string> ReadTextResource(const std::string& path) {
  const fs::path base = ResourcesRoot() / path;
  for (const char* extension : {".txt", ".json", ""}) {
    fs::path file = base;
    file += extension;
    if (auto text = ReadFile(file)) return text;
  }
  return std::nullopt;
}

}  // namespace Paths
