#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <mutex>

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

struct Transfer {
  std::string* body;
  const std::atomic<bool>* aborting;
  bool tooLarge = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->aborting->load()) return 0;
  if (t->body->size() + n > WebRequest::MaxResponseBytes) {
    t->tooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  t->body->append(data, n);
  return n;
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

WebRequest::~WebRequest() {
  Abort();
  if (worker.joinable()) worker.join();
  if (multi) curl_multi_cleanup(static_cast<CURLM*>(multi));
}

void WebRequest::SetTimeout(float seconds) {
  if (sent) return;
  timeoutMilliseconds = seconds > 0.0f ? static_cast<long>(seconds * 1000.0f + 0.5f) : 0;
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
  GlobalInit();
  multi = curl_multi_init();
  if (!multi) {
    Finish(Result::ConnectionError, 0, "Cannot start the transfer");
    return;
  }
  worker = std::thread([this] { Run(); });
}

void WebRequest::Abort() {
  if (aborting.exchange(true)) return;
  if (multi) curl_multi_wakeup(static_cast<CURLM*>(multi));
  if (!sent) {
    sent = true;
    Finish(Result::ConnectionError, 0, "Request aborted");
  }
}

void WebRequest::Run() {
  CURLM* m = static_cast<CURLM*>(multi);
  CURL* easy = curl_easy_init();
  if (!easy) {
    Finish(Result::ConnectionError, 0, "Cannot start the transfer");
    return;
  }
  std::string received;
  Transfer transfer{&received, &aborting};
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "file,http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  if (timeoutMilliseconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMilliseconds);
  curl_multi_add_handle(m, easy);

  CURLcode code = CURLE_OK;
  bool finished = false;
  while (!aborting.load()) {
    int running = 0;
    if (curl_multi_perform(m, &running) != CURLM_OK) break;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        code = msg->data.result;
        finished = true;
      }
    }
    if (finished || running == 0) break;
    curl_multi_poll(m, nullptr, 0, 250, nullptr);
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(m, easy);
  curl_easy_cleanup(easy);

  {
    std::lock_guard<std::mutex> guard(lock);
    body = std::move(received);
  }
  if (aborting.load() && !finished) {
    Finish(Result::ConnectionError, status, "Request aborted");
  } else if (!finished) {
    Finish(Result::ConnectionError, status, "Transfer failed");
  } else if (transfer.tooLarge) {
    Finish(Result::DataProcessingError, status, "Response too large");
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    Finish(Result::ConnectionError, status, "Request timeout");
  } else if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (errorBuffer[0]) text += std::string(": ") + errorBuffer;
    Finish(Result::ConnectionError, status, text);
  } else if (status >= 400) {
    Finish(Result::ProtocolError, status, "HTTP/1.1 " + std::to_string(status));
  } else {
    Finish(Result::Success, status, "");
  }
}

void WebRequest::Finish(Result r, long code, std::string text) {
  std::lock_guard<std::mutex> guard(lock);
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
