// SPDX-License-Identifier: Apache-2.0
// The download's client connection in the Windows window: the socket handed
// over by the update task is watched with WSAAsyncSelect by a message-only
// window on the window thread, so its data-arrived and closed events come
// as window messages and run there, between the window's other messages.
//
// Construct, use and destroy the host on the thread that runs the window's
// message loop; Adopt is safe from any thread, also from inside an event.
// Each arrival is read at once and handed on in one OnData of at most
// kMaxChunkBytes (the next message reads the rest), so the host never holds
// more than one chunk. The close (by the peer, broken, events that want no
// more) delivers every byte that came before it, then OnClosed(false); the
// idle and whole limits run as window timers and end in OnClosed(true).
// Destroying the host closes the sockets still open without raising their
// events.
#pragma once

#include <winsock2.h>
// winsock2.h before windows.h.
#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "toolkit/mutex.h"
#include "update/connection.h"

namespace xiti {

class WindowSocketHost final : public ConnectionHost {
 public:
  WindowSocketHost();
  ~WindowSocketHost() override;
  WindowSocketHost(const WindowSocketHost&) = delete;
  WindowSocketHost& operator=(const WindowSocketHost&) = delete;

  // fd is the socket as the update task gives it: a Winsock SOCKET in an int.
  void Adopt(int fd, std::shared_ptr<ConnectionEvents> events, ConnectionLimits limits) override;

  // The message-only window (for tests: its messages must be pumped).
  HWND window() const { return window_; }

 private:
  struct Pending {
    SOCKET socket;
    std::shared_ptr<ConnectionEvents> events;
    ConnectionLimits limits;
  };
  struct Connection;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void TakePending();
  void OnSocketMessage(SOCKET socket, WORD event);
  void OnTimer(UINT_PTR timer);
  void Service(Connection* c);
  void Finish(Connection* c, bool timed_out);

  HWND window_ = nullptr;
  bool winsock_started_ = false;
  UINT_PTR next_timer_ = 1;
  // Window thread only.
  std::map<SOCKET, std::unique_ptr<Connection>> connections_;
  std::map<UINT_PTR, SOCKET> timers_;

  Mutex mu_;
  std::vector<Pending> pending_ XITI_GUARDED_BY(mu_);
};

}  // namespace xiti
