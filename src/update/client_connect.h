// SPDX-License-Identifier: Apache-2.0
// The download's TCP client: connecting to a host by name or dotted IPv4
// address, and sending the request, both blocking the calling task.
//
// Free functions without shared state; safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xiti {

// Connects to host:port (a port of 0 or below is taken as 1). A dotted IPv4
// address is used as it is, any other host is looked up and its first
// address used. Gives the connected socket (blocking mode, close-on-exec),
// or -1 when the host is empty or unknown, the connection is refused, or it
// is not made within timeout_ms (when above 0).
int ClientConnect(std::string_view host, int port, int timeout_ms);

// Sends every byte of data; false on an error (the peer gone, for one).
bool ClientSend(int fd, std::string_view data);
// Closes a socket that ClientConnect gave; -1 does nothing.
void ClientClose(int fd);

// For the host that watches connected sockets (one implementation per
// system: client_connect_posix.cpp, client_connect_win32.cpp).
//
// Reads what the socket holds now: first as much as it reports waiting (at
// least one byte), then more in pieces of up to 1024 bytes until nothing is
// left or max_bytes are read; what is left waits for the next call. ended:
// the peer closed or the connection broke.
std::string ClientReceive(int fd, size_t max_bytes, bool* ended);
// Waits until a socket has something to read or has ended, the waker was
// woken, or wait_ms passed (-1: no limit). readable[i] answers for fds[i].
// Gives the number of ready sockets, 0 when none, -1 on an error.
int ClientWait(int waker, const std::vector<int>& fds, int wait_ms, std::vector<bool>* readable);
// A waker for ClientWait, -1 when the system has none (the host then looks
// every 100 ms); ClientWake wakes a waiting ClientWait.
int ClientMakeWaker();
void ClientWake(int waker);
void ClientCloseWaker(int waker);

}  // namespace xiti
