// SPDX-License-Identifier: Apache-2.0
#include "records/record_store.h"

#include <gtest/gtest.h>

#include <thread>

#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

using RecordStoreTest = testing::TempFolderTest;

// Both the printed number and the bank line of each question get the same count, 1, 2, …, because
// a braced list is evaluated left to right; every question gets the two options "a" and "b".
RunRecord OneSheetRun(std::initializer_list<const char*> questions) {
  RunRecord run;
  SheetRecord sheet{1, "打乱的习题[1].txt"_gbk, {}};
  int32_t n = 0;
  for (const char* q : questions) sheet.questions.push_back({++n, n, Utf8ToGbk(q), {"a", "b"}});
  run.sheets.push_back(std::move(sheet));
  return run;
}

// Three runs are saved: two share the capital question and the third shares nothing, so a lookup
// by one question must bring back exactly the runs whose index entries hold it.
TEST_F(RecordStoreTest, SavedRunsAreFoundByTheirQuestionsOnly) {
  RecordStore store(data_folder_);
  RunRecord first = OneSheetRun({"水的化学式是?", "中国的首都是?"});
  RunRecord second = OneSheetRun({"中国的首都是?"});
  RunRecord other = OneSheetRun({"一年有几个月?"});
  for (RunRecord* run : {&first, &second, &other}) ASSERT_EQ(store.Save(*run), "");
  EXPECT_NE(first.tag, second.tag);
  // Each Save sets a later created time than the one before, which is what "oldest first" in
  // RunsAsking relies on.
  EXPECT_GT(second.created, first.created);

  // A new store reads what the first one kept; the key is the compared form.
  RecordStore again(data_folder_);
  // The lookup uses the compared form of the text, so the key is built with RecordKey just as
  // marking would build it.
  const auto capital = again.RunsAsking({RecordKey("中国的首都是?"_gbk)});
  ASSERT_EQ(capital.size(), 2u);
  EXPECT_EQ(*capital[0], first);  // oldest first
  EXPECT_EQ(*capital[1], second);
  EXPECT_TRUE(again.RunsAsking({RecordKey("月亮是什么颜色?"_gbk)}).empty());

  // An unrelated run that is damaged does not disturb a lookup: it is not read.
  ASSERT_TRUE(testing::TempFolderTest::Exists(data_folder_ + "/records/" + other.tag + ".run"));
  // The third run's file is overwritten with text that RunFromText refuses.
  WriteFile(data_folder_ + "/records/" + other.tag + ".run", "garbage");
  RecordStore third(data_folder_);
  // Only the first run asks about water, so the fresh store reads only that run's file, and the
  // damaged file never shows up in the result.
  EXPECT_EQ(third.RunsAsking({RecordKey("水的化学式是?"_gbk)}).size(), 1u);

  // List must read every run file, so this is where the damaged run is met; it is left out of the
  // summaries.
  const auto listed = again.List();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);  // the damaged run is not listed
  EXPECT_EQ((*listed)[0].tag, first.tag);
  EXPECT_EQ((*listed)[0].questions, 2);
}

TEST_F(RecordStoreTest, RemoveTakesARunOutOfListAndIndex) {
  RecordStore store(data_folder_);
  RunRecord run = OneSheetRun({"q"});
  ASSERT_EQ(store.Save(run), "");
  EXPECT_FALSE(store.Remove("NOSUCH"));
  // A tag that holds a path step is refused, so Remove cannot reach the index or any file outside
  // the run files.
  EXPECT_FALSE(store.Remove("../index"));
  EXPECT_TRUE(store.Remove(run.tag));
  EXPECT_FALSE(store.Remove(run.tag));
  EXPECT_TRUE(store.List()->empty());
  // A fresh store has no cached runs, so this shows that the index written on disk no longer files
  // the removed run.
  EXPECT_TRUE(RecordStore(data_folder_).RunsAsking({RecordKey("q")}).empty());
}

TEST_F(RecordStoreTest, ADamagedIndexIsMadeAgainFromTheRuns) {
  RunRecord first = OneSheetRun({"q"});
  ASSERT_EQ(RecordStore(data_folder_).Save(first), "");
  // Each damage, an unreadable index and an empty one, is followed by a fresh store, so the index
  // is made again from the run files each time.
  for (const char* damage : {"garbage", ""}) {
    WriteFile(data_folder_ + "/records/index", damage);
    EXPECT_EQ(RecordStore(data_folder_).RunsAsking({RecordKey("q")}).size(), 1u) << damage;
  }
  // The next run saved keeps the earlier one in the index it writes.
  RunRecord second = OneSheetRun({"q"});
  ASSERT_EQ(RecordStore(data_folder_).Save(second), "");
  // The first run's file is replaced by a copy of the second's, so a file named for one tag now
  // holds a record with another tag.
  std::remove((data_folder_ + "/records/" + first.tag + ".run").c_str());
  WriteFile(
      data_folder_ + "/records/" + first.tag + ".run",
      ReadFile(data_folder_ + "/records/" + second.tag + ".run"));  // a run under a wrong name
  // One run comes back, with the second run's tag: the copy under the first run's name counts
  // neither as the first run nor as a second one.
  const auto found = RecordStore(data_folder_).RunsAsking({RecordKey("q")});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->tag, second.tag);
}

TEST_F(RecordStoreTest, SheetCodesNameOneSheetAmongRunsWithTheSameNumbers) {
  RecordStore store(data_folder_);
  RunRecord first = OneSheetRun({"q"});
  first.sheets.push_back({12, "打乱的习题[12].txt"_gbk, {{1, 1, "r", {"a", "b"}}}});
  RunRecord second = first;
  for (RunRecord* run : {&first, &second}) ASSERT_EQ(store.Save(*run), "");
  const std::string a = SheetCode(first.tag, 12), b = SheetCode(second.tag, 12);
  EXPECT_NE(a, b);
  RecordStore again(data_folder_);
  for (const auto& [code, run] : {std::pair{a, &first}, std::pair{b, &second}}) {
    const TypedSheetCode typed = ReadSheetCode(code);
    ASSERT_EQ(typed.reading, SheetCodeReading::kValid);
    const auto sheet = again.SheetCoded(typed.body);
    ASSERT_TRUE(sheet) << code;
    EXPECT_EQ(sheet->run->tag, run->tag);
    EXPECT_EQ(sheet->run->sheets[sheet->sheet].number, 12);
  }
  // A sheet number the run does not have, or a tag no run has, names nothing.
  EXPECT_FALSE(again.SheetCoded(first.tag + "2"));
  EXPECT_FALSE(again.SheetCoded(first.tag + "012"));
  EXPECT_FALSE(again.SheetCoded("ZZZZZ1"));
}

// The first SheetCoded call lists the folder's run names and caches them, so the later lookups
// check that Save and Remove through this same object update that list.
TEST_F(RecordStoreTest, SheetCodesFindARunSavedAfterTheFirstLookUp) {
  RecordStore store(data_folder_);
  RunRecord first = OneSheetRun({"q"});
  ASSERT_EQ(store.Save(first), "");
  const TypedSheetCode one = ReadSheetCode(SheetCode(first.tag, 1));
  ASSERT_TRUE(store.SheetCoded(one.body));
  // Saved or removed through the same store: its next look-up sees it.
  RunRecord second = OneSheetRun({"r"});
  ASSERT_EQ(store.Save(second), "");
  const auto found = store.SheetCoded(ReadSheetCode(SheetCode(second.tag, 1)).body);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->run->tag, second.tag);
  ASSERT_TRUE(store.Remove(first.tag));
  EXPECT_FALSE(store.SheetCoded(one.body));
}

// Each thread uses its own store object, so nothing in memory is shared between them; only the
// folder lock keeps one writer's index entries from being lost when another rewrites the index.
TEST_F(RecordStoreTest, RunsSavedAtOnceAreAllKept) {
  constexpr int kRuns = 8;
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    threads.emplace_back([this] {
      RecordStore store(data_folder_);
      RunRecord run = OneSheetRun({"q"});
      EXPECT_EQ(store.Save(run), "");
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(RecordStore(data_folder_).RunsAsking({RecordKey("q")}).size(), size_t{kRuns});
  // Nothing but the runs and the index is left in the folder.
  EXPECT_EQ(RecordStore(data_folder_).List()->size(), size_t{kRuns});
}

// A plain file stands where the data folder should be, so its "records" folder cannot be made.
TEST_F(RecordStoreTest, AFolderThatCannotBeMadeIsReported) {
  WriteFile(Path("file"), "x");
  RecordStore store(Path("file"));
  RunRecord run = OneSheetRun({"q"});
  EXPECT_NE(store.Save(run), "");
  // Either Save stopped before it gave the run a tag, or it gave one but no records folder exists.
  EXPECT_TRUE(run.tag.empty() || !Exists(Path("file/records")));
}

TEST_F(RecordStoreTest, NoDataFolderIsSaidAndNothingIsWritten) {
  RecordStore store("");
  EXPECT_NE(store.Open().find("no data folder for the sheet records"), std::string::npos);
  RunRecord run = OneSheetRun({"q"});
  EXPECT_NE(store.Save(run).find("no data folder"), std::string::npos);
  EXPECT_FALSE(store.List());
  EXPECT_TRUE(store.RunsAsking({RecordKey("q")}).empty());
  // With an empty data folder the folder must not be taken as "" plus "/records", which would be a
  // folder at the file system root.
  EXPECT_FALSE(Exists("/records"));
}

TEST_F(RecordStoreTest, LeftOutFilesAreSaidOnceWithTheirReason) {
  RunRecord run = OneSheetRun({"q"});
  ASSERT_EQ(RecordStore(data_folder_).Save(run), "");
  const std::string path = data_folder_ + "/records/" + run.tag + ".run";
  // The saved text ends in LF, so the appended "tail" becomes a fifth line after the header, the
  // run line, the sheet line and the question line.
  WriteFile(path, ReadFile(path) + "tail");
  RecordStore store(data_folder_);
  EXPECT_EQ(store.Open(), "");
  // The readable folder makes Open answer empty; the damaged run is a fault, not an open problem.
  EXPECT_TRUE(store.RunsAsking({RecordKey("q")}).empty());
  EXPECT_TRUE(store.List()->empty());
  // The same file is met by both RunsAsking and List, yet its fault is listed only once.
  EXPECT_EQ(store.Faults(), std::vector<std::string>{path + ": line 5 is not part of a run record; "
                                                            "this run is not used"});
}

}  // namespace
}  // namespace xiti
