// SPDX-License-Identifier: Apache-2.0
// The test server on Windows: Winsock instead of POSIX sockets. There is no
// eventfd, so the waits look at the stop flag every 50 ms.
#include "test_http_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace xiti::testing {
namespace {

// Casting through unsigned zero-extends into SOCKET, so a handle that fit in 32 bits comes back
// with its bits unchanged.
SOCKET AsSocket(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }
void close(int fd) { closesocket(AsSocket(fd)); }

int ListenOnLoopback(int* port) {
  // WSAStartup runs once per process. A failed start is kept, and every later call returns -1.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return -1;
  // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the socket handle.
  const SOCKET s =
      WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return -1;
  const int fd = static_cast<int>(s);
  // Another process may not bind the same port while this one listens.
  const BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname reads back into *port.
  a.sin_port = 0;
  int size = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // At most 1 MiB (1 << 20 bytes) goes to each call so that the length fits send's int count. A
    // 3 MiB body therefore takes at least three calls.
    const int chunk = static_cast<int>(std::min<size_t>(data.size(), 1 << 20));
    const int n = send(AsSocket(fd), data.data(), chunk, 0);
    // There is no retry here: an error or a zero return ends the step with false.
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string HttpResponse(std::string_view status, std::string_view body,
                         std::string_view header_lines) {
  std::string r = "HTTP/1.0 ";
  r.append(status).append("\r\n").append(header_lines).append("\r\n").append(body);
  return r;
}

ScriptedServer::ScriptedServer() {
  listen_fd_ = ListenOnLoopback(&port_);
  // There is no stop descriptor; stopping is seen through stopping_ alone.
  if (listen_fd_ < 0) throw std::runtime_error("test server: no socket");
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Nothing wakes the polls, so the acceptor and each reading handler notice stopping_ at their next
// 50 ms poll. The acceptor is joined first, so handlers_ has stopped growing before it is walked.
ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  stopped_cv_.notify_all();
  acceptor_.join();
  for (std::thread& t : handlers_) t.join();
  close(listen_fd_);
}

std::string ScriptedServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void ScriptedServer::Serve(ServerScript script) {
  std::lock_guard<std::mutex> lock(mu_);
  scripts_.push_back(std::move(script));
}

std::vector<std::string> ScriptedServer::Requests() {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

bool ScriptedServer::WaitForRequests(size_t n) {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate is checked at once and on every wake-up, so signals for releases or a stop do
  // not end the wait early. After 30 s the predicate's value is returned.
  return stopped_cv_.wait_for(lock, std::chrono::seconds(30),
                              [&] { return requests_.size() >= n; });
}

void ScriptedServer::Release() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
  }
  stopped_cv_.notify_all();
}

int ScriptedServer::RefusedPort() {
  int port = 0;
  const int fd = ListenOnLoopback(&port);
  if (fd < 0) throw std::runtime_error("test server: no socket");
  close(fd);  // nothing listens there now
  return port;
}

bool ScriptedServer::WaitReadable(int fd) {
  // The stop flag is checked before each 50 ms poll, so a stop is seen within about 50 ms even on
  // a silent socket. A poll error returns false, like a stop.
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return false;
    }
    WSAPOLLFD p{AsSocket(fd), POLLRDNORM, 0};
    const int r = WSAPoll(&p, 1, 50);
    if (r < 0) return false;
    if (r > 0) return true;
  }
}

bool ScriptedServer::SleepUnlessStopped(int ms) {
  std::unique_lock<std::mutex> lock(mu_);
  // wait_for with a predicate returns true once stopping_ is set, so the result is true only if
  // all ms passed without a stop.
  return !stopped_cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
}

void ScriptedServer::AcceptLoop() {
  while (WaitReadable(listen_fd_)) {
    // A failed accept is skipped, and the loop waits again.
    const SOCKET s = accept(AsSocket(listen_fd_), nullptr, nullptr);
    if (s == INVALID_SOCKET) continue;
    const int fd = static_cast<int>(s);
    std::lock_guard<std::mutex> lock(mu_);
    handlers_.emplace_back([this, fd] { Handle(fd); });
  }
}

void ScriptedServer::Handle(int fd) {
  std::string request;
  char buffer[4096];
  // Reads up to the blank line or 64 KiB, with later body bytes left unread.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    if (!WaitReadable(fd)) break;
    const int n = recv(AsSocket(fd), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  ServerScript script;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // An empty request is recorded too, one entry per connection, before the next script is taken.
    requests_.push_back(request);
    if (!scripts_.empty()) {
      script = std::move(scripts_.front());
      scripts_.pop_front();
    }
  }
  // Wakes WaitForRequests, which checks the count again.
  stopped_cv_.notify_all();
  for (const ServerStep& step : script) {
    if (step.kind == ServerStep::kSend) {
      bool sent = true;
      for (int64_t i = 0; i < step.times && sent; ++i) sent = SendAll(fd, step.bytes);
      if (!sent) break;
    }
    if (step.kind == ServerStep::kPause && !SleepUnlessStopped(step.ms)) break;
    if (step.kind == ServerStep::kHold) {
      std::unique_lock<std::mutex> lock(mu_);
      // Release may come before or after this step is reached. A stop ends the script instead.
      stopped_cv_.wait(lock, [&] { return stopping_ || released_; });
      if (stopping_) break;
    }
    if (step.kind == ServerStep::kSilent) {
      std::unique_lock<std::mutex> lock(mu_);
      // Only a stop ends the wait, and no step after Silent runs.
      stopped_cv_.wait(lock, [&] { return stopping_; });
      break;
    }
  }
  // Closing marks the end of an HTTP/1.0 answer that has no Content-Length.
  close(fd);
}

}  // namespace xiti::testing
