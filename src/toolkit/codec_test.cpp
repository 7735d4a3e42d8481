// SPDX-License-Identifier: Apache-2.0
#include "toolkit/codec.h"

#include <gtest/gtest.h>

namespace xiti {
namespace {

TEST(Codec, RoundTripsChineseAndPresetTexts) {
  const struct {
    const char* utf8;
    const char* gbk;
  } cases[] = {
      {"题目", "\xCC\xE2\xC4\xBF"},
      {"①:", "\xA2\xD9:"},
      {"你的答案全部正确！",
       "\xC4\xE3\xB5\xC4\xB4\xF0\xB0\xB8\xC8\xAB\xB2\xBF\xD5\xFD\xC8\xB7\xA3\xA1"},
      {"plain ascii", "plain ascii"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.utf8;
    EXPECT_EQ(Utf8ToGbkExact(c.utf8), std::optional<Text>(c.gbk)) << c.utf8;
    EXPECT_EQ(GbkToUtf8Exact(c.gbk), std::optional<std::string>(c.utf8)) << c.utf8;
  }
  EXPECT_EQ("题目"_gbk, "\xCC\xE2\xC4\xBF");
}

TEST(Codec, UnrepresentableBecomesQuestionMarkAndGoesOn) {
  EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");
  EXPECT_EQ(Utf8ToGbk("x\xFFy"), "x?y") << "malformed UTF-8";
  EXPECT_EQ(Utf8ToGbkExact("a😀b"), std::nullopt);
}

TEST(Codec, InvalidGbkShowsReplacementCharacter) {
  EXPECT_EQ(GbkToUtf8("a\xFF"
                      "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(GbkToUtf8("a\xB0"), "a\xEF\xBF\xBD") << "lone lead byte at the end";
  EXPECT_EQ(GbkToUtf8Exact("a\xFF"
                           "b"),
            std::nullopt);
}

// Windows' code page 936 fills GBK's user-defined areas with private-use
// characters that glibc refuses; both builds refuse them, so the same bytes
// convert (or not) on every system.
TEST(Codec, UserDefinedAreasAreRefusedEverywhere) {
  for (const char* gbk :
       {"\xAA\xA1", "\xAF\xFE", "\xF8\xA1", "\xFE\xFE", "\xA1\x40", "\xA7\xA0", "\xFF"}) {
    EXPECT_EQ(GbkToUtf8Exact(gbk), std::nullopt) << testing::PrintToString(gbk);
    EXPECT_EQ(GbkToUtf8(std::string("<") + gbk + ">").substr(0, 4), "<\xEF\xBF\xBD")
        << testing::PrintToString(gbk);
  }
  for (const char* utf8 :
       {"\xEE\x80\x80", "\xEE\x97\xA5", "\xEF\xA3\xBF"}) {  // U+E000, U+E5E5, U+F8FF
    EXPECT_EQ(Utf8ToGbkExact(utf8), std::nullopt) << testing::PrintToString(utf8);
    EXPECT_EQ(Utf8ToGbk(std::string("a") + utf8), "a?");
  }
  // Beside the areas the code page is the same: the euro sign at 0x80, and
  // the first and last pairs of the common area.
  EXPECT_EQ(GbkToUtf8Exact("\x80"), std::optional<std::string>("€"));
  EXPECT_EQ(GbkToUtf8Exact("\xB0\xA1"), std::optional<std::string>("啊"));
  EXPECT_EQ(GbkToUtf8Exact("\xF7\xFE"), std::optional<std::string>("齄"));
  EXPECT_EQ(Utf8ToGbkExact("\xEF\xA4\xAC"), std::optional<Text>("\xFD\x9C"));  // U+F92C
}

}  // namespace
}  // namespace xiti
