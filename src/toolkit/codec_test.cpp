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

}  // namespace
}  // namespace xiti
