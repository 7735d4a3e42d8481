// SPDX-License-Identifier: Apache-2.0
#include "toolkit/csv.h"

#include <gtest/gtest.h>

namespace xiti {
namespace {

TEST(Csv, FieldsQuotedWhereNeeded) {
  const struct {
    const char* field;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"打乱的习题[1].txt", "打乱的习题[1].txt"},
      {"66.7", "66.7"},
      {"1:A,3:D,", "\"1:A,3:D,\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"line\nfeed", "\"line\nfeed\""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
      {"in between", "in between"},
      // What a spreadsheet would run as a formula is shown as text.
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"-3的绝对值是?", "'-3的绝对值是?"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      // A negative figure stays a number; anything more is guarded.
      {"-42.43", "-42.43"},
      {"-7", "-7"},
      {"-1+1", "'-1+1"},
      {"-1.", "'-1."},
      {"-.5", "'-.5"},
      {"-", "'-"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.field), c.expected) << c.field;
}

TEST(Csv, TableBytes) {
  CsvTable table;
  EXPECT_EQ(table.Bytes(), "\xEF\xBB\xBF");
  table.AddRow({"文件 file", "得分 score (%)"});
  table.AddRow(std::vector<std::string>{"a,b.txt", "50", ""});
  EXPECT_EQ(table.Bytes(), "\xEF\xBB\xBF文件 file,得分 score (%)\r\n\"a,b.txt\",50,\r\n");
}

}  // namespace
}  // namespace xiti
