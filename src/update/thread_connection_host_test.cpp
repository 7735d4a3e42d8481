// SPDX-License-Identifier: Apache-2.0
#include "update/thread_connection_host.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace xiti {
namespace {

// Records the events of one connection.
class Recorder : public ConnectionEvents {
 public:
  // Runs on the host's event thread. An empty chunk, or data after a close, fails the test.
  void OnData(std::string_view bytes) override {
    std::lock_guard<std::mutex> lock(mu_);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(closes_, 0) << "data after the close";
    data_.append(bytes);
    largest_chunk_ = std::max(largest_chunk_, bytes.size());
    threads_.push_back(std::this_thread::get_id());
  }
  bool WantsMore() const override {
    std::lock_guard<std::mutex> lock(mu_);
    // With the default SIZE_MAX it always wants more. After set_wanted(5) and five bytes it
    // returns false, and the host closes the connection.
    return data_.size() < wanted_;
  }
  void set_wanted(size_t n) {
    std::lock_guard<std::mutex> lock(mu_);
    wanted_ = n;
  }
  size_t largest_chunk() {
    std::lock_guard<std::mutex> l(mu_);
    return largest_chunk_;
  }
  void OnClosed(bool timed_out) override {
    std::lock_guard<std::mutex> lock(mu_);
    ++closes_;
    timed_out_ = timed_out;
    threads_.push_back(std::this_thread::get_id());
    cv_.notify_all();
  }
  // Waits for the close (a bound only against a hang).
  bool WaitClosed() {
    std::unique_lock<std::mutex> lock(mu_);
    // Returns false only if no close came within 30 s.
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return closes_ > 0; });
  }
  std::string data() {
    std::lock_guard<std::mutex> l(mu_);
    return data_;
  }
  int closes() {
    std::lock_guard<std::mutex> l(mu_);
    return closes_;
  }
  bool timed_out() {
    std::lock_guard<std::mutex> l(mu_);
    return timed_out_;
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard<std::mutex> l(mu_);
    return threads_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::string data_;
  size_t wanted_ = SIZE_MAX;
  size_t largest_chunk_ = 0;
  int closes_ = 0;
  bool timed_out_ = false;
  std::vector<std::thread::id> threads_;
};

struct Pair {
  int ours = -1;    // handed to the host
  int theirs = -1;  // the test plays the peer
};

// Makes two connected stream sockets: the host gets one, and the test writes or reads at the
// other.
Pair MakePair() {
  int fds[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  return {fds[0], fds[1]};
}

void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    // ASSERT_GT returns only from WriteAll, so a failed write ends the writing but not the test.
    ASSERT_GT(n, 0);
    data.remove_prefix(static_cast<size_t>(n));
  }
}

TEST(ThreadConnectionHost, EveryByteArrivesBeforeTheOneClose) {
  ThreadConnectionHost host;
  // 3 MiB is more than the socket buffer holds, so the writer blocks until the host reads; that is
  // why it runs on its own thread.
  std::string big(3 * 1024 * 1024, '\0');
  // Byte i is (7*i + i/251) mod 256, so a misplaced, lost or repeated piece changes the compared
  // string.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  const Pair p = MakePair();
  auto events = std::make_shared<Recorder>();
  // Zero limits mean neither an idle nor a whole limit, so only the end of the stream closes the
  // socket.
  host.Adopt(p.ours, events, ConnectionLimits{0, 0});
  // The writer closes at once after its last byte.
  std::thread writer([&] {
    WriteAll(p.theirs, "first ");
    WriteAll(p.theirs, big);
    close(p.theirs);
  });
  ASSERT_TRUE(events->WaitClosed());
  writer.join();
  EXPECT_EQ(events->data(), "first " + big);
  EXPECT_EQ(events->closes(), 1);
  EXPECT_FALSE(events->timed_out());
  // However fast the bytes come, no more than a bounded piece is held.
  EXPECT_LE(events->largest_chunk(), kMaxChunkBytes);
}

TEST(ThreadConnectionHost, EventsThatWantNoMoreEndTheConnectionAtOnce) {
  ThreadConnectionHost host;
  const Pair p = MakePair();
  auto events = std::make_shared<Recorder>();
  events->set_wanted(5);
  // The bytes are written before Adopt, so the first readiness already holds all five, and
  // WantsMore turns false after the first OnData.
  WriteAll(p.theirs, "whole");
  host.Adopt(p.ours, events, ConnectionLimits{0, 0});  // no limit: only the stop ends it
  ASSERT_TRUE(events->WaitClosed());
  EXPECT_FALSE(events->timed_out());
  EXPECT_EQ(events->data(), "whole");
  char c;
  EXPECT_EQ(read(p.theirs, &c, 1), 0);  // our end is closed
  close(p.theirs);
}

TEST(ThreadConnectionHost, TheWholeLimitEndsAConnectionThatStillTalks) {
  ThreadConnectionHost host;
  const Pair p = MakePair();
  auto events = std::make_shared<Recorder>();
  // The 50 ms whole limit ends the connection long before the 60 s idle limit could. The peer
  // never closes, so no end of stream comes first.
  host.Adopt(p.ours, events, ConnectionLimits{60000, 50});
  // Far from the idle limit, the whole limit ends it.
  WriteAll(p.theirs, "x");
  ASSERT_TRUE(events->WaitClosed());
  EXPECT_TRUE(events->timed_out());
  EXPECT_EQ(events->closes(), 1);
  close(p.theirs);
}

TEST(ThreadConnectionHost, SilenceEndsAfterTheIdleLimit) {
  ThreadConnectionHost host;
  const Pair quiet = MakePair();
  const Pair talked = MakePair();
  auto quiet_events = std::make_shared<Recorder>();
  auto talked_events = std::make_shared<Recorder>();
  // These bytes push the talked socket's idle deadline back by 20 ms, after which it expires just
  // like the quiet one.
  WriteAll(talked.theirs, "hello");
  host.Adopt(quiet.ours, quiet_events, ConnectionLimits{20, 0});
  host.Adopt(talked.ours, talked_events, ConnectionLimits{20, 0});
  ASSERT_TRUE(quiet_events->WaitClosed());
  ASSERT_TRUE(talked_events->WaitClosed());
  EXPECT_TRUE(quiet_events->timed_out());
  EXPECT_EQ(quiet_events->data(), "");
  EXPECT_TRUE(talked_events->timed_out());
  EXPECT_EQ(talked_events->data(), "hello");
  // The host closed its ends: the peers see the end of the stream.
  char c;
  EXPECT_EQ(read(quiet.theirs, &c, 1), 0);
  EXPECT_EQ(read(talked.theirs, &c, 1), 0);
  close(quiet.theirs);
  close(talked.theirs);
}

TEST(ThreadConnectionHost, AllEventsOnOneThreadThatIsNotTheCallers) {
  ThreadConnectionHost host;
  std::vector<Pair> pairs;
  std::vector<std::shared_ptr<Recorder>> recorders;
  for (int i = 0; i < 3; ++i) {
    pairs.push_back(MakePair());
    recorders.push_back(std::make_shared<Recorder>());
    host.Adopt(pairs.back().ours, recorders.back(), ConnectionLimits{0, 0});
  }
  for (int i = 0; i < 3; ++i) {
    WriteAll(pairs[i].theirs, "connection " + std::to_string(i));
    // Half-closing gives the host the end of the stream after the data, so each socket closes with
    // OnClosed(false) and no limit is involved.
    shutdown(pairs[i].theirs, SHUT_WR);
  }
  std::vector<std::thread::id> seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(recorders[i]->WaitClosed());
    EXPECT_EQ(recorders[i]->data(), "connection " + std::to_string(i));
    for (auto id : recorders[i]->threads()) seen.push_back(id);
    close(pairs[i].theirs);
  }
  ASSERT_FALSE(seen.empty());
  // Every data and close event of all three sockets came from one thread, and that thread is not
  // the test's.
  for (auto id : seen) {
    EXPECT_EQ(id, seen.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(ThreadConnectionHost, GoingAwayClosesWithoutEvents) {
  const Pair p = MakePair();
  auto events = std::make_shared<Recorder>();
  {
    ThreadConnectionHost host;
    host.Adopt(p.ours, events, ConnectionLimits{0, 0});
    // A negative fd makes Adopt return at once, and it is never watched.
    host.Adopt(-1, std::make_shared<Recorder>(), ConnectionLimits{0, 0});  // nothing to watch
  }
  // Destroying the host closed the socket without OnClosed, whether it was still pending or
  // already watched.
  EXPECT_EQ(events->closes(), 0);
  char c;
  // The read returns 0 because the host closed its end.
  EXPECT_EQ(read(p.theirs, &c, 1), 0);
  close(p.theirs);
}

}  // namespace
}  // namespace xiti
