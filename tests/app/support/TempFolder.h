#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it when the
// object goes.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    std::random_device seed;
    path = std::filesystem::temp_directory_path() / (prefix + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path path;
};
