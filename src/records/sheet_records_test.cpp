// SPDX-License-Identifier: Apache-2.0
#include "records/sheet_records.h"

#include <gtest/gtest.h>

#include "toolkit/codec.h"

namespace xiti {
namespace {

TEST(SheetRecordsTest, RunSurvivesItsTextForm) {
  // The created value is a time in microseconds, well past the range of a 32-bit integer, so the
  // round trip checks a full int64_t.
  RunRecord run{"K7Q2M", 1765500000123456, {}};
  // Texts with every escaped byte, GBK text and an empty option.
  run.sheets.push_back({1,
                        "打乱的习题[1].txt"_gbk,
                        {{1, 12, "水的\\化学式\t是?"_gbk, {"H2O", "CO2\r\nx", "", "O2"}},
                         {2, 3, "一年有几个月?"_gbk, {"12", "10", "11", "13"}}}});
  // A sheet with no questions is written as a sheet line with nothing after it, and it must still
  // read back.
  run.sheets.push_back({2, "打乱的习题[2].txt"_gbk, {}});
  const std::optional<RunRecord> back = RunFromText(RunToText(run));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, run);
}

// The codes of one new run all have one length, so a digit dropped or
// added is no other sheet's code; runs made before keep theirs.
TEST(SheetRecordsTest, CodesOfARunArePaddedToOneWidth) {
  RunRecord run{"1XAY5", 7, {}};
  run.code_width = CodeWidthFor(12);
  EXPECT_EQ(run.code_width, 2);
  // With width 2, sheet 1 is written "01", so both codes have the same length up to their dash.
  EXPECT_EQ(SheetCodeOf(run, 1).substr(0, 8), "1XAY501-");
  EXPECT_EQ(SheetCodeOf(run, 12).substr(0, 8), "1XAY512-");
  // The width goes out as the run line's fourth field and is read back from it.
  EXPECT_EQ(RunFromText(RunToText(run))->code_width, 2);
  const struct {
    const char* number;
    int32_t sheet;
    bool names;
  } cases[] = {{"01", 1, true},  {"1", 1, false}, {"001", 1, false}, {"12", 12, true},
               {"10", 1, false}, {"", 1, false},  {"1a", 1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(CodeNumberNames(run, c.number, c.sheet), c.names) << c.number;
  }
  RunRecord before{"1XAY5", 7, {}};  // code_width 0
  EXPECT_EQ(SheetCodeOf(before, 1), SheetCode("1XAY5", 1));
  EXPECT_TRUE(CodeNumberNames(before, "1", 1));
  EXPECT_FALSE(CodeNumberNames(before, "01", 1));
  // Width 0 leaves the run line at three fields, so no tab follows the created time 7.
  EXPECT_EQ(RunToText(before).find("\t7\t"), std::string::npos);  // read as before
  EXPECT_EQ(CodeWidthFor(9), 1);
  EXPECT_EQ(CodeWidthFor(1000), 4);
}

TEST(SheetRecordsTest, DamagedTextsAreRefused) {
  // This text has four lines: the header, the run line, one sheet line and one question line.
  const std::string good = RunToText({"ABCDE", 5, {{1, "s", {{1, 2, "q", {"a", "b"}}}}}});
  ASSERT_TRUE(RunFromText(good));
  // Besides the marked cases, these are: a header alone in CR LF, whose run line is missing; 4096
  // bare LFs, whose first line is empty; and three CR LFs, whose first line is empty once its CR
  // is dropped.
  for (const std::string& bad : std::vector<std::string>{
           std::string(),
           "xiti-run-record 2\nrun\tABCDE\t5\n",
           good.substr(0, good.find("q\t")) + "q\tx\t2\tq\ta\n",  // number not a number
           good + "q\t1\t2\tbad \\escape\n",
           good + "unknown\t1\n",
           "xiti-run-record 1\nrun\tABCDE\t5\nq\t1\t2\tq\ta\n",  // a question before its sheet
           "xiti-run-record 1\r\n",
           std::string(4096, '\n'),
           "\r\n\r\n\r\n",
       }) {
    EXPECT_FALSE(RunFromText(bad)) << bad;
  }
  // What is wrong is said with the line it is on.
  std::string problem;
  EXPECT_FALSE(RunFromText(good + "garbage\n", &problem));
  EXPECT_EQ(problem, "line 5 is not part of a run record");
  // A binary start has no header line, so the problem named is the missing first line.
  EXPECT_FALSE(RunFromText("PK\x03\x04", &problem));
  EXPECT_EQ(problem, "not a run record (no \"xiti-run-record 1\" line first)");
}

TEST(SheetRecordsTest, CrLfCopiesReadAsTheRun) {
  // A CR sits in the question and a CR LF in an option, so only an escaped CR can tell them apart
  // from line ends.
  const RunRecord run{"ABCDE", 5, {{1, "s", {{1, 2, "q\r", {"a\r\n", "b"}}}}}};
  std::string crlf;
  // Only the real line ends become CR LF; the escaped "\r" and "\n" inside the fields are plain
  // letters here and are left alone.
  for (const char c : RunToText(run)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::optional<RunRecord> back = RunFromText(crlf);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, run);  // a CR of the texts is escaped, never a line's end
}

TEST(SheetRecordsTest, KeyFoldsAsMarkingDoes) {
  // Half-width and upper case, whichever form the text was typed in.
  EXPECT_EQ(RecordKey("ｈ２ｏ是?"_gbk), RecordKey("H2O是?"_gbk));
  EXPECT_EQ(RecordKey("abc"), "ABC");
}

TEST(SheetRecordsTest, SheetCodesCatchEveryWrongCharacterAndNeighbourSwap) {
  static constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  for (const auto& [tag, number] : std::vector<std::pair<std::string, int32_t>>{
           {"K7Q2M", 3}, {"00000", 1}, {"ZZZZZ", 40}, {"QX", 12}, {"A1B2C", 1000}}) {
    const std::string code = SheetCode(tag, number);
    ASSERT_EQ(code.substr(0, code.size() - 2), tag + std::to_string(number));
    const TypedSheetCode read = ReadSheetCode(code);
    ASSERT_EQ(read.reading, SheetCodeReading::kValid) << code;
    EXPECT_EQ(read.body, tag + std::to_string(number));
    // Every character of the code, the check included, is replaced in turn by each other character
    // of the alphabet.
    for (size_t i = 0; i < code.size(); ++i) {
      if (code[i] == '-') continue;
      for (const char c : kAlphabet) {
        if (c == code[i]) continue;
        std::string wrong = code;
        wrong[i] = c;
        EXPECT_NE(ReadSheetCode(wrong).reading, SheetCodeReading::kValid) << wrong;
      }
    }
    // A swap that moves the dash leaves no single character after it, so the code reads as
    // malformed; a pair of equal characters is skipped, because swapping them changes nothing.
    for (size_t i = 0; i + 1 < code.size(); ++i) {
      if (code[i] == code[i + 1]) continue;
      std::string swapped = code;
      std::swap(swapped[i], swapped[i + 1]);
      EXPECT_NE(ReadSheetCode(swapped).reading, SheetCodeReading::kValid) << swapped;
    }
  }
}

// The full-width form (UTF-8) of a printable ASCII text.
std::string FullWidth(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) {
    const unsigned u = 0xFF01u + static_cast<unsigned>(c - '!');
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

TEST(SheetRecordsTest, TypedCodesAreFoldedAsATeacherTypesThem) {
  // The tag ends in a zero, so typing 'O' in its place at index 4 checks that O is read as 0.
  const std::string code = SheetCode("K7Q20", 12);  // ends its tag with a zero
  std::string lower = code;
  for (char& c : lower) c = static_cast<char>(tolower(c));
  std::string with_o = code;
  with_o[4] = 'O';
  for (const std::string& typed :
       {code, lower, with_o, " " + code.substr(0, 3) + " " + code.substr(3) + " ",
        FullWidth(code)}) {
    // ReadSheetCode reads GBK, so each typed form is converted to GBK first.
    const TypedSheetCode read = ReadSheetCode(Utf8ToGbk(typed));
    EXPECT_EQ(read.reading, SheetCodeReading::kValid) << typed;
    EXPECT_EQ(read.body, "K7Q2012") << typed;
  }
  for (const std::string& malformed :
       {std::string(), std::string("-"), std::string("K7Q2012"), code + "X",
        code.substr(0, code.size() - 1), "K7Q2U12-" + code.substr(code.size() - 1),
        "-" + code.substr(code.size() - 1)}) {
    EXPECT_EQ(ReadSheetCode(malformed).reading, SheetCodeReading::kMalformed) << malformed;
  }
}

}  // namespace
}  // namespace xiti
