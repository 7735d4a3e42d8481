// SPDX-License-Identifier: Apache-2.0
#include "marking/marked_report.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

TEST(MarkedReportTest, WritesTheTwoFormsAndReadsThemBack) {
  const struct {
    std::vector<std::tuple<int32_t, std::string, std::string>> wrong;
    std::string report;
  } cases[] = {
      {{}, "你的答案全部正确！\r\n"},
      {{{2, "A", "B"}, {5, "", "C"}}, "你的答案:2:A,5:,\r\n正确答案:2:B,5:C,\r\n"},
      // What a pupil typed is kept as it was, a comma included.
      {{{12, "A,B", "D"}}, "你的答案:12:A,B,\r\n正确答案:12:D,\r\n"},
  };
  for (const auto& c : cases) {
    ReportEntries entries;
    for (const auto& [k, typed, right] : c.wrong) entries.Add(k, G(typed), G(right));
    const Text report = MarkedReport(entries);
    EXPECT_EQ(U(report), c.report);
    // Read back from the sheet's bytes, and from its lines as marking again keeps them.
    EXPECT_EQ(MarkedReportLength(Concat(report, G("1:下一题()\r\n"))), report.size());
    const std::optional<ReadReport> read = ReadMarkedReport(report.substr(0, report.size() - 2));
    ASSERT_TRUE(read) << c.report;
    EXPECT_EQ(read->all_right, c.wrong.empty());
    EXPECT_EQ(read->entries.pupil, entries.pupil);
    EXPECT_EQ(read->entries.correct, entries.correct);
  }
}

TEST(MarkedReportTest, OtherLinesAreNoReport) {
  for (const std::string lines : {"你的答案:2:A,", "你的答案:2:A,\r\n正确答案:2B,",
                                  "你的答案全部正确！\r\n1:q()", "正确答案:2:B,", ""}) {
    EXPECT_FALSE(ReadMarkedReport(G(lines))) << lines;
  }
}

}  // namespace
}  // namespace xiti
