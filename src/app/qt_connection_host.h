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
  // Arriving bytes go to events->OnData; the close (by the peer, an error, or
  // idle_limit_ms of silence when it is above 0) delivers what is still
  // buffered and then calls events->OnClosed once. A socket that cannot be
  // adopted is closed and reported closed at once.
  void Adopt(int fd, std::shared_ptr<ConnectionEvents> events, int idle_limit_ms) override;
};

}  // namespace xiti
