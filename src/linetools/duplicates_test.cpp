// SPDX-License-Identifier: Apache-2.0
#include "linetools/duplicates.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

// Memory fields that also keep every status text in order.
class StatusFields : public testing::MemoryFields {
 public:
  // Records the text only when the status field is written, before passing it on, so a test can
  // compare every status a run shows, in order, not just the last one.
  void SetFieldText(std::string_view name, std::string_view text) override {
    if (name == field::提示编辑框) statuses.push_back(U(text));
    MemoryFields::SetFieldText(name, text);
  }
  std::vector<std::string> statuses;
};

class DuplicateToolsTest : public testing::TempFolderTest {
 protected:
  // A fresh folder that stands in for the temp folder of one run.
  Text NewOutFolder() {
    // Each call makes a new numbered folder (out1, out2, ...), so every case starts with an empty
    // temp folder and its result can be found by listing that folder alone.
    const std::string name = "out" + std::to_string(++out_folders_);
    EXPECT_EQ(mkdir(Path(name).c_str(), 0755), 0);
    return G(Path(name) + "/");
  }
  std::vector<std::string> Names(const Text& folder) {
    std::vector<std::string> names;
    const std::string native = U(folder);
    // Full native paths, so each entry can be read back or compared with what the desktop opened.
    for (const std::string& n : ListFolderOf(native)) names.push_back(native + n);
    return names;
  }
  static std::vector<std::string> ListFolderOf(const std::string& folder);

 private:
  int out_folders_ = 0;
};

// Bare entry names, symbolic links included, in directory-iterator order; callers only check for
// no entries or exactly one.
std::vector<std::string> DuplicateToolsTest::ListFolderOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

struct ToolCase {
  const char* name;
  std::string file;  // bytes of the chosen file
  DuplicateMode mode;
  std::vector<std::string> statuses;  // every status text, in order (UTF-8)
  std::string result;                 // the result file; "" when none is made
};

// In these cases, remove keeps each distinct non-blank line once, sorted, and extract keeps every
// copy of each line seen more than once; blank lines are dropped and every result line ends in
// CRLF. Traced: "b a b c a" gives "a b c" (3) on remove and "a a b b" (4) on extract, where c,
// seen once, is left out. The "order" case sorts by bytes, not numbers: "10" before "9", "A"
// before "a".
TEST_F(DuplicateToolsTest, StatusesAndResultFiles) {
  const auto R = DuplicateMode::kRemove;
  const auto X = DuplicateMode::kExtract;
  const std::vector<ToolCase> cases = {
      {"repeats, remove",
       "b\r\na\r\nb\r\nc\r\na\r\n",
       R,
       {"总数:5", "结果数:3"},
       "a\r\nb\r\nc\r\n"},
      {"repeats, extract",
       "b\r\na\r\nb\r\nc\r\na\r\n",
       X,
       {"总数:5", "结果数:4"},
       "a\r\na\r\nb\r\nb\r\n"},
      {"no repeats, remove", "x\r\ny\r\nz\r\n", R, {"总数:3", "结果数:3"}, "x\r\ny\r\nz\r\n"},
      {"no repeats, extract", "x\r\ny\r\nz\r\n", X, {"总数:3", "结果数:0", "未发现重复"}, ""},
      {"blank lines, remove", "a\r\n\r\na\r\n\r\n", R, {"总数:4", "结果数:1"}, "a\r\n"},
      {"blank lines, extract", "a\r\n\r\na\r\n\r\n", X, {"总数:4", "结果数:2"}, "a\r\na\r\n"},
      {"single line, remove", "q", R, {"总数:1", "结果数:1"}, "q\r\n"},
      {"single line, extract", "q\r\n", X, {"总数:1", "结果数:0", "未发现重复"}, ""},
      {"only blank lines, remove", "\r\n\r\n\r\n", R, {"总数:3", "结果数:0"}, ""},
      {"only blank lines, extract", "\r\n\r\n\r\n", X, {"总数:3", "结果数:0", "未发现重复"}, ""},
      {"last line without line end", "b\r\na\r\nb", X, {"总数:3", "结果数:2"}, "b\r\nb\r\n"},
      {"LF line ends", "b\na\nb\n", R, {"总数:3", "结果数:2"}, "a\r\nb\r\n"},
      {"CR and mixed line ends", "b\ra\r\nb\n\n", X, {"总数:4", "结果数:2"}, "b\r\nb\r\n"},
      {"order",
       G("题\r\n9\r\na\r\n10\r\nA\r\n题\r\n"),
       R,
       {"总数:6", "结果数:5"},
       G("10\r\n9\r\nA\r\na\r\n题\r\n")},
      {"empty file", "", R, {"总数:0"}, ""},
  };
  // Extract with no repeats adds a third status and makes no file. Remove with only blank lines
  // shows "结果数:0" with no such status and also makes no file. The empty file shows only the total.
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One input name is rewritten per case; fresh fields and desktop keep the statuses, prompts
    // and opened files of one case apart.
    WriteFile(Path("input.txt"), c.file);
    StatusFields fields;
    testing::FakeDesktop desktop(0x1234);
    const Text out = NewOutFolder();
    desktop.SetSpecialFolder(Folder::kTemp, out);
    // The answer the file dialog will give; prompts() below holds the dialog's title, which
    // differs by mode.
    desktop.QueueChoice(GbkPath("input.txt"));
    if (c.mode == R) {
      RemoveDuplicateLines(fields, desktop);
    } else {
      ExtractDuplicateLines(fields, desktop);
    }
    EXPECT_EQ(desktop.prompts(), std::vector<Text>{c.mode == R ? G("需删除文中重复文本文件")
                                                               : G("需取出文中重复文本文件")});
    EXPECT_EQ(fields.statuses, c.statuses);
    EXPECT_EQ(ReadFile(Path("input.txt")), c.file);  // never changed
    const std::vector<std::string> made = Names(out);
    if (c.result.empty()) {
      EXPECT_TRUE(made.empty());
      EXPECT_TRUE(desktop.opened().empty());
      continue;
    }
    ASSERT_EQ(made.size(), 1u);
    // The temporary name plus the ".txt" the result file appends.
    EXPECT_EQ(made[0].substr(made[0].size() - 8), ".tmp.txt");
    // The one file made is exactly the one opened.
    EXPECT_EQ(desktop.opened(), std::vector<Text>{G(made[0])});
    EXPECT_EQ(ReadFile(made[0]), c.result);
  }
}

// A result that cannot be written is said in the status and the text area,
// never shown as "结果数:N" alone.
TEST_F(DuplicateToolsTest, AResultThatCannotBeWrittenIsSaid) {
  WriteFile(Path("lines.txt"), "a\r\nb\r\na\r\n");
  for (const DuplicateMode mode : {DuplicateMode::kRemove, DuplicateMode::kExtract}) {
    testing::MemoryFields fields;
    testing::FakeDesktop desktop;
    // The text area starts empty so that the whole failure line can be compared.
    fields.SetUtf8(field::样本编辑框, "");
    // Creating the result fails in both modes, so the counts give way to the failure status, and
    // the text-area line names the chosen file by its bare name, the folder and the reason.
    desktop.SetSpecialFolder(Folder::kTemp, GbkPath("gone/"));  // no such folder
    desktop.QueueChoice(GbkPath("lines.txt"));
    if (mode == DuplicateMode::kRemove) {
      RemoveDuplicateLines(fields, desktop);
    } else {
      ExtractDuplicateLines(fields, desktop);
    }
    EXPECT_EQ(fields.Utf8(field::提示编辑框), "处理未完成");
    EXPECT_EQ(fields.Utf8(field::样本编辑框), "lines.txt:结果无法写入临时文件夹" + Path("gone/") +
                                                  "(磁盘可能已满或不能写入),未生成结果");
    EXPECT_TRUE(desktop.opened().empty());
  }
  // No partial or temporary file is left beside the input.
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"lines.txt"});
}

// With the dialog cancelled, the total is still shown, as 0, and nothing else happens.
TEST_F(DuplicateToolsTest, CancelledDialogEndsAfterTheTotal) {
  StatusFields fields;
  testing::FakeDesktop desktop;
  const Text out = NewOutFolder();
  desktop.SetSpecialFolder(Folder::kTemp, out);
  desktop.QueueChoice(std::nullopt);
  ExtractDuplicateLines(fields, desktop);
  EXPECT_EQ(fields.statuses, std::vector<std::string>{"总数:0"});
  EXPECT_TRUE(desktop.opened().empty());
  EXPECT_TRUE(Names(out).empty());
}

TEST_F(DuplicateToolsTest, LongLinesComeOutWhole) {
  const std::string a = std::string(600, 'k');
  // a and b share their first 599 bytes, so they stay apart only if whole lines are compared, and
  // each comes out whole only if it is written in full.
  const std::string b = std::string(599, 'k') + "j";  // differs after byte 512
  WriteFile(Path("long.txt"), a + "\r\n" + b + "\r\n" + a + "\r\n");
  StatusFields fields;
  testing::FakeDesktop desktop;
  const Text out = NewOutFolder();
  desktop.SetSpecialFolder(Folder::kTemp, out);
  desktop.QueueChoice(GbkPath("long.txt"));
  RemoveDuplicateLines(fields, desktop);
  EXPECT_EQ(fields.statuses, (std::vector<std::string>{"总数:3", "结果数:2"}));
  ASSERT_EQ(desktop.opened().size(), 1u);
  // b sorts first because 'j' < 'k' in its last byte; the two copies of a give one line.
  EXPECT_EQ(ReadFile(U(desktop.opened()[0])), b + "\r\n" + a + "\r\n");
}

TEST_F(DuplicateToolsTest, TakenResultNamesAreLeftAlone) {
  WriteFile(Path("input.txt"), "z\r\nz\r\n");
  WriteFile(Path("victim.txt"), "keep");
  for (const bool as_link : {false, true}) {
    SCOPED_TRACE(as_link ? "link" : "file");
    StatusFields fields;
    testing::FakeDesktop desktop(0x40);
    const Text out = NewOutFolder();
    desktop.SetSpecialFolder(Folder::kTemp, out);
    // Predicts the first name the run will try, with the same clock, and plants something there.
    const Text taken = testing::NextTempFileName(desktop.GetClock(), out) + ".txt";
    if (as_link) {
      // The link points at victim.txt; writing through it would change victim.txt.
      ASSERT_EQ(symlink(Path("victim.txt").c_str(), U(taken).c_str()), 0);
    } else {
      WriteFile(U(taken), "old");
    }
    desktop.QueueChoice(GbkPath("input.txt"));
    ExtractDuplicateLines(fields, desktop);
    ASSERT_EQ(desktop.opened().size(), 1u);
    // The taken name is passed over and a different file is opened.
    EXPECT_NE(desktop.opened()[0], taken);
    EXPECT_EQ(ReadFile(U(desktop.opened()[0])), "z\r\nz\r\n");
    // Read through the link, "keep" shows victim.txt was not written.
    EXPECT_EQ(ReadFile(U(taken)), as_link ? "keep" : "old");
    EXPECT_EQ(ReadFile(Path("victim.txt")), "keep");
  }
}

// By these cases the result keeps the source's read bits and the owner's write bit when present,
// but never execute bits or write bits for group and others: 0666 and 0755 both give 0644, while
// 0400 stays 0400.
TEST_F(DuplicateToolsTest, ResultsAreAsPrivateAsTheirSource) {
  // mode of the source -> mode of the result (umask 022 or stricter aside).
  const std::pair<mode_t, mode_t> cases[] = {{0600, 0600}, {0640, 0640}, {0644, 0644},
                                             {0666, 0644}, {0755, 0644}, {0400, 0400}};
  // With umask 0 the mode seen is the one the tool asks for, not reduced by this process's umask;
  // it is restored after the loop.
  const mode_t old_umask = umask(0);
  for (const auto& [source, want] : cases) {
    SCOPED_TRACE(source);
    WriteFile(Path("input.txt"), "a\r\na\r\n");
    ASSERT_EQ(chmod(Path("input.txt").c_str(), source), 0);
    StatusFields fields;
    testing::FakeDesktop desktop;
    desktop.QueueChoice(GbkPath("input.txt"));
    const Text out = NewOutFolder();
    desktop.SetSpecialFolder(Folder::kTemp, out);
    // Called directly to get result_path, which the menu actions do not return.
    const DuplicateRun run = RunDuplicateTool(fields, desktop, DuplicateMode::kExtract);
    ASSERT_FALSE(run.result_path.empty());
    struct stat st {};
    ASSERT_EQ(stat(U(run.result_path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, want);
    // Returns to the test folder before the next case.
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  umask(old_umask);
}

// An empty result under a given name still becomes an empty file, and nothing is opened.
TEST_F(DuplicateToolsTest, NamedOutputAlwaysHoldsTheResult) {
  WriteFile(Path("input.txt"), "x\r\ny\r\n");
  StatusFields fields;
  testing::FakeDesktop desktop;
  desktop.QueueChoice(GbkPath("input.txt"));
  const DuplicateRun none =
      RunDuplicateTool(fields, desktop, DuplicateMode::kExtract, GbkPath("none.txt"));
  EXPECT_EQ(none.total, 2u);
  EXPECT_EQ(none.results, 0u);
  EXPECT_FALSE(none.write_failed);
  EXPECT_EQ(none.result_path, GbkPath("none.txt"));
  EXPECT_EQ(ReadFile(Path("none.txt")), "");
  EXPECT_TRUE(desktop.opened().empty());

  // A second run on the same desktop needs its own queued choice; the taken name is refused and
  // its file kept as it was.
  WriteFile(Path("taken.txt"), "old");
  desktop.QueueChoice(GbkPath("input.txt"));
  const DuplicateRun refused =
      RunDuplicateTool(fields, desktop, DuplicateMode::kRemove, GbkPath("taken.txt"));
  EXPECT_TRUE(refused.write_failed);
  EXPECT_TRUE(refused.result_path.empty());
  EXPECT_EQ(ReadFile(Path("taken.txt")), "old");
}

TEST_F(DuplicateToolsTest, AFileTooLargeForTheMemoryEndsTheRunCleanly) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve address space of their own";
#endif
  std::string many;
  // 4,000,000 distinct lines (35 MB): they must all be sorted, which takes
  // about 65 bytes a line. (Copies of a few lines would need far less.)
  for (int i = 0; i < 4000000; ++i) many += std::to_string(10000000 + i) + "\r\n";
  WriteFile(Path("many.txt"), many);
  StatusFields fields;
  testing::FakeDesktop desktop;
  const Text out = NewOutFolder();
  desktop.SetSpecialFolder(Folder::kTemp, out);
  desktop.QueueChoice(GbkPath("many.txt"));
  // Room for the text and a little more, not for sorting its lines.
  long pages = 0;
  // The first field of /proc/self/statm is the process's total virtual size in pages; the 35 MB
  // text is already built and counted in it.
  FILE* statm = fopen("/proc/self/statm", "r");
  ASSERT_NE(statm, nullptr);
  ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
  fclose(statm);
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
  struct rlimit tight = old_limit;
  // The limit is the current size plus 100 MiB; sorting 4,000,000 lines at about 65 bytes each
  // needs about 260 MB, far past it.
  tight.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (100 << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const DuplicateRun run = RunDuplicateTool(fields, desktop, DuplicateMode::kRemove);
  // Restored at once so the checks and later tests can allocate again.
  setrlimit(RLIMIT_AS, &old_limit);
  EXPECT_TRUE(run.out_of_memory);
  // The total is shown before the sort runs out of memory; no "结果数" status follows.
  EXPECT_EQ(fields.statuses, std::vector<std::string>{"总数:4000000"});
  EXPECT_TRUE(desktop.opened().empty());
  EXPECT_TRUE(Names(out).empty());
}

}  // namespace
}  // namespace xiti
