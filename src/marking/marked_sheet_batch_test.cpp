// SPDX-License-Identifier: Apache-2.0
#include "marking/marked_sheet_batch.h"

#include <gtest/gtest.h>

#include <utility>

#include "marking/recorded_marking.h"
#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

// In each bank line, the first text after the question is the right answer, which JudgeSheet reads
// as parts[1].
constexpr const char* kBank =
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n";

// Both questions; answer codes a and b (right: B, A).
Text Sheet(const std::string& a, const std::string& b) {
  // The options are shuffled on the sheet, so H2O is under B and 北京 is under A; Sheet("B", "A") is
  // therefore all right.
  return G("1:水的化学式是?(" + a + ")\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n" + "2:中国的首都是?(" +
           b + ")\r\nA:北京  B:上海  C:南京  D:西安  \r\n");
}

class MarkedSheetBatchTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
    settings_ = ReadMarkingSettings(fields_);
    bank_ = MarkingBankFor(CurrentBank(), settings_);
  }

  // Marks the sheet into the batch, as a class is marked.
  MarkResult MarkInto(MarkedSheetBatch& batch, const std::string& name) {
    MarkingChoices choices;
    choices.batch = &batch;
    // The decoder leaves the stored bytes in place, and the composer puts the report before the
    // bytes unchanged. The result is still kPending because the batch holds the write.
    return MarkSheetWithRecords(
               fields_, bank_, settings_, GbkPath(name),
               [](const ByteBuffer& b) { return std::optional<Text>(Text(TextOfBytes(b))); },
               [](const Text& report, const ByteBuffer& b) { return Concat(report, b); }, choices)
        .mark;
  }

  testing::MemoryFields fields_;
  MarkingSettings settings_;
  MarkingBank bank_;
};

TEST_F(MarkedSheetBatchTest, SheetsWaitUntouchedAndClaimedThenEachIsSettledOnItsOwn) {
  const Text right = Sheet("B", "A"), wrong = Sheet("A", "A");
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
    WriteFile(Path(name), name[0] == 'e' ? wrong : right);
  }
  // Because this name already exists, c's rename fails later: c.txt gets its report but keeps its
  // name, which gives kRenameFailed.
  WriteFile(Path("已批阅c.txt"), "an earlier pupil's work");

  MarkedSheetBatch batch;
  std::vector<MarkResult> waiting;
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
    waiting.push_back(MarkInto(batch, name));
    EXPECT_EQ(waiting.back().outcome, MarkOutcome::kPending) << name;
  }
  EXPECT_EQ(batch.waiting(), 5u);
  // Judged, but nothing written yet: no new file is seen beside the sheets,
  // and the sheets stay claimed for this run.
  EXPECT_EQ(ListFolder(),
            (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "已批阅c.txt"}));
  EXPECT_EQ(ReadFile(Path("a.txt")), right);
  SheetClaim other;
  // A waiting sheet stays claimed, so another run sees it as busy.
  EXPECT_EQ(SheetClaim::Take(GbkPath("a.txt"), other), ClaimStatus::kBusy);
  // e answered A to question 1, where the right code is B.
  EXPECT_EQ(waiting[4].verdict.wrong, std::vector<int32_t>{1});

  // Between judging and the renames: b is saved again in place and d is
  // replaced by another file.
  WriteFile(Path("b.txt"), Sheet("C", "A"));
  WriteFile(Path("d2.txt"), "another file");
  Rename(Path("d2.txt"), Path("d.txt"));

  const std::vector<MarkResult> finished = batch.Finish();
  EXPECT_EQ(batch.waiting(), 0u);
  ASSERT_EQ(finished.size(), 5u);
  // Each pending result is replaced by finished[pending], its place in the order of Add.
  for (MarkResult& r : waiting) SettleMarkResult(r, finished);
  EXPECT_EQ(waiting[0].outcome, MarkOutcome::kMarked);
  EXPECT_EQ(waiting[0].marked_path, GbkPath("已批阅a.txt"));
  EXPECT_EQ(waiting[1].outcome, MarkOutcome::kChanged);
  EXPECT_EQ(waiting[2].outcome, MarkOutcome::kRenameFailed);
  EXPECT_EQ(waiting[3].outcome, MarkOutcome::kChanged);
  EXPECT_EQ(waiting[4].outcome, MarkOutcome::kMarked);
  EXPECT_EQ(waiting[4].verdict.wrong, std::vector<int32_t>{1});

  EXPECT_EQ(ReadFile(Path("已批阅a.txt")), G("你的答案全部正确！\r\n") + right);
  EXPECT_EQ(ReadFile(Path("b.txt")), Sheet("C", "A"));  // left as the pupil saved it
  EXPECT_EQ(ReadFile(Path("c.txt")), G("你的答案全部正确！\r\n") + right);
  EXPECT_EQ(ReadFile(Path("已批阅c.txt")), "an earlier pupil's work");
  EXPECT_EQ(ReadFile(Path("d.txt")), "another file");
  EXPECT_EQ(ReadFile(Path("已批阅e.txt")), G("你的答案:1:A,\r\n正确答案:1:B,\r\n") + wrong);
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"b.txt", "c.txt", "d.txt", "已批阅a.txt",
                                                    "已批阅c.txt", "已批阅e.txt"}));
  // Every claim is given up once its sheet is done.
  EXPECT_EQ(SheetClaim::Take(GbkPath("已批阅a.txt"), other), ClaimStatus::kClaimed);
  // Even a sheet left as kChanged has given up its claim.
  EXPECT_EQ(SheetClaim::Take(GbkPath("b.txt"), other), ClaimStatus::kClaimed);
}

TEST_F(MarkedSheetBatchTest, ABatchDroppedUnfinishedLeavesEverySheetAsItWas) {
  const Text right = Sheet("B", "A");
  WriteFile(Path("a.txt"), right);
  WriteFile(Path("b.txt"), right);
  {
    // A batch of size 2 is full after the second sheet. Dropping it unfinished removes the new
    // files and releases the claims.
    MarkedSheetBatch batch(2);
    EXPECT_EQ(MarkInto(batch, "a.txt").outcome, MarkOutcome::kPending);
    EXPECT_FALSE(batch.full());
    EXPECT_EQ(MarkInto(batch, "b.txt").outcome, MarkOutcome::kPending);
    EXPECT_TRUE(batch.full());
  }
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(ReadFile(Path("a.txt")), right);
  SheetClaim claim;
  EXPECT_EQ(SheetClaim::Take(GbkPath("a.txt"), claim), ClaimStatus::kClaimed);
}

TEST_F(MarkedSheetBatchTest, WithoutABatchASheetIsWrittenAtOnce) {
  WriteFile(Path("a.txt"), Sheet("B", "A"));
  const MarkResult r = MarkSheetFile(fields_, bank_, settings_, GbkPath("a.txt"));
  EXPECT_EQ(r.outcome, MarkOutcome::kMarked);
  // FinishOne resets pending to -1, so a settled result no longer points into a batch.
  EXPECT_EQ(r.pending, -1);
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"已批阅a.txt"});
}

}  // namespace
}  // namespace xiti
