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
  // Only the first pupil's name differs between calls, so two classes built from different names
  // give different file bytes, which lets a test tell whether a file was replaced; the rows hold
  // right, wrong and blank answers between them.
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

// Each kind must accept what its own writer produced, for a full class and for an empty one, and
// must refuse the other kinds' output and files written by other software.
TEST(IsOurClassOutputTest, KnowsEachOfItsFilesAndNoOtherFile) {
  const ClassFigures f = SmallClass("a.txt");
  // An empty class yields files holding only their headers, the shortest output each kind can
  // have.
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
  // Statuses keeps the outcomes' order, so one comparison checks all three files at once.
  std::vector<ClassFileStatus> Statuses(const std::vector<ClassFileOutcome>& outcomes) {
    std::vector<ClassFileStatus> s;
    for (const ClassFileOutcome& o : outcomes) s.push_back(o.status);
    return s;
  }
};

TEST_F(WriteClassFilesTest, WritesTheThreeFilesAndReplacesOnlyItsOwn) {
  const ClassFigures first = SmallClass("a.txt");
  // No inputs are passed, so no name is ruled out as a sheet of the run.
  const std::vector<ClassFileOutcome> written = WriteClassFiles(Folder(), first, {});
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(Statuses(written), std::vector<ClassFileStatus>(3, ClassFileStatus::kWritten));
  // The outcomes come in a fixed order: summary, item statistics, report.
  EXPECT_EQ(written[0].path, GbkPath("成绩.csv"));
  EXPECT_EQ(written[1].path, GbkPath("题目分析.csv"));
  EXPECT_EQ(written[2].path, GbkPath("班级报告.html"));
  EXPECT_EQ(ReadFile(Path("成绩.csv")), ClassSummaryCsv(first.results, first.responses.scoring));
  EXPECT_EQ(ReadFile(Path("题目分析.csv")), ClassItemStatsCsv(first.analysis));
  EXPECT_EQ(ReadFile(Path("班级报告.html")),
            ClassReportHtml(first.results, first.responses, first.analysis));

  // A second class replaces them.
  const ClassFigures second = SmallClass("z.txt");
  // A second class with a different first pupil must replace the earlier bytes, which shows that
  // files of ours are overwritten rather than passed over.
  EXPECT_EQ(Statuses(WriteClassFiles(Folder(), second, {})),
            std::vector<ClassFileStatus>(3, ClassFileStatus::kWritten));
  EXPECT_EQ(ReadFile(Path("成绩.csv")), ClassSummaryCsv(second.results, second.responses.scoring));
  EXPECT_EQ(ReadFile(Path("班级报告.html")),
            ClassReportHtml(second.results, second.responses, second.analysis));
  // Only the three plain names remain, with no suffixed copy or leftover file beside them.
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"成绩.csv", "班级报告.html", "题目分析.csv"}));
}

TEST_F(WriteClassFilesTest, ATeachersOwnFileSendsAllThreeUnderOneSuffixKeptAfter) {
  WriteFile(Path("成绩.csv"), "\xEF\xBB\xBF姓名,成绩\r\n张三,90\r\n");
  // Someone else's file under the first suffix too.
  WriteFile(Path("班级报告(1).html"), "<p>mine</p>\n");
  const ClassFigures first = SmallClass("a.txt");
  const std::vector<ClassFileOutcome> written = WriteClassFiles(Folder(), first, {});
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(Statuses(written), std::vector<ClassFileStatus>(3, ClassFileStatus::kWritten));
  EXPECT_EQ(written[0].path, GbkPath("成绩(2).csv"));
  EXPECT_EQ(written[1].path, GbkPath("题目分析(2).csv"));
  EXPECT_EQ(written[2].path, GbkPath("班级报告(2).html"));
  // The name in the way is told, and what held it.
  EXPECT_EQ(written[0].passed_over, GbkPath("成绩.csv"));
  EXPECT_EQ(written[0].passed_over_status, ClassFileStatus::kForeign);
  EXPECT_TRUE(written[1].passed_over.empty());
  EXPECT_EQ(ReadFile(Path("成绩(2).csv")), ClassSummaryCsv(first.results, first.responses.scoring));
  EXPECT_EQ(ReadFile(Path("成绩.csv")), "\xEF\xBB\xBF姓名,成绩\r\n张三,90\r\n");
  EXPECT_EQ(ReadFile(Path("班级报告(1).html")), "<p>mine</p>\n");

  // A later class of the folder finds its files under that suffix, even
  // once the teacher's files are gone and the plain names are free.
  Remove(Path("成绩.csv"));
  Remove(Path("班级报告(1).html"));
  const ClassFigures second = SmallClass("z.txt");
  const std::vector<ClassFileOutcome> again = WriteClassFiles(Folder(), second, {});
  EXPECT_EQ(Statuses(again), std::vector<ClassFileStatus>(3, ClassFileStatus::kWritten));
  EXPECT_EQ(again[0].path, GbkPath("成绩(2).csv"));
  EXPECT_TRUE(again[0].passed_over.empty());
  EXPECT_EQ(ReadFile(Path("班级报告(2).html")),
            ClassReportHtml(second.results, second.responses, second.analysis));
  EXPECT_EQ(ListFolder(),
            (std::vector<std::string>{"成绩(2).csv", "班级报告(2).html", "题目分析(2).csv"}));
}

#ifndef _WIN32
// Symbolic links: Linux only.
TEST_F(WriteClassFilesTest, NeverWritesThroughALinkIntoAFolderOrOverAnInput) {
  const ClassFigures f = SmallClass("a.txt");
  // An earlier report of ours elsewhere, linked under the report's name.
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0755), 0);
  const std::string old_report = ClassReportHtml(f.results, f.responses, f.analysis);
  WriteFile(Path("elsewhere/r.html"), old_report);
  // The link points at real report bytes of ours, so only its being a link, not its content, can
  // stop it from being replaced.
  ASSERT_EQ(symlink(Path("elsewhere/r.html").c_str(), Path("班级报告.html").c_str()), 0);
  ASSERT_EQ(mkdir(Path("题目分析.csv").c_str(), 0755), 0);
  // A sheet of the run that happens to carry the summary's name.
  WriteFile(Path("成绩.csv"), ClassSummaryCsv(f.results, f.responses.scoring));
  const ClassFigures fresh = SmallClass("new.txt");
  const std::vector<ClassFileOutcome> outcomes =
      WriteClassFiles(Folder(), fresh, {GbkPath("成绩.csv")});
  // Each name is left as it is; the three go under a suffix, saying why.
  EXPECT_EQ(Statuses(outcomes), std::vector<ClassFileStatus>(3, ClassFileStatus::kWritten));
  std::vector<ClassFileStatus> passed_over;
  for (const ClassFileOutcome& o : outcomes) {
    passed_over.push_back(o.passed_over_status);
    ASSERT_TRUE(ClassFileFailureText(o.passed_over_status).has_value());
  }
  // The passed-over statuses follow the outcomes' order: summary, item statistics, report.
  EXPECT_EQ(passed_over,
            (std::vector<ClassFileStatus>{ClassFileStatus::kInput, ClassFileStatus::kNotRegular,
                                          ClassFileStatus::kNotRegular}));
  // Neither the link's target nor the link itself changed, and the input sheet kept its bytes.
  EXPECT_EQ(ReadFile(Path("elsewhere/r.html")), old_report);
  struct stat st {};
  ASSERT_EQ(lstat(Path("班级报告.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(Path("成绩.csv")), ClassSummaryCsv(f.results, f.responses.scoring));
  // Suffix (1) was free for all three names, so the report went there.
  EXPECT_EQ(ReadFile(Path("班级报告(1).html")),
            ClassReportHtml(fresh.results, fresh.responses, fresh.analysis));
  // lstat does not follow links, so this shows the written summary is a regular file of its own.
  ASSERT_EQ(lstat(Path("成绩(1).csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ClassFileFailureText(ClassFileStatus::kForeign), G(":同名文件不是本程序生成的,未覆盖"));
}
#endif

TEST_F(WriteClassFilesTest, AFolderThatCannotTakeThemGivesFailures) {
  // The sheets' folder went away meanwhile.
  const std::vector<ClassFileOutcome> outcomes =
      WriteClassFiles(GbkPath("gone/"), SmallClass("a.txt"), {});
  EXPECT_EQ(Statuses(outcomes), std::vector<ClassFileStatus>(3, ClassFileStatus::kFailed));
  EXPECT_EQ(ClassFileFailureText(ClassFileStatus::kFailed), G(":无法写入,未生成"));
  // A failed write leaves nothing behind in the temporary folder.
  EXPECT_TRUE(ListFolder().empty());
  // Each says why, in the system's words, after its own text.
  for (const ClassFileOutcome& outcome : outcomes) {
    ASSERT_FALSE(outcome.failure.empty());
    // The line is the status's own text followed by the system's reason, converted from UTF-8 to
    // GBK.
    EXPECT_EQ(ClassFileFailureText(outcome), G(":无法写入,未生成：") + Utf8ToGbk(outcome.failure));
  }
#ifndef _WIN32
  // On systems other than Windows, writing into a missing folder reports this reason.
  EXPECT_EQ(outcomes[0].failure, "No such file or directory");
#endif
}

}  // namespace
}  // namespace xiti
