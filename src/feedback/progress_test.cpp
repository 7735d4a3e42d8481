// SPDX-License-Identifier: Apache-2.0
#include "feedback/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() {
    fields_.SetUtf8(field::提示编辑框, "可生成习题");
    // The listener is called on whichever thread begins or ends a work.
    progress_.SetBusyListener([this] {
      const bool busy = progress_.Busy();
      std::lock_guard<std::mutex> lock(mu_);
      busy_seen_.push_back(busy);
    });
  }

  std::string Status() { return fields_.Utf8(field::提示编辑框); }

  testing::MemoryFields fields_;
  Progress progress_{fields_};
  std::mutex mu_;
  std::vector<bool> busy_seen_;  // guarded by mu_
};

TEST_F(ProgressTest, ShowsWorkAndRestoresTheStatusFromBeforeUnlessAnOutcomeWasWritten) {
  progress_.Begin(G("正在处理…"));
  EXPECT_TRUE(progress_.Busy());
  EXPECT_EQ(Status(), "正在处理…");
  progress_.Show(G("已下载5KB"));
  EXPECT_EQ(Status(), "已下载5KB");
  progress_.End();
  EXPECT_FALSE(progress_.Busy());
  EXPECT_EQ(Status(), "可生成习题");

  progress_.Begin(G("正在处理…"));
  fields_.SetUtf8(field::提示编辑框, "总数:12");
  progress_.End();
  EXPECT_EQ(Status(), "总数:12");
  EXPECT_EQ(busy_seen_, (std::vector<bool>{true, false, true, false}));

  progress_.Show(G("已下载9KB"));  // no work runs: ignored
  progress_.End();
  EXPECT_EQ(Status(), "总数:12");
}

TEST_F(ProgressTest, OverlappingWorksEndWithTheStatusFromBeforeTheFirst) {
  progress_.Begin(G("正在检查更新…"));
  progress_.Begin(G("正在处理…"));
  progress_.End();
  EXPECT_TRUE(progress_.Busy());
  EXPECT_EQ(Status(), "正在处理…");
  progress_.End();
  EXPECT_EQ(Status(), "可生成习题");
  EXPECT_EQ(busy_seen_, (std::vector<bool>{true, false}));

  // A work that begins while the last one's progress text still shows
  // does not take that text for the status to come back to.
  progress_.Begin(G("正在处理…"));
  progress_.End();
  fields_.SetUtf8(field::提示编辑框, "正在处理…");
  progress_.Begin(G("正在处理…"));
  progress_.End();
  EXPECT_EQ(Status(), "可生成习题");
}

TEST_F(ProgressTest, ScopesFromManyThreadsLeaveNothingRunning) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 200; ++i) {
        ProgressScope work(progress_);
        if (i % 3 != 0) work.Begin(G(i % 2 == 0 ? "正在处理…" : "正在检查更新…"));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(progress_.Busy());
  EXPECT_EQ(Status(), "可生成习题");
}

}  // namespace
}  // namespace xiti
