// The browser's transport of WebRequest: packaged files are read from the preloaded file system
// at once; http and https go through emscripten's fetch, whose callbacks run on the main thread
// between frames. Closing the fetch (Abort, the destructor) cancels it.
#include <emscripten/fetch.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/net/WebRequest.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a "file://" URL, percent-decoded.
std::string FilePath(const std::string& url) {
  const std::string encoded = url.substr(url.find("://") + 3);
  std::string path;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0) {
      path.push_back(static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2])));
      i += 2;
    } else {
      path.push_back(encoded[i]);
    }
  }
  return path;
}

}  // namespace

// The fetch's end, on the main thread: the request's result unless it was aborted meanwhile.
struct WebRequest::Fetched {
  static void Ended(emscripten_fetch_t* fetch) {
    if (auto* request = static_cast<WebRequest*>(fetch->userData)) {
      request->transfer = nullptr;
      request->Take(fetch);
    }
    emscripten_fetch_close(fetch);
  }
};

void WebRequest::Take(void* handle) {
  const auto* fetch = static_cast<const emscripten_fetch_t*>(handle);
  const long status = fetch->status;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (fetch->numBytes <= MaxResponseBytes) body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
  }
  if (fetch->numBytes > MaxResponseBytes) {
    Finish(Result::DataProcessingError, status, "Response too large");
  } else if (status == 0) {
    // The browser tells a time-out from a lost connection only to its console.
    Finish(Result::ConnectionError, 0, timeoutMilliseconds > 0 ? "Request timeout" : "Transfer failed");
  } else if (status >= 400) {
    Finish(Result::ProtocolError, status, "HTTP/1.1 " + std::to_string(status));
  } else {
    Finish(Result::Success, status, "");
  }
}

WebRequest::~WebRequest() { Abort(); }

void WebRequest::Start() {
  std::string scheme = url.substr(0, url.find("://"));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "file") {
    std::ifstream in(FilePath(url), std::ios::binary);
    if (!in) {
      Finish(Result::ConnectionError, 0, "Couldn't read a file:// file");
      return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    {
      std::lock_guard<std::mutex> guard(lock);
      body = text.str();
    }
    Finish(body.size() > MaxResponseBytes ? Result::DataProcessingError : Result::Success, 0,
           body.size() > MaxResponseBytes ? "Response too large" : "");
    return;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(timeoutMilliseconds);
  attr.userData = this;
  attr.onsuccess = Fetched::Ended;
  attr.onerror = Fetched::Ended;
  transfer = emscripten_fetch(&attr, url.c_str());
}

void WebRequest::Abort() {
  if (aborting.exchange(true)) return;
  if (auto* fetch = static_cast<emscripten_fetch_t*>(transfer)) {
    transfer = nullptr;
    fetch->userData = nullptr;  // its callback no longer reaches this request
    emscripten_fetch_close(fetch);
  }
  if (!IsDone()) {
    sent = true;
    Finish(Result::ConnectionError, 0, "Request aborted");
  }
}
