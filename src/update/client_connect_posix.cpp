// SPDX-License-Identifier: Apache-2.0
// The download's TCP client on Linux: POSIX sockets, an eventfd as waker.
#include "update/client_connect.h"
#include "update/socket_api.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <cstring>
#include <string>

namespace xiti {
namespace {

// Connects fd to the address, waiting at most timeout_ms (0: no limit).
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length, int timeout_ms) {
  // The socket is made non-blocking so that connect returns at once and poll can enforce the time
  // limit. The old flags are kept so they can be restored at the end.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  if (connect(fd, address, length) != 0) {
    // EINPROGRESS is the normal start of a non-blocking connect, and after EINTR the connection
    // also goes on in the background. Any other errno is a refusal.
    if (errno != EINPROGRESS && errno != EINTR) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      // A wait of -1 makes poll wait with no limit; this is used when timeout_ms is 0 or below.
      int wait = -1;
      if (timeout_ms > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The wait is recomputed on each pass. For example, with timeout_ms 5000 and 4990 ms gone,
        // poll waits 10 ms; once nothing is left, the connect has timed out.
        if (left.count() <= 0) return false;
        wait = static_cast<int>(left.count());
      }
      pollfd p{fd, POLLOUT, 0};
      const int r = poll(&p, 1, wait);
      // An interrupting signal retries with the time that is left.
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;  // error, or the time is up
      break;
    }
    // Being writable only means the connect finished. SO_ERROR tells whether it succeeded, and a
    // refused connection shows up here.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
  }
  // The socket goes back to blocking mode, as the callers expect.
  return fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

namespace os {

// POSIX sockets need no process-wide setup.
bool StartSockets() { return true; }

int ConnectTo(const sockaddr* address, socklen_t length, int timeout_ms) {
  // SOCK_CLOEXEC keeps the socket out of child processes.
  const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (!ConnectWithin(fd, address, length, timeout_ms)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace os

bool ClientSend(int fd, std::string_view data) {
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL makes a vanished peer an EPIPE error instead of a SIGPIPE that would end the
    // process. A short send just loops for the rest.
    const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void ClientClose(int fd) {
  if (fd >= 0) close(fd);
}

// Reads what the socket holds now: first as much as it reports waiting (at
// least one byte), then more in pieces of up to 1024 bytes until nothing is
// left. ended: the peer closed or the connection broke.
std::string ClientReceive(int fd, size_t max_bytes, bool* ended) {
  *ended = false;
  std::string data;
  int waiting = 0;
  // FIONREAD reports the bytes queued. On failure or 0 one byte is still tried, so that a close
  // (recv gives 0) is noticed.
  if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 1) waiting = 1;
  // For example, 3000 bytes waiting with max_bytes 2048 gives a first read of 2048.
  size_t want = std::min<size_t>(static_cast<size_t>(waiting), max_bytes);
  for (;;) {
    const size_t old = data.size();
    // Each read is capped at the room left. With max_bytes 262144 and 262000 already read, a 1024
    // piece shrinks to 144; at 0 the loop stops.
    want = std::min(want, max_bytes - old);
    if (want == 0) break;
    // The string grows before recv and shrinks back to what arrived, so data never holds unread
    // bytes.
    data.resize(old + want);
    // MSG_DONTWAIT stops the loop on an empty socket even though the socket itself is blocking.
    const ssize_t n = recv(fd, data.data() + old, want, MSG_DONTWAIT);
    if (n > 0) {
      data.resize(old + static_cast<size_t>(n));
      want = 1024;
      continue;
    }
    data.resize(old);
    // recv gives 0 on an orderly close. EAGAIN or EWOULDBLOCK only means nothing is left for now;
    // any other error ends the connection.
    if (n == 0) {
      *ended = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      *ended = true;
    }
    return data;
  }
  return data;
}

int ClientWait(int waker, const std::vector<int>& fds, int wait_ms, std::vector<bool>* readable) {
  std::vector<pollfd> polls;
  polls.reserve(fds.size() + 1);
  // The waker sits at index 0, so fds[i] is polls[i + 1]. A waker of -1 is ignored by poll.
  polls.push_back(pollfd{waker, POLLIN, 0});
  for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
  readable->assign(fds.size(), false);
  const int ready = poll(polls.data(), polls.size(), wait_ms);
  // An interrupting signal counts as nothing ready, not as an error.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready > 0 && (polls[0].revents & POLLIN)) {
    uint64_t count = 0;
    // Reading the eventfd resets its counter to 0, so the next wait blocks again. Several wakes
    // merge into this one read.
    [[maybe_unused]] const ssize_t n = read(waker, &count, sizeof count);
  }
  int sockets = 0;
  for (size_t i = 0; i < fds.size(); ++i) {
    // Any revents counts, POLLHUP and POLLERR included, so the following ClientReceive sees the
    // end.
    if (polls[i + 1].revents != 0) {
      (*readable)[i] = true;
      ++sockets;
    }
  }
  return sockets;
}

// The counter starts at 0. Non-blocking keeps the drain in ClientWait from hanging.
int ClientMakeWaker() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void ClientWake(int waker) {
  const uint64_t one = 1;
  if (waker >= 0) {
    // Adds 1 to the counter, which makes the waker readable for poll.
    [[maybe_unused]] const ssize_t n = write(waker, &one, sizeof one);
  }
}

void ClientCloseWaker(int waker) {
  if (waker >= 0) close(waker);
}

}  // namespace xiti
