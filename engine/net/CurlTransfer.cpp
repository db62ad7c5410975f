// The desktop transport of WebRequest: libcurl on a worker thread of the request's own.
#include <curl/curl.h>

#include <mutex>

#include "engine/net/WebRequest.h"

namespace {

// libcurl's global set-up has to come before its other calls; call_once also makes a second caller
// wait until the first has finished it.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  std::string* body;
  const std::atomic<bool>* aborting;
  bool tooLarge = false;
};

// libcurl calls this on the worker for each piece of the body, and a return value other than n
// ends the transfer. The size is tested before appending, so the body can reach MaxResponseBytes
// exactly but never pass it.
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

// The order matters: Abort wakes the worker, join waits until it has stopped using this object and
// the multi handle, and only then can the handle be freed.
WebRequest::~WebRequest() {
  Abort();
  if (worker.joinable()) worker.join();
  if (transfer) curl_multi_cleanup(static_cast<CURLM*>(transfer));
}

void WebRequest::Start() {
  GlobalInit();
  // Created before the thread starts, so that Abort already has a handle to wake.
  transfer = curl_multi_init();
  if (!transfer) {
    Finish(Result::ConnectionError, 0, "Cannot start the transfer");
    return;
  }
  worker = std::thread([this] { Run(); });
}

void WebRequest::Abort() {
  if (aborting.exchange(true)) return;
  if (transfer) curl_multi_wakeup(static_cast<CURLM*>(transfer));
  // Nothing was sent, so no worker exists to report the end; it is recorded here, and a later Send
  // does nothing.
  if (!sent) {
    sent = true;
    Finish(Result::ConnectionError, 0, "Request aborted");
  }
}

void WebRequest::Run() {
  CURLM* m = static_cast<CURLM*>(transfer);
  CURL* easy = curl_easy_init();
  if (!easy) {
    Finish(Result::ConnectionError, 0, "Cannot start the transfer");
    return;
  }
  std::string received;
  Transfer sink{&received, &aborting};
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "file,http,https");
  // Leaves out "file", so a web response cannot redirect the request to a local file.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
  // Stops libcurl from using signals for time-outs, which do not suit a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  if (timeoutMilliseconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMilliseconds);
  curl_multi_add_handle(m, easy);

  CURLcode code = CURLE_OK;
  bool finished = false;
  while (!aborting.load()) {
    int running = 0;
    if (curl_multi_perform(m, &running) != CURLM_OK) break;
    int queued = 0;
    // curl_multi_perform reports only on the multi handle; the transfer's own result arrives as a
    // DONE message.
    while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        code = msg->data.result;
        finished = true;
      }
    }
    if (finished || running == 0) break;
    // Sleeps until there is socket activity, a wakeup from Abort or 250 ms have passed, then the
    // loop checks the abort flag again.
    curl_multi_poll(m, nullptr, 0, 250, nullptr);
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(m, easy);
  curl_easy_cleanup(easy);

  {
    std::lock_guard<std::mutex> guard(lock);
    // Stored before Finish sets done, so a poller that sees the request done also finds its body,
    // error statuses included.
    body = std::move(received);
  }
  if (aborting.load() && !finished) {
    Finish(Result::ConnectionError, status, "Request aborted");
  } else if (!finished) {
    // Tested before code, which still holds its initial CURLE_OK if the loop ended without a DONE
    // message.
    Finish(Result::ConnectionError, status, "Transfer failed");
  } else if (sink.tooLarge) {
    // Has to precede the general code test, where the refused write would show up as a plain write
    // error.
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
