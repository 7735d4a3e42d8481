// SPDX-License-Identifier: Apache-2.0
#include "marking/sheet_reading.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"

namespace xiti {
namespace {

using testing::G;

TEST(SheetReading, QuestionLines) {
  const struct {
    const char* line;
    const char* separator;
    const char* left;
    const char* right;
    const char* normalised;  // nullptr: not checked
    const char* question;
    const char* answer;
  } cases[] = {
      {"2:水的化学式是(A)", "//", "(", ")", "2//水的化学式是((A))", "水的化学式是", "A"},
      // Full-width colon, brackets and a lower-case full-width letter.
      {"2：水的化学式是（ａ）", "//", "(", ")", "2//水的化学式是((a))", "水的化学式是", "A"},
      // Only the last left wrapper is doubled.
      {"1:f(x)的定义域是(B)", "//", "(", ")", "1//f(x)的定义域是((B))", "F(X)的定义域是", "B"},
      // Only the first colon is replaced.
      {"3:比例尺1:100表示(C)", "//", "(", ")", "3//比例尺1:100表示((C))", "比例尺1:100表示", "C"},
      // No colon: a two-byte separator still finds the question from the first byte.
      {"水的化学式是(A)", "//", "(", ")", "水的化学式是((A))", "水的化学式是", "A"},
      {"水的化学式是(A)", "/", "(", ")", "水的化学式是((A))", "", "A"},
      // A lost left wrapper: no question (the answer then runs from the
      // line's first byte); a lost right wrapper: no answer.
      {"1:水的化学式是A)", "//", "(", ")", "1//水的化学式是A))", "", "1//水的化学式是A"},
      {"1:水的化学式是(A", "//", "(", ")", "1//水的化学式是((A", "水的化学式是", ""},
      // Blanks belong to the answer; an empty pair gives an empty answer.
      {"3:q( B )", "//", "(", ")", "3//q(( B ))", "Q", " B "},
      {"3:q()", "//", "(", ")", "3//q(())", "Q", ""},
      // Whatever follows the wrappers is ignored; a second pair wins.
      {"1:q(B)(C)", "//", "(", ")", "1//q(B)((C))", "Q(B)", "C"},
      {"1:q(B) 对吗", "//", "(", ")", nullptr, "Q", "B"},
      // A full-width lower-case letter in the question ends up upper case.
      {"1:ｈ２ｏ是(b)", "//", "(", ")", "1//h2o是((b))", "H2O是", "B"},
      // Other wrappers and separators; full-width digits as the answer.
      {"4:一加一等于{２}", "|", "{", "}", "4|一加一等于{{2}}", "一加一等于", "2"},
      {"1:题[Ｃ]", "##", "[", "]", "1##题[[C]]", "题", "C"},
      // From its last exact match on, a wrapper is doubled without regard to
      // case (the upper-case X becomes "xx" too).
      {"1:qxcXy", "//", "x", "y", "1//qxxcxxyy", "Q", "CXX"},
      // Empty wrappers: nothing to double.
      {"1:q", "//", "", "", "1//q", "", ""},
      {"", "//", "(", ")", "", "", ""},
  };
  for (const auto& c : cases) {
    const Text n = NormaliseQuestionLine(G(c.line), G(c.separator), G(c.left), G(c.right));
    if (c.normalised) {
      EXPECT_EQ(n, G(c.normalised)) << c.line;
    }
    EXPECT_EQ(QuestionTextOf(n, G(c.separator), G(c.left)), G(c.question)) << c.line;
    EXPECT_EQ(AnswerCodeOf(n, G(c.left), G(c.right)), G(c.answer)) << c.line;
    // Normalising is stable once the line is half-width.
    EXPECT_EQ(ToHalfWidth(n), n) << c.line;
  }
}

TEST(SheetReading, QuickLookForQuestionText) {
  const struct {
    const char* line;
    const char* separator;
    const char* left;
    const char* right;
    bool may_hold;
  } cases[] = {
      {"2:水的化学式是(A)", "//", "(", ")", true},
      {"", "//", "(", ")", false},
      {"ab", "//", "(", ")", false},
      {"水的化学式是A)", "//", "(", ")", false},
      // A full-width wrapper counts once made half-width.
      {"2：水的化学式是（ａ）", "//", "(", ")", true},
      // Wrappers are found without regard to ASCII case.
      {"1:qXcy", "//", "x", "y", true},
      {"1:qxcy", "//", "X", "y", true},
      {"1:qcy", "//", "x", "y", false},
      // A separator or right wrapper holding the left one's byte could make
      // a doubled left wrapper; so could a line with no left wrapper at all
      // when the wrapper is empty.
      {"1:q", "(", "(", ")", true},
      {"1:q", "//", "(", "((", true},
      {"1:q", "//", "", "", true},
  };
  for (const auto& c : cases) {
    const Text line = G(c.line);
    EXPECT_EQ(MayHoldQuestionText(line, G(c.separator), G(c.left), G(c.right)), c.may_hold)
        << c.line;
    if (!c.may_hold) {
      const Text n = NormaliseQuestionLine(line, G(c.separator), G(c.left), G(c.right));
      EXPECT_EQ(QuestionTextOf(n, G(c.separator), G(c.left)), "") << c.line;
    }
  }
}

TEST(SheetReading, OptionTexts) {
  const struct {
    const char* options;
    const char* label;
    const char* want;
  } cases[] = {
      {"A:H2O  B:CO2  C:O2  D:NaCl  ", "A:", "H2O"},
      {"A:H2O  B:CO2  C:O2  D:NaCl  ", "D:", "NACL"},
      // Searched as upper case, then half-width.
      {"a:h2o  b:co2  ", "A:", "H2O"},
      {"a:h2o  b:co2  ", "B:", "CO2"},
      {"a:h2o  b:co2  ", "a:", "A:H2O"},  // absent two-byte label
      {"a:h2o  b:co2  ", "x", ""},        // absent one-byte label
      {"a:h2o  b:co2  ", "xyz", ":H2O"},  // absent three-byte label: from byte 2
      {"A:ｈ２ｏ  B:x  ", "A:", "h2o"},   // full-width lower case stays lower
      {"A:ＣＯ２  B:x  ", "A:", "CO2"},
      {"A:B:C  B:x  ", "B:", "C"},  // the first "B:" is inside option A
      {"A:x  B:y", "B:", ""},       // no blanks after the last option
      {"一:北京  二:上海  ", "二:", "上海"},
      {"", "A:", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OptionTextAfter(G(c.options), G(c.label)), G(c.want))
        << c.options << " / " << c.label;
  }
}

TEST(SheetReading, LinesAndQuestionCount) {
  const struct {
    const char* text;
    size_t lines;
    int32_t questions;
  } cases[] = {
      {"", 0, 0},
      {"1:q()", 1, 0},
      {"1:q()\r\nA:a  \r\n", 2, 1},
      {"1:q()\r\nA:a  \r\n2:r()\r\nA:b  \r\nextra\r\n", 5, 2},
      {"1:q()\r\n\r\n2:r()\r\nA:b  ", 4, 2},  // blank lines count
      {"1:q()\nA:a  \n", 2, 1},               // LF alone ends a line
      {"1:q()\rA:a  \r\n2:r()\n", 3, 1},      // so does CR alone, in any mix
  };
  for (const auto& c : cases) {
    const AnsweredSheet s = SheetFromText(c.text);
    EXPECT_EQ(s.lines.size(), c.lines) << c.text;
    EXPECT_EQ(s.question_count, c.questions) << c.text;
  }
}

class LoadAnsweredSheetTest : public testing::TempFolderTest {};

TEST_F(LoadAnsweredSheetTest, ChosenAndCancelled) {
  testing::FakeDesktop desktop;
  WriteFile(Path("sheet.txt"), "1:q(A)\r\nA:a  B:b  \r\n2:r(B)\r\nA:c  B:d  \r\n");
  desktop.QueueChoice(GbkPath("sheet.txt"));
  desktop.QueueChoice(std::nullopt);

  const AnsweredSheet chosen = LoadAnsweredSheet(desktop);
  EXPECT_TRUE(chosen.chosen);
  EXPECT_EQ(chosen.path, GbkPath("sheet.txt"));
  EXPECT_EQ(chosen.question_count, 2);
  EXPECT_EQ(chosen.lines[2], "2:r(B)");
  EXPECT_EQ(LastOpenedPath(), GbkPath("sheet.txt"));

  // A file named like the prompt is not read when the dialog is cancelled.
  WriteFile(Path("读入习题"), "1:q(A)\r\nA:a  \r\n");
  const AnsweredSheet cancelled = LoadAnsweredSheet(desktop);
  EXPECT_FALSE(cancelled.chosen);
  EXPECT_EQ(cancelled.question_count, 0);
  EXPECT_EQ(cancelled.path, G("读入习题"));
  EXPECT_EQ(LastOpenedPath(), G("读入习题"));
  EXPECT_EQ(desktop.prompts(), (std::vector<Text>{G("读入习题"), G("读入习题")}));
}

}  // namespace
}  // namespace xiti
