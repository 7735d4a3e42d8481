// SPDX-License-Identifier: Apache-2.0
#include "winapp/socket_host_win32.h"

#include <algorithm>
#include <string>
#include <utility>

namespace xiti {
namespace {

constexpr UINT kAdoptMessage = WM_APP + 1;   // pending_ holds new sockets
constexpr UINT kSocketMessage = WM_APP + 2;  // WSAAsyncSelect: wparam socket, lparam event
constexpr wchar_t kClassName[] = L"XitiSocketHost";

SOCKET AsSocket(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }

// Reads what the socket holds now, at most kMaxChunkBytes; the socket is
// non-blocking under WSAAsyncSelect, so the reads stop when nothing is left.
// ended: the peer closed or the connection broke.
std::string Receive(SOCKET socket, bool* ended) {
  *ended = false;
  u_long waiting = 0;
  if (ioctlsocket(socket, FIONREAD, &waiting) != 0 || waiting < 1) waiting = 1;
  size_t want = std::min<size_t>(waiting, kMaxChunkBytes);
  std::string data;
  for (;;) {
    const size_t old = data.size();
    want = std::min(want, kMaxChunkBytes - old);
    if (want == 0) break;
    data.resize(old + want);
    const int n = recv(socket, data.data() + old, static_cast<int>(want), 0);
    if (n > 0) {
      data.resize(old + static_cast<size_t>(n));
      want = 16 * 1024;
      continue;
    }
    data.resize(old);
    if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) *ended = true;
    break;
  }
  return data;
}

void RegisterWindowClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = kClassName;
    return RegisterClassExW(&c) != 0;
  }();
  (void)registered;  // a failure shows as no window
}

}  // namespace

struct WindowSocketHost::Connection {
  SOCKET socket;
  std::shared_ptr<ConnectionEvents> events;
  ConnectionLimits limits;
  UINT_PTR idle_timer = 0;
  UINT_PTR whole_timer = 0;
  // A nested message loop inside an event (a message box, say) may bring
  // this connection's messages; they are noted here and taken up when the
  // event returns, so events never overlap and keep their order.
  bool in_event = false;
  bool again = false;        // a read message came during the event
  bool peer_closed = false;  // a close message came: read to the end
  bool timed_out = false;    // a limit passed during the event
};

WindowSocketHost::WindowSocketHost() {
  WSADATA data{};
  winsock_started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  RegisterWindowClass(&WindowProc);
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WindowSocketHost::~WindowSocketHost() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);  // drops the messages still queued for it
  }
  for (auto& [socket, connection] : connections_) closesocket(socket);
  MutexLock lock(&mu_);
  for (const Pending& p : pending_) closesocket(p.socket);
  if (winsock_started_) WSACleanup();
}

void WindowSocketHost::Adopt(int fd, std::shared_ptr<ConnectionEvents> events,
                             ConnectionLimits limits) {
  if (fd < 0) return;
  const SOCKET socket = AsSocket(fd);
  if (!events) {
    closesocket(socket);
    return;
  }
  {
    MutexLock lock(&mu_);
    pending_.push_back(Pending{socket, std::move(events), limits});
  }
  // Without a window (it could not be made) the socket waits in pending_
  // for the destructor.
  if (window_) PostMessageW(window_, kAdoptMessage, 0, 0);
}

LRESULT CALLBACK WindowSocketHost::WindowProc(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  auto* host = reinterpret_cast<WindowSocketHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (host) {
    switch (message) {
      case kAdoptMessage:
        host->TakePending();
        return 0;
      case kSocketMessage:
        host->OnSocketMessage(static_cast<SOCKET>(wparam), WSAGETSELECTEVENT(lparam));
        return 0;
      case WM_TIMER:
        host->OnTimer(static_cast<UINT_PTR>(wparam));
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void WindowSocketHost::TakePending() {
  std::vector<Pending> taken;
  {
    MutexLock lock(&mu_);
    taken.swap(pending_);
  }
  for (Pending& p : taken) {
    if (WSAAsyncSelect(p.socket, window_, kSocketMessage, FD_READ | FD_CLOSE) != 0) {
      closesocket(p.socket);
      p.events->OnClosed(false);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->socket = p.socket;
    c->events = std::move(p.events);
    c->limits = p.limits;
    if (p.limits.idle_ms > 0) {
      c->idle_timer = next_timer_++;
      timers_[c->idle_timer] = p.socket;
      SetTimer(window_, c->idle_timer, static_cast<UINT>(p.limits.idle_ms), nullptr);
    }
    if (p.limits.whole_ms > 0) {
      c->whole_timer = next_timer_++;
      timers_[c->whole_timer] = p.socket;
      SetTimer(window_, c->whole_timer, static_cast<UINT>(p.limits.whole_ms), nullptr);
    }
    connections_[p.socket] = std::move(c);
    // Bytes, or the close, that came before the adoption: one look now
    // rather than trusting the select to report a state that is already
    // there.
    PostMessageW(window_, kSocketMessage, static_cast<WPARAM>(p.socket), FD_READ);
  }
}

void WindowSocketHost::OnSocketMessage(SOCKET socket, WORD event) {
  // A message of a socket closed meanwhile finds nothing, or (its handle
  // given again to a new socket) a connection whose read finds no bytes and
  // no end: neither does anything.
  const auto found = connections_.find(socket);
  if (found == connections_.end()) return;
  Connection* c = found->second.get();
  if (event == FD_CLOSE) c->peer_closed = true;
  if (c->in_event) {
    c->again = true;
    return;
  }
  Service(c);
}

void WindowSocketHost::OnTimer(UINT_PTR timer) {
  KillTimer(window_, timer);  // window timers repeat
  const auto found = timers_.find(timer);
  if (found == timers_.end()) return;
  const auto connection = connections_.find(found->second);
  timers_.erase(found);
  if (connection == connections_.end()) return;
  Connection* c = connection->second.get();
  if (c->in_event) {
    c->timed_out = true;
    return;
  }
  Finish(c, true);
}

void WindowSocketHost::Service(Connection* c) {
  for (;;) {
    c->again = false;
    bool ended = false;
    const std::string data = Receive(c->socket, &ended);
    if (!data.empty()) {
      if (c->idle_timer) {
        SetTimer(window_, c->idle_timer, static_cast<UINT>(c->limits.idle_ms), nullptr);
      }
      c->in_event = true;
      c->events->OnData(data);
      c->in_event = false;
      if (c->timed_out) return Finish(c, true);
      if (!c->events->WantsMore()) return Finish(c, false);
    }
    if (ended) return Finish(c, false);
    if (data.empty()) {
      // Nothing to read and no end: a close message of an earlier socket
      // with the same handle, or one already taken up.
      c->peer_closed = false;
      return;
    }
    // After a close every byte is read now (no more read messages come);
    // otherwise the next read message brings the rest.
    if (!c->peer_closed && !c->again) return;
  }
}

void WindowSocketHost::Finish(Connection* c, bool timed_out) {
  if (c->idle_timer) {
    KillTimer(window_, c->idle_timer);
    timers_.erase(c->idle_timer);
  }
  if (c->whole_timer) {
    KillTimer(window_, c->whole_timer);
    timers_.erase(c->whole_timer);
  }
  const SOCKET socket = c->socket;
  WSAAsyncSelect(socket, window_, 0, 0);
  closesocket(socket);
  const std::shared_ptr<ConnectionEvents> events = std::move(c->events);
  connections_.erase(socket);  // c is gone from here on
  events->OnClosed(timed_out);
}

}  // namespace xiti
