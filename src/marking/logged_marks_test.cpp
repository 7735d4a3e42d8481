// SPDX-License-Identifier: Apache-2.0
#include "marking/logged_marks.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

using testing::G;

// A pupil as marking leaves one: every kind of answer, a voided question,
// a flag of the sheet's own and one only the class shows.
PupilResult Marked() {
  // Question 6 is wrong and voided, so its entry shows 'V' and its kind must come back from option
  // 2.
  PupilResult p;
  p.sheet = "class/已批阅李明.txt";
  p.judged = true;
  p.record_found = true;
  p.sheet_code = "F3PWN1-3";
  p.run_tag = "F3PWN";
  const AnswerKind kinds[] = {AnswerKind::kRight,   AnswerKind::kWrong,   AnswerKind::kBlank,
                              AnswerKind::kInvalid, AnswerKind::kChanged, AnswerKind::kWrong};
  const int32_t chosen[] = {1, 3, 0, 0, 0, 2};
  const char* typed[] = {"A", "c", "", "AB", "B", "D"};
  for (int32_t i = 0; i < 6; ++i) {
    MarkedQuestion q;
    q.bank_line = i + 1;
    q.printed_number = i + 1;
    q.kind = kinds[i];
    q.chosen_option = chosen[i];
    q.option_count = 4;
    q.typed = typed[i];
    p.questions.push_back(q);
  }
  p.questions[5].voided = true;
  // The altered flag is the sheet's own and is logged; the copy flag belongs to the class and is
  // not.
  p.flags = {{SheetFlag::kAltered, "F3PWN1-3"}, {SheetFlag::kCopy, "class/b.txt"}};
  return p;
}

TEST(LoggedMarksTest, APupilComesBackFromItsEntry) {
  // Each bank line has four options, matching option_count, so all of a–d come back.
  const BankSnapshot bank(
      G("Q1//a//b//c//d\r\nQ2//a//b//c//d\r\nQ3//a//b//c//d\r\n"
        "Q4//a//b//c//d\r\nQ5//a//b//c//d\r\nQ6//a//b//c//d\r\n"));
  const PupilResult marked = Marked();
  const MarkEntry entry = LogEntryOf(marked);
  EXPECT_EQ(entry.answers, "RWBICV");
  EXPECT_EQ(entry.sheet_flags, std::vector<std::string>{"altered=F3PWN1-3"});  // not the copy
  EXPECT_EQ(entry.code, "F3PWN1-3");

  MarkEntry logged = entry;
  // LogEntryOf leaves the run tag to the caller; setting it here is what makes record_found true
  // on the way back.
  logged.run_tag = "F3PWN";
  const PupilResult back = PupilOfEntry(logged, marked.sheet, bank, "//", {6});
  PupilResult expected = marked;
  // The copy flag was never logged, so it is not expected back.
  expected.flags.pop_back();  // the class flags it again
  for (MarkedQuestion& q : expected.questions) {
    q.question = G("Q" + std::to_string(q.bank_line));
    q.options = {"a", "b", "c", "d"};
  }
  EXPECT_EQ(back.sheet, expected.sheet);
  EXPECT_EQ(back.questions, expected.questions);
  EXPECT_EQ(back.flags, expected.flags);
  EXPECT_EQ(back.sheet_code, expected.sheet_code);
  EXPECT_EQ(back.run_tag, expected.run_tag);
  EXPECT_TRUE(back.judged && back.record_found && back.counted);

  // A run that voids nothing counts the voided question as it was answered.
  EXPECT_EQ(PupilOfEntry(logged, "x", bank, "//", {}).questions[5].voided, false);
  EXPECT_EQ(PupilOfEntry(logged, "x", bank, "//", {}).questions[5].kind, AnswerKind::kWrong);
}

class EarlierPupilsTest : public testing::TempFolderTest {};

TEST_F(EarlierPupilsTest, TheLatestEntryOfEachSheetStillInTheFolder) {
  const BankSnapshot bank(G("Q1//a//b\r\n"));
  WriteFile(Path("已批阅a.txt"), "x");
  WriteFile(Path("已批阅b.txt"), "x");
  WriteFile(Path("已批阅c.txt"), "x");
  auto entry = [](std::string name, char answer, MarkSource source = MarkSource::kSheet) {
    MarkEntry e;
    e.name = std::move(name);
    e.answers = std::string(1, answer);
    e.questions = {{1, answer == 'R' ? 1 : 2, 2, 1, answer == 'R' ? "A" : "B"}};
    e.source = source;
    return e;
  };
  // An entry with no questions must be skipped even though its file exists.
  MarkEntry older_log;  // before whole classes were kept: no questions
  older_log.name = "已批阅c.txt";
  std::vector<MarkedFolder> folders;
  // Marking b.txt puts both b.txt and 已批阅b.txt into the folder's marked names.
  AddRunSheet(folders, Concat(GbkPath(""), G("b.txt")), "class/b.txt",
              Concat(GbkPath(""), G("已批阅b.txt")));
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].shown, "class/");
  MarkingLog::EntriesByFolder entries;
  entries[folders[0].key] = {
      entry("已批阅a.txt", 'W'),
      entry("已批阅gone.txt", 'R'),  // taken out since
      entry("已批阅a.txt", 'R'),
      entry("已批阅b.txt", 'R'),  // marked again now
      entry("answers.csv:2", 'R', MarkSource::kTypedRow),
      older_log,
  };
  // This key is not among the folders, so its entry is never read.
  entries["/elsewhere/"] = {entry("已批阅a.txt", 'W')};
  const std::vector<PupilResult> pupils = EarlierPupils(folders, entries, bank, "//", {});
  // Only a survives: gone has no file, b was marked now, the row is typed, c has no questions, and
  // the other folder is not asked for.
  ASSERT_EQ(pupils.size(), 1u);
  EXPECT_EQ(pupils[0].sheet, "class/已批阅a.txt");
  // The later R entry replaces the first W one.
  EXPECT_EQ(pupils[0].questions.at(0).kind, AnswerKind::kRight);  // the latest of the two
  EXPECT_EQ(pupils[0].questions.at(0).question, G("Q1"));
}

}  // namespace
}  // namespace xiti
