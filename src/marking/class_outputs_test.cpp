// SPDX-License-Identifier: Apache-2.0
#include "marking/class_outputs.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "marking/class_responses.h"
#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

// The ten pupils of a small class on four bank questions (1 = the bank
// line's first option, 0 = blank); the fourth is keyed wrongly.
const char* const kRows[] = {"1112", "1122", "1212", "1111", "2131",
                             "1302", "3121", "1412", "4231", "2341"};
const char* const kQuestions[] = {"水的化学式是?", "中国的首都是?", "<b>1+1</b>=?",
                                  "地球绕太阳一周约需多少天?"};

ClassResponses SmallClass() {
  ClassResponses responses;
  char name = 'a';
  for (const char* row : kRows) {
    PupilSheet sheet;
    sheet.sheet_file = std::string("学生") + name++ + ".txt";
    sheet.sheet = std::to_string(name - 'a');
    sheet.record_found = name != 'c';  // b's sheet was marked without a record
    for (int32_t i = 0; i < 4; ++i) {
      AskedQuestion q;
      q.bank_line = 10 * (i + 1);
      q.question = Utf8ToGbk(kQuestions[i]);
      q.printed_number = 4 - i;
      q.option_count = 4;
      q.chosen_option = row[i] - '0';
      q.typed =
          q.chosen_option == 0 ? " " : std::string(1, static_cast<char>('@' + q.chosen_option));
      q.kind = q.chosen_option == 0
                   ? AnswerKind::kBlank
                   : (q.chosen_option == 1 ? AnswerKind::kRight : AnswerKind::kWrong);
      sheet.questions.push_back(q);
    }
    responses.pupils.push_back(sheet);
  }
  return responses;
}

std::vector<std::string> Rows(const std::string& csv) {
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  std::vector<std::string> rows;
  size_t start = 3;
  for (size_t end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2) {
    rows.push_back(csv.substr(start, end - start));
  }
  EXPECT_EQ(start, csv.size()) << "every row ends with CR LF";
  return rows;
}

TEST(ClassOutputs, TestFigureLines) {
  const ClassResponses responses = SmallClass();
  EXPECT_EQ(TestFigureLines(AnalyseClass(responses).test),
            "Pupils: 10\n"
            "Mean: 2.0000\n"
            "Median: 2.0000\n"
            "SD: 0.9428\n"
            "KR-20: -0.3000\n"
            "Split-half: -0.0741\n"
            "Error ratio: 1.1402\n"
            "SEM: 1.0750\n"
            "Warning: fewer than 20 pupils; the figures are rough\n");

  ClassResponses two = responses;
  two.pupils.resize(2);
  EXPECT_EQ(TestFigureLines(AnalyseClass(two).test),
            "Pupils: 2\n"
            "Mean: 2.5000\n"
            "Median: 2.5000\n"
            "SD: 0.7071\n"
            "KR-20: - (fewer than 3 sheets count in the class's figures)\n"
            "Split-half: - (fewer than 3 sheets count in the class's figures)\n"
            "Error ratio: -\n"
            "SEM: -\n"
            "Warning: fewer than 20 pupils; the figures are rough\n");

  ClassResponses mixed = responses;
  mixed.pupils[0].questions.pop_back();
  const std::string lines = TestFigureLines(AnalyseClass(mixed).test);
  EXPECT_NE(lines.find("Mean (%): 52.5000\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("KR-20: - (the sheets do not all hold the same questions)\n"),
            std::string::npos);

  TestFigures none;
  none.few_pupils = true;
  none.gap = ReliabilityGap::kTooFewSheets;
  EXPECT_EQ(TestFigureLines(none).substr(0, 18), "Pupils: 0\nMean: -\n");
}

// The small class as marking hands it over: each sheet with its record
// code, marked or not.
ClassResults SmallClassResults() {
  ClassResults results;
  for (const PupilSheet& sheet : SmallClass().pupils) {
    PupilResult pupil;
    pupil.sheet = sheet.sheet_file;
    pupil.judged = true;
    pupil.record_found = sheet.record_found;
    if (sheet.record_found) pupil.sheet_code = "T" + sheet.sheet;
    for (const AskedQuestion& q : sheet.questions) pupil.questions.push_back({q, false});
    results.pupils.push_back(pupil);
  }
  return results;
}

TEST(ClassOutputs, SummaryHasOneRowPerSheetAndThePointsOfEachPrintedQuestion) {
  ClassResults results = SmallClassResults();
  results.pupils[0].sheet = "=HYPERLINK(\"x\"),a.txt";
  results.pupils[1].questions[1].kind = AnswerKind::kInvalid;              // printed 3rd
  results.pupils[2].questions.erase(results.pupils[2].questions.begin());  // 4th deleted
  results.pupils[3].questions[3].kind = AnswerKind::kChanged;              // printed 1st
  results.pupils[4].questions[0].voided = true;                            // printed 4th
  results.pupils[5].flags = {{SheetFlag::kCopy, "学生g.txt"}};
  results.pupils[5].counted = false;
  results.pupils[6].judged = false;
  results.pupils[6].questions.clear();
  results.pupils[6].problem = "无法识别题目,题目序号:2,未批阅";
  results.pupils[6].flags = {{SheetFlag::kAltered, "T7"}};
  ScoringSettings scoring;
  const std::vector<std::string> rows = Rows(ClassSummaryCsv(results, scoring));
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0],
            "文件/姓名,代码,答对,答错,未答,无效,未计分,得分,满分,得分 %,标记,原因,1,2,3,4");
  // Printed numbers run 4 3 2 1 down the bank lines: row "1112" got
  // question 1 (printed last) wrong.
  EXPECT_EQ(rows[1], "\"'=HYPERLINK(\"\"x\"\"),a.txt\",T1,3,1,0,0,0,3,4,75,,,0,1,1,1");
  EXPECT_EQ(rows[2], "学生b.txt,,1,2,0,1,0,1,4,25,,,0,0,0,1");
  EXPECT_EQ(rows[3], "学生c.txt,T3,1,2,0,0,0,1,3,33.3,,,0,1,0,");
  EXPECT_EQ(rows[4], "学生d.txt,T4,3,0,0,0,1,3,3,100,,,,1,1,1");
  EXPECT_EQ(rows[5], "学生e.txt,T5,2,1,0,0,1,2,3,66.7,,,1,0,1,");
  EXPECT_EQ(rows[6],
            "学生f.txt,T6,1,2,1,0,0,1,4,25,雷同(与 学生g.txt 用同一份习题),不计入全班统计,0,0,0,1");
  EXPECT_EQ(rows[7],
            "学生g.txt,T7,,,,,,,,,改动过(最接近的记录:T7),\"无法识别题目,题目序号:2,未批阅\",,,,");

  // A penalty takes its share of a point for each wrong answer.
  scoring.penalty = 1.0 / 3;
  EXPECT_EQ(Rows(ClassSummaryCsv(results, scoring))[2],
            "学生b.txt,,1,2,0,1,0,0.33,4,8.3,,,-0.33,-0.33,0,1");
}

TEST(ClassOutputs, SummariesOfEarlierVersionsAreStillOurs) {
  const std::string earlier =
      "\xEF\xBB\xBF文件 file,记录 record,答对 right,答错 wrong,未答 blank,无效 invalid,得分 score "
      "(%)\r\n";
  EXPECT_TRUE(IsOurClassOutput(ClassOutput::kSummary, earlier));
  EXPECT_TRUE(IsOurClassOutput(ClassOutput::kSummary, ClassSummaryCsv({}, {})));
  EXPECT_FALSE(IsOurClassOutput(ClassOutput::kSummary, "\xEF\xBB\xBF文件,分数\r\n"));
  // Item statistics that still called the pupils asked "作答".
  EXPECT_TRUE(IsOurClassOutput(ClassOutput::kItemStats,
                               "\xEF\xBB\xBF行号 bank line,题目 question,标记 flags,作答 asked,"
                               "答对 right,答错 wrong\r\n"));
}

TEST(ClassOutputs, ItemStatsPutFlaggedRowsFirstWithAColumnPerOption) {
  ClassResponses responses = SmallClass();
  // A fifth question (bank line 5) that the stronger pupils get right and
  // whose every wrong option draws someone: nothing to flag.
  const char fifth[] = "1111123234";
  for (size_t p = 0; p < responses.pupils.size(); ++p) {
    AskedQuestion q;
    q.bank_line = 5;
    q.question = Utf8ToGbk("-3的绝对值是?");
    q.printed_number = 5;
    q.option_count = 4;
    q.chosen_option = fifth[p] - '0';
    q.typed = std::string(1, static_cast<char>('@' + q.chosen_option));
    q.kind = q.chosen_option == 1 ? AnswerKind::kRight : AnswerKind::kWrong;
    responses.pupils[p].questions.push_back(q);
    // The first question has a fifth option, which nobody chose.
    responses.pupils[p].questions[0].option_count = 5;
  }
  const std::vector<std::string> rows = Rows(ClassItemStatsCsv(AnalyseClass(responses)));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0],
            "行号 bank line,题目 question,标记 flags,出题 asked,答对 right,答错 wrong,未答 blank,"
            "无效 invalid,已变更 changed,难度 facility,难度标准差 facility SD,"
            "区分度 discrimination index,区分效率 discriminative efficiency,"
            "上下组指数 upper-lower index,选项1 option 1 (正确 right),选项2 option 2,"
            "选项3 option 3,选项4 option 4,选项5 option 5");
  // Flagged rows first, then the rest, each by bank line. Negative figures
  // stay numbers; the question keeps its own text, guarded against being
  // run as a formula; a question with four options leaves the fifth option
  // column empty.
  EXPECT_EQ(rows[1],
            "10,水的化学式是?,区分度低 poor discrimination; 选项 5 无人选择 option 5 chosen by "
            "nobody,10,6,4,0,0,0,0.6000,0.5164,10.78,13.04,0.5802,6,2,1,1,0");
  EXPECT_EQ(rows[2],
            "40,地球绕太阳一周约需多少天?,\"请检查答案:选项 2 的选择者其余题目平均 65.00%,"
            "正确项 选项 1 的选择者 35.00% check the key: option 2's choosers score 65.00% on the "
            "other questions, the right option's 35.00%; 选项 2 "
            "选择者得分高于正确项 option 2 chosen by higher scorers than the right one; 选项 3,4 "
            "无人选择 option 3,4 chosen by nobody\",10,5,5,0,0,0,0.5000,0.5270,-42.43,-50.00,"
            "-0.2099,5,5,0,0,");
  EXPECT_EQ(rows[3], "5,'-3的绝对值是?,,10,5,5,0,0,0,0.5000,0.5270,67.08,100.00,1.0000,5,2,2,1,");
  EXPECT_EQ(rows[4], "20,中国的首都是?,,10,5,5,0,0,0,0.5000,0.5270,40.00,50.00,0.9136,5,2,2,1,");
  EXPECT_EQ(rows[5], "30,<b>1+1</b>=?,,10,4,5,1,0,0,0.4000,0.5164,31.28,34.78,0.8272,4,2,2,1,");
}

TEST(ClassOutputs, ResponsesHaveOneRowPerPupilAndQuestion) {
  ClassResponses responses = SmallClass();
  responses.pupils[1].questions[1].kind = AnswerKind::kInvalid;
  responses.pupils[1].questions[1].chosen_option = 0;
  responses.pupils[1].questions[1].typed = "AB";
  const std::vector<std::string> rows = Rows(ClassResponsesCsv(responses));
  ASSERT_EQ(rows.size(), 41u);
  EXPECT_EQ(rows[0],
            "学生 pupil,习题 sheet,题号 number,行号 bank line,题目 question,填写 typed,"
            "选项 option chosen,结果 result");
  EXPECT_EQ(rows[1], "学生a.txt,1,4,10,水的化学式是?,A,1,right");
  EXPECT_EQ(rows[6], "学生b.txt,2,3,20,中国的首都是?,AB,,invalid");
  EXPECT_EQ(rows[8], "学生b.txt,2,1,40,地球绕太阳一周约需多少天?,B,2,wrong");
  EXPECT_EQ(rows[23], "学生f.txt,6,2,30,<b>1+1</b>=?,\" \",,blank");
}

TEST(ClassOutputs, BriefLinesForTheWindow) {
  ClassResponses responses = SmallClass();
  responses.scoring.void_lines = {30};
  EXPECT_EQ(ClassBriefLines(responses, AnalyseClass(responses)),
            "习题份数: 10\n"
            "平均得分: 53.3%\n"
            "KR-20: -1.0227\n"
            "错得最多的题目:\n"
            "  [20] 中国的首都是?  答对 50%\n"
            "  [40] 地球绕太阳一周约需多少天?  答对 50%\n"
            "  [10] 水的化学式是?  答对 60%\n");
  // Sheets of different questions: KR-20 says why it is missing, and the
  // split-half figure follows.
  ClassResponses mixed = SmallClass();
  mixed.pupils[0].questions.pop_back();
  const std::string brief = ClassBriefLines(mixed, AnalyseClass(mixed));
  EXPECT_NE(brief.find("KR-20: - (各份习题的题目不同)\n分半信度: 0."), std::string::npos) << brief;
  responses.pupils.resize(1);
  EXPECT_NE(ClassBriefLines(responses, AnalyseClass(responses))
                .find("KR-20: - (计入全班统计的习题不到 3 份)"),
            std::string::npos);
}

TEST(ClassOutputs, EmptyClassAndEmptySheets) {
  ClassResponses responses;
  ClassAnalysis analysis = AnalyseClass(responses);
  EXPECT_EQ(Rows(ClassSummaryCsv(ClassResults{}, ScoringSettings{})).size(), 1u);
  EXPECT_EQ(Rows(ClassItemStatsCsv(analysis)).size(), 1u);
  EXPECT_EQ(Rows(ClassResponsesCsv(responses)).size(), 1u);
  EXPECT_NE(ClassReportHtml(ClassResults{}, responses, analysis).find("</html>"),
            std::string::npos);

  // A sheet with no question left gets a row without a score.
  responses = SmallClass();
  responses.pupils[0].questions.clear();
  analysis = AnalyseClass(responses);
  EXPECT_EQ(analysis.test.pupils, 9);
  ClassResults results = SmallClassResults();
  results.pupils[0].questions.clear();
  EXPECT_EQ(Rows(ClassSummaryCsv(results, ScoringSettings{}))[1],
            "学生a.txt,T1,0,0,0,0,0,0,0,,,,,,,");
}

class ClassReportInBrowser : public testing::TempFolderTest {};

// The small class as results and responses, with the options of the
// second question named, pupil g's sheet not marked and pupil f a copy.
struct ReportedClass {
  ClassResults results;
  ClassResponses responses;
};

ReportedClass ReportClass(double penalty = 0) {
  ReportedClass c;
  c.results = SmallClassResults();
  for (PupilResult& p : c.results.pupils) {
    p.questions[1].options = {Utf8ToGbk("北京"), Utf8ToGbk("上海"), Utf8ToGbk("南京"),
                              Utf8ToGbk("<i>西安</i>")};
  }
  c.results.pupils[5].flags = {{SheetFlag::kCopy, "学生e.txt"}};
  c.results.pupils[5].counted = false;
  c.results.pupils[6].judged = false;
  c.results.pupils[6].questions.clear();
  c.results.pupils[6].problem = "无法识别题目,题目序号:2";
  ScoringSettings scoring;
  scoring.penalty = penalty;
  c.responses = ResponsesOf(c.results, scoring);
  return c;
}

TEST(ClassOutputs, ReportNamesOptionsPupilsAndNegativeScores) {
  const ReportedClass c = ReportClass(1.0);
  const std::string html = ClassReportHtml(c.results, c.responses, AnalyseClass(c.responses));
  const struct {
    const char* text;
    bool present;
  } cases[] = {
      // Options by their text, markup kept as text.
      {"“北京” (正确)", true},
      {"“&lt;i&gt;西安&lt;/i&gt;”", true},
      // Chinese alone, with the columns named for what they count.
      {"poor discrimination", false},
      {"check the key", false},
      {"<th>出题</th>", true},
      {"作答", false},
      // A penalty of a whole point leaves pupils below 0 in a bar of their
      // own: i (0 right, 3 wrong) and j (1 right, 3 wrong).
      {"<title>&lt;0%: 2 人</title>", true},
      // Every pupil has a row: the copy flagged, the sheet not marked with
      // its reason.
      {"雷同(与 学生e.txt 用同一份习题)；不计入全班统计", true},
      {"无法识别题目,题目序号:2</td>", true},
      {"每答错一题扣 1.0000 分", true},
      // Each flag is explained once.
      {"<dt>请检查答案</dt>", true},
      {"<dt>雷同</dt>", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(html.find(c.text) != std::string::npos, c.present) << c.text;
  }
  size_t rows = 0;
  for (size_t at = html.find("<tbody>"); (at = html.find("<tr data-i=", at)) != std::string::npos;
       ++at) {
    ++rows;
  }
  EXPECT_EQ(rows, 10u);
  size_t explained = 0;
  for (size_t at = 0; (at = html.find("<dt>请检查答案</dt>", at)) != std::string::npos; ++at) {
    ++explained;
  }
  EXPECT_EQ(explained, 1u);
}

TEST_F(ClassReportInBrowser, RendersTheFiguresAndCharts) {
  ASSERT_EQ(system("command -v chromium >/dev/null"), 0)
      << "chromium is missing; scripts/install-deps.sh installs it";
  const ReportedClass c = ReportClass();
  const std::string html = ClassReportHtml(c.results, c.responses, AnalyseClass(c.responses));
  EXPECT_EQ(html.find("http://"), std::string::npos) << "the page needs no other file";
  EXPECT_EQ(html.find("https://"), std::string::npos);
  EXPECT_EQ(html.find(" src="), std::string::npos);
  WriteFile(Path("report.html"), html);

  const std::string dom =
      testing::RunChromium(Path("profile"), {"--dump-dom", testing::FileUrl(Path("report.html"))});
  ASSERT_NE(dom.find("<h1>班级报告</h1>"), std::string::npos) << dom.substr(0, 500);
  EXPECT_NE(dom.find("<td id=\"pupils\">8</td>"), std::string::npos);
  EXPECT_NE(dom.find("<td id=\"mean\">2.12</td>"), std::string::npos)
      << dom.substr(dom.find("id=\"mean\""), 40);
  EXPECT_NE(dom.find("<td id=\"kr20\">"), std::string::npos);
  EXPECT_NE(dom.find("<td id=\"split-half\">"), std::string::npos);
  EXPECT_NE(dom.find("学生少于 20 人"), std::string::npos);
  // The histogram: ten bins, no negative score.
  EXPECT_NE(dom.find("<svg"), std::string::npos);
  size_t bins = 0;
  for (size_t at = 0; (at = dom.find("<rect class=\"bin\"", at)) != std::string::npos; ++at) ++bins;
  EXPECT_EQ(bins, 10u);
  EXPECT_NE(dom.find("<title>90–100%: 1 人</title>"), std::string::npos);
  // The mis-keyed question is flagged, and a question's markup stays text.
  EXPECT_NE(dom.find("请检查答案"), std::string::npos);
  EXPECT_NE(dom.find("&lt;b&gt;1+1&lt;/b&gt;=?"), std::string::npos);
  EXPECT_EQ(dom.find("<b>"), std::string::npos);
  // A bar per option and for blank and invalid answers, per question.
  size_t bars = 0;
  for (size_t at = 0; (at = dom.find("<td class=\"bar\">", at)) != std::string::npos; ++at) ++bars;
  EXPECT_EQ(bars, 4u * 6);

  // A click on the heading of 得分 % puts the best score first and the
  // sheet not marked last; the page's own script does it.
  std::string clicked = html;
  clicked.insert(clicked.rfind("</body>"),
                 "<script>document.querySelectorAll(\"th.sort\")[2].click();</script>");
  WriteFile(Path("sorted.html"), clicked);
  const std::string sorted =
      testing::RunChromium(Path("profile"), {"--dump-dom", testing::FileUrl(Path("sorted.html"))});
  const size_t body = sorted.find("<tbody>", sorted.find("<table id=\"pupils\""));
  ASSERT_NE(body, std::string::npos);
  const size_t first = sorted.find("<tr data-i=", body);
  EXPECT_EQ(sorted.substr(first, 14), "<tr data-i=\"3\"") << "学生d.txt: 100 %";
  const size_t last = sorted.rfind("<tr data-i=", sorted.find("</tbody>", body));
  EXPECT_EQ(sorted.substr(last, 14), "<tr data-i=\"6\"") << "学生g.txt: not marked";

  const std::string png = Path("report.png");
  testing::RunChromium(Path("profile"),
                       {"--screenshot=" + png, "--window-size=1200,2200", "--hide-scrollbars",
                        testing::FileUrl(Path("report.html"))});
  const std::string image = ReadFile(png);
  ASSERT_GT(image.size(), 10000u);
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1A\n");
  // Set to keep the picture for a look at it.
  if (const char* keep = getenv("XITI_REPORT_SCREENSHOT")) {
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
  }

  // Printed on A4: pages the size of A4 (595 x 842 points).
  const std::string pdf = Path("report.pdf");
  testing::RunChromium(Path("profile"), {"--print-to-pdf=" + pdf, "--no-pdf-header-footer",
                                         testing::FileUrl(Path("report.html"))});
  ASSERT_EQ(system(("pdfinfo '" + pdf + "' > '" + Path("info.txt") + "'").c_str()), 0);
  const std::string info = ReadFile(Path("info.txt"));
  EXPECT_NE(info.find(" pts (A4)\n"), std::string::npos) << info;
}

}  // namespace
}  // namespace xiti
