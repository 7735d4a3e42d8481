// SPDX-License-Identifier: Apache-2.0
#include "records/sheet_records.h"

#include <gtest/gtest.h>

#include "toolkit/codec.h"

namespace xiti {
namespace {

TEST(SheetRecordsTest, RunSurvivesItsTextForm) {
  RunRecord run{"K7Q2M", 1765500000123456, {}};
  // Texts with every escaped byte, GBK text and an empty option.
  run.sheets.push_back({1,
                        "打乱的习题[1].txt"_gbk,
                        {{1, 12, "水的\\化学式\t是?"_gbk, {"H2O", "CO2\r\nx", "", "O2"}},
                         {2, 3, "一年有几个月?"_gbk, {"12", "10", "11", "13"}}}});
  run.sheets.push_back({2, "打乱的习题[2].txt"_gbk, {}});
  const std::optional<RunRecord> back = RunFromText(RunToText(run));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, run);
}

TEST(SheetRecordsTest, DamagedTextsAreRefused) {
  const std::string good = RunToText({"ABCDE", 5, {{1, "s", {{1, 2, "q", {"a", "b"}}}}}});
  ASSERT_TRUE(RunFromText(good));
  for (const std::string& bad : std::vector<std::string>{
           std::string(), "xiti-run-record 2\nrun\tABCDE\t5\n",
           good.substr(0, good.find("q\t")) + "q\tx\t2\tq\ta\n",  // number not a number
           good + "q\t1\t2\tbad \\escape\n", good + "unknown\t1\n",
           "xiti-run-record 1\nrun\tABCDE\t5\nq\t1\t2\tq\ta\n",  // a question before its sheet
       }) {
    EXPECT_FALSE(RunFromText(bad)) << bad;
  }
}

TEST(SheetRecordsTest, KeyFoldsAsMarkingDoes) {
  // Half-width and upper case, whichever form the text was typed in.
  EXPECT_EQ(RecordKey("ｈ２ｏ是?"_gbk), RecordKey("H2O是?"_gbk));
  EXPECT_EQ(RecordKey("abc"), "ABC");
  EXPECT_EQ(SheetCode("K7Q2M", 3), "K7Q2M-3");
}

}  // namespace
}  // namespace xiti
