// SPDX-License-Identifier: Apache-2.0
#include "toolkit/text.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

// A two-byte character whose second byte is '|' (0x7C).
const Text kBar = "\x81\x7C";

// kBar holds '|' as its second byte, so only a '|' on a character boundary splits. In the last row
// that gives kBar, then the real '|', then kBar and "\x81|", a character ending in '|' that does
// not split.
TEST(SplitText, Cases) {
  struct Row {
    const char* name;
    Text text, sep;
    TextList want;
  };
  // In the CR LF rows a first byte takes the CR as its second byte. "a\x81\r\nb" has no CR LF on a
  // boundary. In "b\xB0\xA1\xB0\r\nc", \xB0\xA1 is whole and \xB0\r is one character, so that part
  // stays one member.
  const Row cases[] = {
      {"trailing separator adds nothing", "a//b//", "//", {"a", "b"}},
      {"leading separator gives empty first", "//a", "//", {"", "a"}},
      {"adjacent separators give empty member", "a////b", "//", {"a", "", "b"}},
      {"empty text gives no member", "", "//", {}},
      {"empty separator gives whole text", "abc", "", {"abc"}},
      {"no separator gives whole text", "abc", "//", {"abc"}},
      {"separator only", "//", "//", {""}},
      {"second byte of a character is no separator", kBar + "|x", "|", {kBar, "x"}},
      {"CR LF lines, final line end adds none", "a\r\n\r\nb\r\n", "\r\n", {"a", "", "b"}},
      {"lone LF is an ordinary byte", "a\nb", "\r\n", {"a\nb"}},
      {"cut text keeps its lone byte in the last piece", "a,\xB0", ",", {"a", "\xB0"}},
      {"one-byte separator equal to a lone byte is not matched", "a\xB0", "\xB0", {"a\xB0"}},
      {"Chinese separator", G("甲，乙，"), G("，"), {G("甲"), G("乙")}},
      {"CR LF after a first byte is part of its character", "a\x81\r\nb", "\r\n", {"a\x81\r\nb"}},
      {"CR LF after a whole character splits",
       "\x81\x81\r\nb\xB0\xA1\xB0\r\nc\r\n",
       "\r\n",
       {"\x81\x81", "b\xB0\xA1\xB0\r\nc"}},
      {"separator inside a character, then a real one",
       kBar + "|" + kBar + "\x81|",
       "|",
       {kBar, kBar + "\x81|"}},
  };
  for (const Row& c : cases) {
    // SplitText, CountSplit and SplitTextViews must agree on every row.
    EXPECT_EQ(SplitText(c.text, c.sep), c.want) << c.name;
    EXPECT_EQ(CountSplit(c.text, c.sep), c.want.size()) << c.name;
    const auto views = SplitTextViews(c.text, c.sep);
    EXPECT_EQ(TextList(views.begin(), views.end()), c.want) << c.name;
  }
}

// Files from any editor: Windows, Linux and old Mac line ends, and a mix.
TEST(SplitLines, AnyLineEnd) {
  // Unlike SplitText, CR and LF end a line whatever byte comes before them. So "\x81\r\nx" gives
  // two lines, where SplitText by CR LF gives one member.
  struct Case {
    const char* name;
    Text text;
    TextList want;
  };
  const Case cases[] = {
      {"CR LF, final line end adds none", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"LF only", "a\nb\nc\n", {"a", "b", "c"}},
      {"CR only", "a\rb\rc", {"a", "b", "c"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF is a blank line", "a\r\r\nb", {"a", "", "b"}},
      {"empty text has no line", "", {}},
      {"a line end alone is one empty line", "\n", {""}},
      {"a first byte before CR LF stays in its line", "\x81\r\nx", {"\x81", "x"}},
      {"Chinese text", G("题目\n答案\n"), {G("题目"), G("答案")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitLines(c.text), c.want) << c.name;
    const auto views = SplitLineViews(c.text);
    EXPECT_EQ(TextList(views.begin(), views.end()), c.want) << c.name;
  }
}

// Positions are 1-based and counted from the text's start even when start skips ahead: "abcabc"
// searched from 4 finds the second c at 6.
TEST(FindSubtext, Cases) {
  struct Row {
    const char* name;
    Text text, sought;
    int32_t start;
    Case letter_case;
    int32_t want;
  };
  // kBar + "|" gives 3, the standalone '|', because the '|' at 2 is kBar's second byte. With
  // kIgnore only ASCII letters fold, so "题a" matches "题A" at 1.
  const Row cases[] = {
      {"first match", "abcabc", "c", 1, Case::kExact, 3},
      {"absent", "abc", "x", 1, Case::kExact, -1},
      {"empty sought in text", "abc", "", 1, Case::kExact, 1},
      {"empty sought, empty text", "", "", 1, Case::kExact, -1},
      {"empty sought, start inside", "abc", "", 3, Case::kExact, 1},
      {"empty sought, start past end", "abc", "", 4, Case::kExact, -1},
      {"start counts from the text's start", "abcabc", "c", 4, Case::kExact, 6},
      {"start past the end", "abc", "c", 9, Case::kExact, -1},
      {"start 0 means 1", "abc", "a", 0, Case::kExact, 1},
      {"negative start means 1", "abc", "a", -5, Case::kExact, 1},
      {"ignore case", "X CONTENT-LENGTH: 5", "content-length:", 1, Case::kIgnore, 3},
      {"exact case", "X CONTENT-LENGTH: 5", "content-length:", 1, Case::kExact, -1},
      {"not across a character boundary", kBar + "|", "|", 1, Case::kExact, 3},
      {"sought longer than text", "ab", "abc", 1, Case::kExact, -1},
      {"ignore case leaves two-byte chars exact", G("题a"), G("题A"), 1, Case::kIgnore, 1},
  };
  for (const Row& c : cases) {
    EXPECT_EQ(FindSubtext(c.text, c.sought, c.start, c.letter_case), c.want) << c.name;
  }
}

TEST(FindSubtextReverse, Cases) {
  EXPECT_EQ(FindSubtextReverse("abcabc", "c"), 6);
  EXPECT_EQ(FindSubtextReverse("abcabc", "x"), -1);
  EXPECT_EQ(FindSubtextReverse("aaa", "aa"), 2) << "overlapping matches: the rightmost";
  EXPECT_EQ(FindSubtextReverse(kBar + "(x", "|"), -1) << "second byte is not a match";
  // '(' occurs at 2 and 5 in "f(x)(B)"; the search gives the later one.
  EXPECT_EQ(FindSubtextReverse("f(x)(B)", "("), 5);
  EXPECT_EQ(FindSubtextReverse("", "("), -1);
}

TEST(MidAndRight, Cases) {
  // MidText clamps the length to what remains: from 5 in "abcdef" only "ef" is left. A start of 0,
  // a start past the end or a negative length gives an empty text.
  EXPECT_EQ(MidText("abcdef", 5, 10), "ef");
  EXPECT_EQ(MidText("abc", 0, 2), "");
  EXPECT_EQ(MidText("abc", 4, 1), "");
  EXPECT_EQ(MidText("abc", 2, -1), "");
  EXPECT_EQ(MidText("abc", 2, 1), "b");
  // RightText keeps the whole text when n is larger and gives an empty one for 0 or a negative n.
  EXPECT_EQ(RightText("abc", 2), "bc");
  EXPECT_EQ(RightText("abc", 9), "abc");
  EXPECT_EQ(RightText("abc", 0), "");
  EXPECT_EQ(RightText("abc", -1), "");
}

TEST(ReplaceSubtext, Cases) {
  struct Row {
    const char* name;
    Text text, old_text, new_text;
    int32_t start, count;
    Case letter_case;
    Text want;
  };
  // "start 3" skips the ':' at 2 and replaces the one at 4. In "1//f(x)(B)" position 8 is the '('
  // before B, so start 8 doubles only that one.
  const Row cases[] = {
      {"count 1", "a:b:c", ":", "//", 1, 1, Case::kIgnore, "a//b:c"},
      {"start 3", "a:b:c", ":", "//", 3, 1, Case::kIgnore, "a:b//c"},
      {"count omitted", "a:b:c", ":", "//", 1, -1, Case::kIgnore, "a//b//c"},
      {"start -1 is start 1", "a:b:c", ":", "//", -1, 1, Case::kIgnore, "a//b:c"},
      {"count 0 changes nothing", "a:b", ":", "/", 1, 0, Case::kIgnore, "a:b"},
      {"start past the end changes nothing", "a:b", ":", "/", 4, -1, Case::kIgnore, "a:b"},
      {"empty old changes nothing", "a:b", "", "/", 1, -1, Case::kIgnore, "a:b"},
      {"empty new deletes", "a:b:c", ":", "", 1, -1, Case::kIgnore, "abc"},
      {"case folded", "xAx", "a", "(a)", 1, -1, Case::kIgnore, "x(a)x"},
      {"case exact", "xAx", "a", "(a)", 1, -1, Case::kExact, "xAx"},
      {"doubling from the last wrapper", "1//f(x)(B)", "(", "((", 8, -1, Case::kIgnore,
       "1//f(x)((B)"},
      {"not across a character boundary", kBar + "|", "|", "!", 1, -1, Case::kIgnore, kBar + "!"},
      {"lone byte reached by the scan is dropped", "a:\xB0", ":", "/", 1, -1, Case::kIgnore, "a/"},
      {"lone byte after the stop is kept", "a:\xB0", ":", "/", 1, 1, Case::kIgnore, "a/\xB0"},
  };
  for (const Row& c : cases) {
    // A cut final byte is dropped when the scan reaches it, as with no count limit, but kept when
    // count 1 ends the scan at the ':'.
    EXPECT_EQ(ReplaceSubtext(c.text, c.old_text, c.new_text, c.start, c.count, c.letter_case),
              c.want)
        << c.name;
  }
}

TEST(CaseAndWidth, Cases) {
  // Built from a std::string: GCC 12 at -O3 warns falsely (-Wrestrict) on
  // a literal + a temporary string.
  EXPECT_EQ(ToUpper(std::string("a") + G("中") + "b"), std::string("A") + G("中") + "B");
  EXPECT_EQ(ToUpper(kBar + "a\xB0"), kBar + "A\xB0") << "second bytes and lone byte stay";
  const Text second_byte_letter = "\x81\x61";  // second byte is 'a'
  // As a second byte, 0x61 belongs to its character, so neither ToUpper nor ToLower changes it.
  EXPECT_EQ(ToUpper(second_byte_letter), second_byte_letter);
  EXPECT_EQ(ToLower("AbC" + second_byte_letter), "abc" + second_byte_letter);

  // Three full-width characters fold to "A:1"; two-byte text with no one-byte form, such as "中文",
  // comes back unchanged.
  EXPECT_EQ(ToHalfWidth("\xA3\xC1\xA3\xBA\xA3\xB1"), "A:1");
  EXPECT_EQ(ToHalfWidth("\xA1\xA1"), " ");
  EXPECT_EQ(ToHalfWidth("\xA1\xAB\xA1\xEE\xA1\xEF"), "~**");
  EXPECT_EQ(ToHalfWidth(G("中文")), G("中文"));
  EXPECT_EQ(ToHalfWidth(G("（ａ）")), "(a)");
  EXPECT_EQ(ToHalfWidth("x\xB0"), "x") << "lone first byte dropped";
  EXPECT_EQ(ToHalfWidth("\xA3\xA0"), "\xA3\xA0") << "0xA0 is outside the table";
}

TEST(TrimBlanks, TabsToo) {
  // Blanks of every kind are stripped at both ends in any mix, but the tab between A and B is
  // kept.
  EXPECT_EQ(TrimBlanks("\tB \xA1\xA1\t"), "B");
  EXPECT_EQ(TrimBlanks(" \tA\tB\t "), "A\tB");
  EXPECT_EQ(TrimBlanks("\t\t"), "");
  EXPECT_EQ(TrimBlanks("\xA1\xA1\t\xA1\xA1"), "");
}

TEST(TrimBoth, Cases) {
  EXPECT_EQ(TrimBoth("  x y  "), "x y");
  // Unlike TrimBlanks, TrimBoth leaves a tab in place.
  EXPECT_EQ(TrimBoth("\tx"), "\tx");
  EXPECT_EQ(TrimBoth("\xA1\xA1x\xA1\xA1 "), "x");
  // A cut text loses its lone final byte.
  EXPECT_EQ(TrimBoth("x\xB0"), "x");
  EXPECT_EQ(TrimBoth("   "), "");
  EXPECT_EQ(TrimBoth(""), "");
  // The trailing space goes, and kBar stays whole.
  EXPECT_EQ(TrimBoth(kBar + " "), kBar);
}

TEST(Numbers, Cases) {
  EXPECT_EQ(TextToInt(""), 0);
  EXPECT_EQ(TextToInt("abc"), 0);
  EXPECT_EQ(TextToInt("3 sheets"), 3);
  EXPECT_EQ(TextToInt(" 7"), 7);
  // Full-width digits are folded to half width before reading, giving 15.
  EXPECT_EQ(TextToInt("\xA3\xB1\xA3\xB5"), 15);
  EXPECT_EQ(TextToInt("-2"), -2);
  EXPECT_EQ(TextToInt("+4x"), 4);
  // CR, LF, tab and space are all skipped before the digits.
  EXPECT_EQ(TextToInt("\r\n\t 9"), 9);
  // 4294967297 is 2^32 + 1, so its low 32 bits give 1.
  EXPECT_EQ(TextToInt("4294967297"), 1) << "32-bit wrap-around";
  EXPECT_EQ(NumberToText(0), "0");
  EXPECT_EQ(NumberToText(-12), "-12");
  EXPECT_EQ(NumberToText(933), "933");
  EXPECT_EQ(Spaces(2), "  ");
  EXPECT_EQ(Spaces(-1), "");
}

TEST(TextBetween, Cases) {
  struct Row {
    const char* name;
    Text text, start, end, want;
  };
  // An absent start marker of m bytes starts the rest at position m - 1. With "zz" it starts at 1,
  // so "abcd" comes before the first "e"; with "zzz" it starts at 2, giving "bcd".
  const Row cases[] = {
      {"plain", "Q1:x(B)", "(", ")", "B"},
      {"absent one-byte start", "x)", "(", ")", ""},
      {"absent two-byte start: whole text", "abcdef", "zz", "e", "abcd"},
      {"absent three-byte start: from position 2", "abcdef", "zzz", "e", "bcd"},
      {"end absent", "a(b", "(", ")", ""},
      {"start at the very end", "ab(", "(", ")", ""},
      {"end right after start", "a()", "(", ")", ""},
      {"empty end", "a(b)", "(", "", ""},
      {"empty start", "ab)", "", ")", "ab"},
      {"empty text", "", "(", ")", ""},
      {"first occurrences", "x((A))((B))", "((", "))", "A"},
  };
  // The end marker is looked for only after the start marker, and the first pair wins:
  // "x((A))((B))" gives "A".
  for (const Row& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.want) << c.name;
  }
}

TEST(CompareAndBytes, Cases) {
  // Byte order, not numeric: '1' sorts before '2' at the third byte, so "1.10" < "1.2". "1.2" is a
  // prefix of "1.2.1" and sorts first.
  EXPECT_EQ(CompareText("1.10", "1.2"), -1);
  EXPECT_EQ(CompareText("1.2.1", "1.2"), 1);
  EXPECT_EQ(CompareText("", Text()), 0);
  EXPECT_EQ(CompareText("a", "\xB0"), -1) << "bytes compare unsigned";
  EXPECT_EQ(Concat("a", Text(), "b", "c"), "abc");

  // The length is given because the literal holds a zero byte; BytesToText stops at it, while
  // BytesLength counts all 5 bytes.
  const ByteBuffer b("ab\0cd", 5);
  EXPECT_EQ(BytesToText(b), "ab");
  EXPECT_EQ(BytesLength(b), 5);
  // Positions are 1-based: "cd" starts at byte 4.
  EXPECT_EQ(FindBytes(b, "cd"), 4);
  EXPECT_EQ(FindBytes(b, ""), -1);
  EXPECT_EQ(FindBytes("ab", "abc"), -1);
  EXPECT_EQ(FindBytes("\x81|", "|"), 2) << "no character rule";
  EXPECT_EQ(BytesLeft(b, 2), "ab");
  EXPECT_EQ(BytesRight(b, 2), "cd");
  // An n past the size gives the whole buffer.
  EXPECT_EQ(BytesRight(b, 99), b);
  EXPECT_EQ(BytesLeft(b, -1), "");
  EXPECT_EQ(TextToBytes(""), "");
}

TEST(ListOps, RemoveAt) {
  TextList l{"a", "b", "c"};
  // 0 and 4 are outside 1..3, so neither call removes anything.
  RemoveAt(l, 0);
  RemoveAt(l, 4);
  EXPECT_EQ(l.size(), 3u);
  // Index 2 removes "b", stored at l[1].
  RemoveAt(l, 2);
  EXPECT_EQ(l, (TextList{"a", "c"}));
}

}  // namespace
}  // namespace xiti
