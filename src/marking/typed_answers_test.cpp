// SPDX-License-Identifier: Apache-2.0
#include "marking/typed_answers.h"

#include <gtest/gtest.h>

#include "toolkit/codec.h"

namespace xiti {
namespace {

// Each character is one answer, a Chinese one too; "-", "_" and a blank give empty answers, and an
// empty string gives none.
TEST(TypedAnswersTest, OneAnswerPerCharacterFoldedAsOnASheet) {
  const std::vector<Text> expected = {"C", "A", "", "B", "", "D", "", "E", "中"_gbk};
  EXPECT_EQ(SplitTypedAnswers(Utf8ToGbk("cＡ-B_ｄ e中")), expected);
  EXPECT_TRUE(SplitTypedAnswers("").empty());
}

// The same rows are read from UTF-8 with its mark, with a Chinese header, from GBK, and with no
// header (the body less its leading CR LF); the body holds a quoted comma, doubled quotes, an
// LF-only line end and a one-field row.
TEST(TypedAnswersTest, RowsInUtf8OrGbkWithOrWithoutColumnNames) {
  const std::string code = SheetCode("K7Q2M", 3);
  const std::string body =
      "\r\n\"张, 三\"," + code + ",CAB\r\n李四," + code + ",\"a \"\"b\"\"\"\n王五\n";
  for (const std::string& bytes :
       {"\xEF\xBB\xBFname,sheet code,answers" + body, "姓名,代码,答案" + body,
        Utf8ToGbk("name,code,answers" + body), body.substr(2)}) {
    const TypedAnswersFile file = ReadTypedAnswers(bytes);
    ASSERT_EQ(file.problem, "");
    ASSERT_EQ(file.rows.size(), 3u) << bytes;
    EXPECT_EQ(file.rows[0].name, "张, 三"_gbk);
    EXPECT_EQ(file.rows[0].code, code);
    EXPECT_EQ(file.rows[0].answers, "CAB");
    EXPECT_EQ(file.rows[1].answers, "a \"b\"");
    EXPECT_EQ(file.rows[2].fields, 1);
    // Rows are numbered by consecutive lines whether they end in CR LF or LF alone.
    EXPECT_EQ(file.rows[2].line, file.rows[0].line + 2);
  }
  // A quote left open makes the whole file unreadable.
  EXPECT_NE(ReadTypedAnswers("a,\"open\r\n").problem, "");

  // Blanks after the commas, as spreadsheets and hand-typed files have them
  // (the ideographic space too), are not answers.
  const TypedAnswersFile spaced = ReadTypedAnswers(Utf8ToGbk("李明, " + code + " ,　CBCD \r\n"));
  ASSERT_EQ(spaced.rows.size(), 1u);
  EXPECT_EQ(spaced.rows[0].code, code);
  EXPECT_EQ(spaced.rows[0].answers, "CBCD");
}

TEST(TypedAnswersTest, TheFirstRowTellsTypedAnswersFromASheet) {
  const std::string code = SheetCode("K7Q2M", 3);
  std::string mistyped = code;
  // A swapped pair makes the code mistyped, which the first-row test still accepts.
  std::swap(mistyped[0], mistyped[1]);
  for (const std::string& yes : {std::string("name,sheet code,answers\r\n"),
                                 "li," + code + ",CAB\r\nmore", "li," + mistyped + ",CAB"}) {
    EXPECT_TRUE(LooksLikeTypedAnswers(Utf8ToGbk(yes))) << yes;
  }
  for (const std::string& no :
       {std::string("1:水的化学式是?()\r\nA:H2O  B:CO2  \r\n"), std::string("li,CAB"),
        std::string("li,K7Q2M3,CAB"), std::string(""), "li," + code + ",CAB,extra"}) {
    EXPECT_FALSE(LooksLikeTypedAnswers(Utf8ToGbk(no))) << no;
  }
}

}  // namespace
}  // namespace xiti
