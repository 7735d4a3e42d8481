// SPDX-License-Identifier: Apache-2.0
// `xiti mark` where a grade could go wrong without a word: a sheet made
// without a record beside a recorded class of the same bank, copies of one
// sheet, a sheet on which no question counts. Each is marked as it should
// be and flagged; flags never change the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/command_test_runner.h"
#include "records/sheet_records.h"
#include "test_support.h"
#include "toolkit/text.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

// Forty questions, "问题k?" with the right option "对k" at bank line k.
std::string Bank() {
  std::string bank;
  for (int k = 1; k <= 40; ++k) {
    const std::string n = std::to_string(k);
    bank += "问题" + n + "?//对" + n + "//错" + n + "甲//错" + n + "乙//错" + n + "丙\r\n";
  }
  return G(bank);
}

// A generated sheet (GBK) answered right throughout but for the questions
// wrong_at (0-based), which get a wrong code; also gives the bank line of
// each question.
std::string Answered(const std::string& gbk, const std::vector<size_t>& wrong_at,
                     std::vector<int>* lines = nullptr) {
  const std::string sheet = U(gbk);
  std::string out;
  size_t k = 0;
  for (size_t start = 0; start < sheet.size(); ++k) {
    const size_t q_end = sheet.find("\r\n", start);
    const size_t o_end = sheet.find("\r\n", q_end + 2);
    const std::string question = sheet.substr(start, q_end - start);
    const std::string options = sheet.substr(q_end + 2, o_end - q_end - 2);
    start = o_end + 2;
    const size_t at = question.find("问题") + std::string("问题").size();
    const std::string n = question.substr(at, question.find('?') - at);
    if (lines) lines->push_back(std::stoi(n));
    std::string right, wrong;
    for (const char* label : {"A", "B", "C", "D"}) {
      (options.find(std::string(label) + ":对" + n + "  ") != std::string::npos ? right : wrong) =
          label;
    }
    const bool is_wrong = std::find(wrong_at.begin(), wrong_at.end(), k) != wrong_at.end();
    out += question.substr(0, question.size() - 1) + (is_wrong ? wrong : right) + ")\r\n" +
           options + "\r\n";
  }
  return G(out);
}

// The code cell of the summary row of name.
std::string SheetCodeOfSheet(const std::string& summary, const std::string& name) {
  const size_t at = summary.find("\r\n" + name + ",");
  if (at == std::string::npos) return "(no row)";
  const size_t start = at + 3 + name.size();
  return summary.substr(start, summary.find(',', start) - start);
}

class MarkTrustTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile(Path("bank.txt"), Bank());
    for (const char* dir : {"a", "b"}) ASSERT_EQ(mkdir(Path(dir).c_str(), 0755), 0);
    // Class a's sheets were made without a record (on another computer),
    // class b's with one, from the same bank.
    ASSERT_EQ(Xiti("--clock 11 --sheets 2 --questions 8 generate --no-record --bank bank.txt "
                   "--out a")
                  .status,
              0);
    ASSERT_EQ(Xiti("--clock 22 --sheets 2 --questions 8 generate --bank bank.txt --out b").status,
              0);
  }
  testing::CommandRun Xiti(const std::string& args) { return testing::RunXitiWords(folder_, args); }
  std::string Sheet(const std::string& dir, int n) {
    return ReadFile(Path(dir + "/打乱的习题[" + std::to_string(n) + "].txt"));
  }
};

TEST_F(MarkTrustTest, ASheetMadeWithoutARecordIsNeverMarkedAgainstAnother) {
  WriteFile(Path("a/li.txt"), Answered(Sheet("a", 1), {}));
  WriteFile(Path("a/wang.txt"), Answered(Sheet("a", 2), {3}));
  const auto r = Xiti("mark --bank bank.txt --summary s.csv a/li.txt a/wang.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("a/li.txt: 8 questions, all right; marked as"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("a/wang.txt: 8 questions, 1 wrong: 4"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(Path("a/已批阅li.txt")).substr(0, G("你的答案全部正确！").size()),
            G("你的答案全部正确！"));
  // Whatever record the sheet shares questions with is named, as the
  // closest, never used.
  for (const char* name : {"a/li.txt", "a/wang.txt"}) {
    const std::string flagged = std::string("flagged: ") + name + ": ";
    const size_t at = r.out.find(flagged);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string flag = r.out.substr(at + flagged.size(), 30);
    EXPECT_TRUE(flag.starts_with("unrecorded (closest record ") ||
                flag.starts_with("altered (closest record "))
        << flag;
  }
  EXPECT_NE(ReadFile(Path("s.csv")).find("li.txt,,8,0,0,0,0,8,8,100,"), std::string::npos)
      << ReadFile(Path("s.csv"));
}

TEST_F(MarkTrustTest, CopiesOfOneSheetAreFlaggedAndCountedOnce) {
  const std::string answered = Answered(Sheet("b", 1), {0, 1});
  WriteFile(Path("b/li.txt"), answered);
  WriteFile(Path("b/zhao.txt"), answered);
  const std::string sheet2 = Sheet("b", 2);
  WriteFile(Path("b/wang.txt"), Answered(sheet2, {}));
  ASSERT_EQ(remove(Path("b/打乱的习题[1].txt").c_str()), 0);
  ASSERT_EQ(remove(Path("b/打乱的习题[2].txt").c_str()), 0);
  const auto r = Xiti("mark --bank bank.txt --summary s.csv b");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("flagged: b/li.txt: copy (same sheet as b/zhao.txt)\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("flagged: b/zhao.txt: copy (same sheet as b/li.txt)\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("flagged: b/wang.txt"), std::string::npos) << r.out;
  // The class counts the sheet once: two pupils.
  EXPECT_NE(r.out.find("Pupils: 2\n"), std::string::npos) << r.out;
  const std::string summary = ReadFile(Path("s.csv"));
  EXPECT_NE(summary.find("雷同(与 b/li.txt 用同一份习题),不计入全班统计"), std::string::npos)
      << summary;

  // A copy handed in later is marked into the same folder: the class is
  // the folder, so the sheets marked before are in it, from the marking log,
  // and the late copy is caught.
  WriteFile(Path("b/late.txt"), Answered(sheet2, {5}));
  const auto late = Xiti("mark --bank bank.txt --summary s2.csv b/late.txt");
  EXPECT_EQ(late.status, 0) << late.err;
  EXPECT_NE(late.out.find("class: 3 sheets marked earlier in the same folder"), std::string::npos)
      << late.out;
  EXPECT_NE(late.out.find("flagged: b/late.txt: copy (same sheet as b/已批阅wang.txt)\n"),
            std::string::npos)
      << late.out;
  EXPECT_NE(late.out.find("Pupils: 2\n"), std::string::npos) << late.out;
  const std::string later = ReadFile(Path("s2.csv"));
  for (const char* name :
       {"b/已批阅li.txt,", "b/已批阅zhao.txt,", "b/已批阅wang.txt,", "b/late.txt,"}) {
    EXPECT_NE(later.find(std::string("\r\n") + name), std::string::npos) << name << later;
  }
  // Without the class files a run's lines are its own.
  WriteFile(Path("b/late2.txt"), Answered(sheet2, {}));
  EXPECT_EQ(Xiti("mark --bank bank.txt b/late2.txt").out.find("class: "), std::string::npos);
}

// A sheet marked where the log did not follow (before it kept whole
// classes, or with --no-record) is read back into its folder's class from
// below its report, against its record, and left as it is.
TEST_F(MarkTrustTest, ASheetMarkedWithoutTheLogIsReadBackIntoTheClass) {
  WriteFile(Path("b/wang.txt"), Answered(Sheet("b", 2), {1, 4}));
  WriteFile(Path("b/li.txt"), Answered(Sheet("b", 1), {}));
  ASSERT_EQ(Xiti("mark --bank bank.txt --no-record b/wang.txt").status, 0);
  const std::string marked = ReadFile(Path("b/已批阅wang.txt"));
  const auto r = Xiti("mark --bank bank.txt --summary s.csv b/li.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("class: 1 sheet marked earlier"), std::string::npos) << r.out;
  const std::string summary = ReadFile(Path("s.csv"));
  EXPECT_NE(summary.find("\r\nb/已批阅wang.txt,"), std::string::npos) << summary;
  EXPECT_NE(summary.find("b/已批阅wang.txt," + SheetCodeOfSheet(summary, "b/已批阅wang.txt") +
                         ",6,2,0,0,0,6,8,75,"),
            std::string::npos)
      << summary;
  EXPECT_EQ(ReadFile(Path("b/已批阅wang.txt")), marked);  // only read
}

TEST_F(MarkTrustTest, ASheetOnWhichNoQuestionCountsIsLeftWithTheReason) {
  std::vector<int> lines;
  const std::string answered = Answered(Sheet("b", 1), {}, &lines);
  WriteFile(Path("b/li.txt"), answered);
  std::string all;
  for (const int line : lines) all += (all.empty() ? "" : ",") + std::to_string(line);
  const auto r = Xiti("mark --bank bank.txt --void " + all + " b/li.txt");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("b/li.txt: no question could be judged (8 voided); left unchanged\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ReadFile(Path("b/li.txt")), answered);

  // Marked against a bank it was not made from: nothing to judge either.
  std::string other;
  for (int k = 1; k <= 40; ++k) other += "别的问题" + std::to_string(k) + "?//对//错//错//错\r\n";
  WriteFile(Path("other.txt"), G(other));
  const auto wrong_bank = Xiti("mark --bank other.txt b/li.txt");
  EXPECT_EQ(wrong_bank.status, 1) << wrong_bank.out;
  EXPECT_NE(wrong_bank.out.find("no question could be judged (8 changed in the bank since "
                                "generation); left unchanged"),
            std::string::npos)
      << wrong_bank.out;
  EXPECT_EQ(ReadFile(Path("b/li.txt")), answered);

  // Some voided, the rest right: all right, and how many did not count.
  const auto some = Xiti("mark --bank bank.txt --void " + std::to_string(lines[0]) + " b/li.txt");
  EXPECT_EQ(some.status, 0) << some.err;
  EXPECT_NE(some.out.find(", all right (1 not counted)"), std::string::npos) << some.out;
}

// The codes of one run have one length: a code with a digit dropped is no
// other pupil's, even where its check character fits.
TEST_F(MarkTrustTest, ATypedCodeWithADigitDroppedNamesNoSheet) {
  ASSERT_EQ(mkdir(Path("c").c_str(), 0755), 0);
  ASSERT_EQ(Xiti("--clock 33 --sheets 12 --questions 8 generate --bank bank.txt --out c").status,
            0);
  const std::string list = Xiti("records list").out;
  const size_t at = list.find("12 sheets");
  ASSERT_NE(at, std::string::npos) << list;
  const std::string tag = list.substr(list.rfind('\n', at) + 1, 5);
  const std::string padded = SheetCode(tag, 1, 2), bare = SheetCode(tag, 1);
  EXPECT_EQ(padded.substr(0, 7), tag + "01");
  ASSERT_NE(ReadFile(Path("c/打乱的习题[1].txt")), "");
  WriteFile(Path("typed.csv"), "li," + padded + ",ABCD\r\nwang," + bare + ",ABCD\r\n");
  const auto r = Xiti("mark --bank bank.txt --answers typed.csv");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("li: 8 questions (sheet " + padded + ")"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("wang: no kept record has this sheet code"), std::string::npos) << r.out;

  // The row marked is in the marking log, in the answers file's folder,
  // until its run's records are removed.
  auto logged = [&] {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(data_folder_ + "/marks")) {
      all += ReadFile(entry.path().string());
    }
    return all;
  };
  EXPECT_NE(logged().find("\ttyped.csv:1\t"), std::string::npos) << logged();
  EXPECT_EQ(logged().find("typed.csv:2"), std::string::npos) << logged();
  ASSERT_EQ(Xiti("records remove " + tag).status, 0);
  EXPECT_EQ(logged().find("typed.csv:1"), std::string::npos) << logged();
}

}  // namespace
}  // namespace xiti
