#pragma once
// An asynchronous HTTP GET, polled once per frame: create it with Get, optionally set a time-out,
// Send, then check IsDone each frame and read the result, the response code, the text and the
// error. It also reads packaged files: "file://" URLs, and plain absolute paths, which are taken as
// files. Only file, http and https are spoken; redirects may go to http and https only.
//
// The transfer runs on a worker thread of its own (libcurl). Destroying the request, like Abort,
// stops an unfinished transfer; neither blocks for long. All members: main thread.
//
// Success is judged by the transfer, not by the response code: a file read has response code 0.
// An HTTP status of 400 or above is a ProtocolError with the body still readable.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class WebRequest {
 public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

  // Responses larger than this fail with DataProcessingError.
  static constexpr size_t MaxResponseBytes = 64u << 20;

  static std::unique_ptr<WebRequest> Get(std::string url);
  // "file://" URL of an absolute path, percent-encoded.
  static std::string FileUrl(const std::string& path);

  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Seconds for the whole transfer from Send; 0 (the default) waits for ever. Before Send only.
  void SetTimeout(float seconds);
  // Starts the transfer (once).
  void Send();
  // Stops an unfinished transfer: it ends as a ConnectionError "Request aborted".
  void Abort();

  const std::string& Url() const { return url; }
  bool IsDone() const;
  Result GetResult() const;
  bool Succeeded() const { return GetResult() == Result::Success; }
  // The HTTP status (0 for files and for transfers that got no answer). Valid once done.
  long ResponseCode() const;
  // The body received. Valid once done.
  std::string Text() const;
  // Empty on success. Valid once done.
  std::string Error() const;

 private:
  explicit WebRequest(std::string url);
  // The transport, one per host (CurlTransfer.cpp, the browser's in engine/web): starts the
  // checked transfer; Abort and the destructor stop it.
  void Start();
  void Run();
  struct Fetched;
  friend struct Fetched;
  void Take(void* fetch);  // the browser's finished fetch
  void Finish(Result result, long code, std::string error);

  std::string url;
  long timeoutMilliseconds = 0;
  bool sent = false;
  std::atomic<bool> aborting{false};
  void* transfer = nullptr;  // the transport's handle (libcurl's multi handle wakes the worker)

  mutable std::mutex lock;  // guards what follows
  bool done = false;
  Result result = Result::InProgress;
  long responseCode = 0;
  std::string body;
  std::string error;

  std::thread worker;
};
