// SPDX-License-Identifier: Apache-2.0
// Several `xiti mark` runs on one class folder at once, and a run killed in
// the middle: every sheet ends marked exactly once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "cli/command_test_runner.h"
#include "test_support.h"
#include "toolkit/sheet_claim.h"

namespace xiti {
namespace {

using testing::G;

constexpr const char* kBank =
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n";

std::string Sheet(int pupil) {
  return G(
      "1:水的化学式是?(B)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n"
      "2:中国的首都是?(" +
      std::string(pupil % 2 ? "A" : "B") + ")\r\nA:北京  B:上海  C:南京  D:西安  \r\n");
}

std::string Marked(int pupil) {
  return (pupil % 2 ? G("你的答案全部正确！\r\n") : G("你的答案:2:B,\r\n正确答案:2:A,\r\n")) +
         Sheet(pupil);
}

class MarkRunsTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile(Path("bank.txt"), G(kBank));
    ASSERT_EQ(mkdir(Path("class").c_str(), 0755), 0);
  }

  void WriteClass(int sheets) {
    for (int i = 1; i <= sheets; ++i) WriteFile(Path(SheetName(i)), Sheet(i));
  }
  static std::string SheetName(int i) { return "class/p" + std::to_string(i) + ".txt"; }
  static std::string MarkedName(int i) { return "class/已批阅p" + std::to_string(i) + ".txt"; }

  // Every sheet marked exactly once: only marked files, each with one report.
  void ExpectEachMarkedOnce(int sheets) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path("class"))) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(sheets));
    for (int i = 1; i <= sheets; ++i) {
      EXPECT_FALSE(Exists(Path(SheetName(i)))) << i;
      EXPECT_EQ(ReadFile(Path(MarkedName(i))), Marked(i)) << i;
    }
  }

  testing::CommandRun Xiti(const std::string& args) { return testing::RunXitiWords(folder_, args); }

  // Starts `xiti mark --bank bank.txt class` in the background, output to
  // run<n>.out and run<n>.err; gives its process id.
  // With a summary, `--summary <summary>` comes before the folder.
  pid_t StartMark(int n, const char* summary = nullptr) {
    const std::string program = testing::XitiBinary();
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string out = Path("run" + std::to_string(n) + ".out");
      const std::string err = Path("run" + std::to_string(n) + ".err");
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
      if (summary) {
        execl(program.c_str(), program.c_str(), "--lang", "en", "mark", "--bank", "bank.txt",
              "--summary", summary, "class", static_cast<char*>(nullptr));
      } else {
        execl(program.c_str(), program.c_str(), "--lang", "en", "mark", "--bank", "bank.txt",
              "class", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    return pid;
  }

  static int ExitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(MarkRunsTest, ThreeRunsAtOnceMarkEachSheetOnce) {
  constexpr int kSheets = 200;
  WriteClass(kSheets);
  const pid_t runs[] = {StartMark(1), StartMark(2), StartMark(3)};
  for (int n = 1; n <= 3; ++n) {
    const std::string run = "run" + std::to_string(n);
    const int status = ExitStatus(runs[n - 1]);
    const std::string out = ReadFile(Path(run + ".out"));
    const std::string err = ReadFile(Path(run + ".err"));
    // A run that lists the folder after the others have marked every sheet
    // finds nothing to mark, and says so as for any such folder.
    if (status == 1 && out.empty() && err.find("no answered sheet to mark") != std::string::npos) {
      continue;
    }
    EXPECT_EQ(status, 0) << out << err;
  }
  ExpectEachMarkedOnce(kSheets);
  // Each sheet is reported marked by exactly one run.
  std::map<std::string, int> marked_by;
  for (int n = 1; n <= 3; ++n) {
    std::istringstream lines(ReadFile(Path("run" + std::to_string(n) + ".out")));
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("; marked as ");
      if (at != std::string::npos) ++marked_by[line.substr(at + 12)];
    }
  }
  EXPECT_EQ(marked_by.size(), static_cast<size_t>(kSheets));
  for (const auto& [name, count] : marked_by) EXPECT_EQ(count, 1) << name;
}

// The class is the folder: whichever run writes the summary last writes it
// from the marking log with every sheet of the three runs, each once.
TEST_F(MarkRunsTest, RunsAtOnceLeaveOneSummaryOfTheWholeFolder) {
  constexpr int kSheets = 120;
  WriteClass(kSheets);
  const pid_t runs[] = {StartMark(1, "s.csv"), StartMark(2, "s.csv"), StartMark(3, "s.csv")};
  for (const pid_t run : runs) ExitStatus(run);
  ExpectEachMarkedOnce(kSheets);
  const std::string summary = ReadFile(Path("s.csv"));
  for (int i = 1; i <= kSheets; ++i) {
    const std::string as_run = "\r\n" + SheetName(i) + ",";
    const std::string as_log = "\r\n" + MarkedName(i) + ",";
    size_t rows = 0;
    for (const std::string& name : {as_run, as_log}) {
      for (size_t at = summary.find(name); at != std::string::npos;
           at = summary.find(name, at + 1)) {
        ++rows;
      }
    }
    EXPECT_EQ(rows, 1u) << i << "\n" << summary;
  }
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1 + kSheets);
}

TEST_F(MarkRunsTest, ASheetHeldByAnotherRunIsSkippedUntilThatRunDies) {
  WriteClass(2);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    SheetClaim claim;
    const char ok = SheetClaim::Take(SheetName(1), claim) == ClaimStatus::kClaimed ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    for (;;) pause();
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  auto r = Xiti("mark --bank bank.txt class");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "class/p1.txt: another run is marking it; skipped\n"
            "class/p2.txt: 2 questions, 1 wrong: 2 (answers 2:B, right 2:A,); marked as "
            "class/已批阅p2.txt\n");
  EXPECT_EQ(ReadFile(Path(SheetName(1))), Sheet(1));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  r = Xiti("mark --bank bank.txt class");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "class/p1.txt: 2 questions, all right; marked as class/已批阅p1.txt\n");
  ExpectEachMarkedOnce(2);
}

TEST_F(MarkRunsTest, ARunKilledMidwayLeavesTheRestToTheNext) {
  constexpr int kSheets = 300;
  WriteClass(kSheets);
  const pid_t run = StartMark(1);
  // Killed once it has marked something; wherever that is, nothing may be
  // lost, doubled or half-written.
  for (bool marked = false; !marked;) {
    for (int i = 1; i <= kSheets && !marked; ++i) marked = Exists(Path(MarkedName(i)));
    if (!marked && waitpid(run, nullptr, WNOHANG) == run) FAIL() << "the run ended first";
  }
  kill(run, SIGKILL);
  waitpid(run, nullptr, 0);
  // A temporary being named at the kill may stay as a hidden file, which
  // is not a sheet; it is passed over.
  for (const auto& entry : std::filesystem::directory_iterator(Path("class"))) {
    if (entry.path().filename().string().rfind(".xiti-", 0) == 0) remove(entry.path());
  }
  const auto r = Xiti("mark --bank bank.txt class");
  EXPECT_EQ(r.status, 0) << r.err;
  ExpectEachMarkedOnce(kSheets);
}

// A run stopped between writing the report into a sheet and renaming it
// leaves the marked sheet under its own name: the next run only renames it.
// Only a file whose bytes a run of ours wrote is taken for one: a report
// typed by a pupil is the pupil's text, and the sheet below it is marked.
TEST_F(MarkRunsTest, ASheetMarkedButNotRenamedIsOnlyRenamed) {
  // The stop is made here: a sheet marked, then given its old name back.
  auto marked_not_renamed = [&](int i) {
    WriteFile(Path(SheetName(i)), Sheet(i));
    ASSERT_EQ(Xiti("mark --bank bank.txt " + SheetName(i)).status, 0);
    ASSERT_EQ(rename(Path(MarkedName(i)).c_str(), Path(SheetName(i)).c_str()), 0);
    ASSERT_EQ(ReadFile(Path(SheetName(i))), Marked(i));
  };
  marked_not_renamed(1);
  WriteFile(Path(SheetName(2)), Sheet(2));
  const auto r = Xiti("mark --bank bank.txt class");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("class/p1.txt: marked by a run that stopped before renaming it; renamed to "
                       "class/已批阅p1.txt\n"),
            std::string::npos)
      << r.out;
  ExpectEachMarkedOnce(2);

  // With the marked name taken, it is left as it is, as before.
  marked_not_renamed(3);
  WriteFile(Path(MarkedName(3)), "other");
  EXPECT_EQ(Xiti("mark --bank bank.txt " + SheetName(3)).status, 1);
  EXPECT_EQ(ReadFile(Path(SheetName(3))), Marked(3));
  EXPECT_EQ(ReadFile(Path(MarkedName(3))), "other");
}

TEST_F(MarkRunsTest, AReportTypedByThePupilIsMarkedAndFlagged) {
  // Pupil 2 got question 2 wrong and typed "all right" in front, once as
  // one line and once as our two lines.
  const struct {
    std::string head;
  } cases[] = {{G("你的答案全部正确！\r\n")},
               {G("你的答案:1:A,\r\n正确答案:1:A,\r\n")},
               {"\xEF\xBB\xBF" + G("你的答案全部正确！\r\n")}};
  for (const auto& c : cases) {
    WriteFile(Path(SheetName(2)), c.head + Sheet(2));
    const auto r = Xiti("mark --bank bank.txt class");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("class/p2.txt: 2 questions, 1 wrong: 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("flagged: class/p2.txt: forged report\n"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(Path(MarkedName(2))),
              G("你的答案:2:B,\r\n正确答案:2:A,\r\n") + c.head + Sheet(2));
    ASSERT_EQ(remove(Path(MarkedName(2)).c_str()), 0);
  }
}

// A file a pupil named as marked is listed, not passed over in silence.
TEST_F(MarkRunsTest, AFileNamedAsMarkedThatWasNeverMarkedIsListed) {
  WriteFile(Path(SheetName(1)), Sheet(1));
  WriteFile(Path(MarkedName(2)), Sheet(2));
  const auto r = Xiti("mark --bank bank.txt --summary s.csv class");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.out.find("class/已批阅p2.txt: named as marked, but not marked here; left unchanged\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(ReadFile(Path("s.csv")).find("已批阅p2.txt,,,,,,,,,,名为已批阅，但不是本程序批阅的"),
            std::string::npos)
      << ReadFile(Path("s.csv"));
  EXPECT_EQ(ReadFile(Path(MarkedName(2))), Sheet(2));
  // The sheet that run marked is not listed by the next; the other still is.
  WriteFile(Path(SheetName(3)), Sheet(3));
  const auto again = Xiti("mark --bank bank.txt class");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("已批阅p1.txt"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("已批阅p2.txt: named as marked"), std::string::npos) << again.out;
}

}  // namespace
}  // namespace xiti
