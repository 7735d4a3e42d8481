// SPDX-License-Identifier: Apache-2.0
// `xiti mark` on a whole class, as a teacher runs it from a terminal:
// generated sheets answered with known mistakes, marked by folder, with the
// class summary and the item statistics; UTF-8 banks and sheets; bad options
// and missing files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/command_test_runner.h"
#include "marking/bank_index.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/text.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

const std::string kBom = "\xEF\xBB\xBF";

// Question -> correct option first, as the bank holds them (UTF-8).
const std::vector<std::vector<std::string>> kQuestions = {
    {"水的化学式是?", "H2O", "CO2", "O2", "NaCl"},
    {"中国的首都是?", "北京", "上海", "南京", "西安"},
    {"一年有几个月?", "12", "10", "11", "13"},
    {"地球是第几颗行星?", "3", "1", "2", "4"},
    {"光速约为每秒多少?", "30万公里", "3万公里", "300公里", "3000公里"},
    {"一周有几天?", "7", "5", "6", "8"},
    {"长江流入哪个海?", "东海", "黄海", "南海", "渤海"},
    {"《静夜思》的作者是?", "李白", "杜甫", "白居易", "王维"},
    {"太阳从哪边升起?", "东", "西", "南", "北"},
    {"1千克等于多少克?", "1000", "100", "10", "10000"},
    {"冰的熔点是多少摄氏度?", "0", "100", "-10", "4"},
    {"人体最大的器官是?", "皮肤", "肝脏", "心脏", "大脑"},
    {"pH值小于7的溶液呈?", "酸性", "碱性", "中性", "无法确定"},
};

std::string BankUtf8() {
  std::string bank;
  for (const auto& q : kQuestions) {
    bank += q[0];
    for (size_t i = 1; i < q.size(); ++i) bank += "//" + q[i];
    bank += "\r\n";
  }
  return bank;
}

size_t QuestionIndex(const std::string& question) {
  for (size_t j = 0; j < kQuestions.size(); ++j) {
    if (kQuestions[j][0] == question) return j;
  }
  ADD_FAILURE() << "not in the bank: " << question;
  return 0;
}

// One question of a generated sheet (UTF-8): its bank line, the code of
// the correct option on this sheet, and each code's place in the bank line
// (1 = the correct option).
struct AskedQuestion {
  size_t bank_index;
  std::string right_code;
  std::map<std::string, int> bank_place;
};

std::vector<AskedQuestion> ReadGeneratedSheet(const Text& gbk) {
  std::vector<AskedQuestion> asked;
  const TextList lines = SplitText(gbk, "\r\n");
  for (size_t k = 1; 2 * k <= lines.size(); ++k) {
    const std::string q = U(lines[2 * k - 2]);
    const std::string prefix = std::to_string(k) + ":";
    EXPECT_EQ(q.substr(0, prefix.size()), prefix);
    EXPECT_EQ(q.substr(q.size() - 2), "()");
    const size_t j = QuestionIndex(q.substr(prefix.size(), q.size() - prefix.size() - 2));
    std::string code;
    std::map<std::string, int> place;
    for (const Text& entry : SplitText(lines[2 * k - 1], "  ")) {
      if (U(entry.substr(2)) == kQuestions[j][1]) code = entry.substr(0, 1);
      const auto at = std::find(kQuestions[j].begin(), kQuestions[j].end(), U(entry.substr(2)));
      if (at != kQuestions[j].end()) place[entry.substr(0, 1)] = int(at - kQuestions[j].begin());
    }
    EXPECT_FALSE(code.empty()) << q;
    asked.push_back({j, code, place});
  }
  return asked;
}

// Writes the answers (UTF-8) into the sheet's question lines; all GBK.
Text Answered(const Text& gbk, const std::vector<std::string>& answers) {
  const TextList lines = SplitText(gbk, "\r\n");
  Text out;
  for (size_t i = 0; i < lines.size(); ++i) {
    Text line = lines[i];
    if (i % 2 == 0) line.insert(line.size() - 1, G(answers[i / 2]));
    out += line + "\r\n";
  }
  return out;
}

// Every file under a folder with its bytes, to see that nothing changed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    if (e.is_regular_file()) bytes << in.rdbuf();
    files[e.path().string()] = bytes.str();
  }
  return files;
}

class MarkClassTest : public testing::TempFolderTest {
 protected:
  testing::CommandRun Xiti(const std::string& args) { return testing::RunXitiWords(folder_, args); }
  std::string Read(const std::string& name) { return ReadFile(Path(name)); }
};

TEST_F(MarkClassTest, ClassOfFortyWithSummaryAndItemStatistics) {
  WriteFile(Path("bank.txt"), G(BankUtf8()));
  ASSERT_EQ(mkdir(Path("class").c_str(), 0755), 0);
  const auto g = Xiti(
      "--clock 20240901 --sheets 40 --questions 10 generate --no-record --bank bank.txt --out "
      "class");
  ASSERT_EQ(g.status, 0) << g.err;

  // Pupil n answers bank question j wrongly when (3n + 5j) % 7 == 0, except
  // every eighth pupil, who makes no mistake; a wrong answer is the next
  // code, or nothing for question 4 of the bank. Some right answers are
  // typed in lower case or full width, which count as right.
  auto wrong = [](int n, size_t j) {
    return n % 8 != 0 && (3 * n + 5 * static_cast<int>(j)) % 7 == 0;
  };
  struct Expected {
    std::vector<int32_t> wrong_numbers;
    std::string answers, correct;
    int blank = 0;
  };
  struct ItemCount {
    int asked = 0, right = 0, wrong = 0, blank = 0;
  };
  std::map<int, Expected> expected;
  std::map<int, std::string> answered_sheets;  // GBK, as the pupils saved them
  std::map<size_t, ItemCount> items;           // by bank index
  for (int n = 1; n <= 40; ++n) {
    const std::string name = "class/打乱的习题[" + std::to_string(n) + "].txt";
    const Text sheet = Read(name);
    const std::vector<AskedQuestion> asked = ReadGeneratedSheet(sheet);
    ASSERT_EQ(asked.size(), 10u) << name;
    std::vector<std::string> answers;
    Expected& e = expected[n];
    for (size_t k = 1; k <= asked.size(); ++k) {
      const AskedQuestion& a = asked[k - 1];
      std::string answer = a.right_code;
      if (wrong(n, a.bank_index)) {
        answer = a.bank_index == 4
                     ? ""
                     : std::string(1, static_cast<char>('A' + (a.right_code[0] - 'A' + 1) % 4));
        e.blank += answer.empty() ? 1 : 0;
        e.wrong_numbers.push_back(static_cast<int32_t>(k));
        e.answers += std::to_string(k) + ":" + answer + ",";
        e.correct += std::to_string(k) + ":" + a.right_code + ",";
      } else if ((n + a.bank_index) % 3 == 0) {
        answer = n % 2 ? std::string(1, static_cast<char>(a.right_code[0] + 32))             // "b"
                       : U(std::string{'\xA3', static_cast<char>(a.right_code[0] + 0x80)});  // "Ｂ"
      }
      answers.push_back(answer);
      if (n == 13 || n == 27) continue;  // not recognised below
      ItemCount& item = items[a.bank_index];
      ++item.asked;
      if (!wrong(n, a.bank_index)) {
        ++item.right;
      } else if (a.bank_index == 4) {
        ++item.blank;
      } else {
        ++item.wrong;
      }
    }
    std::string answered = U(Answered(sheet, answers));
    if (n == 13) {  // question 5 loses its left bracket
      const size_t at = answered.find("\r\n5:");
      answered.erase(answered.find('(', at), 1);
    }
    if (n == 27) {  // question 2 is not in the bank
      const size_t from = answered.find("\r\n2:") + 4;
      answered.replace(from, answered.find('(', from) - from, "月亮是什么颜色?");
    }
    answered_sheets[n] = G(answered);
    WriteFile(Path(name), G(answered));
  }
  // Beside the sheets: an empty one, one marked earlier, and other files.
  WriteFile(Path("class/empty.txt"), "");
  WriteFile(Path("class/已批阅old.txt"), G("你的答案全部正确！\r\n"));
  WriteFile(Path("class/notes.csv"), "n");
  const std::string sheet13 = Read("class/打乱的习题[13].txt");
  const std::string sheet27 = Read("class/打乱的习题[27].txt");

  const auto r = Xiti("mark --bank bank.txt --summary summary.csv --item-stats items.csv class");
  EXPECT_EQ(r.status, 1) << r.err;  // three sheets not recognised
  EXPECT_NE(r.err.find("可识别格式"), std::string::npos) << r.err;

  // The summary: a row per sheet in name order, those not marked with the
  // reason, then the points of each printed question.
  std::string summary =
      kBom + "文件/姓名,代码,答对,答错,未答,无效,未计分,得分,满分,得分 %,标记,原因";
  for (int k = 1; k <= 10; ++k) summary += "," + std::to_string(k);
  summary += "\r\n";
  const std::string no_points = ",,,,,,,,,,\r\n";
  summary += "class/empty.txt,,,,,,,,,,,\"无法识别题目,题目序号:1,未批阅\"" + no_points;
  std::string out = "class/empty.txt: no question found (无法识别题目); left unchanged\n";
  for (int n = 1; n <= 40; ++n) {
    const std::string name = "class/打乱的习题[" + std::to_string(n) + "].txt";
    if (n == 13 || n == 27) {
      const std::string reason = n == 13 ? "question 5 not recognised (无法识别题目)"
                                         : "question 2 not recognised (无法识别答案)";
      out += name + ": 10 questions, " + reason + "; left unchanged\n";
      summary += name + ",,,,,,,,,,,\"" +
                 (n == 13 ? "无法识别题目,题目序号:5" : "无法识别答案,题目序号:2") + ",未批阅\"" +
                 no_points;
      continue;
    }
    const Expected& e = expected[n];
    const size_t misses = e.wrong_numbers.size();
    std::string listed;
    for (size_t i = 0; i < misses; ++i) {
      listed += (i ? ", " : " ") + std::to_string(e.wrong_numbers[i]);
    }
    summary += name + ",," + std::to_string(10 - misses) + "," + std::to_string(misses - e.blank) +
               "," + std::to_string(e.blank) + ",0,0," + std::to_string(10 - misses) + ",10," +
               std::to_string(10 * (10 - misses)) + ",,";
    for (int k = 1; k <= 10; ++k) {
      const bool missed =
          std::find(e.wrong_numbers.begin(), e.wrong_numbers.end(), k) != e.wrong_numbers.end();
      summary += missed ? ",0" : ",1";
    }
    summary += "\r\n";
    const std::string marked = "class/已批阅打乱的习题[" + std::to_string(n) + "].txt";
    // The questions not right, told apart as the summary counts them.
    std::string counts;
    if (misses > static_cast<size_t>(e.blank))
      counts = std::to_string(misses - static_cast<size_t>(e.blank)) + " wrong";
    if (e.blank > 0) counts += (counts.empty() ? "" : ", ") + std::to_string(e.blank) + " blank";
    out += name + ": 10 questions, " +
           (misses ? counts + ":" + listed + " (answers " + e.answers + " right " + e.correct + ")"
                   : "all right") +
           "; marked as " + marked + "\n";
    const std::string report = misses
                                   ? "你的答案:" + e.answers + "\r\n正确答案:" + e.correct + "\r\n"
                                   : "你的答案全部正确！\r\n";
    EXPECT_EQ(Read(marked), G(report) + answered_sheets[n]) << marked;
    EXPECT_FALSE(Exists(Path(name))) << name;
  }
  // Then the class's figures: each sheet drew its own ten of the thirteen
  // questions, so there is no KR-20.
  EXPECT_EQ(r.out.substr(0, out.size()), out);
  const std::string figures = r.out.substr(std::min(out.size(), r.out.size()));
  EXPECT_TRUE(figures.starts_with("Pupils: 38\nMean (%): ")) << figures;
  EXPECT_NE(figures.find("\nKR-20: - (the sheets do not all hold the same questions)\n"),
            std::string::npos)
      << figures;
  EXPECT_TRUE(
      figures.ends_with("summary written to summary.csv\nitem-stats written to items.csv\n"))
      << figures;
  EXPECT_EQ(Read("summary.csv"), summary);

  // The item statistics: a row per bank question with the bank's own text
  // (not the upper-cased form marking compares) and its counts.
  const std::string stats = Read("items.csv");
  ASSERT_EQ(items.size(), kQuestions.size());
  EXPECT_EQ(std::count(stats.begin(), stats.end(), '\n'), 1 + 13);
  for (const auto& [j, item] : items) {
    const std::string start = "\r\n" + std::to_string(j + 1) + "," + kQuestions[j][0] + ",";
    const size_t at = stats.find(start);
    ASSERT_NE(at, std::string::npos) << start;
    const std::string row = stats.substr(at + 2, stats.find("\r\n", at + 2) - at - 2);
    const std::string counts = "," + std::to_string(item.asked) + "," + std::to_string(item.right) +
                               "," + std::to_string(item.wrong) + "," + std::to_string(item.blank) +
                               ",0,0,";
    EXPECT_NE(row.find(counts), std::string::npos) << row << "\n" << counts;
  }

  // Untouched: the unrecognised sheets and everything that is no sheet.
  EXPECT_EQ(Read("class/打乱的习题[13].txt"), sheet13);
  EXPECT_EQ(Read("class/打乱的习题[27].txt"), sheet27);
  EXPECT_EQ(Read("class/empty.txt"), "");
  EXPECT_EQ(Read("class/已批阅old.txt"), G("你的答案全部正确！\r\n"));
  EXPECT_EQ(Read("class/notes.csv"), "n");

  // Again: only the sheets not marked yet are looked at (none of them can be
  // judged); the class is the folder, so the summary still holds the sheets
  // marked by the first run, from the marking log, beside this run's rows.
  const auto again = Xiti("mark --bank bank.txt --summary summary.csv class/");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("class/打乱的习题[27].txt: 10 questions, question 2 not recognised"),
            std::string::npos);
  EXPECT_NE(again.out.find("class: 38 sheets marked earlier in the same folder"), std::string::npos)
      << again.out;
  const std::string rows = Read("summary.csv");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1 + 38 + 3) << rows;
  // A sheet of the first run counts as it did then, under its marked name.
  const auto row_after = [](const std::string& csv, const std::string& name) {
    const size_t at = csv.find("\r\n" + name + ",");
    if (at == std::string::npos) return std::string("(no row " + name + ")");
    const size_t start = at + 3 + name.size();
    return csv.substr(start, csv.find("\r\n", start) - start);
  };
  EXPECT_EQ(row_after(rows, "class/已批阅打乱的习题[1].txt"),
            row_after(summary, "class/打乱的习题[1].txt"));
  EXPECT_NE(rows.find("打乱的习题[27].txt,,,,,,,,,,,\"无法识别答案"), std::string::npos) << rows;
}

// Each sheet is marked by a run of its own: what one sheet removes from the
// working bank does not reach the next.
TEST_F(MarkClassTest, AClassLargerThanABatchIsMarkedInOrderAndAFailureStaysItsOwn) {
  // More sheets than one batch of marked files holds, against their record.
  WriteFile(Path("bank.txt"), G(BankUtf8()));
  ASSERT_EQ(mkdir(Path("class").c_str(), 0755), 0);
  constexpr int kSheets = 150;
  const auto g = Xiti("--clock 20240902 --sheets " + std::to_string(kSheets) +
                      " --questions 4 generate --bank bank.txt --out class");
  ASSERT_EQ(g.status, 0) << g.err;
  // In the folder's (natural) name order.
  std::vector<std::pair<std::string, Text>> answered;
  for (int n = 1; n <= kSheets; ++n) {
    const std::string name = "打乱的习题[" + std::to_string(n) + "].txt";
    const Text sheet = Read("class/" + name);
    std::vector<std::string> answers;
    for (const AskedQuestion& a : ReadGeneratedSheet(sheet)) answers.push_back(a.right_code);
    answered.emplace_back(name, Answered(sheet, answers));
    WriteFile(Path("class/" + name), answered.back().second);
  }
  // One sheet in the middle of the second batch cannot take its marked name.
  const std::string taken = answered[100].first;
  WriteFile(Path("class/已批阅" + taken), "an earlier pupil's work");

  const auto m = Xiti("mark --bank bank.txt class");
  EXPECT_EQ(m.status, 1) << m.err;
  std::istringstream lines(m.out);
  std::string line;
  for (const auto& [name, text] : answered) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind("class/" + name + ": 4 questions (sheet ", 0), 0u) << line;
    EXPECT_NE(line.find(", all right"), std::string::npos) << line;
    const std::string report = G("你的答案全部正确！\r\n");
    if (name == taken) {
      EXPECT_NE(line.find("which keeps its name (the marked name is taken)"), std::string::npos)
          << line;
      EXPECT_EQ(Read("class/" + name), report + text);
      EXPECT_EQ(Read("class/已批阅" + name), "an earlier pupil's work");
    } else {
      EXPECT_NE(line.find("; marked as class/已批阅" + name), std::string::npos) << line;
      EXPECT_EQ(Read("class/已批阅" + name), report + text) << name;
      EXPECT_FALSE(Exists(Path("class/" + name))) << name;
    }
  }
  // Nothing else is left in the folder: no new file of a batch stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("class")),
                          std::filesystem::directory_iterator()),
            kSheets + 1);
}

TEST_F(MarkClassTest, EachSheetIsItsOwnRun) {
  // Two bank lines ask the same question with different correct options.
  WriteFile(Path("bank.txt"), G("q//x//y//z//w\r\nq//y//x//z//w\r\n"));
  const std::string sheet = "1:q(A)\r\nA:x  B:y  C:z  D:w  \r\n";
  WriteFile(Path("a.txt"), sheet);
  WriteFile(Path("b.txt"), sheet);
  const auto r = Xiti("mark --bank bank.txt --summary s.csv a.txt b.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  // Both are wrong against the second line, where "x" is the second option.
  EXPECT_EQ(Read("s.csv").substr(Read("s.csv").find("\r\n") + 2),
            "a.txt,,0,1,0,0,0,0,1,0,,,0\r\nb.txt,,0,1,0,0,0,0,1,0,,,0\r\n");
}

// A sheet named twice is marked once; a sheet whose name GBK cannot hold is
// left alone with a row that says why, and the others are marked.
TEST_F(MarkClassTest, NamedTwiceOrUnnameable) {
  WriteFile(Path("bank.txt"), G(BankUtf8()));
  ASSERT_EQ(mkdir(Path("class").c_str(), 0755), 0);
  const std::string sheet = "1:中国的首都是?(A)\r\nA:北京  B:上海  C:南京  D:西安  \r\n";
  WriteFile(Path("class/a.txt"), G(sheet));
  WriteFile(Path("class/😀.txt"), G(sheet));
  const auto r = Xiti("mark --bank bank.txt --summary s.csv class/a.txt class ./class/a.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "class/a.txt: 1 question, all right; marked as class/已批阅a.txt\n"
            "class/😀.txt: its name holds characters that the tool cannot use (GBK); left "
            "unchanged\nPupils: 1\nMean: 1.0000\nMedian: 1.0000\nSD: -\n"
            "KR-20: - (fewer than 3 sheets count in the class's figures)\n"
            "Split-half: - (fewer than 3 sheets count in the class's figures)\nError ratio: -\n"
            "SEM: -\n"
            "Warning: fewer than 20 pupils; the figures are rough\nsummary written to s.csv\n");
  EXPECT_EQ(Read("class/已批阅a.txt"), G("你的答案全部正确！\r\n" + sheet));
  EXPECT_EQ(Read("class/😀.txt"), G(sheet));
  const std::string csv = Read("s.csv");
  // A sheet not judged has its row with the reason.
  EXPECT_EQ(csv.substr(csv.find("\r\n") + 2),
            "class/a.txt,,1,0,0,0,0,1,1,100,,,1\r\n"
            "class/😀.txt,,,,,,,,,,,its name holds characters that the tool cannot use (GBK),\r\n");
}

TEST_F(MarkClassTest, BanksInUtf8) {
  const std::string sheet = "1:中国的首都是?(A)\r\nA:北京  B:上海  C:南京  D:西安  \r\n";
  // Under auto the sheet is GBK, under utf-8 UTF-8; each is marked in its own.
  const struct {
    const char* name;
    std::string bank;
    const char* encoding;
  } cases[] = {
      {"mark first, auto", kBom + BankUtf8(), "auto"},
      {"mark first, utf-8", kBom + BankUtf8(), "utf-8"},
      {"no mark, auto", BankUtf8(), "auto"},
      {"no mark, utf-8", BankUtf8(), "UTF-8"},
      {"gbk, auto", G(BankUtf8()), "auto"},
  };
  for (const auto& c : cases) {
    const bool utf8 = ToLower(c.encoding) == "utf-8";
    WriteFile(Path("bank.txt"), c.bank);
    WriteFile(Path("s.txt"), utf8 ? sheet : G(sheet));
    const auto r = Xiti(std::string("mark --encoding ") + c.encoding + " --bank bank.txt s.txt");
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    const std::string marked = "你的答案全部正确！\r\n" + sheet;
    EXPECT_EQ(Read("已批阅s.txt"), utf8 ? marked : G(marked)) << c.name;
    std::filesystem::remove(Path("已批阅s.txt"));

    // Sheets from such a bank are GBK unless UTF-8 is asked for.
    const auto g = Xiti(std::string("--clock 5 --questions 2 generate --no-record --encoding ") +
                        c.encoding + " --bank bank.txt");
    EXPECT_EQ(g.status, 0) << c.name << "\n" << g.err;
    const std::string generated = Read("打乱的习题[1].txt");
    EXPECT_EQ(generated.substr(0, utf8 ? 5 : 2), (utf8 ? kBom : "") + "1:") << c.name;
  }

  // Read as GBK, as the window reads it, a UTF-8 bank gets a hint.
  WriteFile(Path("bank.txt"), BankUtf8());
  const auto hint = Xiti("generate --no-record --bank bank.txt");
  EXPECT_NE(hint.err.find("xiti: note: the bank 'bank.txt' looks like UTF-8 text; it is read as "
                          "GBK (see --encoding auto)"),
            std::string::npos)
      << hint.err;
}

TEST_F(MarkClassTest, SheetsInUtf8KeepTheirEncoding) {
  WriteFile(Path("bank.txt"), BankUtf8());
  const std::string q1 = "1:中国的首都是?(";
  const std::string o1 = ")\r\nA:北京  B:上海  C:南京  D:西安  \r\n";
  const std::string q2 = "2:一周有几天?(";
  const std::string o2 = ")\r\nA:5  B:6  C:7  D:8  \r\n";
  const std::string wrong_report = "你的答案:2:A,\r\n正确答案:2:C,\r\n";
  const struct {
    const char* name;
    std::string sheet;   // as the pupil saved it
    std::string marked;  // what marking makes of it (empty: left as it was)
    const char* encoding;
    int status;
    const char* err;        // a part of the messages
    const char* line = "";  // the line printed for a sheet left unchanged
    const char* bank = "bank.txt";
  } cases[] = {
      {"utf-8", q1 + "a" + o1 + q2 + "A" + o2, wrong_report + q1 + "a" + o1 + q2 + "A" + o2, "auto",
       0, ""},
      {"utf-8 with its mark", kBom + q1 + "A" + o1 + q2 + "Ｃ" + o2,
       kBom + "你的答案全部正确！\r\n" + q1 + "A" + o1 + q2 + "Ｃ" + o2, "utf-8", 0, ""},
      // An emoji has no GBK form: the answer is compared as "?", the pupil's
      // text stays as it was behind the report.
      {"utf-8 beyond gbk", q1 + "A" + o1 + q2 + "😀" + o2 + "老师好😀\r\n",
       "你的答案:2:?,\r\n正确答案:2:C,\r\n" + q1 + "A" + o1 + q2 + "😀" + o2 + "老师好😀\r\n", "auto",
       0, "compared as \"?\""},
      {"gbk read as auto", G(q1 + "A" + o1), G("你的答案全部正确！\r\n" + q1 + "A" + o1), "auto", 0,
       ""},
      {"gbk read as utf-8", G(q1 + "A" + o1), "", "utf-8", 1, "",
       "s.txt: it is not UTF-8 text (see --encoding gbk or auto); left unchanged\n"},
      // The window's way: a UTF-8 sheet is not recognised, with a hint.
      {"utf-8 read as gbk", q1 + "A" + o1, "", "gbk", 1,
       "'s.txt' looks like UTF-8 text; it was read as GBK (see --encoding auto)",
       "s.txt: 1 question, question 1 not recognised (无法识别答案); left unchanged\n",
       "bank-gbk.txt"},
  };
  WriteFile(Path("bank-gbk.txt"), G(BankUtf8()));
  for (const auto& c : cases) {
    WriteFile(Path("s.txt"), c.sheet);
    const auto r =
        Xiti(std::string("mark --encoding ") + c.encoding + " --bank " + c.bank + " s.txt");
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << "\n" << r.err;
    if (c.marked.empty()) {
      EXPECT_EQ(r.out, c.line) << c.name;
      EXPECT_EQ(Read("s.txt"), c.sheet) << c.name;
      EXPECT_FALSE(Exists(Path("已批阅s.txt"))) << c.name;
    } else {
      EXPECT_EQ(Read("已批阅s.txt"), c.marked) << c.name;
      EXPECT_FALSE(Exists(Path("s.txt"))) << c.name;
    }
    std::filesystem::remove(Path("s.txt"));
    std::filesystem::remove(Path("已批阅s.txt"));
  }

  // Generated in UTF-8: the same sheets as in GBK, with the mark in front;
  // marked in UTF-8.
  ASSERT_EQ(mkdir(Path("gbk").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("utf8").c_str(), 0755), 0);
  ASSERT_EQ(
      Xiti("--clock 9 --sheets 2 generate --no-record --encoding auto --bank bank.txt --out gbk")
          .status,
      0);
  const auto g =
      Xiti("--clock 9 --sheets 2 generate --no-record --bank bank.txt --out utf8 --encoding utf-8");
  ASSERT_EQ(g.status, 0) << g.err;
  EXPECT_EQ(g.out, "utf8/打乱的习题[1].txt\nutf8/打乱的习题[2].txt\n");
  for (const char* n : {"1", "2"}) {
    const std::string name = std::string("打乱的习题[") + n + "].txt";
    EXPECT_EQ(Read("utf8/" + name), kBom + U(Read("gbk/" + name))) << name;
  }
  const std::string unanswered = Read("utf8/打乱的习题[1].txt");
  const auto m = Xiti("mark --encoding auto --bank bank.txt 'utf8/打乱的习题[1].txt'");
  EXPECT_EQ(m.status, 0) << m.err;
  const std::string marked = Read("utf8/已批阅打乱的习题[1].txt");
  const std::string report = kBom + "你的答案:1:,";
  EXPECT_EQ(marked.substr(0, report.size()), report);
  EXPECT_EQ(marked.substr(marked.size() - (unanswered.size() - kBom.size())),
            unanswered.substr(kBom.size()));
}

TEST_F(MarkClassTest, BadOptionsAndMissingFilesTouchNothing) {
  WriteFile(Path("bank.txt"), G(BankUtf8()));
  WriteFile(Path("bank8.txt"), "水的化学式是?//H2O//CO2//O2//NaCl😀\r\n");
  ASSERT_EQ(mkdir(Path("class").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("done").c_str(), 0755), 0);
  WriteFile(Path("class/a.txt"), G("1:中国的首都是?(A)\r\nA:北京  B:上海  C:南京  D:西安  \r\n"));
  WriteFile(Path("done/已批阅a.txt"), G("你的答案全部正确！\r\n"));
  WriteFile(Path("summary.csv"), "earlier");
  const struct {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"mark --bank bank.txt", 2, "one or more answered sheets"},
      {"mark --bank bank.txt class ''", 2, "a sheet name is empty"},
      {"mark --bank bank.txt --encoding latin1 class", 2, "--encoding takes gbk, utf-8 or auto"},
      {"mark --bank bank.txt --encoding class", 2, "--encoding takes"},
      {"mark --bank bank.txt --summary '' class", 2, "--summary needs a file name"},
      {"mark --bank bank.txt --summary s.csv --item-stats ./s.csv class", 1, "the same file"},
      {"mark --bank bank.txt --summary nowhere/s.csv class", 1, "no such folder"},
      {"mark --bank bank.txt --item-stats class class", 1, "it is a folder"},
      {"mark --bank bank.txt --report /dev/null class", 1, "it is not a regular file"},
      {"mark --bank bank.txt --responses r.csv --report ./r.csv class", 1,
       "--responses and --report name the same file"},
      {"mark --bank bank.txt --report bank.txt class", 1, "an input of this run"},
      {"mark --bank bank.txt --responses class/a.txt class/a.txt", 1, "an input of this run"},
      {"mark --bank bank.txt --summary - --report - class", 1, "at most one output"},
      {"mark --bank bank.txt --summary /dev/full class", 1, "it is not a regular file"},
      {"mark --bank bank.txt --summary bank.txt class", 1, "an input of this run"},
      {"mark --bank bank.txt --item-stats class/a.txt class/a.txt", 1, "an input of this run"},
      {"mark --bank bank.txt --item-stats class/a.txt class", 1, "a sheet of this run"},
      {"mark --bank bank.txt class missing.txt", 1, "'missing.txt': no such file or folder"},
      {"mark --bank bank.txt missing/ class", 1, "'missing/': no such file or folder"},
      {"mark --bank bank.txt --summary summary.csv done", 1, "no answered sheet to mark"},
      {"mark --bank missing.txt class", 1, "cannot read the bank 'missing.txt': no such file"},
      {"mark --bank bank.txt --encoding utf-8 class", 1, "is not UTF-8 text"},
      {"mark --bank bank8.txt --encoding auto class", 1,
       "line 1 of the bank 'bank8.txt' holds a character that GBK cannot hold"},
      {"generate --bank bank.txt --encoding utf-16", 2, "--encoding takes"},
      {"generate --bank bank8.txt --encoding utf-8", 1, "GBK cannot hold"},
      {"generate --bank bank.txt --summary s.csv", 2, "unknown option '--summary'"},
  };
  const auto before = Snapshot(folder_);
  for (const auto& c : cases) {
    const auto r = Xiti(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(Snapshot(folder_), before) << c.args;
  }
  // A named pipe given for a result is neither read nor replaced.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  const auto r = Xiti("mark --bank bank.txt --summary pipe class");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("it is not a regular file"), std::string::npos) << r.err;
  struct stat st {};
  ASSERT_EQ(lstat(Path("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(Exists(Path("class/a.txt")));
}

}  // namespace
}  // namespace xiti
