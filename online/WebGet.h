#pragma once
// The web request the online start-up reads its packaged configuration with (file:// for files
// packaged with the game, http:// otherwise), polled once per frame. A factory can be swapped
// (tests); the default reads through the engine's web request.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class WebGet {
 public:
  virtual ~WebGet() = default;
  virtual bool IsDone() = 0;
  virtual bool Succeeded() = 0;
  virtual std::string Text() = 0;
  virtual std::string Error() = 0;

  using Factory = std::function<std::unique_ptr<WebGet>(const std::string& url, double timeoutSeconds)>;
  static std::unique_ptr<WebGet> Start(const std::string& url, double timeoutSeconds);
  // An empty factory restores the default.
  static void SetFactory(Factory factory);
  // The file:// URL of a local path.
  static std::string FileUrl(const std::filesystem::path& path);
};
