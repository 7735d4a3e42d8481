// SPDX-License-Identifier: Apache-2.0
#include "marking/recorded_marking.h"
#include "marking/logged_marks.h"

#include <gtest/gtest.h>

#include <set>

#include "bank/bank.h"
#include "generate/sheets.h"
#include "marking/class_marking.h"
#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

using testing::G;

TEST(OldReportTest, OnlyOurReportIsRecognised) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string bytes;
    size_t length;
  } cases[] = {
      {G("你的答案全部正确！\r\n1:q()"), G("你的答案全部正确！\r\n").size()},
      {G("你的答案:2:A,5:,\r\n正确答案:2:B,5:C,\r\n1:q()"),
       G("你的答案:2:A,5:,\r\n正确答案:2:B,5:C,\r\n").size()},
      // What a pupil typed may hold anything but a line end.
      {G("你的答案:2:A,B,\r\n正确答案:2:C,\r\nrest"),
       G("你的答案:2:A,B,\r\n正确答案:2:C,\r\n").size()},
      // A UTF-8 sheet's report, after its byte-order mark.
      {bom + "你的答案全部正确！\r\n1:q()", std::string("你的答案全部正确！\r\n").size()},
      // Not ours: no second line, a bad right-answer line, no line end, text first.
      {G("你的答案:2:A,\r\n1:q()"), 0},
      {G("你的答案:2:A,\r\n正确答案:2B,\r\n"), 0},
      {G("你的答案全部正确！"), 0},
      {G("1:你的答案全部正确！\r\n"), 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    size_t bom_length = 99;
    EXPECT_EQ(OldReportLength(c.bytes, &bom_length), c.length) << testing::U(c.bytes);
    EXPECT_EQ(bom_length, c.bytes.starts_with(bom) ? 3u : 0u);
  }
}

class FindSheetRecordTest : public testing::TempFolderTest {
 protected:
  // A run of sheets, each given as its questions in printed order.
  std::string Save(std::vector<std::vector<std::string>> sheets) {
    RunRecord run;
    int32_t n = 0;
    for (const auto& questions : sheets) {
      SheetRecord sheet{++n, Concat("打乱的习题["_gbk, NumberToText(n), "].txt"), {}};
      int32_t k = 0;
      for (const std::string& q : questions) sheet.questions.push_back({++k, 1, q, {"a", "b"}});
      run.sheets.push_back(std::move(sheet));
    }
    EXPECT_EQ(RecordStore(data_folder_).Save(run), "");
    return run.tag;
  }
  // A run of sheets, each given as its questions with their options in
  // label order.
  using Asked = std::pair<std::string, TextList>;
  std::string SaveWithOptions(std::vector<std::vector<Asked>> sheets) {
    RunRecord run;
    int32_t n = 0;
    for (const auto& questions : sheets) {
      SheetRecord sheet{++n, Concat("打乱的习题["_gbk, NumberToText(n), "].txt"), {}};
      int32_t k = 0;
      for (const auto& [q, options] : questions) sheet.questions.push_back({++k, 1, q, options});
      run.sheets.push_back(std::move(sheet));
    }
    EXPECT_EQ(RecordStore(data_folder_).Save(run), "");
    return run.tag;
  }
  // The record search for a sheet of these questions; in_bank lists the
  // questions of the bank marked against.
  std::optional<SheetRecordMatch> Find(std::vector<std::string> keys,
                                       std::string_view name = "x.txt",
                                       std::vector<TextList> shown = {},
                                       std::set<std::string> in_bank = {}) {
    RecordStore store(data_folder_);
    std::vector<Text> texts(keys.begin(), keys.end());
    shown.resize(texts.size());
    RecordSearch search = FindSheetRecord(store, texts, shown, name,
                                          [&](const Text& key) { return in_bank.count(key) > 0; });
    fit_ = search.fit;
    code_.clear();
    if (search.match) code_ = SheetCode(search.match->run->tag, search.match->sheet->number);
    if (search.fit != RecordFit::kUsed) return std::nullopt;
    return search.match;
  }
  RecordFit fit_ = RecordFit::kNone;
  std::string code_;
};

TEST_F(FindSheetRecordTest, MostInCommonThenNewestThenNumbersAndName) {
  const std::string old_run = Save({{"P", "Q", "R", "S"}, {"S", "R", "Q", "P"}});
  const std::string new_run = Save({{"Q", "P", "R", "S"}, {"P", "Q", "S", "R"}});

  // The order decides: only the old run's sheet 1 holds P Q R S in order.
  auto m = Find({"P", "Q", "R", "S"});
  ASSERT_TRUE(m);
  EXPECT_EQ(code_, SheetCode(old_run, 1));
  EXPECT_EQ(m->in_common, 4);
  EXPECT_EQ(m->recorded_index, (std::vector<int32_t>{0, 1, 2, 3}));

  // A deleted question and one the record does not hold: still found.
  m = Find({"S", "X", "Q", "P"});
  ASSERT_TRUE(m);
  EXPECT_EQ(code_, SheetCode(old_run, 2));
  EXPECT_EQ(m->recorded_index, (std::vector<int32_t>{0, -1, 2, 3}));

  // One question left of four: every sheet holds it, but too little of any
  // to be marked against it; the newest run's first sheet is the closest.
  EXPECT_FALSE(Find({"Q"}));
  EXPECT_EQ(fit_, RecordFit::kUnrecorded);
  EXPECT_EQ(code_, SheetCode(new_run, 1));
  // Two of four in the record's order: the newest run, and in it the sheet
  // that printed them under the same numbers.
  ASSERT_TRUE(Find({"P", "Q"}));
  EXPECT_EQ(code_, SheetCode(new_run, 2));
  ASSERT_TRUE(Find({"", "", "R", "S"}));
  EXPECT_EQ(code_, SheetCode(new_run, 1));  // only sheet 1 prints R third
  // Printed where neither sheet printed them: the handed-in name decides,
  // then the lower number.
  ASSERT_TRUE(Find({"", "", "", "", "P", "S"}, "已批阅打乱的习题[2].txt"_gbk));
  EXPECT_EQ(code_, SheetCode(new_run, 2));
  ASSERT_TRUE(Find({"", "", "", "", "P", "S"}, "li.txt"));
  EXPECT_EQ(code_, SheetCode(new_run, 1));

  EXPECT_FALSE(Find({"X", "Y"}));
  EXPECT_EQ(fit_, RecordFit::kNone);
  EXPECT_FALSE(Find({}));
}

// A record is used only for a sheet that could have been made from it; a
// sheet that fails is named with the closest record and never marked
// against it.
TEST_F(FindSheetRecordTest, OnlyASheetMadeFromTheRecordIsMarkedAgainstIt) {
  const std::vector<std::string> eight{"A", "B", "C", "D", "E", "F", "G", "H"};
  std::vector<Asked> asked;
  for (const std::string& q : eight) asked.push_back({q, {"X" + q, "Y" + q}});
  const std::string run = SaveWithOptions({asked});
  const std::string sheet = SheetCode(run, 1);
  const std::set<std::string> bank{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
  const TextList as_recorded_a{"XA", "YA"}, as_recorded_c{"XC", "YC"}, as_recorded_e{"XE", "YE"};
  const struct {
    const char* what;
    std::vector<std::string> keys;
    std::vector<TextList> shown;
    RecordFit fit;
  } cases[] = {
      {"as made", eight, {}, RecordFit::kUsed},
      {"half deleted", {"A", "C", "E", "G"}, {}, RecordFit::kUsed},
      {"most deleted, options as recorded",
       {"A", "C", "E"},
       {as_recorded_a, as_recorded_c, as_recorded_e},
       RecordFit::kUsed},
      {"most deleted, options not as recorded", {"A", "C", "E"}, {}, RecordFit::kUnrecorded},
      {"a question text edited", {"A", "B", "C", "Dx", "E", "F", "G", "H"}, {}, RecordFit::kUsed},
      {"reordered", {"B", "A", "C", "D", "E", "F", "G", "H"}, {}, RecordFit::kAltered},
      {"a bank question added",
       {"A", "B", "C", "D", "I", "E", "F", "G", "H"},
       {},
       RecordFit::kAltered},
      {"another sheet of the bank sharing two",
       {"I", "A", "J", "K", "B", "L"},
       {},
       RecordFit::kUnrecorded},
      {"nothing shared", {"I", "J"}, {}, RecordFit::kNone},
  };
  for (const auto& c : cases) {
    const bool used = Find(c.keys, "x.txt", c.shown, bank).has_value();
    EXPECT_EQ(fit_, c.fit) << c.what;
    EXPECT_EQ(used, c.fit == RecordFit::kUsed) << c.what;
    if (c.fit != RecordFit::kNone) {
      EXPECT_EQ(code_, sheet) << c.what;
    }
  }
}

// Sheets that ask the same questions in the same order differ only in the
// options behind the labels: those decide before the newest run, the
// printed numbers or a name the pupil may have changed.
TEST_F(FindSheetRecordTest, SameQuestionOrderIsToldApartByTheOptions) {
  const std::string old_run = SaveWithOptions({{{"P", {"a", "b"}}, {"Q", {"c", "d"}}}});
  const std::string new_run = SaveWithOptions(
      {{{"P", {"b", "a"}}, {"Q", {"d", "c"}}}, {{"P", {"a", "b"}}, {"Q", {"d", "c"}}}});
  const struct {
    std::vector<std::string> keys;
    std::vector<TextList> shown;  // as printed, in comparable form
    std::string sheet;
  } cases[] = {
      {{"P", "Q"}, {{"A", "B"}, {"C", "D"}}, SheetCode(old_run, 1)},
      {{"P", "Q"}, {{"A", "B"}, {"D", "C"}}, SheetCode(new_run, 2)},
      {{"P", "Q"}, {{"B", "A"}, {"D", "C"}}, SheetCode(new_run, 1)},
      // One question left: the newest run that printed its options so.
      {{"P"}, {{"A", "B"}}, SheetCode(new_run, 2)},
      {{"", "Q"}, {{}, {"C", "D"}}, SheetCode(old_run, 1)},
      // The pupil changed an option text: still the closest sheet.
      {{"P", "Q"}, {{"A", "B"}, {"C", "X"}}, SheetCode(old_run, 1)},
      // Nothing to tell them apart: as before, the newest run, lower number.
      {{"P", "Q"}, {}, SheetCode(new_run, 1)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Find(c.keys, "li.txt", c.shown));
    EXPECT_EQ(code_, c.sheet) << "case " << (&c - cases);
  }
}

TEST(RecordedAnswersTest, LayoutsFoundOnceMarkAsLayoutsFoundEachTime) {
  testing::MemoryFields fields;
  const MarkingSettings settings = ReadMarkingSettings(fields);
  const MarkingBank bank = MarkingBankFor(
      std::make_shared<const BankSnapshot>(
          G("水的化学式是?//H2O//CO2//O2//NaCl\r\n中国的首都是?//北京//上海//南京//西安\r\n")),
      settings);
  auto run = std::make_shared<RunRecord>();
  run->tag = "K7Q2M";
  run->sheets.push_back({1, G("打乱的习题[1].txt"), {}});
  run->sheets[0].questions.push_back({1, 1, G("水的化学式是?"), {"CO2", "H2O", "O2", "NaCl"}});
  run->sheets[0].questions.push_back({2, 2, G("中国的首都是?"), {G("北京"), G("上海")}});
  // A question whose bank line has changed since.
  run->sheets[0].questions.push_back({3, 2, G("一年有几个月?"), {"12", "10"}});
  const struct {
    std::vector<Text> answers;
    std::string kinds;  // as the marking log writes them
  } cases[] = {
      {{"B", "A", "A"}, "RRC"},
      {{"A", "B"}, "WWC"},
      {{"", "X", "B"}, "BIC"},
      {{"B", "A", "B"}, "RRC"},
  };
  RecordedLayouts layouts;
  MarkingChoices kept;
  kept.layouts = &layouts;
  for (const auto& c : cases) {
    const RecordedMarkResult each = MarkRecordedAnswers(bank, settings, run, 0, c.answers, {});
    const RecordedMarkResult once = MarkRecordedAnswers(bank, settings, run, 0, c.answers, kept);
    EXPECT_EQ(LogEntryOf(each.pupil).answers, c.kinds);
    EXPECT_EQ(once.pupil.questions, each.pupil.questions);
    EXPECT_EQ(once.changed_lines, each.changed_lines);
    EXPECT_EQ(once.mark.verdict.report.pupil, each.mark.verdict.report.pupil);
    EXPECT_EQ(once.mark.verdict.report.correct, each.mark.verdict.report.correct);
    EXPECT_EQ(once.mark.verdict.questions, each.mark.verdict.questions);
  }
}

class WindowMarkingTest : public testing::TempFolderTest {
 protected:
  testing::MemoryFields fields_;
  testing::FakeDesktop desktop_;
};

TEST_F(WindowMarkingTest, AQuestionDeletedFromTheFileIsUnanswered) {
  ReplaceBank(std::make_shared<const BankSnapshot>(
      G("水的化学式是?//H2O//CO2//O2//NaCl\r\n中国的首都是?//北京//上海//南京//西安\r\n"
        "一年有几个月?//12//10//11//13\r\n")));
  fields_.SetFieldText(field::抽提数编辑框, "3");
  GenerateSheets(fields_, desktop_);
  const std::string name = "打乱的习题[1].txt";
  const TextList lines = SplitText(Text(ReadFile(Path(name))), "\r\n");
  ASSERT_EQ(lines.size(), 6u);
  // The pupil keeps questions 1 and 3, answering both right.
  std::string right_code[3];
  for (size_t k = 0; k < 3; ++k) {
    for (const char* right : {"H2O", "北京", "12"}) {
      for (const char* label : {"A", "B", "C", "D"}) {
        if (lines[2 * k + 1].find(Concat(label, ":", G(right), "  ")) != Text::npos) {
          right_code[k] = label;
        }
      }
    }
  }
  auto answered = [&](size_t k) {
    return Concat(lines[2 * k].substr(0, lines[2 * k].size() - 1), right_code[k], ")\r\n",
                  lines[2 * k + 1], "\r\n");
  };
  const Text sheet = Concat(answered(0), answered(2));
  WriteFile(Path(name), sheet);
  desktop_.QueueChoice(GbkPath(name));
  MarkAnsweredSheet(fields_, desktop_);
  EXPECT_EQ(ReadFile(Path("已批阅" + name)),
            Concat(G("你的答案:2:,\r\n正确答案:2:"), right_code[1], ",\r\n", sheet));
  ReplaceBank(nullptr);
}

TEST_F(WindowMarkingTest, AnEditedQuestionIsJudgedAtItsRecordedPlaceAndFlagged) {
  ReplaceBank(std::make_shared<const BankSnapshot>(
      G("水的化学式是?//H2O//CO2//O2//NaCl\r\n中国的首都是?//北京//上海//南京//西安\r\n"
        "一年有几个月?//12//10//11//13\r\n")));
  fields_.SetFieldText(field::抽提数编辑框, "3");
  GenerateSheets(fields_, desktop_);
  const std::string name = "打乱的习题[1].txt";
  TextList lines = SplitText(Text(ReadFile(Path(name))), "\r\n");
  ASSERT_EQ(lines.size(), 6u);
  // Every question answered with the code of its right option; the second
  // question's text edited ("?" becomes "呢?").
  for (size_t k = 0; k < 3; ++k) {
    for (const char* right : {"H2O", "北京", "12"}) {
      for (const char* label : {"A", "B", "C", "D"}) {
        if (lines[2 * k + 1].find(Concat(label, ":", G(right), "  ")) != Text::npos) {
          lines[2 * k] = Concat(lines[2 * k].substr(0, lines[2 * k].size() - 1), label, ")");
        }
      }
    }
  }
  const size_t mark = lines[2].find("?(");
  ASSERT_NE(mark, Text::npos);
  lines[2] = Concat(lines[2].substr(0, mark), G("呢"), lines[2].substr(mark));
  Text sheet;
  for (const Text& line : lines) sheet += Concat(line, "\r\n");
  WriteFile(Path(name), sheet);
  desktop_.QueueChoice(GbkPath(name));
  const MarkingClick click = MarkChosenSheets(fields_, desktop_);
  ASSERT_TRUE(click.one);
  EXPECT_EQ(click.one->outcome, MarkOutcome::kMarked);
  EXPECT_EQ(ReadFile(Path("已批阅" + name)), Concat(G("你的答案全部正确！\r\n"), sheet));
  EXPECT_EQ(click.one_flags,
            (std::vector<SheetFlagNote>{{SheetFlag::kEditedQuestion, std::string("2")}}));
  ReplaceBank(nullptr);
}

}  // namespace
}  // namespace xiti
