/*
 * Starts requests through the installed factory or, without one, through EngineGet, which sends on
 * construction and forwards each polling call to the engine's request it owns.
 */
#include "online/WebGet.h"

#include "engine/net/WebRequest.h"

namespace {

WebGet::Factory factory;

class EngineGet final : public WebGet {
 public:
  EngineGet(const std::string& url, double timeoutSeconds) : request(WebRequest::Get(url)) {
    // The timeout is set before Send and narrowed to the float the engine takes.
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

}  // namespace

std::unique_ptr<WebGet> WebGet::Start(const std::string& url, double timeoutSeconds) {
  // An empty std::function tests false, which selects EngineGet.
  if (factory) return factory(url, timeoutSeconds);
  return std::make_unique<EngineGet>(url, timeoutSeconds);
}

std::string WebGet::FileUrl(const std::filesystem::path& path) {
  return WebRequest::FileUrl(path.string());
}

void WebGet::SetFactory(Factory next) { factory = std::move(next); }
