// SPDX-License-Identifier: Apache-2.0
#include "app/qt_connection_host.h"

#include <unistd.h>
#include <QTcpSocket>
#include <QTimer>

#include "app/main_thread.h"

namespace xiti {
namespace {

// One adopted connection; deletes itself once it has reported the close.
class ConnectionReader : public QObject {
 public:
  ConnectionReader(std::shared_ptr<ConnectionEvents> events, ConnectionLimits limits)
      : events_(std::move(events)), limits_(limits) {}

  void Start(int fd) {
    if (!socket_.setSocketDescriptor(fd)) {
      ::close(fd);
      Finish(false);
      return;
    }
    // Qt reads no more from the socket while its buffer is full.
    socket_.setReadBufferSize(static_cast<qint64>(kMaxChunkBytes));
    QObject::connect(&socket_, &QTcpSocket::readyRead, this, [this] {
      if (!Deliver()) Finish(false);
    });
    QObject::connect(&socket_, &QTcpSocket::disconnected, this, [this] { Finish(false); });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, this,
                     [this](QAbstractSocket::SocketError) { Finish(false); });
    if (limits_.idle_ms > 0) {
      idle_.setSingleShot(true);
      QObject::connect(&idle_, &QTimer::timeout, this, [this] { Finish(true); });
      idle_.start(limits_.idle_ms);
    }
    if (limits_.whole_ms > 0) {
      whole_.setSingleShot(true);
      QObject::connect(&whole_, &QTimer::timeout, this, [this] { Finish(true); });
      whole_.start(limits_.whole_ms);
    }
    // Bytes (or the close) that came before the adoption are noticed by the
    // socket's own notifier on the next turn of the event loop.
  }

 private:
  // Hands over what the socket buffered; false when the events want no more.
  bool Deliver() {
    if (finished_) return false;
    const QByteArray bytes = socket_.read(static_cast<qint64>(kMaxChunkBytes));
    if (bytes.isEmpty()) return true;
    if (limits_.idle_ms > 0) idle_.start(limits_.idle_ms);
    events_->OnData(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return events_->WantsMore();
  }

  void Finish(bool timed_out) {
    if (finished_) return;
    if (!timed_out) {
      while (socket_.bytesAvailable() > 0 && Deliver()) {
      }
    }
    finished_ = true;
    idle_.stop();
    whole_.stop();
    socket_.disconnect(this);
    socket_.abort();
    events_->OnClosed(timed_out);
    deleteLater();
  }

  std::shared_ptr<ConnectionEvents> events_;
  const ConnectionLimits limits_;
  QTcpSocket socket_;
  QTimer idle_;
  QTimer whole_;
  bool finished_ = false;
};

}  // namespace

void QtConnectionHost::Adopt(int fd, std::shared_ptr<ConnectionEvents> events,
                             ConnectionLimits limits) {
  main_thread::Post([fd, events = std::move(events), limits] {
    auto* reader = new ConnectionReader(events, limits);
    reader->Start(fd);
  });
}

}  // namespace xiti
