// SPDX-License-Identifier: Apache-2.0
// The download's TCP client on Windows: Winsock, set up once per process.
// Socket handles are passed around as int like the POSIX descriptors (Winsock
// hands out small values); there is no waker, so the host looks every 100 ms.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <algorithm>
// winsock2.h before windows.h.
#include <windows.h>

#include <chrono>
#include <mutex>
#include <string>

#include "update/client_connect.h"
#include "update/socket_api.h"

namespace xiti {
namespace os {

// The function-local static runs WSAStartup once per process, even when threads race, and every
// later call returns the first result.
bool StartSockets() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace os

namespace {

// Goes through unsigned so the int from ConnectTo widens back to the same SOCKET value.
SOCKET AsSocket(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }

bool SetBlocking(SOCKET s, bool blocking) {
  // FIONBIO takes nonzero for non-blocking, so the flag is inverted.
  u_long non_blocking = blocking ? 0 : 1;
  return ioctlsocket(s, FIONBIO, &non_blocking) == 0;
}

// Connects s to the address, waiting at most timeout_ms (0: no limit).
bool ConnectWithin(SOCKET s, const sockaddr* address, int length, int timeout_ms) {
  if (!SetBlocking(s, false)) return false;
  if (connect(s, address, length) != 0) {
    // WSAEWOULDBLOCK is Winsock's sign that a non-blocking connect is under way.
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      int wait = -1;
      if (timeout_ms > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        wait = static_cast<int>(left.count());
      }
      // POLLWRNORM is reported once the connect has completed or failed.
      WSAPOLLFD p{s, POLLWRNORM, 0};
      const int r = WSAPoll(&p, 1, wait);
      // Unlike the POSIX loop, there is no retry here; any error or timeout ends the attempt.
      if (r <= 0) return false;  // error, or the time is up
      break;
    }
    // A writable socket may still hold a failed connect; SO_ERROR tells which.
    int error = 0;
    int size = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
        error != 0) {
      return false;
    }
  }
  // The socket goes back to blocking mode, which ClientSend relies on.
  return SetBlocking(s, true);
}

}  // namespace

namespace os {

int ConnectTo(const sockaddr* address, socklen_t length, int timeout_ms) {
  // WSA_FLAG_NO_HANDLE_INHERIT keeps the socket out of child processes.
  const SOCKET s = WSASocketW(address->sa_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return -1;
  // A handle above 0x7FFFFFFF would turn negative as an int and read as a failure, so it is closed
  // and refused.
  if (s > 0x7FFFFFFF || !ConnectWithin(s, address, length, timeout_ms)) {
    closesocket(s);
    return -1;
  }
  return static_cast<int>(s);
}

}  // namespace os

bool ClientSend(int fd, std::string_view data) {
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    // send takes an int length, so data goes out in pieces of at most 1 << 20 = 1048576 bytes; 3
    // MiB takes three sends.
    const int chunk = static_cast<int>(std::min<size_t>(data.size() - done, 1 << 20));
    const int n = send(AsSocket(fd), data.data() + done, chunk, 0);
    if (n == SOCKET_ERROR) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void ClientClose(int fd) {
  if (fd >= 0) closesocket(AsSocket(fd));
}

std::string ClientReceive(int fd, size_t max_bytes, bool* ended) {
  *ended = false;
  const SOCKET s = AsSocket(fd);
  std::string data;
  u_long waiting = 0;
  // As on POSIX, one byte is tried even when nothing is reported, so that a close is seen.
  if (ioctlsocket(s, FIONREAD, &waiting) != 0 || waiting < 1) waiting = 1;
  size_t want = std::min<size_t>(waiting, max_bytes);
  // Reads stop when nothing is left, so the socket must not block.
  SetBlocking(s, false);
  for (;;) {
    const size_t old = data.size();
    want = std::min(want, max_bytes - old);
    if (want == 0) break;
    data.resize(old + want);
    const int n = recv(s, data.data() + old, static_cast<int>(want), 0);
    if (n > 0) {
      data.resize(old + static_cast<size_t>(n));
      want = 1024;
      continue;
    }
    data.resize(old);
    // WSAEWOULDBLOCK means the socket is empty for now; 0 or any other error ends the connection.
    if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) *ended = true;
    break;
  }
  SetBlocking(s, true);
  return data;
}

int ClientWait(int waker, const std::vector<int>& fds, int wait_ms, std::vector<bool>* readable) {
  readable->assign(fds.size(), false);
  // WSAPoll is not called with an empty set. The call sleeps for wait_ms instead, or 100 ms when
  // there is no limit.
  if (fds.empty()) {
    Sleep(wait_ms < 0 ? 100 : static_cast<DWORD>(wait_ms));
    return 0;
  }
  std::vector<WSAPOLLFD> polls;
  polls.reserve(fds.size());
  // The waker is not polled, so fds[i] is polls[i] here.
  for (int fd : fds) polls.push_back(WSAPOLLFD{AsSocket(fd), POLLRDNORM, 0});
  const int ready = WSAPoll(polls.data(), static_cast<ULONG>(polls.size()), wait_ms);
  if (ready == SOCKET_ERROR) return -1;
  int sockets = 0;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (polls[i].revents != 0) {
      (*readable)[i] = true;
      ++sockets;
    }
  }
  return sockets;
}

// No waker exists here; the -1 makes the host look every 100 ms, and wake and close do nothing.
int ClientMakeWaker() { return -1; }
void ClientWake(int waker) {}
void ClientCloseWaker(int waker) {}

}  // namespace xiti
