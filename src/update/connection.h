// The download's client connection: a connected TCP socket whose arriving
// data and close reach the window thread as events, in arrival order.
//
// The update task connects the socket itself (blocking) and hands it over;
// the host (the window, the command line, a test) reads it and raises the
// events on its own event thread, one at a time.
#pragma once

#include <memory>
#include <string_view>

namespace xiti {

class ConnectionEvents {
 public:
  virtual ~ConnectionEvents() = default;
  // Bytes that arrived (never empty). Event thread.
  virtual void OnData(std::string_view bytes) = 0;
  // The connection ended: closed by the peer, broken, or silent for longer
  // than the idle limit (timed_out). Raised once, after every byte that
  // arrived before the close was delivered through OnData. Event thread.
  virtual void OnClosed(bool timed_out) = 0;
};

class ConnectionHost {
 public:
  virtual ~ConnectionHost() = default;
  // Takes ownership of the connected socket fd (and closes it in the end).
  // idle_limit_ms > 0: a connection that receives nothing for that long is
  // closed and reported with timed_out. Callable from any thread.
  virtual void Adopt(int fd, std::shared_ptr<ConnectionEvents> events, int idle_limit_ms) = 0;
};

}  // namespace xiti
