// SPDX-License-Identifier: Apache-2.0
#include "toolkit/text_lines.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace xiti {
namespace {

// Texts around the marks: more lines than one stride, every line end, empty
// lines at the start, in the middle and at the end, and no final line end.
std::vector<Text> SampleTexts() {
  // The last listed text is a two-byte character, CR LF and a cut final byte; a line end counts
  // whatever byte comes before it.
  std::vector<Text> texts = {"",
                             "\r\n",
                             "\n",
                             "\r",
                             "a",
                             "a\r\nb",
                             "a\r\n",
                             "\r\n\r\n",
                             "\r\r\n",
                             "\n\r",
                             "a\rb\nc\r\n\r\nd",
                             "\xB0\xA1\r\n\xB0"};
  Text many;
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (int i = 0; i < 100; ++i) {
    many += i % 7 == 0 ? Text() : std::to_string(i * i);
    many += ends[i % 3];
  }
  texts.push_back(many);
  // Index 13: the same lines plus a last line, "tail", with no line end.
  texts.push_back(many + "tail");
  Text blank;
  // Index 14: 40 empty lines, reaching past two strides.
  for (int i = 0; i < 40; ++i) blank += "\r\n";
  texts.push_back(blank);
  return texts;
}

TEST(TextLinesTest, EveryWayOfReadingGivesTheLinesOfSplitLineViews) {
  for (const Text& text : SampleTexts()) {
    SCOPED_TRACE(testing::PrintToString(text));
    // SplitLineViews is the reference that every other way of reading must match.
    const std::vector<std::string_view> expected = SplitLineViews(text);
    EXPECT_EQ(CountLines(text), expected.size());

    std::vector<std::string_view> read;
    LineReader reader(text);
    std::string_view line;
    while (reader.Next(&line)) read.push_back(line);
    EXPECT_EQ(read, expected);
    // After the last line the reader sits at the text's end, whether or not the text ends with a
    // line end.
    EXPECT_EQ(reader.offset(), text.size());

    const TextLines owned(text);
    const LinesOf viewed(text);
    ASSERT_EQ(owned.size(), expected.size());
    ASSERT_EQ(viewed.size(), expected.size());
    EXPECT_EQ(owned.empty(), expected.empty());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(owned[i], expected[i]) << i;
      EXPECT_EQ(viewed[i], expected[i]) << i;
    }
    EXPECT_EQ(std::vector<std::string_view>(owned.begin(), owned.end()), expected);
    EXPECT_EQ(std::vector<std::string_view>(viewed.begin(), viewed.end()), expected);
  }
}

TEST(TextLinesTest, CopiesAndMovesKeepTheLines) {
  // A short text lives inside the string object: a move changes its address.
  for (const Text& text : {Text("a\r\nb"), SampleTexts()[12]}) {
    TextLines lines(text);
    const TextLines copy = lines;
    const TextLines moved = std::move(lines);
    EXPECT_EQ(copy, moved);
    EXPECT_EQ(std::vector<std::string_view>(moved.begin(), moved.end()), SplitLineViews(text));
    EXPECT_EQ(moved[moved.size() - 1], SplitLineViews(text).back());
  }
}

TEST(TextLinesTest, DropFrontKeepsTheLinesAfter) {
  const Text text = SampleTexts()[13];
  const std::vector<std::string_view> all = SplitLineViews(text);
  // 15, 16 and 17 land just before, at and just after the second mark; size() and beyond drop
  // every line.
  for (size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, all.size() - 1,
                   all.size(), all.size() + 5}) {
    SCOPED_TRACE(n);
    TextLines lines(text);
    lines.DropFront(n);
    const std::vector<std::string_view> rest(
        all.begin() + static_cast<long>(std::min(n, all.size())), all.end());
    EXPECT_EQ(std::vector<std::string_view>(lines.begin(), lines.end()), rest);
    ASSERT_EQ(lines.size(), rest.size());
    for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(lines[i], rest[i]);
    const TextLines copy = lines;
    EXPECT_EQ(copy, lines);
    EXPECT_EQ(std::move(lines).TakeText(), text);  // dropped lines included
    // TakeText resets the object, so reading it after the move is defined and shows no lines.
    EXPECT_TRUE(lines.empty());
  }
}

TEST(TextLinesTest, EqualWhenTheLinesAreEqualWhateverEndsThem) {
  EXPECT_EQ(TextLines("a\r\nb\r\n"), TextLines("a\nb"));
  EXPECT_EQ(TextLines("a\rb"), TextLines("a\nb\n"));
  // An empty text and a default object both have zero lines.
  EXPECT_EQ(TextLines(""), TextLines());
  EXPECT_NE(TextLines("a\r\nb"), TextLines("a\r\nb\r\n\r\n"));  // one more, empty line
  EXPECT_NE(TextLines("a\r\nb"), TextLines("a\r\nc"));
  EXPECT_NE(TextLines("a\n\rb"), TextLines("a\r\nb"));  // LF then CR is two line ends
}

}  // namespace
}  // namespace xiti
