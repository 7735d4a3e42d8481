// SPDX-License-Identifier: Apache-2.0
// `xiti convert` and `xiti bank` on banks in other formats, as a user runs
// them from a terminal.
#include <gtest/gtest.h>

#include <string>

#include "bank/bank.h"
#include "cli/command_test_runner.h"
#include "test_support.h"

namespace xiti {
namespace {

using testing::CommandRun;
using testing::G;

class ConvertCommandTest : public testing::TempFolderTest {
 protected:
  // Unlike the other command tests, standard output and standard error come back apart, in out and
  // err.
  CommandRun Xiti(const std::string& args) { return testing::RunXitiWords(folder_, args); }
};

// The built-in bank goes through every format and comes back as it was (its
// one trailing separator, which adds no field, aside).
TEST_F(ConvertCommandTest, BuiltInBankRoundTripsThroughEveryFormat) {
  WriteFile(Path("builtin.txt"), std::string(DefaultBankBytes()));
  ASSERT_EQ(Xiti("convert builtin.txt --to line -o line.txt").status, 0);
  std::string expected(DefaultBankBytes());
  // The line-format writer drops a trailing separator that adds no field. "…//\r\n" in the
  // built-in bank is expected as "…\r\n", so the two slashes are erased.
  const size_t trailing = expected.find("//\r\n");
  ASSERT_NE(trailing, std::string::npos);
  expected.erase(trailing, 2);
  EXPECT_EQ(ReadFile(Path("line.txt")), expected);
  for (const std::string format : {"aiken", "gift", "csv"}) {
    SCOPED_TRACE(format);
    const CommandRun there = Xiti("convert line.txt --to " + format + " -o " + format + ".txt");
    ASSERT_EQ(there.status, 0) << there.err;
    const std::string bytes = ReadFile(Path(format + ".txt"));
    // The first LF must directly follow the first CR. If there were no LF at all, npos would not
    // equal npos + 1, so that case fails too.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "CR LF line ends";
    const CommandRun back = Xiti("convert " + format + ".txt --to line -o back-" + format + ".txt");
    ASSERT_EQ(back.status, 0) << back.err;
    // Reading back names the detected format and UTF-8, so each non-line export is written in
    // UTF-8.
    EXPECT_NE(back.err.find("as " + format + " (UTF-8)"), std::string::npos) << back.err;
    EXPECT_EQ(ReadFile(Path("back-" + format + ".txt")), expected);
  }
  // Only the CSV export is checked for this three-byte prefix.
  EXPECT_TRUE(ReadFile(Path("csv.txt")).starts_with("\xEF\xBB\xBF"));
  // UTF-8 on request for the line format.
  ASSERT_EQ(Xiti("convert line.txt --to line --encoding utf-8 -o utf8.txt").status, 0);
  EXPECT_EQ(ReadFile(Path("utf8.txt")), testing::U(expected));
}

// Moodle XML as Moodle exports multiple choice, checked by a real XML parser.
TEST_F(ConvertCommandTest, MoodleXmlIsWellFormed) {
  // The first question holds <, & and >, so the escaping below can be checked.
  WriteFile(Path("bank.txt"), G("1 < 2 & 3 > 2?//是的 <b>//不是//也许//不知道\r\n"
                                "美国的国鸟是?//秃鹰//游隼//鹦鹉//鹈鹕\r\n"));
  ASSERT_EQ(Xiti("convert bank.txt --to moodle-xml -o quiz.xml").status, 0);
  const std::string xml = ReadFile(Path("quiz.xml"));
  // --noout only parses the file, so status 0 means it is well-formed XML.
  const testing::ProgramRun parsed = testing::RunProgram({"xmllint", "--noout", Path("quiz.xml")});
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  const testing::ProgramRun count = testing::RunProgram(
      {"xmllint", "--xpath", "count(/quiz/question[@type=\"multichoice\"])", Path("quiz.xml")});
  ASSERT_EQ(count.status, 0) << count.err;
  std::string counted = count.out;
  // xmllint may end the count with a newline; it is dropped before comparing.
  if (counted.ends_with("\n")) counted.pop_back();
  EXPECT_EQ(counted, "2");
  // Texts are escaped as HTML and then wrapped in CDATA, so entities appear inside the CDATA
  // sections.
  for (const char* part :
       {"<single>true</single>", "<shuffleanswers>true</shuffleanswers>",
        "<answer fraction=\"100\" format=\"html\">", "<answer fraction=\"0\" format=\"html\">",
        "<![CDATA[1 &lt; 2 &amp; 3 &gt; 2?]]>", "<![CDATA[是的 &lt;b&gt;]]>"}) {
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  }
}

TEST_F(ConvertCommandTest, TextsATargetCannotHoldAreRefused) {
  WriteFile(Path("bank.txt"), "ok?//a//b//c//d\r\nA. like an option//a//b//c//d\r\n");
  const CommandRun r = Xiti("convert bank.txt --to aiken -o out.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("question 2 (line 2)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("A. like an option"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(Path("out.txt")));
  // The same texts fit GIFT.
  EXPECT_EQ(Xiti("convert bank.txt --to gift -o out.gift").status, 0);
}

TEST_F(ConvertCommandTest, SkippedQuestionsAndUnreadableFilesExitOne) {
  WriteFile(Path("quiz.gift"), "Q1? {=a ~b ~c ~d}\n\nSky is blue. {T}\n\nQ3? {=a ~b ~c ~d}\n");
  const CommandRun r = Xiti("convert quiz.gift --to csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\xEF\xBB\xBFQ1?,a,b,c,d\r\nQ3?,a,b,c,d\r\n");
  EXPECT_NE(r.err.find("skipped the question at line 3: a true/false question"), std::string::npos)
      << r.err;

  const CommandRun bank = Xiti("bank --bank quiz.gift");
  EXPECT_EQ(bank.status, 1);
  EXPECT_EQ(bank.out, "status: 可生成习题\nquestions: 2\n");

  // This text reads as both Aiken and the textbook layout, so it is refused until --from picks
  // one.
  WriteFile(Path("amb.txt"), "1. Largest?\nA. Mars\nB. Jupiter\nC. Venus\nD. Earth\nANSWER: B\n");
  const CommandRun amb = Xiti("convert amb.txt --to gift");
  EXPECT_EQ(amb.status, 1);
  EXPECT_NE(amb.err.find("more than one format (aiken, textbook)"), std::string::npos) << amb.err;
  EXPECT_EQ(Xiti("convert amb.txt --from aiken --to gift").status, 0);

  // When no format reads the text, each format's problem is reported, such as Aiken's with its
  // line.
  WriteFile(Path("prose.txt"), "Dear class,\nno quiz today.\n");
  const CommandRun none = Xiti("convert prose.txt --to gift");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("aiken: line "), std::string::npos) << none.err;

  // An existing -o file is refused and left as it was; an unknown --to is a usage error, exit 2.
  WriteFile(Path("taken.txt"), "kept");
  WriteFile(Path("ok.txt"), "q//a//b//c//d\r\n");
  EXPECT_EQ(Xiti("convert ok.txt --to aiken -o taken.txt").status, 1);
  EXPECT_EQ(ReadFile(Path("taken.txt")), "kept");
  EXPECT_EQ(Xiti("convert ok.txt --to pdf").status, 2);
}

// One question never costs the file: a character GBK cannot hold skips
// only its question, the line format's limits hold only when it is the
// target or the bank is loaded for sheets, and a run with nothing to write
// makes no file.
TEST_F(ConvertCommandTest, EachQuestionAsTheTargetHoldsIt) {
  WriteFile(
      Path("utf8.gift"),
      "Q1? {=a ~b ~c ~d}\n\nStraße? {=a ~b ~c ~d}\n\nQ3™ {=a ~b ~c ~d}\n\nQ4? {=a ~b ~c ~d}\n");
  WriteFile(Path("utf8.txt"), "Q1?//a//b//c//d\nSmile 😀//a//b//c//d\nQ3?//a//b//c//d\n");
  WriteFile(Path("limits.gift"),
            "Half of a//b? {=a ~b ~c ~d}\n\nTime? {=12:30 ~b ~c ~d}\n\nThree? {=a ~b ~c}\n");
  WriteFile(Path("tf.gift"), "Sky is blue. {T}\n\nGrass is red. {F}\n");
  WriteFile(Path("nospace.aiken"), "Which is right?\nA)yes\nB)no\nC)maybe\nD)never\nANSWER: A\n");
  const struct {
    const char* args;
    int status;
    const char* out;           // standard output, or the file written
    const char* err;           // a part of the messages
    const char* written = "";  // the file the output goes to; empty: standard output
  } cases[] = {
      {"convert utf8.gift --to csv", 1, "\xEF\xBB\xBFQ1?,a,b,c,d\r\nQ4?,a,b,c,d\r\n",
       "skipped the question at line 3: line 3 holds U+00DF (ß), which GBK cannot hold\n"
       "xiti: skipped the question at line 5: line 5 holds U+2122 (™)"},
      {"convert utf8.txt --to line --encoding utf-8", 1, "Q1?//a//b//c//d\r\nQ3?//a//b//c//d\r\n",
       "skipped the question at line 2: line 2 holds U+1F600 (😀)"},
      {"bank --encoding auto --bank utf8.txt", 1, "status: 可生成习题\nquestions: 2\n",
       "skipped the question at line 2: line 2 holds U+1F600"},
      {"convert limits.gift --to gift", 0,
       "Half of a//b? {\r\n\t=a\r\n\t~b\r\n\t~c\r\n\t~d\r\n}\r\n\r\n"
       "Time? {\r\n\t=12\\:30\r\n\t~b\r\n\t~c\r\n\t~d\r\n}\r\n\r\n"
       "Three? {\r\n\t=a\r\n\t~b\r\n\t~c\r\n}\r\n\r\n",
       "wrote 3"},
      {"convert limits.gift --to line --encoding utf-8", 1, "",
       "skipped the question at line 1: a text holds the bank separator"},
      {"convert tf.gift --to csv -o tf.csv", 1, "",
       "skipped the question at line 3: a true/false question\n"
       "xiti: no question to write; no file was made",
       "tf.csv"},
      {"convert nospace.aiken --to line --encoding utf-8", 0,
       "Which is right?//yes//no//maybe//never\r\n", "as aiken"},
  };
  for (const auto& c : cases) {
    const CommandRun r = Xiti(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    // An empty written means the output goes to standard output. Otherwise standard output must be
    // empty, and the file must exist only when out expects content.
    if (*c.written == '\0') {
      EXPECT_EQ(r.out, c.out) << c.args;
    } else {
      EXPECT_EQ(r.out, "") << c.args;
      EXPECT_EQ(Exists(Path(c.written)), *c.out != '\0') << c.args;
    }
  }
}

// A pasted textbook page in UTF-8 loads through `xiti bank`.
TEST_F(ConvertCommandTest, TextbookPageLoadsAsABank) {
  // The key "1-2 BC" gives B to question 1 and C to question 2. The line format writes the correct
  // option first, then the rest in order: H2O, then CO2, O2, NaCl.
  WriteFile(Path("page.txt"),
            "一、选择题\n1．水的化学式是（ ）\nA．CO2  B．H2O  C．O2  D．NaCl\n"
            "2．中国的首都是（ ）\nA．上海  B．南京  C．北京  D．西安\n参考答案\n1-2 BC\n");
  const CommandRun r = Xiti("bank --encoding auto --bank page.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "status: 可生成习题\nquestions: 2\n");
  const CommandRun line = Xiti("convert page.txt --to line --encoding utf-8");
  EXPECT_EQ(line.out,
            "水的化学式是//H2O//CO2//O2//NaCl\r\n中国的首都是//北京//上海//南京//西安\r\n");
}

}  // namespace
}  // namespace xiti
