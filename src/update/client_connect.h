// SPDX-License-Identifier: Apache-2.0
// The download's TCP client: connecting to a host by name or dotted IPv4
// address, and sending the request, both blocking the calling task.
//
// Free functions without shared state; safe to call from any thread.
#pragma once

#include <string_view>

namespace xiti {

// Connects to host:port (a port of 0 or below is taken as 1). A dotted IPv4
// address is used as it is, any other host is looked up and its first
// address used. Gives the connected socket (blocking mode, close-on-exec),
// or -1 when the host is empty or unknown, the connection is refused, or it
// is not made within timeout_ms (when above 0).
int ClientConnect(std::string_view host, int port, int timeout_ms);

// Sends every byte of data; false on an error (the peer gone, for one).
bool ClientSend(int fd, std::string_view data);

}  // namespace xiti
