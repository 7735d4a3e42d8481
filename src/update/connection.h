// SPDX-License-Identifier: Apache-2.0
// The download's client connection: a connected TCP socket whose arriving
// data and close reach the window thread as events, in arrival order.
//
// The update task connects the socket itself (blocking) and hands it over;
// the host (the window, the command line, a test) reads it and raises the
// events on its own event thread, one at a time. A host never holds more
// than kMaxChunkBytes of a connection's data: it reads no further until the
// events have taken what it read, so a fast server cannot fill the memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace xiti {

// The most bytes one OnData carries (and a host buffers for a connection).
inline constexpr size_t kMaxChunkBytes = 256 * 1024;

// Time limits of an adopted connection; 0 means none.
struct ConnectionLimits {
  int idle_ms = 0;   // nothing received for this long
  int whole_ms = 0;  // this long after the adoption, whatever arrives
};

class ConnectionEvents {
 public:
  virtual ~ConnectionEvents() = default;
  // Bytes that arrived (never empty, at most kMaxChunkBytes). Event thread.
  virtual void OnData(std::string_view bytes) = 0;
  // Asked after each OnData: false when the events want nothing more (the
  // whole answer is in, or it was refused). The host then closes the
  // connection at once, reads nothing more and raises OnClosed(false).
  virtual bool WantsMore() const { return true; }
  // The connection ended: closed by the peer, broken, stopped because the
  // events wanted no more, or past one of its time limits (timed_out).
  // Raised once, after every byte that arrived before the close was
  // delivered through OnData. Event thread.
  virtual void OnClosed(bool timed_out) = 0;
};

class ConnectionHost {
 public:
  virtual ~ConnectionHost() = default;
  // Takes ownership of the connected socket fd (and closes it in the end).
  // A connection past one of its limits is closed and reported with
  // timed_out. Callable from any thread.
  virtual void Adopt(int fd, std::shared_ptr<ConnectionEvents> events, ConnectionLimits limits) = 0;
};

}  // namespace xiti
