// SPDX-License-Identifier: Apache-2.0
#include "marking/sheet_flags.h"

#include <gtest/gtest.h>

namespace xiti {
namespace {

// Each case reads in both languages and must come back equal through its log form, including an
// empty about, which travels as "forged=" and returns as an empty string.
TEST(SheetFlagsTest, EachFlagReadsInBothLanguagesAndKeepsInTheLog) {
  const struct {
    SheetFlagNote note;
    const char* chinese;
    const char* english;
  } cases[] = {
      {{SheetFlag::kAltered, "F3PWN1-3"},
       "改动过(最接近的记录:F3PWN1-3)",
       "altered (closest record F3PWN1-3)"},
      {{SheetFlag::kEditedQuestion, "3, 5"},
       "改动过题目(第 3, 5 题按出题记录的位置评判)",
       "question text edited (3, 5 judged at the recorded place)"},
      {{SheetFlag::kCopy, "a.txt"}, "雷同(与 a.txt 用同一份习题)", "copy (same sheet as a.txt)"},
      {{SheetFlag::kForgedReport, ""}, "伪造的批阅结果", "forged report"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FlagText(c.note, Language::kChinese), c.chinese);
    EXPECT_EQ(FlagText(c.note, Language::kEnglish), c.english);
    EXPECT_EQ(FlagOfKeyText(FlagKeyText(c.note)), c.note) << FlagKeyText(c.note);
  }
  EXPECT_EQ(FlagKeyText({SheetFlag::kEditedQuestion, "2"}), "edited=2");
  // A key in no row of the table gives nullopt whatever follows the '='.
  EXPECT_FALSE(FlagOfKeyText("no-such-flag=1"));
}

}  // namespace
}  // namespace xiti
