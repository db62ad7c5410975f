/*
 * Checks web requests against local files and small servers on the loopback address, so no outside
 * network is needed. A request is created, given a timeout where needed, sent, and polled until it
 * is done; only then are its result, status, text and error read. One server lets clients connect
 * but never replies, for timeouts and aborts. The other builds on its listening socket and answers
 * a single client from its own thread.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/net/WebRequest.h"

namespace {

using Clock = std::chrono::steady_clock;
using Result = WebRequest::Result;

// Polls like a frame loop until the request is done or `limit` seconds pass.
bool WaitDone(const WebRequest& r, double limit = 10.0) {
  const auto end = Clock::now() + std::chrono::duration<double>(limit);
  while (!r.IsDone()) {
    // Gives up, so a stuck request fails the test instead of hanging it.
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A socket on 127.0.0.1 that accepts connections into its backlog and never answers.
class SilentServer {
 public:
  // The system completes connections into the backlog by itself, so a client connects and sends
  // although nothing here calls accept.
  SilentServer() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one, for Url().
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~SilentServer() { ::close(fd); }
  std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port) + path; }

 protected:
  // Closed by the base destructor, which runs after the derived one has joined its thread, so
  // accept keeps a valid socket.
  int fd = -1;
  int port = 0;
};

// Answers one request on 127.0.0.1 with a fixed HTTP response.
class OneShotServer : public SilentServer {
 public:
  explicit OneShotServer(std::string response) {
    // The base constructor already has the socket listening, so a client that connects before this
    // thread reaches accept just waits in the backlog.
    thread = std::thread([this, response = std::move(response)] {
      const int client = ::accept(fd, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[1024];
      // A request's headers end with an empty line. It may arrive split between two reads, so all
      // the text received so far is searched.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
      ::close(client);
    });
  }
  // Waits until the thread has dealt with its one client; a test that never connects would block
  // here.
  ~OneShotServer() { thread.join(); }

 private:
  std::thread thread;
};

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("mj_net_" + std::to_string(::getpid()));
    // A URL cannot hold a space as it is, so this folder name checks that FileUrl and the reading
    // side agree on escaping.
    std::filesystem::create_directories(dir / "config dir");
    file = dir / "config dir" / "kessdk_direct_config.json";
    std::ofstream(file) << R"({"appId":"moonlit"})";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir, file;
};

TEST_F(WebRequestTest, ReadsAPackagedFileByUrlOrPath) {
  for (const std::string& where : {WebRequest::FileUrl(file.string()), file.string()}) {
    auto request = WebRequest::Get(where);
    // Creating a request does not start it, so the timeout can still be set before Send.
    EXPECT_FALSE(request->IsDone());
    request->SetTimeout(30);
    request->Send();
    ASSERT_TRUE(WaitDone(*request)) << where;
    EXPECT_EQ(request->GetResult(), Result::Success) << request->Error();
    EXPECT_TRUE(request->Succeeded());
    EXPECT_EQ(request->Text(), R"({"appId":"moonlit"})");
    EXPECT_EQ(request->ResponseCode(), 0);  // files have no HTTP status
    EXPECT_EQ(request->Error(), "");
  }
}

TEST_F(WebRequestTest, MissingFileAndBadUrlsFailWithAReason) {
  auto missing = WebRequest::Get(WebRequest::FileUrl((dir / "none.json").string()));
  missing->Send();
  ASSERT_TRUE(WaitDone(*missing));
  // A missing file counts as a connection error, whereas the URLs below that cannot be used at all
  // are data processing errors.
  EXPECT_EQ(missing->GetResult(), Result::ConnectionError);
  EXPECT_FALSE(missing->Error().empty());
  EXPECT_EQ(missing->Text(), "");

  struct Case {
    std::string url, error;
  };
  for (const Case& c : {Case{"ftp://127.0.0.1/x", "Unsupported protocol: ftp"},
                        Case{"gopher://127.0.0.1/", "Unsupported protocol: gopher"},
                        Case{"relative/path.json", "Invalid URL: relative/path.json"}, Case{"", "Invalid URL: "}}) {
    auto r = WebRequest::Get(c.url);
    r->Send();
    ASSERT_TRUE(r->IsDone()) << c.url;  // refused at once
    EXPECT_EQ(r->GetResult(), Result::DataProcessingError);
    EXPECT_EQ(r->Error(), c.error);
  }
}

TEST_F(WebRequestTest, TimesOutAgainstAServerThatNeverAnswers) {
  SilentServer server;
  auto request = WebRequest::Get(server.Url("/config"));
  request->SetTimeout(0.3f);
  const auto start = Clock::now();
  request->Send();
  ASSERT_TRUE(WaitDone(*request, 5.0));
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  // The lower bound shows that the request really waited about 0.3 s and was not refused at once;
  // the wide upper one leaves room for a busy machine.
  EXPECT_GE(took, 0.25);
  EXPECT_LT(took, 3.0);
  EXPECT_EQ(request->GetResult(), Result::ConnectionError);
  EXPECT_EQ(request->Error(), "Request timeout");
}

TEST_F(WebRequestTest, AbortAndDestroyStopAnUnfinishedTransferPromptly) {
  SilentServer server;
  auto request = WebRequest::Get(server.Url());
  request->Send();
  // Gives the transfer time to get going, so the abort meets a request that is under way.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(request->IsDone());
  const auto start = Clock::now();
  request->Abort();
  ASSERT_TRUE(WaitDone(*request, 2.0));
  EXPECT_EQ(request->Error(), "Request aborted");
  EXPECT_EQ(request->GetResult(), Result::ConnectionError);

  auto dropped = WebRequest::Get(server.Url());
  dropped->Send();
  dropped.reset();  // released while waiting: must not hang
  // The clock has been running since before the first abort, so the 2 s cover that abort as well
  // as this release.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2.0);

  auto never = WebRequest::Get(server.Url());
  never->Abort();  // before Send
  EXPECT_TRUE(never->IsDone());
  // Sending after an abort does not revive the request: it stays done with the same error.
  never->Send();
  EXPECT_EQ(never->Error(), "Request aborted");
}

// One GET against a server that answers once; waits for the result.
std::unique_ptr<WebRequest> FetchOnce(const std::string& response, const std::string& path) {
  // Lives until the return, where its destructor joins the thread and closes the socket. The
  // request outlives it, so callers can still read the result.
  OneShotServer server(response);
  auto request = WebRequest::Get(server.Url(path));
  request->SetTimeout(5);
  request->Send();
  EXPECT_TRUE(WaitDone(*request));
  return request;
}

TEST_F(WebRequestTest, HttpStatusAndBody) {
  auto ok = FetchOnce("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", "/catalog");
  EXPECT_EQ(ok->GetResult(), Result::Success) << ok->Error();
  EXPECT_EQ(ok->ResponseCode(), 200);
  EXPECT_EQ(ok->Text(), "hello");

  auto notFound =
      FetchOnce("HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\nConnection: close\r\n\r\nmissing", "/none");
  // A 404 is reported as a protocol error, yet the body the server sent stays readable.
  EXPECT_EQ(notFound->GetResult(), Result::ProtocolError);
  EXPECT_EQ(notFound->ResponseCode(), 404);
  EXPECT_EQ(notFound->Error(), "HTTP/1.1 404");
  EXPECT_EQ(notFound->Text(), "missing");

  // A redirect may not lead to a local file.
  auto redirected =
      FetchOnce("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n", "/r");
  // Which kind of failure it is does not matter here; the text is checked as well, so that no
  // content of the local file gets through.
  EXPECT_NE(redirected->GetResult(), Result::Success);
  EXPECT_EQ(redirected->Text().find("root:"), std::string::npos);
}

}  // namespace
