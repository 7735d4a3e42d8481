// SPDX-License-Identifier: Apache-2.0
#include "records/marking_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace xiti {
namespace {

class MarkingLogTest : public testing::TempFolderTest {
 protected:
  static MarkEntry Entry(std::string digest_char, std::string name) {
    MarkEntry e;
    e.digest = std::string(64, digest_char[0]);
    e.run_tag = "F3PWN";
    e.sheet = 3;
    e.name = std::move(name);
    e.when = 1;
    return e;
  }
};

// An entry reads back as written, whatever its texts hold: tabs, line ends,
// backslashes and commas in names, typed codes and flags stay in their fields.
TEST_F(MarkingLogTest, EntriesReadBackAsWritten) {
  MarkingLog log(data_folder_);
  MarkEntry sheet = Entry("a", "已批阅李\t明\\,\r\n.txt");
  sheet.answers = "RWBIVC";
  sheet.flags = "altered (closest record F3PWN1-3)";
  sheet.code = "F3PWN1-3";
  sheet.questions = {{12, 1, 4, 1, "a"},    {3, 2, 4, 2, "b"},  {0, 0, 4, 3, ""},
                     {7, 0, 4, 4, "a,b\\"}, {9, 0, 4, 5, "\t"}, {5, 0, 2, 6, ""}};
  sheet.sheet_flags = {"altered=F3PWN1-3", "forged=a,b"};
  MarkEntry row = Entry("b", "answers.csv:2");
  row.source = MarkSource::kTypedRow;
  row.questions = {{4, 1, 3, 1, ""}};
  MarkEntry bare = Entry("c", "p.txt");  // nothing but the older fields
  log.Stage("/class/", sheet);
  log.Stage("/class/", row);
  log.Stage("/other/", bare);
  ASSERT_EQ(log.Commit(), "");

  const auto in_class = log.EntriesOf("/class/");
  ASSERT_TRUE(in_class);
  ASSERT_EQ(in_class->size(), 2u);
  EXPECT_EQ((*in_class)[0], sheet);
  EXPECT_EQ((*in_class)[1], row);
  EXPECT_EQ(log.EntriesOf("/other/"), std::vector<MarkEntry>{bare});
  EXPECT_EQ(log.EntriesOf("/none/"), std::vector<MarkEntry>{});

  MarkingLog::EntriesByFolder seen;
  ASSERT_EQ(log.WithEntries({"/class/", "/other/"},
                            [&](const MarkingLog::EntriesByFolder& e) { seen = e; }),
            "");
  EXPECT_EQ(seen["/class/"].size(), 2u);
  EXPECT_EQ(seen["/other/"].size(), 1u);
}

// Entries of a log written before whole classes were kept (seven fields)
// still read, with no questions; a cut-off last line is passed over.
TEST_F(MarkingLogTest, OlderEntriesStillRead) {
  MarkingLog log(data_folder_);
  log.Stage("/class/", Entry("a", "x.txt"));
  ASSERT_EQ(log.Commit(), "");
  // The one log file of that folder, with an older entry and a part line
  // added by hand.
  std::vector<std::string> files;
  const std::string marks = data_folder_ + "/marks";
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(std::u8string(marks.begin(), marks.end())))) {
    const std::string name = entry.path().filename().string();  // hex digits
    if (name.ends_with(".log")) files.push_back(name);
  }
  ASSERT_EQ(files.size(), 1u);
  const std::string file = data_folder_ + "/marks/" + files[0];
  WriteFile(file, ReadFile(file) + std::string(64, 'd') +
                      "\tOLD\t2\t已批阅y.txt\tRW\taltered (closest record OLD1-2)\t5\n" +
                      std::string(64, 'e') + "\tOLD\t2\tcut");
  MarkingLog again(data_folder_);
  const auto entries = again.EntriesOf("/class/");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  const MarkEntry& old = (*entries)[1];
  EXPECT_EQ(old.name, "已批阅y.txt");
  EXPECT_EQ(old.answers, "RW");
  EXPECT_EQ(old.flags, "altered (closest record OLD1-2)");
  EXPECT_TRUE(old.questions.empty());
  EXPECT_EQ(old.source, MarkSource::kSheet);
}

}  // namespace
}  // namespace xiti
