// SPDX-License-Identifier: Apache-2.0
// `xiti generate` as a user runs it from a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "cli/command_test_runner.h"
#include "records/sheet_records.h"
#include "test_support.h"
#include "toolkit/text.h"

namespace xiti {
namespace {

using testing::G;

// Four questions in CRLF lines, each split by "//" into its text and four options; KeyOnSheet
// takes the first option after the text as the right one.
constexpr const char* kBank =
    "美国的国鸟是?//秃鹰//游隼//鹦鹉//鹈鹕\r\n"
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n"
    "一年有几个月?//12//10//11//13\r\n";

// Each test runs in its own temporary folder, so the sheet names it checks start from nothing.
class GenerateCommandTest : public testing::TempFolderTest {
 protected:
  // Runs the command line in the test folder and gives its exit status and its standard output and
  // error as text.
  testing::CommandRun Xiti(const std::string& args) { return testing::RunXitiWords(folder_, args); }
};

// A bank saved with LF line ends (Linux, macOS) has one question per line,
// and each sheet question carries exactly its own options.
TEST_F(GenerateCommandTest, LfOnlyBankGivesAQuestionPerLine) {
  // The same questions with LF line ends only; the command must still see three questions and not
  // one long line.
  const std::string lf =
      "美国的国鸟是?//秃鹰//游隼//鹦鹉//鹈鹕\n"
      "水的化学式是?//H2O//CO2//O2//NaCl\n"
      "中国的首都是?//北京//上海//南京//西安\n";
  WriteFile(Path("lf.txt"), G(lf));
  const auto bank = Xiti("bank --bank lf.txt");
  EXPECT_EQ(bank.status, 0) << bank.err;
  EXPECT_EQ(bank.out, "status: 可生成习题\nquestions: 3\n");

  // Without --questions the whole bank is asked, so the sheet holds all three questions.
  ASSERT_EQ(Xiti("--clock 5 generate --bank lf.txt").status, 0);
  // Each question takes two CRLF lines, its numbered text and then its options, so three questions
  // give six lines.
  const TextList lines = SplitText(ReadFile(Path("打乱的习题[1].txt")), "\r\n");
  ASSERT_EQ(lines.size(), 6u);
  const std::map<std::string, std::vector<std::string>> options = {
      {"美国的国鸟是?", {"秃鹰", "游隼", "鹦鹉", "鹈鹕"}},
      {"水的化学式是?", {"H2O", "CO2", "O2", "NaCl"}},
      {"中国的首都是?", {"北京", "上海", "南京", "西安"}}};
  for (size_t q = 0; q < 3; ++q) {
    // A question line reads like "1:水的化学式是?()": the number and colon go first and the two closing
    // bytes go last, which leaves the bank's question text to look up.
    const std::string question = testing::U(lines[2 * q]);
    const std::string text = question.substr(question.find(':') + 1);
    const auto it = options.find(text.substr(0, text.size() - 2));
    ASSERT_NE(it, options.end()) << question;
    std::vector<std::string> shown;
    // Options stand two spaces apart as "A:秃鹰"; dropping two bytes leaves the option text without
    // its label.
    for (const Text& entry : SplitText(lines[2 * q + 1], "  ")) {
      shown.push_back(testing::U(entry.substr(2)));
    }
    // Both lists are sorted because the options are shuffled; only which options a question
    // carries is checked.
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> want = it->second;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(shown, want) << question;
  }
}

TEST_F(GenerateCommandTest, WritesSheetsAndPrintsTheirPaths) {
  WriteFile(Path("bank.txt"), G(kBank));
  ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
  // Two sheets of three questions each, so every sheet has six lines.
  const auto r = Xiti("--clock 77 --sheets 2 --questions 3 generate --bank bank.txt --out out");
  EXPECT_EQ(r.status, 0) << r.err;
  // Each path is printed as the folder was given, joined to the sheet's name.
  EXPECT_EQ(r.out, "out/打乱的习题[1].txt\nout/打乱的习题[2].txt\n");
  for (const char* name : {"out/打乱的习题[1].txt", "out/打乱的习题[2].txt"}) {
    const TextList lines = SplitText(ReadFile(Path(name)), "\r\n");
    ASSERT_EQ(lines.size(), 6u) << name;
    EXPECT_EQ(lines[0].substr(0, 2), "1:");
    EXPECT_EQ(lines[1].substr(0, 2), "A:");
  }
  // A fixed clock makes the same sheets again.
  const std::string first = ReadFile(Path("out/打乱的习题[1].txt"));
  // The same folder given with a trailing slash must reach the same sheet, and the same clock must
  // give the same bytes.
  ASSERT_EQ(Xiti("--clock 77 --sheets 2 --questions 3 generate --bank bank.txt --out out/").status,
            0);
  EXPECT_EQ(ReadFile(Path("out/打乱的习题[1].txt")), first);
}

TEST_F(GenerateCommandTest, BuiltInBankWholeIntoTheCurrentFolder) {
  // With no --bank the built-in bank is used, and with no --out the sheet lands in the current
  // folder.
  const auto r = Xiti("--preset 3 generate");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "打乱的习题[1].txt\n");
  const TextList lines = SplitText(ReadFile(Path("打乱的习题[1].txt")), "\r\n");
  const size_t bank_lines = SplitText(Text(DefaultBankBytes()), "\r\n").size();
  // The whole built-in bank is asked: two sheet lines for each bank line.
  ASSERT_EQ(lines.size(), 2 * bank_lines);
  ASSERT_GE(lines[0].size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 3), G("①:"));
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), "[]");
}

// Each case gives its arguments, the exit status expected (2 for a usage error, 1 for a failed
// run) and a piece of its message; none may print to standard output.
TEST_F(GenerateCommandTest, Failures) {
  WriteFile(Path("bank.txt"), G(kBank));
  // The second line has a single option, so the bank cannot be split, and the message shows the
  // line where splitting failed.
  WriteFile(Path("short.txt"), G("q//a//b//c//d\r\nr//a\r\n"));
  WriteFile(Path("empty.txt"), "");
  const struct {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"generate extra", 2, "takes no arguments"},
      {"--sheets -1 generate", 2, "--sheets"},
      {"--questions 0 generate", 2, "--questions"},
      {"--sheets 99999999999 generate", 2, "--sheets takes a plain decimal number"},
      {"--sheets 2147483648 generate", 2, "--sheets takes a plain decimal number"},
      {"--sheets 3x generate", 2, "--sheets takes a plain decimal number"},
      {"--sheets 1e3 generate", 2, "--sheets takes a plain decimal number"},
      {"--sheets +2 generate", 2, "--sheets takes a plain decimal number"},
      {"--sheets ３ generate", 2, "--sheets takes a plain decimal number"},
      {"--questions ' 5' generate", 2, "--questions takes a plain decimal number"},
      {"generate --bank missing.txt", 1, "no such file"},
      {"generate --bank empty.txt", 1, "holds no text"},
      {"generate --bank short.txt", 1, "无法分割,错误位置:r//a"},
      {"generate --bank bank.txt --out nowhere", 1, "no such folder"},
  };
  // Every case has to fail before any sheet is written; the folder listing after the loop checks
  // this.
  for (const auto& c : cases) {
    const auto r = Xiti(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // Only the three banks are left, so no failing case wrote a sheet.
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"bank.txt", "empty.txt", "short.txt"}));

  // A sheet that may not be replaced: none is written.
  const struct {
    // Each way sheet 2 may not be replaced: the setup that makes it so, and the reason the message
    // must give.
    const char* how;
    std::function<void()> make;
    const char* message;
  } blocked[] = {
      {"a folder", [this] { ASSERT_EQ(mkdir(Path("打乱的习题[2].txt").c_str(), 0755), 0); },
       "打乱的习题[2].txt:不是普通文件,不能覆盖"},
      {"answered",
       [this] { WriteFile(Path("打乱的习题[2].txt"), G("1:水的化学式是?(C)\r\nA:1  \r\n")); },
       "打乱的习题[2].txt:已填写答案,不能覆盖"},
      {"read-only",
       [this] {
         // No answer is written in the brackets, so the only thing blocking this sheet is its
         // read-only mode.
         WriteFile(Path("打乱的习题[2].txt"), G("1:水的化学式是?()\r\nA:1  \r\n"));
         ASSERT_EQ(chmod(Path("打乱的习题[2].txt").c_str(), 0444), 0);
       },
       "打乱的习题[2].txt:是只读文件,不能覆盖"},
  };
  for (const auto& b : blocked) {
    SCOPED_TRACE(b.how);
    // Clears the blocker the previous case left, whether it was a file or a folder.
    std::filesystem::remove_all(Path("打乱的习题[2].txt"));
    b.make();
    // Three sheets are asked with sheet 2 blocked; the check at the end asserts that sheet 1 is
    // not written either.
    const auto r = Xiti("--sheets 3 generate --bank bank.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("xiti: no sheet written: ") + b.message + "\n");
    EXPECT_FALSE(Exists(Path("打乱的习题[1].txt")));
  }
}

// The right code of each question of a sheet, read off the sheet itself.
std::string KeyOnSheet(const std::string& sheet_gbk) {
  // Finds the right option's letter for each question by matching the sheet's text against kBank,
  // for example "CABD" for four questions.
  const TextList lines = SplitText(Text(sheet_gbk), "\r\n");
  const TextList bank = SplitText(G(kBank), "\r\n");
  std::string key;
  // Questions come in pairs of lines; the bound skips a last line that has no option line after
  // it.
  for (size_t q = 0; q + 1 < lines.size(); q += 2) {
    for (const Text& line : bank) {
      const TextList fields = SplitText(line, "//");
      if (lines[q].find(fields[0]) == std::string::npos) continue;
      for (const char* label : {"A", "B", "C", "D"}) {
        // The label and the two trailing spaces are part of the search, so a right option such as
        // "O2" does not match inside another option such as "CO2".
        if (lines[q + 1].find(Concat(label, ":", fields[1], "  ")) != std::string::npos) {
          key += label;
        }
      }
    }
  }
  return key;
}

TEST_F(GenerateCommandTest, KeysAndRecords) {
  WriteFile(Path("bank.txt"), G(kBank));
  ASSERT_EQ(mkdir(Path("cls").c_str(), 0755), 0);
  const auto r =
      Xiti("--sheets 2 generate --bank bank.txt --out cls --key key.csv --key-long long.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "cls/打乱的习题[1].txt\ncls/打乱的习题[2].txt\nkey written to key.csv\n"
            "key-long written to long.csv\n");
  const std::string key1 = KeyOnSheet(ReadFile(Path("cls/打乱的习题[1].txt")));
  const std::string key2 = KeyOnSheet(ReadFile(Path("cls/打乱的习题[2].txt")));
  // Loading the bank sets the question count to its four lines, so the key has one letter for each
  // of the four questions.
  ASSERT_EQ(key1.size(), 4u);

  // The run is kept under a tag, which names each sheet in the key.
  const auto list = Xiti("records list");
  ASSERT_EQ(list.status, 0) << list.err;
  // The run's tag is read from the first five characters of the listing.
  const std::string tag = list.out.substr(0, 5);
  // Two sheets of four questions each make the eight questions recorded.
  EXPECT_NE(list.out.find("2 sheets, 8 questions"), std::string::npos) << list.out;
  // key.csv starts with a UTF-8 byte-order mark and has one CRLF row per sheet, with the code made
  // from the tag and the sheet's number, then "1-4 " and the letters.
  EXPECT_EQ(ReadFile(Path("key.csv")),
            "\xEF\xBB\xBF文件 sheet,代码 sheet code,答案 key\r\n"
            "打乱的习题[1].txt," +
                SheetCode(tag, 1) + ",1-4 " + key1 +
                "\r\n"
                "打乱的习题[2].txt," +
                SheetCode(tag, 2) + ",1-4 " + key2 + "\r\n");
  const std::string long_key = ReadFile(Path("long.csv"));
  // The long key has one row per question: sheet 2, question 4, and the fourth letter of that
  // sheet's key, for example "C" from "BDAC".
  EXPECT_NE(long_key.find("打乱的习题[2].txt,4," + key2.substr(3) + ","), std::string::npos)
      << long_key;

  // Without a record: the sheets alone, and a key without sheet codes.
  const auto plain = Xiti("generate --bank bank.txt --out cls --no-record --key key.csv");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(ReadFile(Path("key.csv")).find("打乱的习题[1].txt,,1-4 "), std::string::npos);
  // The environment variable also stops recording: the listing stays exactly as it was before.
  const auto env =
      testing::RunXitiWith({"generate", "--bank", "bank.txt"},
                           testing::ProgramOptions().In(folder_).Set("XITI_NO_RECORDS", "1"));
  ASSERT_EQ(env.status, 0) << env.err;
  EXPECT_EQ(Xiti("records list").out, list.out);

  const auto removed = Xiti("records remove " + tag);
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "removed " + tag + "\n");
  EXPECT_NE(Xiti("records list").out.find("no records"), std::string::npos);
  // The tag is gone now, so removing it again fails, and "records" without a subcommand is a usage
  // error.
  EXPECT_EQ(Xiti("records remove " + tag).status, 1);
  EXPECT_EQ(Xiti("records").status, 2);
  // A key that would land on a folder is refused before anything is written.
  ASSERT_EQ(mkdir(Path("k").c_str(), 0755), 0);
  // The key's path is a folder, so the run fails with status 1.
  EXPECT_EQ(Xiti("generate --bank bank.txt --key k").status, 1);
}

TEST_F(GenerateCommandTest, PrintablePagesBesideTheSheets) {
  WriteFile(Path("bank.txt"), G(kBank));
  ASSERT_EQ(mkdir(Path("cls").c_str(), 0755), 0);
  const auto r = Xiti(
      "--sheets 3 generate --bank bank.txt --out cls --key key.csv --print sheets.html "
      "--print-key keys.html");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "cls/打乱的习题[1].txt\ncls/打乱的习题[2].txt\ncls/打乱的习题[3].txt\n"
            "key written to key.csv\nprint written to sheets.html\nprint-key written to "
            "keys.html\n");
  // The tag of the run just made names every sheet code checked below.
  const std::string tag = Xiti("records list").out.substr(0, 5);
  const std::string sheets = ReadFile(Path("sheets.html"));
  const std::string keys = ReadFile(Path("keys.html"));
  const std::string key_csv = ReadFile(Path("key.csv"));
  for (int32_t n = 1; n <= 3; ++n) {
    const std::string code = SheetCode(tag, n);
    EXPECT_NE(sheets.find("<div class=\"code\">" + code + "</div>"), std::string::npos) << n;
    // The booklet holds the key of the CSV, row by row.
    const size_t row = key_csv.find("," + code + ",");
    ASSERT_NE(row, std::string::npos) << key_csv;
    const std::string key =
        key_csv.substr(row + code.size() + 2, key_csv.find("\r\n", row) - row - code.size() - 2);
    EXPECT_NE(keys.find("<td class=\"key\">" + code + "</td><td>打乱的习题[" + std::to_string(n) +
                        "].txt</td><td class=\"key\">" + key + "</td>"),
              std::string::npos)
        << key;
  }
  // The sheet's first question, as written in its text file, is printed.
  const std::string first = ReadFile(Path("cls/打乱的习题[1].txt"));
  // Skips the "1:" at the front and stops at the empty brackets, leaving the first question's text
  // as the sheet shows it.
  const std::string question = first.substr(2, first.find("()") - 2);
  EXPECT_NE(sheets.find("<span class=\"n\">1.</span> " + testing::U(question)), std::string::npos);

  // Two outputs in one file, or an output on the bank, are refused before
  // anything is written.
  for (const char* args : {"generate --bank bank.txt --print a.html --print-key ./a.html",
                           "generate --bank bank.txt --key k.csv --print k.csv",
                           "generate --bank bank.txt --print bank.txt",
                           "generate --bank bank.txt --print a.html --key - --print-key -"}) {
    const auto refused = Xiti(args);
    EXPECT_EQ(refused.status, 1) << args;
    EXPECT_FALSE(Exists(Path("a.html"))) << args;
  }
  // Giving "-" as an output path never creates a file called "-".
  EXPECT_FALSE(Exists(Path("-")));
  // The refused --print onto the bank leaves the bank's bytes untouched.
  EXPECT_EQ(ReadFile(Path("bank.txt")), G(kBank));

  // Without a record the pages carry no code, and the command says why.
  const auto plain = Xiti("generate --bank bank.txt --no-record --print plain.html");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.err.find("carry no code"), std::string::npos) << plain.err;
  // The code's place on the page is still written, only empty.
  EXPECT_NE(ReadFile(Path("plain.html")).find("<div class=\"code\"></div>"), std::string::npos);
}

}  // namespace
}  // namespace xiti
