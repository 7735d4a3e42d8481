// SPDX-License-Identifier: Apache-2.0
// The system's socket headers, and the few calls whose names differ, for the
// parts of the download's TCP client that are the same on every system.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace xiti::os {

// Makes the system's sockets ready for use (once per process); false when
// they cannot be.
bool StartSockets();
// A new socket connected to the address within timeout_ms (0: no limit), in
// blocking mode; -1 when it cannot be made or connected.
int ConnectTo(const sockaddr* address, socklen_t length, int timeout_ms);

}  // namespace xiti::os
