// SPDX-License-Identifier: Apache-2.0
// A small HTTP server for tests: listens on 127.0.0.1 on a free port, reads
// each request up to its blank line, records it, and answers with the next
// queued script (bytes to send, pauses between them, then a close or
// silence until the server stops).
//
// One thread accepts and one thread serves each connection; the queue and
// the records are behind a mutex, so tests may use the server from any
// thread. The destructor stops every thread.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "toolkit/mutex.h"

namespace xiti::testing {

struct ServerStep {
  enum Kind { kSend, kPause, kSilent, kHold };
  Kind kind;
  std::string bytes;  // kSend
  int ms = 0;         // kPause
  int64_t times = 1;  // kSend: the bytes are sent this many times
};
using ServerScript = std::vector<ServerStep>;

inline ServerStep Send(std::string bytes) { return {ServerStep::kSend, std::move(bytes), 0}; }
// The bytes sent times times over: a large body without holding it whole.
inline ServerStep SendRepeated(std::string bytes, int64_t times) {
  return {ServerStep::kSend, std::move(bytes), 0, times};
}
inline ServerStep Pause(int ms) { return {ServerStep::kPause, {}, ms}; }
// Keeps the connection open without sending anything more.
inline ServerStep Silent() { return {ServerStep::kSilent, {}, 0}; }
// Waits until the test calls Release, then goes on with the script.
inline ServerStep Hold() { return {ServerStep::kHold, {}, 0}; }

// "HTTP/1.0 <status>" with the given header lines, the blank line and body.
std::string HttpResponse(std::string_view status, std::string_view body,
                         std::string_view header_lines = "Content-Type: text/html\r\n");

// Bytes of every value, so that a lost, doubled or changed byte of a
// downloaded package shows.
std::string PackageBytes(size_t n);
// A release page (GBK) whose mirror entry links to link.
std::string ReleasePage(std::string_view link);
// A 200 answer carrying body as a zip package of its length.
std::string ZipResponse(std::string_view body);

class ScriptedServer {
 public:
  ScriptedServer();
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(std::string_view path) const;

  // The script for the next connection not yet served. A connection without
  // a script is closed after its request.
  void Serve(ServerScript script);
  // The requests received so far, one per connection, in order.
  std::vector<std::string> Requests();
  // Waits until n requests have arrived (false after a bound against hangs).
  bool WaitForRequests(size_t n);
  // Lets every held script go on.
  void Release();

  // A port on 127.0.0.1 where nothing listens (a connection is refused).
  static int RefusedPort();

 private:
  void AcceptLoop();
  void Handle(int fd);
  bool WaitReadable(int fd);  // false when the server stops
  bool SleepUnlessStopped(int ms);

  int listen_fd_ = -1;
  int stop_fd_ = -1;
  int port_ = 0;
  Mutex mu_;
  CondVar stopped_cv_;  // stop, release, new request
  bool stopping_ XITI_GUARDED_BY(mu_) = false;
  bool released_ XITI_GUARDED_BY(mu_) = false;
  std::deque<ServerScript> scripts_ XITI_GUARDED_BY(mu_);
  std::vector<std::string> requests_ XITI_GUARDED_BY(mu_);
  std::vector<std::thread> handlers_ XITI_GUARDED_BY(mu_);
  std::thread acceptor_;
};

}  // namespace xiti::testing
