/*
 * Checks and normalises a request before the transport sees it, and holds the result that the
 * transport leaves. Send accepts a URL or an absolute path, rejects other schemes, then calls
 * Start. Each outcome, including a rejected URL, is recorded through Finish, and the getters read
 * it under the same lock.
 */
#include "engine/net/WebRequest.h"

#include <cctype>
#include <cstdio>
#include <mutex>

namespace {

bool HasScheme(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string Scheme(const std::string& url) {
  std::string s = url.substr(0, url.find("://"));
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::unique_ptr<WebRequest>(new WebRequest(std::move(url)));
}

std::string WebRequest::FileUrl(const std::string& path) {
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

WebRequest::WebRequest(std::string url) : url(std::move(url)) {}

void WebRequest::SetTimeout(float seconds) {
  if (sent) return;
  timeoutMilliseconds = seconds > 0.0f ? static_cast<long>(seconds * 1000.0f + 0.5f) : 0;
  // Zero means no limit, so a tiny time-out must not round down to it: 0.0002 s gives 0 above and
  // becomes 1 ms.
  if (seconds > 0.0f && timeoutMilliseconds == 0) timeoutMilliseconds = 1;
}

void WebRequest::Send() {
  if (sent) return;
  sent = true;
  if (!HasScheme(url)) {
    if (url.empty() || url[0] != '/') {
      Finish(Result::DataProcessingError, 0, "Invalid URL: " + url);
      return;
    }
    url = FileUrl(url);
  }
  const std::string scheme = Scheme(url);
  if (scheme != "file" && scheme != "http" && scheme != "https") {
    Finish(Result::DataProcessingError, 0, "Unsupported protocol: " + scheme);
    return;
  }
  Start();
}

void WebRequest::Finish(Result r, long code, std::string text) {
  std::lock_guard<std::mutex> guard(lock);
  // The first outcome stands; an end reported later changes nothing.
  if (done) return;
  result = r;
  responseCode = code;
  error = std::move(text);
  done = true;
}

bool WebRequest::IsDone() const {
  std::lock_guard<std::mutex> guard(lock);
  return done;
}

WebRequest::Result WebRequest::GetResult() const {
  std::lock_guard<std::mutex> guard(lock);
  return result;
}

long WebRequest::ResponseCode() const {
  std::lock_guard<std::mutex> guard(lock);
  return responseCode;
}

std::string WebRequest::Text() const {
  std::lock_guard<std::mutex> guard(lock);
  return done ? body : std::string();
}

std::string WebRequest::Error() const {
  std::lock_guard<std::mutex> guard(lock);
  return error;
}
