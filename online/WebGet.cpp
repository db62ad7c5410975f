#include "online/WebGet.h"

#include "engine/Paths.h"
#if MJ_HAVE_NET
#include "engine/net/WebRequest.h"
#endif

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

#if MJ_HAVE_NET
class EngineGet final : public WebGet {
 public:
  EngineGet(const std::string& url, double timeoutSeconds) : request(WebRequest::Get(url)) {
    request->SetTimeout(static_cast<float>(timeoutSeconds));
    request->Send();
  }
  bool IsDone() override { return request->IsDone(); }
  bool Succeeded() override { return request->Succeeded(); }
  std::string Text() override { return request->Text(); }
  std::string Error() override { return request->Error(); }

 private:
  std::unique_ptr<WebRequest> request;
};
#endif

}  // namespace

std::unique_ptr<WebGet> WebGet::Start(const std::string& url, double timeoutSeconds) {
  if (factory) return factory(url, timeoutSeconds);
#if MJ_HAVE_NET
  return std::make_unique<EngineGet>(url, timeoutSeconds);
#else
  (void)timeoutSeconds;
  return std::make_unique<FileGet>(url);
#endif
}

std::string WebGet::FileUrl(const std::filesystem::path& path) {
#if MJ_HAVE_NET
  return WebRequest::FileUrl(path.string());
#else
  return "file://" + path.string();
#endif
}

void WebGet::SetFactory(Factory next) { factory = std::move(next); }
