// SPDX-License-Identifier: Apache-2.0
// The download's connection in the window: a real TCP connection on
// 127.0.0.1, adopted from a background thread, its events on the window
// thread in arrival order.
#include "app/qt_connection_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "app/main_thread.h"

namespace xiti {
namespace {

// Records the events; checks that each arrives on the window thread.
class Recorder : public ConnectionEvents {
 public:
  void OnData(std::string_view bytes) override {
    if (!main_thread::IsCurrent()) off_thread = true;
    if (closes > 0) data_after_close = true;
    data.append(bytes);
    ++chunks;
    largest_chunk = std::max(largest_chunk, bytes.size());
  }
  bool WantsMore() const override { return data.size() < wanted; }
  void OnClosed(bool timed_out) override {
    if (!main_thread::IsCurrent()) off_thread = true;
    ++closes;
    this->timed_out = timed_out;
  }

  std::string data;
  size_t wanted = SIZE_MAX;  // bytes after which it wants no more
  size_t largest_chunk = 0;
  int chunks = 0;
  int closes = 0;
  bool timed_out = false;
  bool off_thread = false;
  bool data_after_close = false;
};

// A connected pair: the client end (to adopt) and the server end (the test
// plays the server).
struct Pair {
  int client = -1;
  int server = -1;
};

Pair Connect() {
  Pair p;
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(listener);
    return p;
  }
  p.client = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(p.client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    p.server = accept(listener, nullptr, nullptr);
  }
  close(listener);
  return p;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Hands the socket over from another thread, as the update task does.
void AdoptFromATask(QtConnectionHost& host, int fd, std::shared_ptr<Recorder> events, int idle,
                    int whole = 0) {
  std::thread([&host, fd, events, idle, whole] {
    host.Adopt(fd, events, ConnectionLimits{idle, whole});
  }).join();
}

}  // namespace

class QtConnectionHostTest : public QObject {
  Q_OBJECT

 private:
  QtConnectionHost host_;

 private slots:
  void chunksThenClose() {
    Pair p = Connect();
    QVERIFY(p.server >= 0);
    auto events = std::make_shared<Recorder>();
    AdoptFromATask(host_, p.client, events, 0);
    QVERIFY(SendAll(p.server, "HTTP/1.0 200 OK\r\nContent-Type: x\r\n\r\nab"));
    QTRY_COMPARE(events->data, std::string("HTTP/1.0 200 OK\r\nContent-Type: x\r\n\r\nab"));
    QVERIFY(SendAll(p.server, std::string("c\0d", 3)));
    QTRY_COMPARE(events->data.size(), size_t{41});
    QCOMPARE(events->closes, 0);
    close(p.server);
    QTRY_COMPARE(events->closes, 1);
    QVERIFY(!events->timed_out);
    QCOMPARE(events->data.substr(38), std::string("c\0d", 3));
    QTest::qWait(20);
    QCOMPARE(events->closes, 1);
    QVERIFY(!events->off_thread);
    QVERIFY(!events->data_after_close);
  }

  void bytesSentBeforeTheHandOverAreDelivered() {
    Pair p = Connect();
    QVERIFY(p.server >= 0);
    QVERIFY(SendAll(p.server, "all of it"));
    close(p.server);
    auto events = std::make_shared<Recorder>();
    AdoptFromATask(host_, p.client, events, 0);
    QTRY_COMPARE(events->closes, 1);
    QCOMPARE(events->data, std::string("all of it"));
    QVERIFY(!events->timed_out);
    QVERIFY(!events->data_after_close);
  }

  void aLargeBodyArrivesWholeAndInOrder() {
    Pair p = Connect();
    QVERIFY(p.server >= 0);
    auto events = std::make_shared<Recorder>();
    AdoptFromATask(host_, p.client, events, 0);
    std::string body;
    for (int i = 0; i < 3 * 1024 * 1024; ++i)
      body.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
    std::thread server([&] {
      SendAll(p.server, body);
      close(p.server);
    });
    QTRY_COMPARE_WITH_TIMEOUT(events->closes, 1, 60000);
    server.join();
    QCOMPARE(events->data.size(), body.size());
    QVERIFY(events->data == body);
    QVERIFY(events->chunks > 1);
    // Never more than a bounded piece held at once, however fast it comes.
    QVERIFY(events->largest_chunk <= kMaxChunkBytes);
    QVERIFY(!events->off_thread);
  }

  void eventsThatWantNoMoreEndTheConnectionAtOnce() {
    Pair p = Connect();
    QVERIFY(p.server >= 0);
    auto events = std::make_shared<Recorder>();
    events->wanted = 5;
    AdoptFromATask(host_, p.client, events, 0);
    QVERIFY(SendAll(p.server, "whole"));
    // The server keeps the connection open; the host closes it itself.
    QTRY_COMPARE(events->closes, 1);
    QVERIFY(!events->timed_out);
    QCOMPARE(events->data, std::string("whole"));
    char c;
    QCOMPARE(recv(p.server, &c, 1, 0), ssize_t{0});
    close(p.server);
  }

  void aWholeLimitEndsATrickle() {
    Pair p = Connect();
    QVERIFY(p.server >= 0);
    auto events = std::make_shared<Recorder>();
    AdoptFromATask(host_, p.client, events, 60000, 100);
    QVERIFY(SendAll(p.server, "a"));
    QTRY_COMPARE(events->closes, 1);  // long before the idle limit
    QVERIFY(events->timed_out);
    close(p.server);
  }

  void silenceEndsTheConnection() {
    Pair p = Connect();
    QVERIFY(p.server >= 0);
    auto events = std::make_shared<Recorder>();
    AdoptFromATask(host_, p.client, events, 50);
    QVERIFY(SendAll(p.server, "first"));
    QTRY_COMPARE(events->closes, 1);
    QVERIFY(events->timed_out);
    QCOMPARE(events->data, std::string("first"));
    // Our end is closed: the server reads the end of the stream.
    char c;
    QCOMPARE(recv(p.server, &c, 1, 0), ssize_t{0});
    close(p.server);
    QTest::qWait(20);
    QCOMPARE(events->closes, 1);
  }

  void aSocketThatCannotBeAdoptedIsReportedClosed() {
    auto events = std::make_shared<Recorder>();
    AdoptFromATask(host_, -1, events, 1000);
    QTRY_COMPARE(events->closes, 1);
    QVERIFY(!events->timed_out);
    QCOMPARE(events->chunks, 0);
  }
};

}  // namespace xiti

QTEST_MAIN(xiti::QtConnectionHostTest)
#include "qt_connection_host_test.moc"
