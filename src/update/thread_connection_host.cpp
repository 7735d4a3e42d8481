// SPDX-License-Identifier: Apache-2.0
#include "update/thread_connection_host.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace xiti {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct Watched {
  int fd;
  std::shared_ptr<ConnectionEvents> events;
  ConnectionLimits limits;
  SteadyClock::time_point idle_deadline;
  SteadyClock::time_point whole_deadline;
};

// Reads what the socket holds now: first as much as it reports waiting (at
// least one byte), then more in pieces of up to 1024 bytes until nothing is
// left or kMaxChunkBytes are read; what is left waits for the next round.
// ended: the peer closed or the connection broke.
std::string ReadAvailable(int fd, bool* ended) {
  *ended = false;
  std::string data;
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 1) waiting = 1;
  size_t want = std::min(static_cast<size_t>(waiting), kMaxChunkBytes);
  for (;;) {
    const size_t old = data.size();
    want = std::min(want, kMaxChunkBytes - old);
    if (want == 0) return data;
    data.resize(old + want);
    const ssize_t n = recv(fd, data.data() + old, want, MSG_DONTWAIT);
    if (n > 0) {
      data.resize(old + static_cast<size_t>(n));
      want = 1024;
      continue;
    }
    data.resize(old);
    if (n == 0) {
      *ended = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      *ended = true;
    }
    return data;
  }
}

SteadyClock::time_point DeadlineAfter(int limit_ms) {
  return limit_ms > 0 ? SteadyClock::now() + std::chrono::milliseconds(limit_ms)
                      : SteadyClock::time_point::max();
}

}  // namespace

ThreadConnectionHost::ThreadConnectionHost() {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Run(); });
}

ThreadConnectionHost::~ThreadConnectionHost() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
  for (const Pending& p : pending_) close(p.fd);
  if (wake_fd_ >= 0) close(wake_fd_);
}

void ThreadConnectionHost::Adopt(int fd, std::shared_ptr<ConnectionEvents> events,
                                 ConnectionLimits limits) {
  if (fd < 0) return;
  if (!events) {
    close(fd);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    pending_.push_back(Pending{fd, std::move(events), limits});
  }
  Wake();
}

void ThreadConnectionHost::Wake() {
  const uint64_t one = 1;
  if (wake_fd_ >= 0) {
    [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
  }
}

void ThreadConnectionHost::Run() {
  std::vector<Watched> watched;
  std::vector<pollfd> polls;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) break;
      for (Pending& p : pending_) {
        watched.push_back(Watched{p.fd, std::move(p.events), p.limits,
                                  DeadlineAfter(p.limits.idle_ms),
                                  DeadlineAfter(p.limits.whole_ms)});
      }
      pending_.clear();
    }

    polls.assign(1, pollfd{wake_fd_, POLLIN, 0});
    auto next_deadline = SteadyClock::time_point::max();
    for (const Watched& w : watched) {
      polls.push_back(pollfd{w.fd, POLLIN, 0});
      next_deadline = std::min({next_deadline, w.idle_deadline, w.whole_deadline});
    }
    int wait = -1;
    if (next_deadline != SteadyClock::time_point::max()) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(next_deadline - SteadyClock::now());
      wait = static_cast<int>(std::clamp<int64_t>(left.count(), 0, 60 * 60 * 1000));
    }
    if (wake_fd_ < 0 && (wait < 0 || wait > 100)) wait = 100;  // no wake-up: look often
    const int ready = poll(polls.data(), polls.size(), wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (polls[0].revents & POLLIN)) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
    }

    // Events are raised without the lock held, so that they may adopt.
    const auto now = SteadyClock::now();
    std::vector<Watched> still;
    still.reserve(watched.size());
    for (size_t i = 0; i < watched.size(); ++i) {
      Watched& w = watched[i];
      const short revents = ready > 0 ? polls[i + 1].revents : 0;
      if (revents != 0) {
        bool ended = false;
        const std::string data = ReadAvailable(w.fd, &ended);
        if (!data.empty()) w.events->OnData(data);
        if (ended || !w.events->WantsMore()) {
          close(w.fd);
          w.events->OnClosed(false);
          continue;
        }
        if (!data.empty()) w.idle_deadline = DeadlineAfter(w.limits.idle_ms);
        if (w.whole_deadline <= SteadyClock::now()) {
          close(w.fd);
          w.events->OnClosed(true);
          continue;
        }
      } else if (w.idle_deadline <= now || w.whole_deadline <= now) {
        close(w.fd);
        w.events->OnClosed(true);
        continue;
      }
      still.push_back(std::move(w));
    }
    watched.swap(still);
  }
  for (const Watched& w : watched) close(w.fd);
}

}  // namespace xiti
