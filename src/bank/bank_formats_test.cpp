// SPDX-License-Identifier: Apache-2.0
// The bank format readers on files shaped as teachers and Moodle write
// them, their errors, and how a file's format is recognised.
#include "bank/bank_formats.h"

#include <gtest/gtest.h>

#include "bank/bank.h"
#include "bank/bank_export.h"
#include "test_support.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

// A question as UTF-8: text, then options with the right one first.
struct Q {
  std::string question;
  std::vector<std::string> options;
  bool operator==(const Q&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Q& q) {
    out << "{\"" << q.question << "\"";
    for (const std::string& o : q.options) out << ", \"" << o << "\"";
    return out << "}";
  }
};

std::vector<Q> Questions(const ReadBank& bank) {
  std::vector<Q> out;
  for (const ReadQuestion& q : bank.questions) {
    Q u{U(q.question), {}};
    for (const Text& o : q.options) u.options.push_back(U(o));
    out.push_back(u);
  }
  return out;
}

MarkableSettings InitialSettings() { return {"//", {"A:", "B:", "C:", "D:"}, "(", ")"}; }

// Aiken as a Moodle user keeps it: a question over two lines, "A." and "A)"
// options, LF line ends, a blank line between questions.
const char kAiken[] =
    "Which gas do plants take in\n"
    "for photosynthesis?\n"
    "A. Oxygen\n"
    "B. Carbon dioxide\n"
    "C. Nitrogen\n"
    "D. Helium\n"
    "ANSWER: B\n"
    "\n"
    "中国的首都是哪座城市?\n"
    "A) 上海\n"
    "B) 南京\n"
    "C) 北京\n"
    "D) 西安\n"
    "ANSWER: C\n";

TEST(Aiken, ReadsMoodlesShape) {
  const ReadBank bank = ReadAiken(G(kAiken));
  EXPECT_EQ(bank.bad_line, 0u) << bank.problem;
  EXPECT_EQ(Questions(bank),
            (std::vector<Q>{{"Which gas do plants take in for photosynthesis?",
                             {"Carbon dioxide", "Oxygen", "Nitrogen", "Helium"}},
                            {"中国的首都是哪座城市?", {"北京", "上海", "南京", "西安"}}}));
}

TEST(Aiken, FirstBadLineIsNamed) {
  const struct {
    const char* text;
    size_t line;
  } cases[] = {
      {"Q?\nA. a\nB. b\nANSWER: C\n", 4},           // names no option
      {"Q?\nA. a\nC. b\nANSWER: A\n", 3},           // letters out of order
      {"Q?\nA. a\nB. b\n\nR?\nA. a\n", 5},          // no ANSWER line before the next question
      {"Q?\nA. a\nB. b\n", 1},                      // no ANSWER line at the end
      {"A. a\nB. b\nANSWER: A\n", 1},               // no question text
      {"Q?\nA. a\nB. b\nmore text\nANSWER: A", 4},  // text after options
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAiken(c.text).bad_line, c.line) << c.text;
}

// An option is a capital letter, "." or ")", and its text with or without
// a blank, as Moodle reads it; any other line is question text.
TEST(Aiken, OptionsAsMoodleReadsThem) {
  const struct {
    const char* text;
    Q read;
  } cases[] = {
      {"Capital of France?\nA)Paris (no blank)\nB)Lyon\nANSWER: A\n",
       {"Capital of France?", {"Paris (no blank)", "Lyon"}}},
      {"Pick one\nA.first\nB.\tsecond\nC) third\nANSWER: C\n",
       {"Pick one", {"third", "first", "second"}}},
      {"What does a) mean here?\nA. a list mark\nB. nothing\nANSWER: A\n",
       {"What does a) mean here?", {"a list mark", "nothing"}}},
      {"1. Numbered question?\nA. yes\nB. no\nANSWER: B\n",
       {"1. Numbered question?", {"no", "yes"}}},
      {"水是?\nA.液体\nB)固体\nANSWER: A\n", {"水是?", {"液体", "固体"}}},
  };
  for (const auto& c : cases) {
    const ReadBank bank = ReadAiken(G(c.text));
    EXPECT_EQ(bank.bad_line, 0u) << c.text << bank.problem;
    EXPECT_EQ(Questions(bank), std::vector<Q>{c.read}) << c.text;
  }
  // A question text that starts like an option is read as one.
  EXPECT_EQ(ReadAiken("A.I. stands for?\nA. this\nB. that\nANSWER: A\n").bad_line, 1u);
}

// Every question text is written so that Moodle's reading rule (and ours,
// which is the same) gives it back, or refused with the question named.
TEST(Aiken, WrittenSoThatMoodleReadsItBack) {
  const struct {
    const char* question;
    const char* refused;  // the reason; empty: written
  } cases[] = {
      {"Who wrote it?", ""},
      {"U.S. capital is?", "a question text that starts like an option"},
      {"A.I. stands for?", "a question text that starts like an option"},
      {"B)ranch or leaf?", "a question text that starts like an option"},
      {"ANSWER: what is it?", "a question text that starts like the answer line"},
      {"X", "a question text of one character, which Moodle passes over"},
      {"中", ""},
      {"a) lower case is text", ""},
      {"What does A.I. stand for?", ""},
      {"1. Numbered", ""},
      {"AB. two capitals", ""},
  };
  for (const auto& c : cases) {
    const std::vector<ReadQuestion> questions = {
        {1, "Q?", {"a", "b"}}, {2, G(c.question), {"right", "A.wrong", "B) also wrong"}}};
    const Exported out = ExportBank(questions, ExportFormat::kAiken, {});
    if (*c.refused != '\0') {
      EXPECT_EQ(out.refused, 2u) << c.question;
      EXPECT_EQ(out.reason, c.refused) << c.question;
      EXPECT_EQ(out.bytes, "") << c.question;
      continue;
    }
    ASSERT_EQ(out.refused, 0u) << c.question << ": " << out.reason;
    // Moodle's rule on every line of the output: no question line reads as
    // an option, none is passed over.
    for (const std::string_view line : SplitLineViews(out.bytes)) {
      EXPECT_TRUE(line.empty() || line.size() >= 2) << line;
    }
    const ReadBank back = ReadAiken(G(out.bytes));
    ASSERT_EQ(back.bad_line, 0u) << c.question << ": " << back.problem;
    EXPECT_EQ(
        Questions(back),
        (std::vector<Q>{{"Q?", {"a", "b"}}, {c.question, {"right", "A.wrong", "B) also wrong"}}}))
        << c.question;
  }
}

// GIFT as Moodle exports it (category, comments, titles, [html], answers on
// their own lines) with kinds that are skipped and counted.
const char kGift[] =
    "// question: 0  name: Switch category to $course$/Default\n"
    "$CATEGORY: $course$/Default\n"
    "\n"
    "// question: 12  name: 国鸟\n"
    "::国鸟::[html]美国的国鸟是?{\n"
    "\t=秃鹰\n"
    "\t~游隼\n"
    "\t~鹦鹉\n"
    "\t~鹈鹕\n"
    "}\n"
    "\n"
    "::Escapes::What does 1\\:2 \\= 0.5 mean \\{ratio\\}? { =a ratio#right ~a time ~a score "
    "~a \\~ range }\n"
    "\n"
    "// true/false, numeric, matching, short answer, several right answers\n"
    "Water boils at 100 C at sea level.{T}\n"
    "\n"
    "What is 2+2? {#4}\n"
    "\n"
    "Match the capitals. { =China -> Beijing =France -> Paris =Japan -> Tokyo }\n"
    "\n"
    "Two plus two is {=four =4}.\n"
    "\n"
    "Which are primes? { ~%50%2 ~%50%3 ~%-100%4 }\n";

TEST(Gift, ReadsTheMultipleChoiceAndSkipsTheRest) {
  const ReadBank bank = ReadGift(G(kGift));
  EXPECT_EQ(bank.bad_line, 0u) << bank.problem;
  EXPECT_EQ(Questions(bank), (std::vector<Q>{{"美国的国鸟是?", {"秃鹰", "游隼", "鹦鹉", "鹈鹕"}},
                                             {"What does 1:2 = 0.5 mean {ratio}?",
                                              {"a ratio", "a time", "a score", "a ~ range"}}}));
  std::vector<size_t> skipped;
  for (const SkippedQuestion& s : bank.skipped) skipped.push_back(s.line);
  EXPECT_EQ(skipped, (std::vector<size_t>{15, 17, 19, 21, 23}));
}

TEST(Gift, FirstBadLineIsNamed) {
  EXPECT_EQ(ReadGift("Q? {=a ~b}\n\nR? {=a\n~b\n").bad_line, 3u);
  // Only descriptions: no question at all.
  EXPECT_EQ(ReadGift("Some text.\n\nMore text.\n").bad_line, 3u);
}

// One item at a time, as Moodle reads it: format marks, HTML made plain,
// comments and general feedback inside the answers, titles, and the kind
// each skipped item is counted under. An item that cannot be read costs
// only itself.
TEST(Gift, ItemsAsMoodleReadsThem) {
  const struct {
    const char* item;
    Q read;                         // when read
    const char* skipped = nullptr;  // the reason when skipped
  } cases[] = {
      {"[html]<p>Is 2&lt;3 <b>and</b>&nbsp;3&gt;2?</p>{=yes &amp; yes ~no<br>way "
       "~&quot;maybe&\\#39;}",
       {"Is 2<3 and 3>2?", {"yes & yes", "no way", "\"maybe'"}}},
      {"[html]&#21271;&#x4EAC;在哪里?{=中国 ~日本}", {"北京在哪里?", {"中国", "日本"}}},
      {"[html]Is 2 < 3?&#10;<br/>Say &amp &bogus; so. {=yes ~<em>no</em>}",
       {"Is 2 < 3? Say &amp &bogus; so.", {"yes", "no"}}},
      {"[html]Smile &#x1F600;? {=yes ~no}", {}, "line 3 holds U+1F600 (😀), which GBK cannot hold"},
      {"[markdown]The *sun* is a? {=star ~planet}", {"The *sun* is a?", {"star", "planet"}}},
      {"[plain]Q <b>? {=[html]<i>a</i> ~[moodle]b ~c}", {"Q <b>?", {"a", "b", "c"}}},
      {"::Ratio\\:::What is 1\\:2? {=half ~double}", {"What is 1:2?", {"half", "double"}}},
      {"Which? {\n=a\n// a note about b, with = and ~ in it\n~b\n}", {"Which?", {"a", "b"}}},
      {"Which? {=a ~b ####Note: = marks the right one, ~ the wrong}", {"Which?", {"a", "b"}}},
      {"Just some text for the class to read.", {}, "a description (text without answers)"},
      {"::Unclosed title Q? {=a ~b}", {}, "the title is not closed with ::"},
      {"Two plus two? {=%100%four =%50%4}", {}, "a short-answer question"},
      {"Two plus two? {=four}", {}, "a short-answer question"},
      {"Two plus two is {#4};", {}, "a numeric question"},
      {"The sun is a star {TRUE};", {}, "a true/false question"},
      {"The Yangtze is {~short =long ~dry} for a river.",
       {},
       "text after the answers (a missing-word question)"},
      {"Primes? {~%50%2 ~%50%3 ~%-100%4}", {}, "answers with weights"},
      {"Tell a story. {}", {}, "an essay question"},
  };
  for (const auto& c : cases) {
    // The item between two plain questions, at line 3.
    const std::string text = "First? {=a ~b}\n\n" + std::string(c.item) + "\n\nLast? {=a ~b}\n";
    const ReadBank bank =
        ReadBankAs(BankFormat::kGift, ToBankGbk(text, EncodingChoice::kUtf8).gbk, "//", 4);
    ASSERT_EQ(bank.bad_line, 0u) << c.item << ": " << bank.problem;
    std::vector<Q> read = {{"First?", {"a", "b"}}, {"Last?", {"a", "b"}}};
    std::vector<std::pair<size_t, std::string>> skipped;
    if (c.skipped) {
      skipped.push_back({3, c.skipped});
    } else {
      read.insert(read.begin() + 1, c.read);
    }
    EXPECT_EQ(Questions(bank), read) << c.item;
    std::vector<std::pair<size_t, std::string>> got;
    for (const SkippedQuestion& q : bank.skipped) got.push_back({q.line, q.reason});
    EXPECT_EQ(got, skipped) << c.item;
  }
}

// Every text is written so that GIFT readers give it back (no format mark
// is ever written), or refused with the question named.
TEST(Gift, WrittenSoThatItReadsBack) {
  const struct {
    const char* text;
    bool as_question;
    const char* refused;  // the reason; empty: written
  } cases[] = {
      {"[1] Which is first?", true, ""},
      {"[html]<b>bold</b>?", true, "a text that starts like a format mark"},
      {"[Markdown]*x*", true, "a text that starts like a format mark"},
      {"[plain]a", false, "a text that starts like a format mark"},
      {"// not a comment?", true, "a question text that starts like a comment"},
      {"::no title:: {x} = y ~ z # w \\ q?", true, ""},
      {"$CATEGORY: a question?", true, ""},
      {"1 < 2 & 3 > 2?", true, ""},
      {"// or =", false, ""},
      {"####not feedback", false, ""},
      {"%50% of it", false, "an answer that reads as a weight or a match"},
      {"a -> b", false, "an answer that reads as a weight or a match"},
  };
  for (const auto& c : cases) {
    ReadQuestion q{2, "Which?", {"right", "wrong", "also wrong"}};
    if (c.as_question) {
      q.question = G(c.text);
    } else {
      q.options[1] = G(c.text);
    }
    const Exported out = ExportBank({{1, "Q?", {"a", "b"}}, q}, ExportFormat::kGift, {});
    if (*c.refused != '\0') {
      EXPECT_EQ(out.refused, 2u) << c.text;
      EXPECT_EQ(out.reason, c.refused) << c.text;
      continue;
    }
    ASSERT_EQ(out.refused, 0u) << c.text << ": " << out.reason;
    EXPECT_EQ(out.bytes.find("[html]"), std::string::npos) << out.bytes;
    const ReadBank back = ReadGift(G(out.bytes));
    ASSERT_EQ(back.bad_line, 0u) << c.text << ": " << back.problem;
    ASSERT_EQ(back.questions.size(), 2u) << out.bytes;
    EXPECT_EQ(back.questions[1].question, q.question) << out.bytes;
    EXPECT_EQ(back.questions[1].options, q.options) << out.bytes;
  }
}

// A pasted exam page: heading, numbered questions in three styles, options
// on one, two or four lines, full-width forms, an inline answer in the
// bracket, explanations, and an answer section at the end.
const char kTextbook[] =
    "一、单项选择题（每题2分）\n"
    "1．下列物质中，属于纯净物的是（ ）\n"
    "A．空气    B．蒸馏水    C．海水    D．石灰水\n"
    "2、地球上最大的大洋是（　　）\n"
    "A、大西洋   B、太平洋\n"
    "C、印度洋   D、北冰洋\n"
    "（3）“床前明月光”的作者是\n"
    "Ａ．杜甫\n"
    "Ｂ．白居易\n"
    "Ｃ．李白\n"
    "Ｄ．王维\n"
    "【解析】这是李白的《静夜思》。\n"
    "4. 一年有几个季节？（D）\n"
    "A. 1 B. 2 C. 3 D. 4\n"
    "\n"
    "参考答案\n"
    "1-3 BBC\n";

TEST(Textbook, ReadsAPastedPageWithAnAnswerSection) {
  const ReadBank bank = ReadTextbook(G(kTextbook));
  EXPECT_EQ(bank.bad_line, 0u) << bank.problem;
  EXPECT_EQ(Questions(bank),
            (std::vector<Q>{{"下列物质中，属于纯净物的是", {"蒸馏水", "空气", "海水", "石灰水"}},
                            {"地球上最大的大洋是", {"太平洋", "大西洋", "印度洋", "北冰洋"}},
                            {"“床前明月光”的作者是", {"李白", "杜甫", "白居易", "王维"}},
                            {"一年有几个季节？", {"4", "1", "2", "3"}}}));
}

TEST(Textbook, InlineAnswersAndSingleEntries) {
  const char text[] =
      "1. 水的化学式是\n"
      "A. H2O\n"
      "B. CO2\n"
      "答案：A\n"
      "2. 中国的首都是\n"
      "A. 上海 B. 北京\n"
      "【答案】B\n"
      "3. 一周有几天\n"
      "A. 5 B. 7\n"
      "答案\n"
      "3.B\n";
  const ReadBank bank = ReadTextbook(G(text));
  EXPECT_EQ(bank.bad_line, 0u) << bank.problem;
  EXPECT_EQ(Questions(bank), (std::vector<Q>{{"水的化学式是", {"H2O", "CO2"}},
                                             {"中国的首都是", {"北京", "上海"}},
                                             {"一周有几天", {"7", "5"}}}));
}

// A question given two different answers is left out, naming both; the
// same answer given twice is no conflict.
TEST(Textbook, TwoAnswersForOneQuestionAreNeverPicked) {
  const struct {
    const char* text;
    const char* skipped;  // the reason given; empty: read with answer B
  } cases[] = {
      {"1. 问题\nA. a B. b\n答案：A\n2. 问题\nA. a B. b\n答案：B\n参考答案\n1.B\n",
       "two different answers given (A and B); none is picked"},
      {"1. 问题（B）\nA. a B. b C. c\n答案：C\n",
       "two different answers given (B and C); none is picked"},
      {"1. 问题\nA. a B. b C. c D. d\n参考答案\n1.B 1.D\n",
       "two different answers given (B and D); none is picked"},
      {"1. 问题\nA. a B. b C. c\n答案：A\n答案：B\n参考答案\n1.C\n",
       "two different answers given (A, B and C); none is picked"},
      {"1. 问题（B）\nA. a B. b\n答案：B\n参考答案\n1.B\n", ""},
  };
  for (const auto& c : cases) {
    const ReadBank bank = ReadTextbook(G(c.text));
    EXPECT_EQ(bank.bad_line, 0u) << c.text << ": " << bank.problem;
    if (*c.skipped == '\0') {
      EXPECT_TRUE(bank.skipped.empty()) << c.text;
      ASSERT_EQ(bank.questions.size(), 1u) << c.text;
      EXPECT_EQ(bank.questions[0].options[0], "b") << c.text;
      continue;
    }
    ASSERT_EQ(bank.skipped.size(), 1u) << c.text;
    EXPECT_EQ(bank.skipped[0].line, 1u) << c.text;
    EXPECT_EQ(bank.skipped[0].reason, c.skipped) << c.text;
    // The other questions are read as before.
    for (const ReadQuestion& q : bank.questions) EXPECT_EQ(q.line, 4u) << c.text;
  }
}

TEST(Textbook, FirstBadLineIsNamed) {
  const struct {
    const char* text;
    size_t line;
  } cases[] = {
      {"1. 问题\nA. a B. b\n答案：A\n3. 问题\nA. a B. b\n答案：B\n", 4},  // 2 is missing
      {"1. 问题\nA. a B. b\n2. 问题\nA. a B. b\n答案：A\n", 1},           // no answer for 1
      {"1. 问题\nA. a C. b\n答案：A\n", 2},                               // letters out of order
      {"1. 问题\n2. 问题\nA. a B. b\n", 1},                               // no options
      {"1. 问题\nA. a B. b\n答案：C\n", 1},                               // names no option
      {"1. 问题\nA. a B. b\n参考答案\n1 是 A\n", 4},                      // not an entry
  };
  for (const auto& c : cases) {
    const ReadBank bank = ReadTextbook(G(c.text));
    EXPECT_EQ(bank.bad_line, c.line) << c.text << ": " << bank.problem;
  }
}

TEST(CsvBank, HeaderQuotesAndEncodings) {
  const char text[] =
      "题目,正确答案,错误答案1,错误答案2,错误答案3\r\n"
      "美国的国鸟是?,秃鹰,游隼,鹦鹉,鹈鹕\r\n"
      "\"Which is a city, not a country?\",Paris,France,Spain,\"The \"\"UK\"\"\"\r\n"
      "\r\n"
      "一年有几个月?,12,10,11,13,,\r\n";
  const ReadBank bank = ReadCsvBank(G(text));
  EXPECT_EQ(bank.bad_line, 0u) << bank.problem;
  EXPECT_EQ(Questions(bank), (std::vector<Q>{{"美国的国鸟是?", {"秃鹰", "游隼", "鹦鹉", "鹈鹕"}},
                                             {"Which is a city, not a country?",
                                              {"Paris", "France", "Spain", "The \"UK\""}},
                                             {"一年有几个月?", {"12", "10", "11", "13"}}}));
  EXPECT_EQ(ReadCsvBank("q,a,b\nr,a\n").bad_line, 2u);
  EXPECT_EQ(ReadCsvBank("q,a,b\n\"r,a,b\n").bad_line, 2u);
  EXPECT_EQ(ReadCsvBank("q,a\"x,b\n").bad_line, 1u);
}

// In every format a character that GBK cannot hold skips only the question
// that holds it, named with the character's line; line ends of every kind
// and UTF-16 count lines alike.
TEST(ToBankGbk, OneQuestionNeverCostsTheFile) {
  const struct {
    BankFormat format;
    std::string text;  // UTF-8
    size_t read;       // the questions read
    size_t line;       // the question skipped
    const char* reason;
  } cases[] = {
      {BankFormat::kLine, "Q1//a//b//c//d\r\nÜber?//a//b//c//d\r\nQ3//a//b//c//d\r\n", 2, 2,
       "line 2 holds U+00DC (Ü), which GBK cannot hold"},
      {BankFormat::kAiken, "Q1?\nA. a\nB. b\nANSWER: A\n\nQ2?\nA. niño\nB) b\nANSWER: B\n", 1, 6,
       "line 7 holds U+00F1 (ñ), which GBK cannot hold"},
      {BankFormat::kGift, "Q1? {=a ~b}\r\rQ2 {=ça ~b}\r\rQ3? {=a ~b}\r", 2, 3,
       "line 3 holds U+00E7 (ç), which GBK cannot hold"},
      {BankFormat::kTextbook,
       "1. 问题\nA. a B. b\n答案：A\n2. Brand™\nA. a B. b\n答案：B\n3. 问题\nA. a B. b\n答案：A\n",
       2, 4, "line 4 holds U+2122 (™), which GBK cannot hold"},
      {BankFormat::kCsv, "q1,a,b\n\"two\nlines 🎉\",a,b\nq3,a,b\n", 2, 2,
       "line 3 holds U+1F389 (🎉), which GBK cannot hold"},
  };
  for (const auto& c : cases) {
    for (const std::string& bytes : {c.text, "\xFF\xFE" + testing::Utf16(c.text, true)}) {
      const GbkText gbk = ToBankGbk(bytes, EncodingChoice::kUtf8);
      EXPECT_TRUE(gbk.well_formed);
      EXPECT_FALSE(gbk.exact);
      const ReadBank bank = ReadBankAs(c.format, gbk.gbk, "//", 4);
      ASSERT_EQ(bank.bad_line, 0u) << c.text << ": " << bank.problem;
      EXPECT_EQ(bank.questions.size(), c.read) << c.text;
      ASSERT_EQ(bank.skipped.size(), 1u) << c.text;
      EXPECT_EQ(bank.skipped[0].line, c.line) << c.text;
      EXPECT_EQ(bank.skipped[0].reason, c.reason) << c.text;
    }
  }
  // A text GBK holds whole is given as it is.
  EXPECT_EQ(ToBankGbk("水//a\n", EncodingChoice::kUtf8).gbk, G("水//a\n"));
  EXPECT_TRUE(ToBankGbk("水//a\n", EncodingChoice::kUtf8).exact);
  // A GBK file is taken as it reads, a lone last byte and all, and a 0x1A
  // byte of its own is no mark of a character GBK cannot hold.
  const std::string lone = "\xE7\xBC\x96\xE8\x42\x93";
  EXPECT_EQ(ToBankGbk(lone, EncodingChoice::kGbk).gbk, lone);
  EXPECT_FALSE(FirstUnheld(lone + "\x1A[\x86"
                                  "a")
                   .has_value());
  EXPECT_EQ(FirstUnheld("q\x1A"
                        "12\x1B"
                        "df\x1A//a")
                .value()
                .line,
            12u);
}

// Questions that generation or marking could not handle are skipped with
// their line and reason; the rest load.
TEST(ToBankLines, UnmarkableQuestionsAreSkipped) {
  const char text[] =
      "好问题?,对,错1,错2,错3\n"
      "分隔符//在里面?,对,错1,错2,错3\n"
      "三个选项?,对,错1,错2\n"
      "重复?,对,对,错2,错3\n"
      "像题标?,A:对,错1,错2,错3\n"
      "包裹结尾(),对,错1,错2,错3\n"
      "空格?,对  了,错1,错2,错3\n"
      "全角重复?,Ａ,A,错2,错3\n";
  const ImportedBank bank = ToBankLines(ReadCsvBank(G(text)), InitialSettings());
  EXPECT_EQ(U(bank.text), "好问题?//对//错1//错2//错3\r\n");
  EXPECT_EQ(bank.count, 1u);
  std::vector<std::pair<size_t, std::string>> skipped;
  for (const SkippedQuestion& s : bank.skipped) skipped.push_back({s.line, s.reason});
  const auto reason = [](Unmarkable u) { return std::string(UnmarkableReason(u)); };
  EXPECT_EQ(skipped,
            (std::vector<std::pair<size_t, std::string>>{{2, reason(Unmarkable::kSeparator)},
                                                         {3, reason(Unmarkable::kOptionCount)},
                                                         {4, reason(Unmarkable::kSameOptions)},
                                                         {5, reason(Unmarkable::kLabelLike)},
                                                         {6, reason(Unmarkable::kWrapperAtEnd)},
                                                         {7, reason(Unmarkable::kStrayBlanks)},
                                                         {8, reason(Unmarkable::kSameOptions)}}));
}

TEST(GuessBankFormat, OneGrammarOrNone) {
  const struct {
    const char* name;
    std::string text;
    std::optional<BankFormat> format;
  } cases[] = {
      {"line", G("美国的国鸟是?//秃鹰//游隼//鹦鹉//鹈鹕\n"), BankFormat::kLine},
      {"aiken", G(kAiken), BankFormat::kAiken},
      {"gift", G(kGift), BankFormat::kGift},
      {"textbook", G(kTextbook), BankFormat::kTextbook},
      {"csv", G("q?,a,b,c,d\nr?,a,b,c,d\n"), BankFormat::kCsv},
      {"nothing", "just some words\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const FormatGuess guess = GuessBankFormat(c.text, "//", 4);
    EXPECT_EQ(guess.format, c.format) << c.name;
  }
}

// A numbered Aiken file with an English answer line reads as Aiken (the
// number is part of the question) and as the textbook layout (the number is
// not): nothing is guessed, and both readers are named.
TEST(GuessBankFormat, AmbiguousFileIsNotGuessed) {
  const char text[] =
      "1. Which planet is the largest?\n"
      "A. Mars\n"
      "B. Jupiter\n"
      "C. Venus\n"
      "D. Earth\n"
      "ANSWER: B\n";
  const FormatGuess guess = GuessBankFormat(text, "//", 4);
  EXPECT_EQ(guess.format, std::nullopt);
  EXPECT_EQ(guess.readers, (std::vector<BankFormat>{BankFormat::kAiken, BankFormat::kTextbook}));
  EXPECT_EQ(guess.attempts[static_cast<size_t>(BankFormat::kLine)].bad_line, 1u);
}

// Every line of the built-in bank can be marked under the three presets.
TEST(CheckMarkable, BuiltInBankUnderEveryPreset) {
  const MarkableSettings presets[] = {{"//", {"A:", "B:", "C:", "D:"}, "(", ")"},
                                      {"//", {G("一:"), G("二:"), G("三:"), G("四:")}, "{", "}"},
                                      {"//", {G("①:"), G("②:"), G("③:"), G("④:")}, "[", "]"}};
  for (const MarkableSettings& s : presets) {
    const ReadBank bank = ReadLineBank(DefaultBankBytes(), "//", 4);
    ASSERT_EQ(bank.bad_line, 0u);
    for (const ReadQuestion& q : bank.questions) {
      EXPECT_EQ(CheckMarkable(q.question, q.options, s), Unmarkable::kMarkable) << U(q.question);
    }
  }
}

}  // namespace
}  // namespace xiti
