// SPDX-License-Identifier: Apache-2.0
// The command line in the user's language: the texts with their arguments,
// and the help and result lines of real runs in Chinese and in English as
// --lang or the environment chooses.
#include "cli/cli_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_test_runner.h"
#include "cli/commands.h"
#include "test_support.h"

namespace xiti::cli {
namespace {

using testing::G;

// Say puts the n-th argument, counting from 1, where {n} stands, so each language can order them
// its own way: "{2} 份中写入 {1} 份" with {"3", "5"} gives "5 份中写入 3 份". SayCount takes the one form
// for a count of 1 and the many form for any other count, so 1 gives "1 sheet" and 2 gives "2
// sheets".
TEST(CliTexts, ArgumentsTakeTheirPlaceInEachLanguage) {
  constexpr CliText kText{"{1} of {2} written", "{2} 份中写入 {1} 份"};
  SetShownLanguage(Language::kEnglish);
  EXPECT_EQ(Say(kText, {"3", "5"}), "3 of 5 written");
  EXPECT_EQ(SayCount(1, texts::kOneSheet, texts::kManySheets), "1 sheet");
  EXPECT_EQ(SayCount(2, texts::kOneSheet, texts::kManySheets), "2 sheets");
  // A brace that numbers no argument given stays as it is.
  EXPECT_EQ(Say(CliText{"{1} {3} {x}", ""}, {"a"}), "a {3} {x}");
  SetShownLanguage(Language::kChinese);
  EXPECT_EQ(Say(kText, {"3", "5"}), "5 份中写入 3 份");
  EXPECT_EQ(SayCount(2, texts::kOneSheet, texts::kManySheets), "2 份习题");
  // The shown language is set for the whole process and outlives this test, so it is set back to
  // English for the tests that run after it.
  SetShownLanguage(Language::kEnglish);
}

TEST(CliTexts, LangTakesZhOrEn) {
  EXPECT_EQ(ParseLanguage("zh"), Language::kChinese);
  EXPECT_EQ(ParseLanguage("en"), Language::kEnglish);
  // Only the lowercase codes themselves are accepted. Locale names such as zh_CN, other cases and
  // the empty string give no language.
  for (const char* bad : {"", "fr", "ZH", "zh_CN", "english"}) {
    EXPECT_EQ(ParseLanguage(bad), std::nullopt) << bad;
  }
}

// How the language is chosen for a run.
struct Choice {
  // Printed with every failed expectation, so the choice at fault can be told apart.
  const char* what;
  std::vector<std::string> lang;  // arguments in front of the command's
  // Set after LC_ALL, LC_MESSAGES and LANG have been removed, so a choice names only the variables
  // it wants.
  std::vector<std::pair<const char*, const char*>> environment;
  Language expected;
};

// The precedence these cases fix: --lang wins over any variable, then LC_ALL, then LC_MESSAGES,
// then LANG, and an empty value counts as unset. A zh_ locale in any region or encoding gives
// Chinese, while "C", other locales or no variable at all give English.
const Choice kChoices[] = {
    {"--lang zh", {"--lang", "zh"}, {{"LANG", "C"}}, Language::kChinese},
    {"--lang=zh", {"--lang=zh"}, {{"LANG", "C"}}, Language::kChinese},
    {"--lang en over LANG", {"--lang", "en"}, {{"LANG", "zh_CN.UTF-8"}}, Language::kEnglish},
    {"LANG=zh_CN.UTF-8", {}, {{"LANG", "zh_CN.UTF-8"}}, Language::kChinese},
    {"LANG=C", {}, {{"LANG", "C"}}, Language::kEnglish},
    {"no variable", {}, {}, Language::kEnglish},
    {"LC_ALL before LANG", {}, {{"LC_ALL", "C"}, {"LANG", "zh_CN.UTF-8"}}, Language::kEnglish},
    {"LC_MESSAGES before LANG",
     {},
     {{"LC_MESSAGES", "zh_TW.UTF-8"}, {"LANG", "en_GB.UTF-8"}},
     Language::kChinese},
    {"an empty LC_ALL counts as unset",
     {},
     {{"LC_ALL", ""}, {"LANG", "zh_CN.GBK"}},
     Language::kChinese},
};

// A result line of a command in both languages.
struct Line {
  const char* what;
  std::vector<std::string> args;
  // Called before each run of its line, under every choice, so the files a line needs are in place
  // each time; null when the line needs none.
  std::function<void()> prepare;
  int status;
  // Exit status expected of the run.
  bool on_error;  // the line is on standard error
  const char* english;
  const char* chinese;
};

class ChosenLanguage : public testing::TempFolderTest {
 protected:
  // argv is the binary, then the choice's language arguments, then the command's. The three locale
  // variables are cleared first so the environment the tests run under cannot decide the language.
  testing::CommandRun Run(const Choice& choice, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {testing::XitiBinary()};
    argv.insert(argv.end(), choice.lang.begin(), choice.lang.end());
    argv.insert(argv.end(), args.begin(), args.end());
    testing::ProgramOptions options =
        testing::ProgramOptions().In(folder_).Remove("LC_ALL").Remove("LC_MESSAGES").Remove("LANG");
    for (const auto& [name, value] : choice.environment) options.Set(name, value);
    return testing::RunProgram(argv, options);
  }
};

// Under every choice, the help must hold exactly one of the two usage headings, each command's
// description in the chosen language, and each synopsis after "xiti ", which does not change with
// the language.
TEST_F(ChosenLanguage, HelpNamesEveryCommandInTheChosenLanguage) {
  for (const Choice& choice : kChoices) {
    const testing::CommandRun help = Run(choice, {"--help"});
    EXPECT_EQ(help.status, 0) << choice.what;
    const bool chinese = choice.expected == Language::kChinese;
    EXPECT_EQ(help.out.find("用法:") != std::string::npos, chinese) << choice.what;
    EXPECT_EQ(help.out.find("Usage:") != std::string::npos, !chinese) << choice.what;
    for (const Command& c : CommandTable()) {
      const std::string_view said = chinese ? c.description.chinese : c.description.english;
      EXPECT_NE(help.out.find(said), std::string::npos) << choice.what << ": " << c.name;
      EXPECT_NE(help.out.find("xiti " + std::string(c.synopsis)), std::string::npos);
    }
  }
}

TEST_F(ChosenLanguage, ResultLinesComeInTheChosenLanguage) {
  const std::string sheet =
      G("1:水的化学式是?(B)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n"
        "2:中国的首都是?(A)\r\nA:北京  B:上海  C:南京  D:西安  \r\n");
  auto bank = [this] {
    WriteFile(Path("bank.txt"), G("水的化学式是?//H2O//CO2//O2//NaCl\r\n"
                                  "中国的首都是?//北京//上海//南京//西安\r\n"));
  };
  // Each expected text is looked for inside the output, not matched whole. Status 1 is a failed
  // run and 2 is bad usage; 933 is the count the built-in bank shows.
  const Line lines[] = {
      {"bank",
       {"bank"},
       nullptr,
       0,
       false,
       "status: 已导入默认\nquestions: 933\n",
       "状态: 已导入默认\n题数: 933\n"},
      {"marked sheet",
       {"mark", "--no-record", "--bank", "bank.txt", "s.txt"},
       [&] {
         bank();
         WriteFile(Path("s.txt"), sheet);
         // The marked copy left by the run under an earlier choice is removed, so every run starts
         // from the same folder.
         if (Exists(Path("已批阅s.txt"))) Remove(Path("已批阅s.txt"));
       },
       0,
       false,
       "s.txt: 2 questions, all right; marked as 已批阅s.txt\n",
       "s.txt: 2 道题,全部正确;已批阅为 已批阅s.txt\n"},
      {"key written",
       {"generate", "--no-record", "--bank", "bank.txt", "--out", "out", "--key", "key.csv"},
       [&] {
         bank();
         // create_directories does nothing when the folder is already there, so repeating this for
         // each choice does no harm.
         std::filesystem::create_directories(Path("out"));
       },
       0,
       false,
       "key written to key.csv\n",
       "key 已写入 key.csv\n"},
      {"no records",
       {"records", "list", "--data-dir", "data"},
       nullptr,
       0,
       false,
       "no records in data/records\n",
       "data/records 中没有记录\n"},
      {"missing sheet",
       {"mark", "--no-record", "none.txt"},
       nullptr,
       1,
       true,
       "xiti: cannot read the sheet 'none.txt': no such file or folder\n",
       "xiti: 无法读取习题 'none.txt':文件或文件夹不存在\n"},
      {"unknown command",
       {"nothing"},
       nullptr,
       2,
       true,
       "xiti: unknown command 'nothing'\n(see 'xiti --help')\n",
       "xiti: 未知命令 'nothing'\n(参见 'xiti --help')\n"},
  };
  // 9 choices times 6 lines give 54 runs, each with its own preparation.
  for (const Choice& choice : kChoices) {
    for (const Line& line : lines) {
      if (line.prepare) line.prepare();
      const testing::CommandRun r = Run(choice, line.args);
      const std::string what = std::string(choice.what) + ": " + line.what;
      EXPECT_EQ(r.status, line.status) << what << "\n" << r.err;
      const std::string& shown = line.on_error ? r.err : r.out;
      const char* expected = choice.expected == Language::kChinese ? line.chinese : line.english;
      EXPECT_NE(shown.find(expected), std::string::npos) << what << "\n" << shown;
    }
  }
}

TEST_F(ChosenLanguage, AnUnknownLanguageIsBadUsage) {
  // No variable is set, so the bad value is the only language source. The run must stop with
  // status 2, name the value on standard error and write nothing on standard output, even though
  // bank alone would succeed.
  for (const char* value : {"fr", "", "ZH"}) {
    const testing::CommandRun r =
        Run(Choice{"", {"--lang", value}, {}, Language::kEnglish}, {"bank"});
    EXPECT_EQ(r.status, 2) << value;
    EXPECT_NE(r.err.find("--lang takes zh or en, not '" + std::string(value) + "'"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// What a program reads never changes with the language: the bytes of an
// output on standard output are the same in both.
TEST_F(ChosenLanguage, OutputsAreTheSameInBothLanguages) {
  // The repeated 乙 gives remove-dups a duplicate line to drop.
  WriteFile(Path("lines.txt"), G("乙\r\n甲\r\n乙\r\n"));
  const Choice english{"", {"--lang", "en"}, {}, Language::kEnglish};
  const Choice chinese{"", {"--lang", "zh"}, {}, Language::kChinese};
  // Each of these writes its output to standard output. Only the status and standard output are
  // compared, so the messages on standard error may differ between the two languages.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"remove-dups", "-o", "-", "lines.txt"},
        std::vector<std::string>{"convert", "lines.txt", "--to", "csv"},
        std::vector<std::string>{"generate", "--no-record", "--clock", "5", "--key", "-"}}) {
    const testing::CommandRun a = Run(english, args);
    const testing::CommandRun b = Run(chinese, args);
    EXPECT_EQ(a.status, b.status) << args[0];
    EXPECT_EQ(a.out, b.out) << args[0];
  }
}

// Why a sheet was not marked is said in the user's language on its line,
// and alike in both languages in the class files.
TEST_F(ChosenLanguage, ClassFilesAreTheSameInBothLanguages) {
  WriteFile(Path("gbk.txt"), G("1:水的化学式是?(A)\r\nA:CO2  B:H2O  \r\n"));
  // Each run expects the reason on its own line in the run's language.
  const std::pair<Choice, std::string> runs[] = {
      {{"", {"--lang", "en"}, {}, Language::kEnglish},
       "gbk.txt: it is not UTF-8 text (see --encoding gbk or auto); left unchanged\n"},
      {{"", {"--lang", "zh"}, {}, Language::kChinese},
       "gbk.txt: 它不是 UTF-8 文本(参见 --encoding gbk 或 auto);未改动\n"}};
  for (const auto& [choice, line] : runs) {
    // "en" names en.csv and "zh" names zh.csv, so the two runs write separate class files.
    const std::string summary = choice.lang[1] + ".csv";
    const testing::CommandRun r = Run(
        choice, {"mark", "--no-record", "--encoding", "utf-8", "--summary", summary, "gbk.txt"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.substr(0, line.size()), line);
  }
  // The two class files must hold the same bytes, and the reason they give is the English one.
  EXPECT_EQ(ReadFile(Path("en.csv")), ReadFile(Path("zh.csv")));
  EXPECT_NE(ReadFile(Path("en.csv")).find("it is not UTF-8 text"), std::string::npos);
}

}  // namespace
}  // namespace xiti::cli
