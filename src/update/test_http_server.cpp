// SPDX-License-Identifier: Apache-2.0
#include "test_http_server.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <stdexcept>

#include "toolkit/codec.h"
#include "toolkit/text.h"

namespace xiti::testing {
namespace {

#ifdef _WIN32
// Winsock under the names used below; a socket handle fits an int.
using socklen_t = int;
using ssize_t = int;
// Zero flags let the POSIX calls below compile unchanged on Winsock, where they add nothing.
constexpr int MSG_NOSIGNAL = 0;
constexpr int SOCK_CLOEXEC = 0;
void close(int fd) { closesocket(static_cast<SOCKET>(fd)); }
int accept4(int fd, sockaddr* a, socklen_t* size, int) {
  const SOCKET s = accept(static_cast<SOCKET>(fd), a, size);
  return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}
// Always false, so on Winsock a failed send or recv is never retried and ends its loop.
bool Interrupted() { return false; }
#else
bool Interrupted() { return errno == EINTR; }
#endif

int ListenOnLoopback(int* port) {
#ifdef _WIN32
  // The function-local static runs WSAStartup once per process, however many servers are made. A
  // failed start is kept, and every later call returns -1.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return -1;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return -1;
  const int fd = static_cast<int>(s);
#else
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  // SO_REUSEADDR lets a new listener bind a port whose earlier connections still linger. Its
  // result is not checked.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t size = sizeof a;
  // A backlog of 16 bounds the connections waiting for AcceptLoop. Any failed step closes the
  // socket before returning -1.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a closed peer into an
// error instead of SIGPIPE. An error or a zero send returns false.
bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = send(fd, data.data(), static_cast<int>(data.size()), MSG_NOSIGNAL);
    if (n < 0 && Interrupted()) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string HttpResponse(std::string_view status, std::string_view body,
                         std::string_view header_lines) {
  // For example, status "200 OK", header_lines "Content-Type: text/html\r\n" and body "x" give
  // "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nx". Each header line must carry its own
  // CRLF.
  std::string r = "HTTP/1.0 ";
  r.append(status).append("\r\n").append(header_lines).append("\r\n").append(body);
  return r;
}

std::string PackageBytes(size_t n) {
  std::string s(n, '\0');
  // Byte i is (131*i + i/256) mod 256. Byte 1 is 131, byte 2 is 6 (262 mod 256), and byte 256 is 1
  // where byte 0 is 0, so a piece shifted by 256 bytes no longer matches.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
  return s;
}

std::string ReleasePage(std::string_view link) {
  return HttpResponse(
      "200 OK", Concat(Utf8ToGbk("<ul><li><a href=\"http://elsewhere/\">[河北]互联港湾下载</a> "
                                 "<a href=\""),
                       link, Utf8ToGbk("\">下载</a></li><li>联通/网通</li></ul>")));
}

std::string ZipResponse(std::string_view body) {
  return HttpResponse(
      "200 OK", body,
      "Content-Type: application/zip\r\nContent-Length: " + std::to_string(body.size()) + "\r\n");
}

ScriptedServer::ScriptedServer() {
  listen_fd_ = ListenOnLoopback(&port_);
#ifdef _WIN32
  stop_fd_ = 0;  // Winsock has no eventfd: the waits look at stopping_
#else
  stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
#endif
  // On Windows stop_fd_ is 0 and passes this check. The acceptor starts only after both
  // descriptors exist.
  if (listen_fd_ < 0 || stop_fd_ < 0) throw std::runtime_error("test server: no socket");
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
  {
    MutexLock lock(&mu_);
    stopping_ = true;
  }
  stopped_cv_.SignalAll();
#ifndef _WIN32
  const uint64_t one = 1;
  // The eventfd is never read, so it stays readable and every later WaitReadable returns false.
  [[maybe_unused]] const ssize_t n = write(stop_fd_, &one, sizeof one);
#endif
  // The acceptor is joined before the handlers so that handlers_ no longer grows while it is
  // walked. The listening socket is closed only after no thread can poll it.
  acceptor_.join();
  for (std::thread& t : handlers_) t.join();
  close(listen_fd_);
#ifndef _WIN32
  close(stop_fd_);
#endif
}

std::string ScriptedServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void ScriptedServer::Serve(ServerScript script) {
  MutexLock lock(&mu_);
  scripts_.push_back(std::move(script));
}

std::vector<std::string> ScriptedServer::Requests() {
  MutexLock lock(&mu_);
  return requests_;
}

// Loops because stopped_cv_ is also signalled on release and stop. The bound is 30 s from the
// call; when WaitUntil gives false, the result is whether n requests arrived anyway.
bool ScriptedServer::WaitForRequests(size_t n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  MutexLock lock(&mu_);
  while (requests_.size() < n) {
    if (!stopped_cv_.WaitUntil(&mu_, deadline)) return requests_.size() >= n;
  }
  return true;
}

void ScriptedServer::Release() {
  {
    MutexLock lock(&mu_);
    // released_ is never cleared, so a Hold step reached after this call passes at once.
    released_ = true;
  }
  stopped_cv_.SignalAll();
}

int ScriptedServer::RefusedPort() {
  int port = 0;
  const int fd = ListenOnLoopback(&port);
  if (fd < 0) throw std::runtime_error("test server: no socket");
  close(fd);  // nothing listens there now
  return port;
}

bool ScriptedServer::WaitReadable(int fd) {
#ifdef _WIN32
  // Readable, or the server stops (looked at every 50 ms).
  for (;;) {
    {
      MutexLock lock(&mu_);
      if (stopping_) return false;
    }
    WSAPOLLFD p{static_cast<SOCKET>(fd), POLLRDNORM, 0};
    const int r = WSAPoll(&p, 1, 50);
    if (r != 0) return r > 0;
  }
#else
  // Waits with no timeout on both the socket and the stop eventfd. A stop wins even when the
  // socket is readable too, and a poll error counts as not readable.
  pollfd p[2] = {{fd, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  for (;;) {
    const int r = poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && !(p[1].revents & POLLIN);
  }
#endif
}

bool ScriptedServer::SleepUnlessStopped(int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  MutexLock lock(&mu_);
  while (!stopping_) {
    // Loops because the condition variable also wakes for requests and releases. True means the
    // whole time passed without a stop.
    if (!stopped_cv_.WaitUntil(&mu_, deadline)) return !stopping_;
  }
  return false;
}

void ScriptedServer::AcceptLoop() {
  // Ends only on a stop or a poll error. A failed accept is skipped.
  while (WaitReadable(listen_fd_)) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    MutexLock lock(&mu_);
    handlers_.emplace_back([this, fd] { Handle(fd); });
  }
}

void ScriptedServer::Handle(int fd) {
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the headers, or until 64 KiB. Bytes past the blank line
  // that came in the same recv stay in the record; later body bytes are not read.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    if (!WaitReadable(fd)) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && Interrupted()) continue;
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  ServerScript script;
  {
    MutexLock lock(&mu_);
    // An empty request is recorded too, so Requests has one entry per connection. Scripts go to
    // connections in the order they finish reading, not the order they were accepted.
    requests_.push_back(request);
    if (!scripts_.empty()) {
      script = std::move(scripts_.front());
      scripts_.pop_front();
    }
  }
  stopped_cv_.SignalAll();
  for (const ServerStep& step : script) {
    if (step.kind == ServerStep::kSend) {
      bool sent = true;
      // With times 3 the bytes are sent three times. The first failed send ends this step and the
      // script.
      for (int64_t i = 0; i < step.times && sent; ++i) sent = SendAll(fd, step.bytes);
      if (!sent) break;
    }
    if (step.kind == ServerStep::kPause && !SleepUnlessStopped(step.ms)) break;
    if (step.kind == ServerStep::kHold) {
      MutexLock lock(&mu_);
      while (!stopping_ && !released_) stopped_cv_.Wait(&mu_);
      if (stopping_) break;
    }
    if (step.kind == ServerStep::kSilent) {
      MutexLock lock(&mu_);
      while (!stopping_) stopped_cv_.Wait(&mu_);
      break;
    }
  }
  // Under HTTP/1.0 without Content-Length, this close marks the end of the body for the client.
  close(fd);
}

}  // namespace xiti::testing
