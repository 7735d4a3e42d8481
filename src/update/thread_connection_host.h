// SPDX-License-Identifier: Apache-2.0
// A ConnectionHost without a window: one event thread per host watches every
// adopted socket and raises its events, one at a time, in arrival order.
// Used by the command line and the tests.
//
// Each readiness of a socket becomes one OnData with the bytes that were
// waiting, at most kMaxChunkBytes (the rest comes with the next one); the end
// of the stream or an error becomes OnClosed(false), after the last OnData,
// and so does events that want no more; a socket past its idle or whole
// limit is closed with OnClosed(true). Adopt is safe from any thread, also from inside an
// event. Destroying the host stops the thread and closes the sockets still
// open, without raising their events.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "toolkit/mutex.h"
#include "update/connection.h"

namespace xiti {

class ThreadConnectionHost final : public ConnectionHost {
 public:
  ThreadConnectionHost();
  ~ThreadConnectionHost() override;
  ThreadConnectionHost(const ThreadConnectionHost&) = delete;
  ThreadConnectionHost& operator=(const ThreadConnectionHost&) = delete;

  void Adopt(int fd, std::shared_ptr<ConnectionEvents> events, ConnectionLimits limits) override;

 private:
  struct Pending {
    int fd;
    std::shared_ptr<ConnectionEvents> events;
    ConnectionLimits limits;
  };

  void Run();
  void Wake();

  int wake_fd_ = -1;  // eventfd: new sockets, or stop
  Mutex mu_;
  std::vector<Pending> pending_ XITI_GUARDED_BY(mu_);
  bool stopping_ XITI_GUARDED_BY(mu_) = false;
  std::thread thread_;
};

}  // namespace xiti
