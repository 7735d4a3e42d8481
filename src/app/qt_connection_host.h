// SPDX-License-Identifier: Apache-2.0
// The download's client connection in the window: a connected socket handed
// over by the update task is adopted by a QTcpSocket on the window thread,
// which raises the data and close events there, in arrival order.
//
// Adopt is safe from any thread; the events run on the window thread only.
#pragma once

#include "update/connection.h"

namespace xiti {

class QtConnectionHost : public ConnectionHost {
 public:
  // Arriving bytes go to events->OnData, at most kMaxChunkBytes buffered at a
  // time; the close (by the peer, an error, events that want no more, or a
  // time limit) delivers what is still buffered (unless a limit passed) and
  // then calls events->OnClosed once. A socket that cannot be adopted is
  // closed and reported closed at once.
  void Adopt(int fd, std::shared_ptr<ConnectionEvents> events, ConnectionLimits limits) override;
};

}  // namespace xiti
