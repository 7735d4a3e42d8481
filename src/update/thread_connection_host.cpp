// SPDX-License-Identifier: Apache-2.0
#include "update/thread_connection_host.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "update/client_connect.h"

namespace xiti {
namespace {

using SteadyClock = std::chrono::steady_clock;

// This per-socket state is touched only by the event thread, so it needs no lock. Both deadlines
// are absolute times.
struct Watched {
  int fd;
  std::shared_ptr<ConnectionEvents> events;
  ConnectionLimits limits;
  SteadyClock::time_point idle_deadline;
  SteadyClock::time_point whole_deadline;
};

// A limit of 0 or less means no limit and gives the latest time point, which never expires. A
// limit of 50 gives now plus 50 ms.
SteadyClock::time_point DeadlineAfter(int limit_ms) {
  return limit_ms > 0 ? SteadyClock::now() + std::chrono::milliseconds(limit_ms)
                      : SteadyClock::time_point::max();
}

}  // namespace

ThreadConnectionHost::ThreadConnectionHost() {
  // If no waker is made, wake_fd_ is negative and Run looks every 100 ms instead.
  wake_fd_ = ClientMakeWaker();
  thread_ = std::thread([this] { Run(); });
}

ThreadConnectionHost::~ThreadConnectionHost() {
  {
    MutexLock lock(&mu_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
  // Sockets adopted after Run's last round never left pending_, so they are closed here. Run
  // closes its own on exit, and neither path raises events.
  for (const Pending& p : pending_) ClientClose(p.fd);
  ClientCloseWaker(wake_fd_);
}

void ThreadConnectionHost::Adopt(int fd, std::shared_ptr<ConnectionEvents> events,
                                 ConnectionLimits limits) {
  if (fd < 0) return;
  // Adopt takes ownership of fd either way: without events, it is closed at once.
  if (!events) {
    ClientClose(fd);
    return;
  }
  {
    MutexLock lock(&mu_);
    pending_.push_back(Pending{fd, std::move(events), limits});
  }
  Wake();
}

void ThreadConnectionHost::Wake() { ClientWake(wake_fd_); }

void ThreadConnectionHost::Run() {
  std::vector<Watched> watched;
  std::vector<int> fds;
  std::vector<bool> readable;
  for (;;) {
    {
      MutexLock lock(&mu_);
      if (stopping_) break;
      for (Pending& p : pending_) {
        // Deadlines start when the event thread picks the socket up, not at Adopt.
        watched.push_back(Watched{p.fd, std::move(p.events), p.limits,
                                  DeadlineAfter(p.limits.idle_ms),
                                  DeadlineAfter(p.limits.whole_ms)});
      }
      pending_.clear();
    }

    fds.clear();
    auto next_deadline = SteadyClock::time_point::max();
    for (const Watched& w : watched) {
      fds.push_back(w.fd);
      next_deadline = std::min({next_deadline, w.idle_deadline, w.whole_deadline});
    }
    int wait = -1;
    if (next_deadline != SteadyClock::time_point::max()) {
      // The wait is rounded up so it does not end just before the deadline and spin. With 2.3 ms
      // left it waits 3 ms; an overdue deadline waits 0; with no deadline it waits -1, until a
      // socket is readable or the host is woken.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(next_deadline - SteadyClock::now());
      wait = static_cast<int>(std::clamp<int64_t>(left.count(), 0, 60 * 60 * 1000));
    }
    if (wake_fd_ < 0 && (wait < 0 || wait > 100)) wait = 100;  // no wake-up: look often
    const int ready = ClientWait(wake_fd_, fds, wait, &readable);
    // A wait error ends the loop, and the watched sockets are then closed without events.
    if (ready < 0) break;

    // Events are raised without the lock held, so that they may adopt.
    const auto now = SteadyClock::now();
    std::vector<Watched> still;
    still.reserve(watched.size());
    for (size_t i = 0; i < watched.size(); ++i) {
      Watched& w = watched[i];
      // readable is indexed like fds, which was built from watched in the same order.
      if (ready > 0 && readable[i]) {
        bool ended = false;
        const std::string data = ClientReceive(w.fd, kMaxChunkBytes, &ended);
        if (!data.empty()) w.events->OnData(data);
        if (ended || !w.events->WantsMore()) {
          // The socket is closed before OnClosed, so the peer already sees the end of the stream.
          ClientClose(w.fd);
          w.events->OnClosed(false);
          continue;
        }
        if (!data.empty()) w.idle_deadline = DeadlineAfter(w.limits.idle_ms);
        // A fresh time is used because OnData may have taken a while. Only non-empty data pushes
        // the idle deadline back.
        if (w.whole_deadline <= SteadyClock::now()) {
          ClientClose(w.fd);
          w.events->OnClosed(true);
          continue;
        }
      } else if (w.idle_deadline <= now || w.whole_deadline <= now) {
        ClientClose(w.fd);
        w.events->OnClosed(true);
        continue;
      }
      still.push_back(std::move(w));
    }
    watched.swap(still);
  }
  for (const Watched& w : watched) ClientClose(w.fd);
}

}  // namespace xiti
