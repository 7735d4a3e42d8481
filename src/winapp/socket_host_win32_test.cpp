// SPDX-License-Identifier: Apache-2.0
// The window's socket host against the scripted HTTP server on 127.0.0.1:
// the test thread is the window thread and pumps its messages while it
// waits.
#include "winapp/socket_host_win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "test_http_server.h"
#include "update/client_connect.h"

namespace xiti {
namespace {

using testing::HttpResponse;
using testing::Pause;
using testing::ScriptedServer;
using testing::Send;
using testing::SendRepeated;
using testing::Silent;

// Runs the thread's messages until done() or the bound (against hangs)
// passes; false when the bound passed.
bool PumpUntil(const std::function<bool()>& done, int bound_ms = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
  }
}

// Records the events, and checks the promises of the interface as they come.
class Recorder : public ConnectionEvents {
 public:
  explicit Recorder(size_t stop_after = SIZE_MAX) : stop_after_(stop_after) {}

  void OnData(std::string_view bytes) override {
    if (GetCurrentThreadId() != thread_) wrong_thread = true;
    if (closes > 0) data_after_close = true;
    if (bytes.empty() || bytes.size() > kMaxChunkBytes) bad_chunk = true;
    if (depth_++ > 0) overlapped = true;
    ++chunks;
    received.append(bytes);
    if (during_data) during_data();
    --depth_;
  }
  bool WantsMore() const override { return received.size() < stop_after_; }
  void OnClosed(bool timed_out_now) override {
    if (GetCurrentThreadId() != thread_) wrong_thread = true;
    ++closes;
    timed_out = timed_out_now;
    if (on_closed) on_closed();
  }

  std::string received;
  size_t chunks = 0;
  int closes = 0;
  bool timed_out = false;
  bool wrong_thread = false;
  bool data_after_close = false;
  bool bad_chunk = false;
  bool overlapped = false;
  std::function<void()> during_data;
  std::function<void()> on_closed;

 private:
  const DWORD thread_ = GetCurrentThreadId();
  const size_t stop_after_;
  int depth_ = 0;
};

// A connected socket that has sent its request to the server.
int Request(ScriptedServer& server) {
  const int fd = ClientConnect("127.0.0.1", server.port(), 5000);
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(ClientSend(fd, "GET /package.zip HTTP/1.0\r\n\r\n"));
  return fd;
}

void ExpectWellBehaved(const Recorder& r) {
  EXPECT_FALSE(r.wrong_thread);
  EXPECT_FALSE(r.data_after_close);
  EXPECT_FALSE(r.bad_chunk);
  EXPECT_FALSE(r.overlapped);
}

TEST(WindowSocketHost, DeliversALargeAnswerInBoundedChunksThenClosesOnce) {
  ScriptedServer server;
  const std::string block(1000, 'x');
  const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 3000000\r\n\r\n";
  server.Serve({Send(head), SendRepeated(block, 3000)});
  WindowSocketHost host;
  auto events = std::make_shared<Recorder>();
  host.Adopt(Request(server), events, {});
  ASSERT_TRUE(PumpUntil([&] { return events->closes > 0; }));
  ExpectWellBehaved(*events);
  EXPECT_EQ(events->closes, 1);
  EXPECT_FALSE(events->timed_out);
  ASSERT_EQ(events->received.size(), head.size() + 3000000);
  EXPECT_EQ(events->received.substr(0, head.size()), head);
  EXPECT_EQ(events->received.find_first_not_of('x', head.size()), std::string::npos);
  EXPECT_GT(events->chunks, 3000000 / kMaxChunkBytes);
}

TEST(WindowSocketHost, AnAnswerThatEndedBeforeTheAdoptionIsDeliveredWhole) {
  ScriptedServer server;
  const std::string answer = HttpResponse("200 OK", "ok");
  server.Serve({Send(answer)});
  const int fd = Request(server);
  // The whole answer and the close are waiting before the host sees the
  // socket: readable and then, read with MSG_PEEK, complete.
  const SOCKET s = static_cast<SOCKET>(static_cast<unsigned>(fd));
  std::string peeked(answer.size() + 1, '\0');
  for (int i = 0; i < 1000; ++i) {
    WSAPOLLFD p{s, POLLRDNORM, 0};
    ASSERT_GE(WSAPoll(&p, 1, 5000), 0);
    if (recv(s, peeked.data(), static_cast<int>(peeked.size()), MSG_PEEK) ==
        static_cast<int>(answer.size())) {
      break;
    }
  }
  WindowSocketHost host;
  auto events = std::make_shared<Recorder>();
  host.Adopt(fd, events, {});
  ASSERT_TRUE(PumpUntil([&] { return events->closes > 0; }));
  ExpectWellBehaved(*events);
  EXPECT_EQ(events->received, answer);
  EXPECT_EQ(events->closes, 1);
  EXPECT_FALSE(events->timed_out);
}

TEST(WindowSocketHost, EventsThatWantNoMoreEndTheConnectionAtOnce) {
  ScriptedServer server;
  // Far more than a chunk, then the server stays silent with the
  // connection open: only the host can end it.
  server.Serve({SendRepeated(std::string(4096, 'y'), 1024), Silent()});
  WindowSocketHost host;
  auto events = std::make_shared<Recorder>(/*stop_after=*/1);
  host.Adopt(Request(server), events, {});
  ASSERT_TRUE(PumpUntil([&] { return events->closes > 0; }));
  ExpectWellBehaved(*events);
  EXPECT_EQ(events->chunks, 1u);
  EXPECT_EQ(events->closes, 1);
  EXPECT_FALSE(events->timed_out);
  // Nothing more comes later.
  const size_t had = events->received.size();
  auto later = std::make_shared<Recorder>();
  server.Serve({Send(HttpResponse("200 OK", "next"))});
  host.Adopt(Request(server), later, {});
  ASSERT_TRUE(PumpUntil([&] { return later->closes > 0; }));
  EXPECT_EQ(events->received.size(), had);
  EXPECT_EQ(events->closes, 1);
}

TEST(WindowSocketHost, TimeLimitsEndTheConnectionAsTimedOut) {
  struct Case {
    const char* name;
    testing::ServerScript script;
    ConnectionLimits limits;
    bool timed_out;
  };
  std::vector<Case> cases;
  // Silent after the first bytes: the idle limit passes.
  cases.push_back({"idle", {Send("HTTP/1.0 200 OK\r\n"), Silent()}, {300, 0}, true});
  // Bytes keep coming, each well within the idle limit, but the whole
  // limit passes.
  testing::ServerScript trickle;
  for (int i = 0; i < 200; ++i) {
    trickle.push_back(Send("z"));
    trickle.push_back(Pause(50));
  }
  trickle.push_back(Silent());
  cases.push_back({"whole", trickle, {2000, 600}, true});
  // Pauses shorter than the idle limit do not end a connection.
  cases.push_back({"pauses within the limit",
                   {Send("a"), Pause(100), Send("b"), Pause(100), Send("c")},
                   {2000, 0},
                   false});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    server.Serve(c.script);
    WindowSocketHost host;
    auto events = std::make_shared<Recorder>();
    host.Adopt(Request(server), events, c.limits);
    ASSERT_TRUE(PumpUntil([&] { return events->closes > 0; }));
    ExpectWellBehaved(*events);
    EXPECT_EQ(events->timed_out, c.timed_out);
    EXPECT_FALSE(events->received.empty());
    if (!c.timed_out) {
      EXPECT_EQ(events->received, "abc");
    } else {
      EXPECT_LT(events->received.size(), 200u);  // ended before the script did
    }
    // Once closed it stays closed: pump a little longer.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(events->closes, 1);
  }
}

TEST(WindowSocketHost, AdoptsFromOtherThreadsAndFromInsideAnEvent) {
  ScriptedServer server;
  for (int i = 0; i < 3; ++i) server.Serve({Send(HttpResponse("200 OK", "n" + std::to_string(i)))});
  WindowSocketHost host;
  auto first = std::make_shared<Recorder>();
  auto second = std::make_shared<Recorder>();
  auto third = std::make_shared<Recorder>();
  // The first is handed over by a task thread, as the update task does; its
  // close adopts the second, whose close adopts the third.
  first->on_closed = [&] { host.Adopt(Request(server), second, {}); };
  second->on_closed = [&] { host.Adopt(Request(server), third, {}); };
  std::thread task([&] { host.Adopt(Request(server), first, {}); });
  task.join();
  ASSERT_TRUE(PumpUntil([&] { return third->closes > 0; }));
  for (const auto& r : {first, second, third}) {
    ExpectWellBehaved(*r);
    EXPECT_EQ(r->closes, 1);
    EXPECT_NE(r->received.find("\r\n\r\nn"), std::string::npos);
  }
}

// An event that runs a nested message loop (a message box would) gets no
// event of the same connection inside it; what came meanwhile follows after
// it, in order, and the close last.
TEST(WindowSocketHost, MessagesDuringANestedLoopWaitForTheEventToReturn) {
  ScriptedServer server;
  server.Serve({Send("first"), Pause(100), Send("second"), Pause(100), Send("third")});
  WindowSocketHost host;
  auto events = std::make_shared<Recorder>();
  bool nested = false;
  events->during_data = [&] {
    if (nested) return;
    nested = true;
    // Long enough for the rest and the close to arrive.
    PumpUntil([] { return false; }, 600);
  };
  host.Adopt(Request(server), events, {});
  ASSERT_TRUE(PumpUntil([&] { return events->closes > 0; }));
  ExpectWellBehaved(*events);
  EXPECT_EQ(events->received, "firstsecondthird");
  EXPECT_EQ(events->closes, 1);
}

TEST(WindowSocketHost, DestroyingTheHostClosesOpenSocketsWithoutEvents) {
  ScriptedServer server;
  server.Serve({Send("partial"), Silent()});
  auto events = std::make_shared<Recorder>();
  {
    WindowSocketHost host;
    host.Adopt(Request(server), events, {});
    ASSERT_TRUE(PumpUntil([&] { return !events->received.empty(); }));
    // A socket adopted but not yet taken up by the window thread.
    host.Adopt(Request(server), events, {});
  }
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(events->received, "partial");
  EXPECT_EQ(events->closes, 0);
}

TEST(WindowSocketHost, ASocketThatCannotBeWatchedIsReportedClosed) {
  WindowSocketHost host;
  auto events = std::make_shared<Recorder>();
  // A handle that is no socket at all.
  const SOCKET none = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(none, INVALID_SOCKET);
  closesocket(none);
  host.Adopt(static_cast<int>(none), events, {});
  ASSERT_TRUE(PumpUntil([&] { return events->closes > 0; }));
  EXPECT_EQ(events->closes, 1);
  EXPECT_FALSE(events->timed_out);
  EXPECT_TRUE(events->received.empty());
}

}  // namespace
}  // namespace xiti
