// SPDX-License-Identifier: Apache-2.0
#include "feedback/outcome_texts.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

TEST(OutcomeTextsTest, MarkingTextAreaKeepsItsOrderAndEndsEveryPartWithALineEnd) {
  struct Case {
    const char* failure;
    const char* lines;
    const char* note;
    const char* area;
  };
  // Empty parts add nothing, a part without a line end gets CR LF, and a lone LF becomes CR LF:
  // "x\n" with the note gives "x\r\nnote\r\n".
  const Case cases[] = {
      {"", "你的答案全部正确！\r\n", "", "你的答案全部正确！\r\n"},
      {"改名失败", "a\r\nb", "UTF-8", "改名失败\r\na\r\nb\r\nUTF-8\r\n"},
      {"", "", "", ""},
      {"x\n", "", "note", "x\r\nnote\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U(MarkingTextArea(G(c.failure), G(c.lines), G(c.note))), c.area) << c.lines;
  }
}

TEST(OutcomeTextsTest, TextsOfMarkingGenerationAndProgress) {
  // The report already ends in CR LF, so it is kept unchanged and only the rename line is added.
  EXPECT_EQ(
      U(MarkedSheetLines(G("你的答案:2:B,\r\n正确答案:2:A,\r\n"), G("已批阅打乱的习题[1].txt"))),
      "你的答案:2:B,\r\n正确答案:2:A,\r\n已改名为:已批阅打乱的习题[1].txt\r\n");
  EXPECT_EQ(U(GeneratedSheetsText(3, G("/home/老师/习题/"), PathSeparator::kSlash)),
            "已生成3份习题,保存在文件夹:\r\n/home/老师/习题/\r\n");
  // Cases at each boundary: one byte below 1 MiB still shows kilobytes, truncated tenths give 1.5
  // and 99.9, and exactly 100 MiB switches to whole megabytes.
  const struct {
    uint64_t bytes;
    const char* status;
  } downloads[] = {
      {0, "下载0KB"},
      {1024 * 1023 + 1023, "下载1023KB"},
      {1024 * 1536 + 1023, "下载1.5MB"},
      {uint64_t{99} * 1024 * 1024 + 1024 * 1023, "下载99.9MB"},
      {uint64_t{100} * 1024 * 1024, "下载100MB"},
      {uint64_t{512} * 1024 * 1024, "下载512MB"},
  };
  for (const auto& d : downloads) EXPECT_EQ(U(DownloadedStatus(d.bytes)), d.status) << d.bytes;
  EXPECT_EQ(U(GenerationProgressStatus(120, 500)), "生成120/500");
  // The total 5000 is at least 1000, so only the count shows.
  EXPECT_EQ(U(GenerationProgressStatus(1200, 5000)), "生成1200");
  EXPECT_EQ(U(MarkingProgressStatus(12, 40)), "批阅12/40");
  // 999 is below the threshold, so the total is kept.
  EXPECT_EQ(U(MarkingProgressStatus(999, 999)), "批阅999/999");
  // The threshold is on the total, so a count beyond the total still shows alone.
  EXPECT_EQ(U(MarkingProgressStatus(1200, 1000)), "批阅1200");
  EXPECT_EQ(U(ProcessingStatus()), "正在处理…");
  EXPECT_EQ(U(CheckingUpdateStatus()), "检查更新…");
  EXPECT_EQ(U(MarkedStatus()), "已批阅");
  EXPECT_TRUE(UpdateAlreadyRunningLine().ends_with("\r\n"));
}

// On Windows the text area writes a path's folders apart by "\"; a name
// whose characters hold the byte of "\" (誠, 衆) comes whole.
TEST(OutcomeTextsTest, PathsAreShownTheWayTheSystemWritesThem) {
  // Each character of 誠衆 carries the byte of "\"; the expected texts show it intact under either
  // separator.
  const Text folder = G("D:/老师/誠衆/");
  EXPECT_EQ(U(GeneratedSheetsText(2, folder, PathSeparator::kBackslash)),
            "已生成2份习题,保存在文件夹:\r\nD:\\老师\\誠衆\\\r\n");
  EXPECT_EQ(U(GeneratedSheetsText(2, folder, PathSeparator::kSlash)),
            "已生成2份习题,保存在文件夹:\r\nD:/老师/誠衆/\r\n");
  const PrintableFileOutcome written{Concat(folder, G("可打印的习题.html")),
                                     PrintableFileStatus::kWritten};
  EXPECT_EQ(U(PrintableSheetsLine(written, PathSeparator::kBackslash)),
            "可打印的习题(双击此行打开):D:\\老师\\誠衆\\可打印的习题.html\r\n");
  EXPECT_EQ(U(PrintableSheetsLine(written, PathSeparator::kSlash)),
            "可打印的习题(双击此行打开):D:/老师/誠衆/可打印的习题.html\r\n");
  // A page not written is named alone, whatever the system.
  const PrintableFileOutcome failed{Concat(folder, G("可打印的习题.html")),
                                    PrintableFileStatus::kFailed};
  // A failed page names only the file, so the two separators give the same line.
  EXPECT_EQ(PrintableSheetsLine(failed, PathSeparator::kBackslash),
            PrintableSheetsLine(failed, PathSeparator::kSlash));
#ifdef _WIN32
  // Without an argument the native separator is used.
  EXPECT_EQ(GeneratedSheetsText(2, folder),
            GeneratedSheetsText(2, folder, PathSeparator::kBackslash));
#else
  EXPECT_EQ(GeneratedSheetsText(2, folder), GeneratedSheetsText(2, folder, PathSeparator::kSlash));
#endif
}

// What a marking flagged is one line per sheet, in Chinese, in front of the
// class's figures.
TEST(OutcomeTextsTest, FlaggedSheetsHaveALineEach) {
  // Several flags are joined by "；" in one line, and each flag's detail goes in parentheses.
  EXPECT_EQ(U(FlagLine(G("李明.txt"),
                       {{SheetFlag::kAltered, "F3PWN1-3"}, {SheetFlag::kForgedReport, ""}})),
            "标记:李明.txt:改动过(最接近的记录:F3PWN1-3)；伪造的批阅结果\r\n");
  // No flags give an empty text, not an empty line.
  EXPECT_EQ(FlagLine(G("a.txt"), {}), "");
  EXPECT_EQ(U(FlagLine(G("b.txt"), {{SheetFlag::kEditedQuestion, "2"}})),
            "标记:b.txt:改动过题目(第 2 题按出题记录的位置评判)\r\n");

  ClassMarking marking;
  PupilResult flagged;
  flagged.sheet = "王五.txt";
  flagged.flags = {{SheetFlag::kCopy, "赵六.txt"}};
  // The default pupil has no flags and adds no line, so the flagged pupil's line comes first,
  // directly before the brief figures that begin "习题份数:".
  marking.figures.results.pupils = {PupilResult{}, flagged};
  const std::string area = U(ClassMarkingTextArea(marking));
  EXPECT_TRUE(area.starts_with("标记:王五.txt:雷同(与 赵六.txt 用同一份习题)\r\n习题份数:"))
      << area;
}

// A class file that went under a suffix names what kept the plain name and
// where it went instead; the status is not a failure.
TEST(OutcomeTextsTest, ClassFilesUnderASuffixSayWhy) {
  ClassMarking marking;
  const ClassOutput kinds[] = {ClassOutput::kSummary, ClassOutput::kItemStats,
                               ClassOutput::kReport};
  const char* names[] = {"/t/成绩(1).csv", "/t/题目分析(1).csv", "/t/班级报告(1).html"};
  // Three files, each written under a suffixed name; only the first also gets a passed-over plain
  // name below.
  for (size_t i = 0; i < 3; ++i) {
    ClassFileOutcome file;
    file.kind = kinds[i];
    file.path = G(names[i]);
    file.status = ClassFileStatus::kWritten;
    marking.files.push_back(file);
  }
  marking.files[0].passed_over = G("/t/成绩.csv");
  marking.files[0].passed_over_status = ClassFileStatus::kForeign;
  const std::string area = U(ClassMarkingTextArea(marking));
  // The written line comes first; the passed-over line follows it and ends the area.
  EXPECT_TRUE(
      area.ends_with("已写入:成绩(1).csv 题目分析(1).csv 班级报告(1).html\r\n"
                     "成绩.csv:同名文件不是本程序生成的,未覆盖,改为写入:成绩(1).csv\r\n"))
      << area;
  // Every final status is kWritten, so the passed-over name does not count as a failure.
  EXPECT_EQ(ClassMarkingStatus(marking), MarkedStatus());
}

}  // namespace
}  // namespace xiti
