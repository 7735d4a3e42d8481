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
  ConnectionReader(std::shared_ptr<ConnectionEvents> events, int idle_limit_ms)
      : events_(std::move(events)), idle_limit_ms_(idle_limit_ms) {}

  void Start(int fd) {
    if (!socket_.setSocketDescriptor(fd)) {
      ::close(fd);
      Finish(false);
      return;
    }
    QObject::connect(&socket_, &QTcpSocket::readyRead, this, [this] { Deliver(); });
    QObject::connect(&socket_, &QTcpSocket::disconnected, this, [this] { Finish(false); });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, this,
                     [this](QAbstractSocket::SocketError) { Finish(false); });
    if (idle_limit_ms_ > 0) {
      idle_.setSingleShot(true);
      QObject::connect(&idle_, &QTimer::timeout, this, [this] { Finish(true); });
      idle_.start(idle_limit_ms_);
    }
    // Bytes (or the close) that came before the adoption are noticed by the
    // socket's own notifier on the next turn of the event loop.
  }

 private:
  void Deliver() {
    if (finished_) return;
    const QByteArray bytes = socket_.readAll();
    if (bytes.isEmpty()) return;
    if (idle_limit_ms_ > 0) idle_.start(idle_limit_ms_);
    events_->OnData(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  }

  void Finish(bool timed_out) {
    if (finished_) return;
    if (!timed_out) Deliver();
    finished_ = true;
    idle_.stop();
    socket_.disconnect(this);
    socket_.abort();
    events_->OnClosed(timed_out);
    deleteLater();
  }

  std::shared_ptr<ConnectionEvents> events_;
  const int idle_limit_ms_;
  QTcpSocket socket_;
  QTimer idle_;
  bool finished_ = false;
};

}  // namespace

void QtConnectionHost::Adopt(int fd, std::shared_ptr<ConnectionEvents> events, int idle_limit_ms) {
  main_thread::Post([fd, events = std::move(events), idle_limit_ms] {
    auto* reader = new ConnectionReader(events, idle_limit_ms);
    reader->Start(fd);
  });
}

}  // namespace xiti
