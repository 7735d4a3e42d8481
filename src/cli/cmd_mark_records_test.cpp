// SPDX-License-Identifier: Apache-2.0
// `xiti mark` with the records of several generation runs in one data
// folder: sheets with deleted questions, swapped option texts, a bank
// edited since, a sheet left with one question, marking again after a key
// was fixed in the bank, voided questions and a penalty, and a small class
// whose figures are known by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace std::string_literals;

#include "cli/command_test_runner.h"
#include "records/sheet_records.h"
#include "test_support.h"
#include "toolkit/text.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

constexpr const char* kBank =
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n"
    "一年有几个月?//12//10//11//13\r\n"
    "光速约为每秒多少?//30万公里//3万公里//300公里//3000公里\r\n"
    "地球是第几颗行星?//3//1//2//4\r\n";

// A generated sheet (UTF-8 here) as lines, with the right code of each
// question read off its options line.
struct Sheet {
  std::vector<std::string> questions;  // "k:question()"
  std::vector<std::string> options;    // "A:..  B:..  "
  std::vector<std::string> right;      // "A".."D"
};

// Byte-wise splitting, for UTF-8 texts.
std::vector<std::string> Split(const std::string& text, const std::string& at) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t p; (p = text.find(at, start)) != std::string::npos; start = p + at.size()) {
    parts.push_back(text.substr(start, p - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

Sheet ReadSheet(const std::string& gbk) {
  std::map<std::string, std::string> right_of;  // question -> right option
  for (const std::string& line : Split(kBank, "\r\n")) {
    if (line.empty()) continue;
    const std::vector<std::string> f = Split(line, "//");
    right_of[f[0]] = f[1];
  }
  Sheet s;
  const std::vector<std::string> lines = Split(U(gbk), "\r\n");
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    s.questions.push_back(lines[i]);
    s.options.push_back(lines[i + 1]);
    const std::string q = lines[i].substr(lines[i].find(':') + 1);
    const std::string right = right_of.at(q.substr(0, q.size() - 2));
    for (const char* label : {"A", "B", "C", "D"}) {
      if (lines[i + 1].find(std::string(label) + ":" + right + "  ") != std::string::npos) {
        s.right.push_back(label);
      }
    }
  }
  return s;
}

// The sheet answered (GBK), question k getting answers[k] ("-": deleted).
std::string Answered(const Sheet& s, const std::vector<std::string>& answers) {
  std::string out;
  for (size_t k = 0; k < s.questions.size(); ++k) {
    if (answers[k] == "-") continue;
    const std::string& q = s.questions[k];
    out += q.substr(0, q.size() - 1) + answers[k] + ")\r\n" + s.options[k] + "\r\n";
  }
  return G(out);
}

class MarkRecordsTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile(Path("bank.txt"), G(kBank));
    // Three runs of the same bank, each with a sheet 1 and a sheet 2.
    for (const char* clock : {"11", "22", "33"}) {
      const std::string dir = std::string("run") + clock;
      ASSERT_EQ(mkdir(Path(dir).c_str(), 0755), 0);
      ASSERT_EQ(Xiti("--clock " + std::string(clock) +
                     " --sheets 2 generate --bank bank.txt --out " + dir)
                    .status,
                0);
    }
    const auto list = Xiti("records list");
    for (const Text& line : SplitText(list.out, "\n")) {
      if (!line.empty()) tags_.push_back(line.substr(0, 5));
    }
    ASSERT_EQ(tags_.size(), 3u) << list.out;
    // Each sheet of each run asks its questions in an order of its own.
    std::set<std::vector<std::string>> orders;
    for (const char* dir : {"run11", "run22", "run33"}) {
      for (const char* n : {"1", "2"}) {
        orders.insert(Generated(dir, n).questions);
      }
    }
    ASSERT_EQ(orders.size(), 6u);
  }
  testing::CommandRun Xiti(const std::string& args) { return testing::RunXitiWords(folder_, args); }
  Sheet Generated(const std::string& dir, const std::string& n) {
    return ReadSheet(ReadFile(Path(dir + "/打乱的习题[" + n + "].txt")));
  }

  std::vector<std::string> tags_;  // oldest run first
};

TEST_F(MarkRecordsTest, EachSheetFindsItsOwnRun) {
  // Sheet 1 of the middle run, all right, renamed by the pupil.
  const Sheet s = Generated("run22", "1");
  WriteFile(Path("li.txt"), Answered(s, s.right));
  const auto r = Xiti("mark --bank bank.txt li.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "li.txt: 5 questions (sheet " + SheetCode(tags_[1], 1) +
                       "), all right; score 100.0%; marked as 已批阅li.txt\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(MarkRecordsTest, DeletedQuestionsCountAsUnanswered) {
  const Sheet s = Generated("run33", "1");
  std::vector<std::string> answers = s.right;
  answers[1] = answers[3] = "-";
  WriteFile(Path("a.txt"), Answered(s, answers));
  const auto r = Xiti("mark --bank bank.txt a.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a.txt: 5 questions (sheet " + SheetCode(tags_[2], 1) +
                       "), 2 blank: 2, 4 (answers 2:,4:, right 2:" + s.right[1] +
                       ",4:" + s.right[3] + ",); score 60.0%; marked as 已批阅a.txt\n");
  EXPECT_EQ(ReadFile(Path("已批阅a.txt")),
            G("你的答案:2:,4:,\r\n正确答案:2:" + s.right[1] + ",4:" + s.right[3] + ",\r\n") +
                Answered(s, answers));

  // Left with one question, the sheet is still marked against a record.
  answers = {"-", "-", s.right[2], "-", "-"};
  WriteFile(Path("one.txt"), Answered(s, answers));
  const auto one = Xiti("mark --bank bank.txt one.txt");
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("one.txt: 5 questions (sheet " + SheetCode(tags_[2], 1) +
                         "), 4 blank: 1, 2, 4, 5"),
            std::string::npos)
      << one.out;
  EXPECT_NE(one.out.find(",); score 20.0%"), std::string::npos) << one.out;
}

// A renamed sheet of the oldest run, left with one question that every
// run asks: the options printed behind its labels find its own sheet, not
// the newest run's.
TEST_F(MarkRecordsTest, ASheetLeftWithOneQuestionFindsItsRunByItsOptions) {
  const Sheet s = Generated("run11", "2");
  // A question whose options no other sheet printed in this order.
  size_t k = 0;
  for (; k < s.questions.size(); ++k) {
    const std::string q = s.questions[k].substr(s.questions[k].find(':'));
    bool unique = true;
    for (const char* dir : {"run11", "run22", "run33"}) {
      for (const char* n : {"1", "2"}) {
        if (std::string(dir) == "run11" && std::string(n) == "2") continue;
        const Sheet other = Generated(dir, n);
        for (size_t j = 0; j < other.questions.size(); ++j) {
          unique &= other.questions[j].substr(other.questions[j].find(':')) != q ||
                    other.options[j] != s.options[k];
        }
      }
    }
    if (unique) break;
  }
  ASSERT_LT(k, s.questions.size()) << "every question's options were printed twice";
  std::vector<std::string> answers(s.questions.size(), "-");
  answers[k] = s.right[k];
  WriteFile(Path("zhang.txt"), Answered(s, answers));
  const auto r = Xiti("mark --bank bank.txt zhang.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("zhang.txt: 5 questions (sheet " + SheetCode(tags_[0], 2) + "), 4 blank"),
            std::string::npos)
      << r.out;
}

TEST_F(MarkRecordsTest, SwappedOptionTextsChangeNothing) {
  // The pupil moves every right option behind A and answers A throughout.
  Sheet s = Generated("run11", "2");
  const Sheet original = s;
  for (size_t k = 0; k < s.options.size(); ++k) {
    std::string& o = s.options[k];
    const size_t a = o.find("A:"), b = o.find(s.right[k] + ":");
    const std::string first = o.substr(a + 2, o.find("  ", a) - a - 2);
    const std::string right = o.substr(b + 2, o.find("  ", b) - b - 2);
    if (a == b) continue;
    o = "A:" + right + o.substr(a + 2 + first.size(), b + 2 - a - 2 - first.size()) + first +
        o.substr(b + 2 + right.size());
  }
  ASSERT_NE(s.options, original.options);
  WriteFile(Path("s.txt"), Answered(s, {"A", "A", "A", "A", "A"}));
  // From the sheet alone every answer would be right.
  const auto alone = Xiti("mark --bank bank.txt --no-record s.txt");
  EXPECT_NE(alone.out.find("all right"), std::string::npos) << alone.out;
  ASSERT_EQ(rename(Path("已批阅s.txt").c_str(), Path("s.txt").c_str()), 0);
  WriteFile(Path("s.txt"), Answered(s, {"A", "A", "A", "A", "A"}));

  const auto r = Xiti("mark --bank bank.txt s.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  int right = 0;
  std::string wrong;
  for (size_t k = 0; k < 5; ++k) {
    if (original.right[k] == "A") {
      ++right;
    } else {
      wrong += (wrong.empty() ? "" : ", ") + std::to_string(k + 1);
    }
  }
  ASSERT_LT(right, 5);
  EXPECT_NE(r.out.find("5 questions (sheet " + SheetCode(tags_[0], 2) + "), " +
                       std::to_string(5 - right) + " wrong: " + wrong + " ("),
            std::string::npos)
      << r.out;
}

// A question whose text the pupil edited is judged where the record has
// it, from the answer typed on it, and the sheet is flagged; without the
// record the question is not recognised, as a sheet without one never was.
TEST_F(MarkRecordsTest, AnEditedQuestionIsJudgedAtItsRecordedPlace) {
  const Sheet s = Generated("run33", "1");
  const std::string code = SheetCode(tags_[2], 1);
  // Question 3's text gains a character; its answer stays where it was.
  auto edited = [&](const std::vector<std::string>& answers) {
    std::string text = U(Answered(s, answers));
    const std::string q = s.questions[2].substr(0, s.questions[2].size() - 2);
    text.insert(text.find(q) + q.size(), "呢");
    return G(text);
  };
  std::vector<std::string> answers = s.right;
  WriteFile(Path("right.txt"), edited(answers));
  answers[2] = s.right[2] == "A" ? "B" : "A";
  const std::string wrong_sheet = edited(answers);
  WriteFile(Path("wrong.txt"), wrong_sheet);
  WriteFile(Path("alone.txt"), wrong_sheet);
  // Question 2 deleted as well: question 3 is found by its printed number.
  std::vector<std::string> gap = s.right;
  gap[1] = "-";
  WriteFile(Path("gap.txt"), edited(gap));

  const auto r = Xiti("mark --bank bank.txt --summary s.csv right.txt wrong.txt gap.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string said = "; text edited, judged at its recorded place: question 3; score ";
  EXPECT_NE(r.out.find("right.txt: 5 questions (sheet " + code + "), all right" + said + "100.0%"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("wrong.txt: 5 questions (sheet " + code + "), 1 wrong: 3 (answers 3:" +
                       answers[2] + ", right 3:" + s.right[2] + ",)" + said + "80.0%"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("gap.txt: 5 questions (sheet " + code +
                       "), 1 blank: 2 (answers 2:, right 2:" + s.right[1] + ",)" + said + "80.0%"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("flagged: right.txt: question text edited (3 judged at the recorded place)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(
      ReadFile(Path("已批阅wrong.txt")),
      G("你的答案:3:" + answers[2] + ",\r\n正确答案:3:" + s.right[2] + ",\r\n") + wrong_sheet);
  // The summary counts it as any question: five right, or four and one wrong.
  const std::string csv = ReadFile(Path("s.csv"));
  EXPECT_NE(csv.find("\r\nright.txt," + code + ",5,0,0,0,0,5,5,100,改动过题目(第 3 题"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\nwrong.txt," + code + ",4,1,0,0,0,4,5,80,改动过题目"), std::string::npos)
      << csv;

  const auto no_record = Xiti("mark --bank bank.txt --no-record alone.txt");
  EXPECT_EQ(no_record.status, 1);
  EXPECT_NE(no_record.out.find("question 3 not recognised"), std::string::npos) << no_record.out;
  EXPECT_EQ(ReadFile(Path("alone.txt")), wrong_sheet);
}

TEST_F(MarkRecordsTest, AnswersToldApartAndABankEditedSince) {
  const Sheet s = Generated("run22", "2");
  // Blank after trimming, two codes, a code not in the list, blanks around a
  // right code, and the right code.
  const std::string other = s.right[1] == "A" ? "B" : "A";
  WriteFile(Path("k.txt"), Answered(s, {" ", s.right[1] == "A" ? "AB" : "A" + s.right[1], "E",
                                        " " + s.right[3] + " ", s.right[4]}));
  // The bank line of the second question of the sheet loses an option text.
  std::string bank = kBank;
  const std::string q2 = s.questions[1].substr(2, s.questions[1].size() - 4);
  const size_t line = bank.find(q2);
  bank.replace(bank.find("//", line + q2.size() + 2), 2, "//x");
  WriteFile(Path("edited.txt"), G(bank));
  size_t bank_line = 1;
  for (size_t i = 0; i < line; ++i) bank_line += bank[i] == '\n';

  const auto r = Xiti("mark --bank edited.txt --summary s.csv k.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 blank, 1 invalid: 1, 3 (answers 1: ,3:E, right 1:" + s.right[0] +
                       ",3:" + s.right[2] +
                       ",); changed in the bank since "
                       "generation, counted for nobody: bank line " +
                       std::to_string(bank_line) + "; score 50.0%"),
            std::string::npos)
      << r.out;
  // The changed question is not counted in the summary either.
  // Right 2, wrong 0, blank 1, invalid 1 of the 4 counted; the changed
  // question's cell says so.
  const std::string csv = ReadFile(Path("s.csv"));
  const size_t row = csv.find("\r\nk.txt," + SheetCode(tags_[1], 2) + ",2,0,1,1,1,2,4,50,,,");
  ASSERT_NE(row, std::string::npos) << csv;
  // The changed question's cell is empty: it gave no points.
  EXPECT_EQ(std::count(csv.begin() + static_cast<std::ptrdiff_t>(row),
                       csv.begin() + static_cast<std::ptrdiff_t>(csv.find("\r\n", row + 2)), ','),
            11 + 5)
      << csv;
}

TEST_F(MarkRecordsTest, MarkedAgainAfterTheKeyIsFixed) {
  const Sheet s = Generated("run11", "1");
  // The pupil answers with what turns out to be the right option once the
  // key of the first question is fixed: the bank's second option.
  std::vector<std::string> answers = s.right;
  const std::string q1 = s.questions[0].substr(2, s.questions[0].size() - 4);
  std::string bank = kBank;
  const size_t line = bank.find(q1);
  const size_t end = bank.find("\r\n", line);
  std::vector<std::string> fields = Split(bank.substr(line, end - line), "//");
  for (const char* label : {"A", "B", "C", "D"}) {
    if (s.options[0].find(std::string(label) + ":" + fields[2] + "  ") != std::string::npos) {
      answers[0] = label;
    }
  }
  WriteFile(Path("p.txt"), Answered(s, answers) + "tail\x1A\0bytes"s);
  ASSERT_EQ(Xiti("mark --bank bank.txt p.txt").status, 0);
  const std::string marked = ReadFile(Path("已批阅p.txt"));
  ASSERT_EQ(marked.substr(0, 11), G("你的答案:1:"));

  std::swap(fields[1], fields[2]);
  bank.replace(
      line, end - line,
      fields[0] + "//" + fields[1] + "//" + fields[2] + "//" + fields[3] + "//" + fields[4]);
  WriteFile(Path("fixed.txt"), G(bank));
  const auto dry = Xiti("mark --bank fixed.txt --again --dry-run 已批阅p.txt");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "已批阅p.txt: was answers 1:" + answers[0] + ", right 1:" + s.right[0] +
                         ",; now 5 questions (sheet " + SheetCode(tags_[0], 1) +
                         "), all right; score 100.0%; not written (dry run)\n");
  EXPECT_EQ(ReadFile(Path("已批阅p.txt")), marked);

  const auto again = Xiti("mark --bank fixed.txt --again 已批阅p.txt");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadFile(Path("已批阅p.txt")),
            G("你的答案全部正确！\r\n") + Answered(s, answers) + "tail\x1A\0bytes"s);
  // Without --again a marked sheet stops at its report, as it always has.
  const auto twice = Xiti("mark --bank fixed.txt 已批阅p.txt");
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.out.find("question 1 not recognised"), std::string::npos) << twice.out;
  // A sheet without our report is left alone.
  WriteFile(Path("plain.txt"), Answered(s, answers));
  const auto plain = Xiti("mark --bank fixed.txt --again plain.txt");
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.out, "plain.txt: carries no report of ours to replace; left unchanged\n");
}

TEST_F(MarkRecordsTest, VoidPenaltyAndNoRecord) {
  const Sheet s = Generated("run33", "2");
  std::vector<std::string> answers = s.right;
  answers[0] = s.right[0] == "A" ? "B" : "A";  // wrong
  answers[1] = "";                             // blank
  WriteFile(Path("v.txt"), Answered(s, answers));
  const std::string q3 = s.questions[2].substr(2, s.questions[2].size() - 4);
  const std::string bank = kBank;
  size_t line = 1;
  for (size_t i = 0; i < bank.find(q3); ++i) line += bank[i] == '\n';
  // 2 right of 4 counted, a quarter point off for the wrong answer.
  const auto r = Xiti("mark --bank bank.txt --void " + std::to_string(line) +
                      " --penalty 1/4 --dry-run v.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("; 1 voided; score 43.8%; not written"), std::string::npos) << r.out;
  EXPECT_EQ(Xiti("mark --bank bank.txt --penalty 2 v.txt").status, 2);
  EXPECT_EQ(Xiti("mark --bank bank.txt --void x v.txt").status, 2);

  // Another data folder holds no record: marked from the sheet alone, and said.
  const auto none = Xiti("mark --bank bank.txt --data-dir elsewhere v.txt");
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out.find("(sheet"), std::string::npos) << none.out;
  EXPECT_NE(none.err.find("no record of the generation of v.txt"), std::string::npos) << none.err;
  // Marked again from the sheet alone: the report is replaced, the name kept.
  const std::string marked = ReadFile(Path("已批阅v.txt"));
  const auto again = Xiti("mark --bank bank.txt --data-dir elsewhere --again 已批阅v.txt");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("; marked again\n"), std::string::npos) << again.out;
  EXPECT_EQ(ReadFile(Path("已批阅v.txt")), marked);
}

// A class of ten, end to end: generated with records, answered, marked with
// every class output, then marked again after a wrong key is fixed in the
// bank. Its figures are known by hand.
TEST_F(MarkRecordsTest, ClassFiguresBeforeAndAfterTheKeyIsFixed) {
  // The fourth line is keyed wrongly: "乙" is its right answer.
  std::vector<std::vector<std::string>> bank = {
      {"一加一等于几?", "二", "三", "四", "五"},
      {"哪个是水果?", "苹果", "白菜", "土豆", "萝卜"},
      {"哪个是动物?", "猫", "石头", "云", "河"},
      {"哪个字是乙?", "甲", "乙", "丙", "丁"},
  };
  auto write_bank = [&](const std::string& name) {
    std::string text;
    for (const auto& line : bank) {
      for (size_t i = 0; i < line.size(); ++i) text += (i ? "//" : "") + line[i];
      text += "\r\n";
    }
    WriteFile(Path(name), G(text));
  };
  write_bank("class_bank.txt");
  ASSERT_EQ(mkdir(Path("gen").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("class").c_str(), 0755), 0);
  const auto g =
      Xiti("--clock 44 --sheets 10 --questions 4 generate --bank class_bank.txt --out gen");
  ASSERT_EQ(g.status, 0) << g.err;

  // The bank option each pupil chose per bank line (0: left blank).
  const std::vector<std::pair<std::string, std::vector<int>>> chosen = {
      {"a", {1, 1, 1, 2}}, {"b", {1, 1, 2, 2}}, {"c", {1, 2, 1, 2}}, {"d", {1, 1, 1, 1}},
      {"e", {2, 1, 3, 1}}, {"f", {1, 3, 0, 2}}, {"g", {3, 1, 2, 1}}, {"h", {1, 4, 1, 2}},
      {"i", {4, 2, 3, 1}}, {"j", {2, 3, 4, 1}},
  };
  for (size_t p = 0; p < chosen.size(); ++p) {
    const std::string sheet =
        U(ReadFile(Path("gen/打乱的习题[" + std::to_string(p + 1) + "].txt")));
    const std::vector<std::string> lines = Split(sheet, "\r\n");
    std::string answered;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      const std::string& q = lines[i];
      size_t item = bank.size();
      for (size_t j = 0; j < bank.size(); ++j) {
        if (q.find(":" + bank[j][0] + "(") != std::string::npos) item = j;
      }
      ASSERT_LT(item, bank.size()) << q;
      std::string code;
      if (const int option = chosen[p].second[item]; option > 0) {
        for (const char* label : {"A", "B", "C", "D"}) {
          if (lines[i + 1].find(std::string(label) + ":" + bank[item][option] + "  ") !=
              std::string::npos) {
            code = label;
          }
        }
        ASSERT_FALSE(code.empty()) << lines[i + 1];
      }
      answered += q.substr(0, q.size() - 1) + code + ")\r\n" + lines[i + 1] + "\r\n";
    }
    // Handed in under their own names: with four questions, two sheets of
    // the run may ask them in the same order, and the name tells them apart.
    WriteFile(Path("class/打乱的习题[" + std::to_string(p + 1) + "].txt"), G(answered));
  }
  auto row_of = [&](const std::string& csv, int line) {
    const size_t at = csv.find("\r\n" + std::to_string(line) + "," + bank[line - 1][0] + ",");
    if (at == std::string::npos) return std::string();
    return csv.substr(at + 2, csv.find("\r\n", at + 2) - at - 2);
  };

  const std::string outputs =
      " --summary s.csv --item-stats items.csv --responses r.csv --report report.html class";
  const auto keyed = Xiti("mark --bank class_bank.txt" + outputs);
  EXPECT_EQ(keyed.status, 0) << keyed.err;
  for (const char* figure : {"\nPupils: 10\n", "\nMean: 2.0000\n", "\nSD: 0.9428\n",
                             "\nKR-20: -0.3000\n", "\nreport written to report.html\n"}) {
    EXPECT_NE(keyed.out.find(figure), std::string::npos) << figure << "\n" << keyed.out;
  }
  std::string items = ReadFile(Path("items.csv"));
  EXPECT_NE(row_of(items, 4).find("check the key"), std::string::npos) << items;
  EXPECT_NE(row_of(items, 4).find(",-48.80,-55.56,"), std::string::npos) << items;
  EXPECT_NE(row_of(items, 1).find(",-10.21,"), std::string::npos) << items;
  const std::string summary = ReadFile(Path("s.csv"));
  const size_t sixth = summary.find("\r\nclass/打乱的习题[6].txt,");
  ASSERT_NE(sixth, std::string::npos) << summary;
  const std::string row = summary.substr(sixth + 2, summary.find("\r\n", sixth + 2) - sixth - 2);
  EXPECT_NE(row.find(",1,2,1,0,0,1,4,25,,,"), std::string::npos) << row;
  // Forty answers, one row each; pupil f left the third line blank.
  const std::string responses = ReadFile(Path("r.csv"));
  EXPECT_EQ(std::count(responses.begin(), responses.end(), '\n'), 1 + 40);
  EXPECT_NE(responses.find(",3," + bank[2][0] + ",,,blank\r\n"), std::string::npos) << responses;
  const std::string report = ReadFile(Path("report.html"));
  EXPECT_TRUE(report.starts_with("<!DOCTYPE html>")) << report.substr(0, 80);
  EXPECT_NE(report.find("-0.3000"), std::string::npos);
  // The report names each option by its text in the bank, the right one
  // first, whatever label it had on a pupil's sheet.
  for (const std::string& option : {bank[3][1], bank[3][2]}) {
    EXPECT_NE(report.find("“" + option + "”" + (option == bank[3][1] ? " (正确)" : "<")),
              std::string::npos)
        << option;
  }

  // The key is fixed in the bank and the marked class marked again.
  std::swap(bank[3][1], bank[3][2]);
  write_bank("class_bank.txt");
  const auto fixed = Xiti("mark --again --bank class_bank.txt" + outputs);
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  for (const char* figure : {"\nMean: 2.0000\n", "\nSD: 1.4142\n", "\nKR-20: 0.6074\n"}) {
    EXPECT_NE(fixed.out.find(figure), std::string::npos) << figure << "\n" << fixed.out;
  }
  items = ReadFile(Path("items.csv"));
  EXPECT_EQ(row_of(items, 4).find("check the key"), std::string::npos) << items;
  EXPECT_NE(row_of(items, 4).find(",48.80,"), std::string::npos) << items;
  EXPECT_NE(row_of(items, 1).find(",80.18,100.00,"), std::string::npos) << items;
  EXPECT_NE(ReadFile(Path("report.html")).find("0.6074"), std::string::npos);
}

// Answers typed from paper mark as the same answers typed into the text
// sheets: the same lines' figures and the same class outputs.
TEST_F(MarkRecordsTest, TypedAnswersMarkAsTheTextSheets) {
  struct Pupil {
    const char* name;
    int run;
    int sheet;
    std::vector<std::string> answers;  // "" blank, "E" invalid, "w" a wrong one
  };
  const std::vector<Pupil> pupils = {
      {"li.txt", 0, 1, {"r", "r", "r", "r", "r"}}, {"wang.txt", 0, 2, {"r", "w", "", "r", "E"}},
      {"zhao.txt", 1, 1, {"w", "w", "r", "", ""}}, {"qian.txt", 1, 2, {"r", "r", "w", "w", "r"}},
      {"sun.txt", 2, 1, {"", "", "", "", ""}},     {"zhou.txt", 2, 2, {"w", "r", "r", "r", "w"}},
  };
  const char* const dirs[] = {"run11", "run22", "run33"};
  std::string csv = "name,sheet code,answers\r\n";
  std::vector<std::string> sheets;
  for (size_t p = 0; p < pupils.size(); ++p) {
    const Pupil& pupil = pupils[p];
    const Sheet s = Generated(dirs[pupil.run], std::to_string(pupil.sheet));
    std::vector<std::string> on_sheet;
    std::string typed;
    for (size_t k = 0; k < s.right.size(); ++k) {
      std::string a = pupil.answers[k];
      if (a == "r") a = s.right[k];
      if (a == "w") a = s.right[k] == "A" ? "B" : "A";
      on_sheet.push_back(a);
      // Typed in every accepted way: lower case, full-width, "-" or "_" or a
      // blank for none.
      if (a.empty()) {
        typed += "-_ "[k % 3];
      } else if (p % 3 == 1) {
        typed += static_cast<char>(tolower(a[0]));
      } else if (p % 3 == 2) {
        typed += "\xEF\xBC" + std::string(1, static_cast<char>(0xA1 + (a[0] - 'A')));
      } else {
        typed += a;
      }
    }
    WriteFile(Path(pupil.name), Answered(s, on_sheet));
    sheets.push_back(pupil.name);
    csv += std::string(pupil.name) + "," +
           SheetCode(tags_[static_cast<size_t>(pupil.run)], pupil.sheet) + "," + typed + "\r\n";
  }
  WriteFile(Path("answers.csv"), csv);
  std::string names;
  for (const std::string& n : sheets) names += " " + n;
  const auto on_paper = Xiti(
      "mark --bank bank.txt --answers answers.csv --summary s2.csv --item-stats i2.csv "
      "--responses r2.csv --report h2.html");
  ASSERT_EQ(on_paper.status, 0) << on_paper.err << on_paper.out;
  const auto in_files = Xiti(
      "mark --bank bank.txt --summary s1.csv --item-stats i1.csv --responses r1.csv "
      "--report h1.html" +
      names);
  ASSERT_EQ(in_files.status, 0) << in_files.err << in_files.out;
  for (const auto& [one, two] : {std::pair{"s1.csv", "s2.csv"}, std::pair{"i1.csv", "i2.csv"},
                                 std::pair{"r1.csv", "r2.csv"}, std::pair{"h1.html", "h2.html"}}) {
    EXPECT_EQ(ReadFile(Path(one)), ReadFile(Path(two))) << one;
  }
  // Line by line the same, but for how the sheet was handled.
  const std::vector<std::string> paper_lines = Split(on_paper.out, "\n");
  const std::vector<std::string> file_lines = Split(in_files.out, "\n");
  ASSERT_EQ(paper_lines.size(), file_lines.size()) << on_paper.out << in_files.out;
  for (size_t i = 0; i < paper_lines.size(); ++i) {
    const std::string file_line = file_lines[i].substr(0, file_lines[i].find("; marked as"));
    if (file_line.find(" written to ") != std::string::npos) continue;  // the outputs' names
    EXPECT_EQ(paper_lines[i], file_line);
  }
  EXPECT_NE(on_paper.out.find("li.txt: 5 questions (sheet " + SheetCode(tags_[0], 1) +
                              "), all right; score 100.0%\n"),
            std::string::npos)
      << on_paper.out;
  EXPECT_EQ(ReadFile(Path("answers.csv")), csv);  // only read
}

TEST_F(MarkRecordsTest, TypedRowsThatCannotBeMarkedAreReportedOneByOne) {
  const Sheet s = Generated("run11", "1");
  std::string right;
  for (const std::string& r : s.right) right += r;
  const std::string code = SheetCode(tags_[0], 1);
  std::string swapped = code;
  std::swap(swapped[1], swapped[2]);
  if (swapped == code) std::swap(swapped[0], swapped[1]);
  std::string mistyped = code;
  mistyped[0] = mistyped[0] == 'Z' ? 'Y' : 'Z';
  const std::string csv = "a," + code + "," + right + "\r\n" +      // marked
                          "b," + swapped + "," + right + "\r\n" +   // neighbours swapped
                          "c," + mistyped + "," + right + "\r\n" +  // one character wrong
                          "d," + SheetCode("ZZZZZ", 1) + "," + right + "\r\n" +   // no such run
                          "e," + SheetCode(tags_[0], 3) + "," + right + "\r\n" +  // no such sheet
                          "f," + code + "," + right + "AB\r\n" +                  // too long
                          "g," + code + "," + right.substr(0, 3) + "\r\n" +       // short
                          "h," + code + "\r\n";                                   // two fields
  WriteFile(Path("answers.csv"), csv);
  const auto r = Xiti("mark --bank bank.txt --answers answers.csv --summary s.csv");
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> lines = Split(r.out, "\n");
  ASSERT_GE(lines.size(), 8u) << r.out;
  EXPECT_EQ(lines[0], "a: 5 questions (sheet " + code + "), all right; score 100.0%");
  for (const auto& [line, reason] :
       std::vector<std::pair<size_t, std::string>>{{1, "check character does not fit"},
                                                   {2, "check character does not fit"},
                                                   {3, "no kept record"},
                                                   {4, "no kept record"},
                                                   {5, "7 answers for 5 questions"},
                                                   {7, "three fields"}}) {
    EXPECT_NE(lines[line].find(reason), std::string::npos) << line << ": " << lines[line];
    EXPECT_NE(lines[line].find("answers.csv row " + std::to_string(line + 1)), std::string::npos)
        << lines[line];
  }
  EXPECT_EQ(lines[6].rfind("g: 5 questions (sheet " + code + "), 2 blank: 4, 5", 0), 0u)
      << lines[6];
  EXPECT_NE(lines[6].find(",); score 60.0%"), std::string::npos) << lines[6];
  EXPECT_NE(lines[6].find("only 3 of 5 answers typed, the rest counted blank (answers.csv row 7)"),
            std::string::npos)
      << lines[6];
  // The summary holds every row, those not marked with the reason; g's
  // code is a's, so g is flagged and left out of the class's figures.
  const std::string summary = ReadFile(Path("s.csv"));
  EXPECT_NE(summary.find("\r\na," + code + ",5,0,0,0,0,5,5,100,,,"), std::string::npos) << summary;
  EXPECT_NE(
      summary.find("\r\ng," + code + ",3,0,2,0,0,3,5,60,代码重复，未计分(同 a),不计入全班统计"),
      std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\r\nb,,,,,,,,,,,\"the sheet code's check character does not fit"),
            std::string::npos)
      << summary;
  EXPECT_EQ(ReadFile(Path("answers.csv")), csv);

  // The answers file is never an output (an output refused: 1), and needs
  // the records.
  EXPECT_EQ(Xiti("mark --bank bank.txt --answers answers.csv --summary answers.csv").status, 1);
  EXPECT_EQ(Xiti("mark --bank bank.txt --answers answers.csv --no-record").status, 2);
  EXPECT_EQ(Xiti("mark --bank bank.txt --answers missing.csv").status, 1);
  EXPECT_EQ(ReadFile(Path("answers.csv")), csv);
}

// Questions with fewer options than labels, end to end: generated behind
// their first labels, marked against the record and from the sheet's own
// options; a code beyond a question's options is invalid, not merely wrong.
class FewerOptionsTest : public testing::TempFolderTest {};

TEST_F(FewerOptionsTest, GeneratedMarkedAndCounted) {
  const std::map<std::string, std::string> right_of = {
      {"水的化学式是?", "H2O"}, {"地球绕太阳公转吗?", "是"}, {"中国的首都是?", "北京"}};
  WriteFile(Path("bank.txt"), G("水的化学式是?//H2O//CO2//O2\r\n地球绕太阳公转吗?//是//否\r\n"
                                "中国的首都是?//北京//上海//南京//西安\r\n"));
  const auto xiti = [&](const std::string& args) { return testing::RunXitiWords(folder_, args); };
  const auto bank = xiti("bank --bank bank.txt");
  EXPECT_EQ(bank.status, 0) << bank.err;
  EXPECT_EQ(bank.out, "status: 可生成习题\nquestions: 3\nwith 3 options: 1\nwith 2 options: 1\n");
  ASSERT_EQ(mkdir(Path("kept").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("unkept").c_str(), 0755), 0);
  ASSERT_EQ(xiti("--clock 7 generate --bank bank.txt --out kept").status, 0);
  ASSERT_EQ(xiti("--clock 7 generate --no-record --bank bank.txt --out unkept").status, 0);

  for (const char* dir : {"kept", "unkept"}) {
    const std::vector<std::string> lines =
        Split(U(ReadFile(Path(std::string(dir) + "/打乱的习题[1].txt"))), "\r\n");
    ASSERT_EQ(lines.size(), 7u);
    // Every question right, but the 3-option one answered D.
    std::string answered, wrong_number, wrong_right;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      const std::string number = lines[i].substr(0, lines[i].find(':'));
      const std::string q = lines[i].substr(number.size() + 1, lines[i].size() - number.size() - 3);
      const std::string& options = lines[i + 1];
      const size_t shown = Split(options, "  ").size() - 1;
      EXPECT_EQ(shown, q == "水的化学式是?" ? 3u : q == "地球绕太阳公转吗?" ? 2u : 4u) << options;
      std::string right;
      for (const char* label : {"A", "B", "C", "D"}) {
        if (options.find(std::string(label) + ":" + right_of.at(q) + "  ") != std::string::npos) {
          right = label;
        }
      }
      ASSERT_FALSE(right.empty()) << options;
      std::string answer = right;
      if (shown == 3) {
        answer = "D";
        wrong_number = number;
        wrong_right = right;
      }
      answered += number + ":" + q + "(" + answer + ")\r\n" + options + "\r\n";
    }
    const std::string sheet = std::string(dir) + "/a.txt";
    WriteFile(Path(sheet), G(answered));
    // The code beyond the question's options is invalid, whether or not a
    // record was kept.
    const bool kept = std::string(dir) == "kept";
    const auto r = xiti(std::string("mark --penalty 0 ") + (kept ? "" : "--no-record ") +
                        "--bank bank.txt " + sheet);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(" (sheet ") != std::string::npos, kept) << r.out;
    EXPECT_NE(r.out.find(", 1 invalid: " + wrong_number + " (answers " + wrong_number +
                         ":D, right " + wrong_number + ":" + wrong_right + ",)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(U(ReadFile(Path(std::string(dir) + "/已批阅a.txt"))),
              "你的答案:" + wrong_number + ":D,\r\n正确答案:" + wrong_number + ":" + wrong_right +
                  ",\r\n" + answered);
  }
}

}  // namespace
}  // namespace xiti
