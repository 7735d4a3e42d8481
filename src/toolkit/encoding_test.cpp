// SPDX-License-Identifier: Apache-2.0
#include "toolkit/encoding.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

// Names match in any case. An empty name, a trailing space or the name of any other encoding is
// rejected.
TEST(Encoding, ChoiceNames) {
  EXPECT_EQ(ParseEncodingChoice("gbk"), EncodingChoice::kGbk);
  EXPECT_EQ(ParseEncodingChoice("GBK"), EncodingChoice::kGbk);
  EXPECT_EQ(ParseEncodingChoice("utf-8"), EncodingChoice::kUtf8);
  EXPECT_EQ(ParseEncodingChoice("UTF8"), EncodingChoice::kUtf8);
  EXPECT_EQ(ParseEncodingChoice("Auto"), EncodingChoice::kAuto);
  for (const char* bad : {"", "latin1", "utf-16", "gb2312", "auto "}) {
    EXPECT_EQ(ParseEncodingChoice(bad), std::nullopt) << bad;
  }
}

// The cases cover each boundary IsValidUtf8 checks: the C0 lead, E0 with a low second byte, ED
// with a surrogate second byte, F0 overlong, F4 above U+10FFFF, an F5 lead, a lone continuation, a
// cut end and a bad continuation.
TEST(Encoding, WellFormedUtf8) {
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ascii", "q//a\r\n", true},
      {"chinese", "水的化学式", true},
      {"byte-order mark", "\xEF\xBB\xBFq", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"highest", "\xF4\x8F\xBF\xBF", true},
      {"gbk bytes", std::string(G("水的化学式")), false},
      {"overlong two", "\xC0\x80", false},
      {"overlong three", "\xE0\x80\x80", false},
      {"overlong four", "\xF0\x80\x80\x80", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"lone continuation", "a\x80", false},
      {"cut at the end", "\xE6\xB0", false},
      {"bad continuation", "\xE6\x41\xB4", false},
  };
  // Each case's name is streamed with the check, so a failure names the case.
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
}

// Each case is read under auto. Every case without a UTF-16 mark is then read under both fixed
// choices, which must return that choice whatever the content.
TEST(Encoding, AutoLooksAtEachFile) {
  const struct {
    const char* name;
    std::string bytes;
    Encoding expected;
  } cases[] = {
      {"utf-8 text", "中国的首都是?//北京", Encoding::kUtf8},
      {"mark before ascii", "\xEF\xBB\xBFq//a", Encoding::kUtf8},
      {"mark alone", "\xEF\xBB\xBF", Encoding::kUtf8},
      {"gbk text", std::string(G("中国的首都是?//北京")), Encoding::kGbk},
      {"ascii only", "q//a//b", Encoding::kGbk},
      {"empty", "", Encoding::kGbk},
      {"utf-8 with one bad byte", "北京\xFF", Encoding::kGbk},
      {"utf-16 le mark", "\xFF\xFEq\x00", Encoding::kUtf16Le},
      {"utf-16 be mark", "\xFE\xFF\x00q", Encoding::kUtf16Be},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodingOf(c.bytes, EncodingChoice::kAuto), c.expected) << c.name;
    // UTF-16 cases skip the fixed choices, because the mark wins over any choice.
    if (c.expected == Encoding::kUtf16Le || c.expected == Encoding::kUtf16Be) continue;
    EXPECT_EQ(EncodingOf(c.bytes, EncodingChoice::kGbk), Encoding::kGbk) << c.name;
    EXPECT_EQ(EncodingOf(c.bytes, EncodingChoice::kUtf8), Encoding::kUtf8) << c.name;
  }
}

TEST(Encoding, IntoGbk) {
  // The mark is removed before conversion, so the GBK text starts with the first character.
  const GbkText bom = ToGbk("\xEF\xBB\xBF北京//上海\r\n", EncodingChoice::kAuto);
  EXPECT_EQ(bom.encoding, Encoding::kUtf8);
  EXPECT_EQ(bom.gbk, G("北京//上海\r\n"));
  EXPECT_TRUE(bom.exact && bom.well_formed);

  const Text gbk = G("北京");
  // GBK bytes of Chinese text are not valid UTF-8, so auto keeps them as GBK.
  const GbkText kept = ToGbk(gbk, EncodingChoice::kAuto);
  EXPECT_EQ(kept.encoding, Encoding::kGbk);
  EXPECT_EQ(kept.gbk, gbk);

  // An emoji has no GBK form: it reads as "?", and says so.
  const GbkText lossy = ToGbk("北京😀(A)", EncodingChoice::kUtf8);
  EXPECT_EQ(lossy.gbk, G("北京?(A)"));
  EXPECT_FALSE(lossy.exact);
  EXPECT_TRUE(lossy.well_formed);

  // GBK bytes forced to read as UTF-8 are not well-formed, so the exact conversion is not used
  // either.
  const GbkText forced = ToGbk(gbk, EncodingChoice::kUtf8);
  EXPECT_FALSE(forced.well_formed);
  EXPECT_FALSE(forced.exact);

  // Taken over, a GBK text keeps its very buffer; anything else reads as
  // ToGbk reads it.
  Text large = G("北京") + std::string(1000, 'x');
  // The buffer address is taken before the move, to check that MoveToGbk moves the buffer instead
  // of copying it. The 1000 extra bytes keep the text out of the small-string buffer, which a move
  // would not carry over.
  const char* const buffer = large.data();
  const GbkText moved = MoveToGbk(std::move(large), EncodingChoice::kAuto);
  EXPECT_EQ(moved.encoding, Encoding::kGbk);
  EXPECT_EQ(moved.gbk, G("北京") + std::string(1000, 'x'));
  EXPECT_EQ(moved.gbk.data(), buffer);
  // For non-GBK input, MoveToGbk must match ToGbk field by field, under both auto and forced
  // UTF-8.
  for (const EncodingChoice choice : {EncodingChoice::kAuto, EncodingChoice::kUtf8}) {
    const Text utf8 = "\xEF\xBB\xBF北京😀";
    const GbkText a = MoveToGbk(utf8, choice);
    const GbkText b = ToGbk(utf8, choice);
    EXPECT_EQ(a.gbk, b.gbk);
    EXPECT_EQ(a.encoding, b.encoding);
    EXPECT_EQ(a.exact, b.exact);
    EXPECT_EQ(a.bad_line, b.bad_line);
  }

  EXPECT_EQ(FirstLineWithoutGbkForm("a\nb\r\nc😀\nd"), 3u);
  EXPECT_EQ(FirstLineWithoutGbkForm("\xEF\xBB\xBF"
                                    "a\n\xFF\n"),
            2u);
  EXPECT_EQ(FirstLineWithoutGbkForm("北京\n上海\n"), 0u);
  // A lone CR also ends a line.
  EXPECT_EQ(FirstLineWithoutGbkForm("a\rb\r😀"), 3u);
}

// Notepad's "Unicode" files: UTF-16 behind a byte-order mark, either order.
TEST(Encoding, Utf16WithItsMark) {
  // text holds an emoji and is used only in the second check. The first checks encode the text
  // without it.
  const std::string text = "北京//上海😀\r\n";
  // Runs every check in both byte orders.
  for (const bool le : {true, false}) {
    const std::string bytes = (le ? "\xFF\xFE" : "\xFE\xFF") + testing::Utf16("北京//上海\r\n", le);
    // Under kGbk the input still reads as UTF-16, because the mark overrides the choice.
    for (const EncodingChoice choice : {EncodingChoice::kAuto, EncodingChoice::kGbk}) {
      const GbkText read = ToGbk(bytes, choice);
      EXPECT_EQ(read.encoding, le ? Encoding::kUtf16Le : Encoding::kUtf16Be);
      EXPECT_EQ(read.gbk, G("北京//上海\r\n"));
      EXPECT_TRUE(read.exact && read.well_formed);
    }
    // A character outside the BMP (a surrogate pair) has no GBK form.
    const GbkText emoji = ToGbk((le ? "\xFF\xFE" : "\xFE\xFF") + testing::Utf16("a\n" + text, le),
                                EncodingChoice::kAuto);
    EXPECT_FALSE(emoji.exact);
    EXPECT_EQ(emoji.bad_line, 2u);
    // FromGbk writes UTF-16 without a mark.
    EXPECT_EQ(FromGbk(G("你的答案"), le ? Encoding::kUtf16Le : Encoding::kUtf16Be),
              testing::Utf16("你的答案", le));
  }
  // A lone surrogate and an odd last byte are not UTF-16 text.
  EXPECT_FALSE(ToGbk(std::string("\xFF\xFE\x00\xD8"
                                 "a\x00",
                                 6),
                     EncodingChoice::kAuto)
                   .well_formed);
  // Five bytes: the mark, one unit for "a", then a single leftover byte.
  EXPECT_FALSE(ToGbk(std::string("\xFF\xFE"
                                 "a\x00"
                                 "b",
                                 5),
                     EncodingChoice::kAuto)
                   .well_formed);
  // The text ends at U+0000, as a GBK text ends at a zero byte.
  EXPECT_EQ(ToGbk(std::string("\xFF\xFEq\x00\x00\x00r\x00", 8), EncodingChoice::kAuto).gbk, "q");
}

// The report is converted into the sheet's encoding and placed after the sheet's own mark. UTF-8
// is checked both with and without its mark.
TEST(Encoding, ReportInFrontKeepsTheSheetsEncoding) {
  const Text report = G("你的答案:2:B,\r\n");
  const std::string body = "1:q(B)\nA:a  \n";
  EXPECT_EQ(ReportInFront(report, G(body), Encoding::kGbk), report + G(body));
  EXPECT_EQ(ReportInFront(report, "\xEF\xBB\xBF" + body, Encoding::kUtf8),
            "\xEF\xBB\xBF你的答案:2:B,\r\n" + body);
  EXPECT_EQ(ReportInFront(report, body, Encoding::kUtf8), "你的答案:2:B,\r\n" + body);
  const std::string le = "\xFF\xFE" + testing::Utf16(body, true);
  EXPECT_EQ(ReportInFront(report, le, Encoding::kUtf16Le),
            "\xFF\xFE" + testing::Utf16("你的答案:2:B,\r\n" + body, true));
  const std::string be = "\xFE\xFF" + testing::Utf16(body, false);
  EXPECT_EQ(ReportInFront(report, be, Encoding::kUtf16Be),
            "\xFE\xFF" + testing::Utf16("你的答案:2:B,\r\n" + body, false));
}

// A lone 0x81 is not a whole GBK character, so FromGbk gives nullopt for UTF-8.
TEST(Encoding, OutOfGbk) {
  EXPECT_EQ(FromGbk(G("你的答案:1:A,"), Encoding::kUtf8), "你的答案:1:A,");
  EXPECT_EQ(FromGbk(G("你的答案"), Encoding::kGbk), G("你的答案"));
  EXPECT_EQ(FromGbk("\x81", Encoding::kUtf8), std::nullopt);
}

}  // namespace
}  // namespace xiti
