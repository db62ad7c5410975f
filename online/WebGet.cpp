#include "online/WebGet.h"

#include "engine/Paths.h"

namespace {

WebGet::Factory factory;

// Reads a file:// URL at once; other schemes fail (no network without the engine's request).
class FileGet final : public WebGet {
 public:
  explicit FileGet(const std::string& url) {
    static const std::string scheme = "file://";
    if (url.rfind(scheme, 0) != 0) {
      error = "unsupported URL " + url;
      return;
    }
    const auto text = Paths::ReadFile(url.substr(scheme.size()));
    if (!text) {
      error = "cannot read " + url;
      return;
    }
    body = *text;
    ok = true;
  }
  bool IsDone() override { return true; }
  bool Succeeded() override { return ok; }
  std::string Text() override { return body; }
  std::string Error() override { return error; }

 private:
  bool ok = false;
  std::string body;
  std::string error;
};

}  // namespace

std::unique_ptr<WebGet> WebGet::Start(const std::string& url, double timeoutSeconds) {
  if (factory) return factory(url, timeoutSeconds);
  return std::make_unique<FileGet>(url);
}

void WebGet::SetFactory(Factory next) { factory = std::move(next); }
