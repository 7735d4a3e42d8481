// SPDX-License-Identifier: Apache-2.0
#include "marking/class_marking.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

using testing::G;

MarkedQuestion Asked(int32_t line, AnswerKind kind, int32_t chosen) {
  MarkedQuestion q;
  q.bank_line = line;
  q.question = "q" + std::to_string(line);
  q.printed_number = line;
  q.typed = "A";
  q.kind = kind;
  q.chosen_option = chosen;
  q.option_count = 4;
  return q;
}

// Three pupils on two questions: enough for every figure of the files.
ClassFigures SmallClass(const std::string& first_pupil) {
  ClassResults results;
  results.pupils = {
      PupilResult{first_pupil,
                  true,
                  false,
                  "",
                  {Asked(1, AnswerKind::kRight, 1), Asked(2, AnswerKind::kWrong, 2)}},
      PupilResult{"b.txt",
                  true,
                  false,
                  "",
                  {Asked(1, AnswerKind::kRight, 1), Asked(2, AnswerKind::kRight, 1)}},
      PupilResult{"c.txt",
                  true,
                  false,
                  "",
                  {Asked(1, AnswerKind::kWrong, 3), Asked(2, AnswerKind::kBlank, 0)}},
  };
  return FiguresOfClass(results, ScoringSettings{});
}

TEST(IsOurClassOutputTest, KnowsEachOfItsFilesAndNoOtherFile) {
  const ClassFigures f = SmallClass("a.txt");
  const ClassFigures empty = FiguresOfClass(ClassResults{}, ScoringSettings{});
  struct Case {
    ClassOutput kind;
    std::string ours;
    std::string ours_empty;
  };
  const Case cases[] = {
      {ClassOutput::kSummary, ClassSummaryCsv(f.results, f.responses.scoring),
       ClassSummaryCsv(empty.results, empty.responses.scoring)},
      {ClassOutput::kItemStats, ClassItemStatsCsv(f.analysis), ClassItemStatsCsv(empty.analysis)},
      {ClassOutput::kResponses, ClassResponsesCsv(f.responses), ClassResponsesCsv(empty.responses)},
      {ClassOutput::kReport, ClassReportHtml(f.results, f.responses, f.analysis),
       ClassReportHtml(empty.results, empty.responses, empty.analysis)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(IsOurClassOutput(c.kind, c.ours)) << c.ours.substr(0, 80);
    EXPECT_TRUE(IsOurClassOutput(c.kind, c.ours_empty)) << c.ours_empty.substr(0, 80);
    // Only the first line counts, and only for its own kind.
    EXPECT_TRUE(IsOurClassOutput(c.kind, c.ours.substr(0, c.ours.find('\n') + 1)));
    for (const Case& other : cases) {
      if (other.kind != c.kind) {
        EXPECT_FALSE(IsOurClassOutput(c.kind, other.ours));
      }
    }
    // A teacher's own files of the same names.
    for (const std::string& foreign :
         {std::string("\xEF\xBB\xBF姓名,成绩\r\n张三,90\r\n"), std::string("<!DOCTYPE html>\n<p>"),
          std::string(), c.ours.substr(3)}) {
      EXPECT_FALSE(IsOurClassOutput(c.kind, foreign)) << foreign;
    }
  }
}

class WriteClassFilesTest : public testing::TempFolderTest {
 protected:
  Text Folder() const { return GbkPath(""); }
  std::vector<ClassFileStatus> Statuses(const std::vector<ClassFileOutcome>& outcomes) {
    std::vector<ClassFileStatus> s;
    for (const ClassFileOutcome& o : outcomes) s.push_back(o.status);
    return s;
  }
};

TEST_F(WriteClassFilesTest, WritesTheThreeFilesAndReplacesOnlyItsOwn) {
  const ClassFigures first = SmallClass("a.txt");
  const std::vector<ClassFileOutcome> written = WriteClassFiles(Folder(), first, {});
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(Statuses(written), std::vector<ClassFileStatus>(3, ClassFileStatus::kWritten));
  EXPECT_EQ(written[0].path, GbkPath("成绩.csv"));
  EXPECT_EQ(written[1].path, GbkPath("题目分析.csv"));
  EXPECT_EQ(written[2].path, GbkPath("班级报告.html"));
  EXPECT_EQ(ReadFile(Path("成绩.csv")), ClassSummaryCsv(first.results, first.responses.scoring));
  EXPECT_EQ(ReadFile(Path("题目分析.csv")), ClassItemStatsCsv(first.analysis));
  EXPECT_EQ(ReadFile(Path("班级报告.html")),
            ClassReportHtml(first.results, first.responses, first.analysis));

  // A second class replaces them; a teacher's own file of one of the names
  // stays as it is.
  WriteFile(Path("题目分析.csv"), "my own notes\r\n");
  const ClassFigures second = SmallClass("z.txt");
  const std::vector<ClassFileOutcome> again = WriteClassFiles(Folder(), second, {});
  EXPECT_EQ(Statuses(again),
            (std::vector<ClassFileStatus>{ClassFileStatus::kWritten, ClassFileStatus::kForeign,
                                          ClassFileStatus::kWritten}));
  EXPECT_EQ(ReadFile(Path("成绩.csv")), ClassSummaryCsv(second.results, second.responses.scoring));
  EXPECT_EQ(ReadFile(Path("题目分析.csv")), "my own notes\r\n");
  EXPECT_EQ(ReadFile(Path("班级报告.html")),
            ClassReportHtml(second.results, second.responses, second.analysis));
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"成绩.csv", "班级报告.html", "题目分析.csv"}));
}

#ifndef _WIN32
// Symbolic links: Linux only.
TEST_F(WriteClassFilesTest, NeverWritesThroughALinkIntoAFolderOrOverAnInput) {
  const ClassFigures f = SmallClass("a.txt");
  // An earlier report of ours elsewhere, linked under the report's name.
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0755), 0);
  const std::string old_report = ClassReportHtml(f.results, f.responses, f.analysis);
  WriteFile(Path("elsewhere/r.html"), old_report);
  ASSERT_EQ(symlink(Path("elsewhere/r.html").c_str(), Path("班级报告.html").c_str()), 0);
  ASSERT_EQ(mkdir(Path("题目分析.csv").c_str(), 0755), 0);
  // A sheet of the run that happens to carry the summary's name.
  WriteFile(Path("成绩.csv"), ClassSummaryCsv(f.results, f.responses.scoring));
  const std::vector<ClassFileOutcome> outcomes =
      WriteClassFiles(Folder(), SmallClass("new.txt"), {GbkPath("成绩.csv")});
  EXPECT_EQ(Statuses(outcomes),
            (std::vector<ClassFileStatus>{ClassFileStatus::kInput, ClassFileStatus::kNotRegular,
                                          ClassFileStatus::kNotRegular}));
  EXPECT_EQ(ReadFile(Path("elsewhere/r.html")), old_report);
  struct stat st {};
  ASSERT_EQ(lstat(Path("班级报告.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(Path("成绩.csv")), ClassSummaryCsv(f.results, f.responses.scoring));
  for (const ClassFileOutcome& o : outcomes) {
    ASSERT_TRUE(ClassFileFailureText(o.status).has_value());
  }
  EXPECT_EQ(ClassFileFailureText(ClassFileStatus::kForeign), G(":同名文件不是本程序生成的,未覆盖"));
}
#endif

TEST_F(WriteClassFilesTest, AFolderThatCannotTakeThemGivesFailures) {
  // The sheets' folder went away meanwhile.
  const std::vector<ClassFileOutcome> outcomes =
      WriteClassFiles(GbkPath("gone/"), SmallClass("a.txt"), {});
  EXPECT_EQ(Statuses(outcomes), std::vector<ClassFileStatus>(3, ClassFileStatus::kFailed));
  EXPECT_EQ(ClassFileFailureText(ClassFileStatus::kFailed), G(":无法写入,未生成"));
  EXPECT_TRUE(ListFolder().empty());
  // Each says why, in the system's words, after its own text.
  for (const ClassFileOutcome& outcome : outcomes) {
    ASSERT_FALSE(outcome.failure.empty());
    EXPECT_EQ(ClassFileFailureText(outcome), G(":无法写入,未生成：") + Utf8ToGbk(outcome.failure));
  }
#ifndef _WIN32
  EXPECT_EQ(outcomes[0].failure, "No such file or directory");
#endif
}

}  // namespace
}  // namespace xiti
