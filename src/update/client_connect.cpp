// SPDX-License-Identifier: Apache-2.0
// Connecting by name or address, the same on every system; the sockets
// themselves are in client_connect_posix.cpp and client_connect_win32.cpp.
#include "update/client_connect.h"

#include <cstdint>
#include <string>

#include "update/socket_api.h"

namespace xiti {

int ClientConnect(std::string_view host, int port, int timeout_ms) {
  // An empty host has nothing to connect to, and a NUL byte would cut the name short once it goes
  // to the C calls as c_str(), so both are refused.
  if (host.empty() || host.find('\0') != std::string_view::npos) return -1;
  if (port <= 0) port = 1;
  if (port > 65535) return -1;
  if (!os::StartSockets()) return -1;
  const std::string name(host);

  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, name.c_str(), &v4.sin_addr) == 1) {
    return os::ConnectTo(reinterpret_cast<const sockaddr*>(&v4), sizeof v4, timeout_ms);
  }

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // A failed lookup or an empty result gives -1. Only the first address found is tried.
  if (getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0 || !found) return -1;
  const int fd =
      os::ConnectTo(found->ai_addr, static_cast<socklen_t>(found->ai_addrlen), timeout_ms);
  // The list is freed only after ConnectTo, because found->ai_addr points into it.
  freeaddrinfo(found);
  return fd;
}

}  // namespace xiti
