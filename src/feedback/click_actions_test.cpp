// SPDX-License-Identifier: Apache-2.0
#include "feedback/click_actions.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "bank/bank.h"
#include "feedback/named_files.h"
#include "feedback/outcome_texts.h"
#include "records/sheet_records.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "update/update.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

// Two questions, each followed by four answers after "//"; the marking test below expects 2 and
// 12, the first answer of each, to be the right ones.
constexpr const char* kBank = "一加一等于几?//2//3//4//5\r\n一年有几个月?//12//10//11//13\r\n";

// The update tests below never reach a download.
class UnusedHost : public ConnectionHost {
 public:
  // The update tests never let a task run, so any connection handed here fails the test.
  void Adopt(int, std::shared_ptr<ConnectionEvents>, ConnectionLimits) override { ADD_FAILURE(); }
};

// Counts non-overlapping occurrences by moving past each match, so Count("aaaa", "aa") is 2, not
// 3.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

// Each test starts with the two-question bank and a known status, so a test can tell whether a
// click changed the status. TearDown clears the bank so that no later test finds it.
class ClickActionsTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
    fields_.SetUtf8(field::提示编辑框, "可生成习题");
  }
  void TearDown() override {
    ReplaceBank(nullptr);
    TempFolderTest::TearDown();
  }

  std::string Status() { return fields_.Utf8(field::提示编辑框); }
  std::string Area() { return fields_.Utf8(field::样本编辑框); }

  testing::MemoryFields fields_;
  testing::FakeDesktop desktop_;
  // Declared after fields_ because it holds fields_, and members are built in declaration order.
  Progress progress_{fields_};
  UnusedHost host_;
};

// Question 1 is answered B (right) and question 2 is answered A (C is right), so the report lists
// only question 2.
TEST_F(ClickActionsTest, ASuccessfulMarkingShowsItsStatusReportAndNewName) {
  WriteFile(Path("卷.txt"), G("1:一加一等于几?(B)\r\nA:3  B:2  C:4  D:5  \r\n"
                              "2:一年有几个月?(A)\r\nA:10  B:11  C:12  D:13  \r\n"));
  desktop_.QueueChoice(GbkPath("卷.txt"));
  MarkClick(fields_, desktop_, progress_);
  EXPECT_EQ(Status(), "已批阅");
  EXPECT_EQ(Area(), "你的答案:2:A,\r\n正确答案:2:C,\r\n已改名为:已批阅卷.txt\r\n");
  EXPECT_TRUE(Exists(Path("已批阅卷.txt")));
  EXPECT_FALSE(progress_.Busy());
}

// No choice is queued, so the dialog is cancelled and neither field changes. A file without
// questions then gets the status that says so, and the progress ends.
TEST_F(ClickActionsTest, AMarkingThatMarksNothingLeavesNoProgressBehind) {
  const std::string area = Area();
  MarkClick(fields_, desktop_, progress_);  // cancelled
  EXPECT_EQ(Status(), "可生成习题");
  EXPECT_EQ(Area(), area);

  WriteFile(Path("坏.txt"), G("没有题目\r\n"));
  desktop_.QueueChoice(GbkPath("坏.txt"));
  MarkClick(fields_, desktop_, progress_);
  EXPECT_EQ(Status(), "无法识别题目");
  EXPECT_FALSE(progress_.Busy());
}

// Two generated sheets give two codes on the printable page. 18 is the length of `<div
// class="code">`, so each code is the text from there to the next '<'.
TEST_F(ClickActionsTest, TypedAnswersChosenForMarkingMarkTheirRowsAsAClass) {
  fields_.SetUtf8(field::生成数编辑框, "2");
  GenerateClick(fields_, desktop_, progress_, CurrentDirectory());
  const std::string printed = ReadFile(Path("可打印的习题.html"));
  std::vector<std::string> codes;
  for (size_t at = 0; (at = printed.find("<div class=\"code\">", at)) != std::string::npos;) {
    at += 18;
    codes.push_back(printed.substr(at, printed.find('<', at) - at));
  }
  ASSERT_EQ(codes.size(), 2u);
  std::string mistyped = codes[1];
  // Changing the last character to X, or to Y if it already is X, gives a code whose check
  // character fails.
  mistyped.back() = mistyped.back() == 'X' ? 'Y' : 'X';
  const std::string typed =
      "name,sheet code,answers\r\n张三," + codes[0] + ",--\r\n李四," + mistyped + ",AB\r\n";
  WriteFile(Path("答案.csv"), typed);
  // Taken before the click so that only the class report it opens is counted.
  const size_t opened = desktop_.opened().size();
  desktop_.QueueChoice(GbkPath("答案.csv"));
  MarkClick(fields_, desktop_, progress_);

  EXPECT_EQ(Status(), "批阅未完成") << Area();
  EXPECT_NE(Area().find("答案.csv 第3行(李四):习题代码\"" + mistyped +
                        "\"的校验字符不符(有字符输错,或相邻两个字符颠倒),未批阅\r\n"),
            std::string::npos)
      << Area();
  EXPECT_NE(Area().find("已写入:成绩.csv 题目分析.csv 班级报告.html"), std::string::npos);
  EXPECT_NE(ReadFile(Path("成绩.csv")).find("张三"), std::string::npos);
  EXPECT_EQ(desktop_.opened().size(), opened + 1);
  EXPECT_EQ(desktop_.opened().back(), GbkPath("班级报告.html"));
  // The answers file is only read.
  EXPECT_EQ(ReadFile(Path("答案.csv")), typed);
  EXPECT_FALSE(progress_.Busy());

  // With the records off there is nothing to mark typed answers against.
  testing::SetVariable("XITI_NO_RECORDS", "1");
  desktop_.QueueChoice(GbkPath("答案.csv"));
  MarkClick(fields_, desktop_, progress_);
  testing::SetVariable("XITI_NO_RECORDS", nullptr);
  EXPECT_EQ(Status(), "批阅未完成");
  EXPECT_TRUE(Area().starts_with("答案.csv:出题记录已关闭,无法按习题代码批阅,未批阅\r\n"))
      << Area();
  EXPECT_EQ(ReadFile(Path("答案.csv")), typed);
  // Only the column names: no pupil to mark.
  WriteFile(Path("空.csv"), "姓名,代码,答案\r\n");
  desktop_.QueueChoice(GbkPath("空.csv"));
  MarkClick(fields_, desktop_, progress_);
  EXPECT_EQ(Status(), "批阅未完成");
  EXPECT_TRUE(Area().starts_with("空.csv:没有学生的答案行,未批阅\r\n")) << Area();
}

// The listener sees the status each time the busy state changes. A cancelled click never becomes
// busy, though it still writes its own status.
TEST_F(ClickActionsTest, DuplicateToolsShowProcessingOnlyWhileTheyRun) {
  WriteFile(Path("行.txt"), "a\r\nb\r\na\r\n");
  std::vector<std::string> seen;
  progress_.SetBusyListener([&] { seen.push_back(Status()); });
  desktop_.QueueChoice(GbkPath("行.txt"));
  DuplicatesClick(fields_, desktop_, progress_, DuplicateMode::kExtract);
  EXPECT_EQ(seen, (std::vector<std::string>{"正在处理…", "结果数:2"}));

  seen.clear();
  DuplicatesClick(fields_, desktop_, progress_, DuplicateMode::kRemove);  // cancelled
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Status(), "总数:0");
}

#ifndef _WIN32
// A chosen file larger than the memory the program may use: the click ends
// with the status, the text area and one message saying so, and the file is
// left as it was. Run in a child process under an address-space limit
// (fork and setrlimit: Linux only).
TEST_F(ClickActionsTest, AFileTooLargeForMemoryIsSaidNotFatal) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve address space of their own";
#endif
  // 300 MiB each, made with ftruncate without writing the bytes, well beyond the 100 MiB of room
  // the child gets.
  constexpr off_t kBytes = 300L << 20;
  for (const char* name : {"卷.txt", "行.txt"}) {
    const int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kBytes), 0);
    close(fd);
  }
  // Temporary files then land in the test folder, where the final count of its entries would show
  // any that were left.
  desktop_.SetSpecialFolder(Folder::kTemp, GbkPath(""));
  const std::string text = "所选文件太大,内存放不下,未作任何改动。\r\n";
  const std::string bank_text = "所选题库文件太大,内存放不下,已改用默认题库。";
  // Each expected string joins, with "|": the status, the text area, the number of messages, the
  // first message, and whether progress is still busy.
  const struct {
    std::function<void()> click;
    std::string said;  // status|area|messages|first message|progress
  } cases[] = {
      {[&] {
         desktop_.QueueChoice(GbkPath("卷.txt"));
         MarkClick(fields_, desktop_, progress_);
       },
       "内存不足|" + text + "|1|" + text + "|idle"},
      {[&] {
         desktop_.QueueChoice(GbkPath("行.txt"));
         DuplicatesClick(fields_, desktop_, progress_, DuplicateMode::kRemove);
       },
       "内存不足|" + text + "|1|" + text + "|idle"},
      // The built-in bank is loaded instead, as for a file read as empty.
      {[&] {
         desktop_.QueueChoice(GbkPath("卷.txt"));
         ImportBank(fields_, desktop_);
         // The built-in bank is told apart by its size (more than 900 lines), and only the text
         // area's last line, the bank's own message, is compared.
         fields_.SetUtf8(field::提示编辑框,
                         CurrentBank()->Lines().size() > 900 ? "built-in" : "other");
         const std::string area = Area();
         fields_.SetUtf8(field::样本编辑框, area.substr(area.rfind('\n') + 1));
       },
       "built-in|" + bank_text + "|1|" + bank_text + "|idle"},
  };
  // Each case runs in a forked child, so the memory limit and whatever the click leaves behind
  // stay out of this process and out of the later cases.
  for (const auto& [click, expected] : cases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Flushed first so that output buffered before the fork is not written a second time by the
    // child.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      // Room for what the process holds now and a little more, not for the file.
      long pages = 0;
      // The first field of /proc/self/statm is the process's whole size in pages. For example,
      // 50,000 pages of 4096 bytes is about 195 MiB, which gives a limit near 295 MiB.
      FILE* statm = std::fopen("/proc/self/statm", "r");
      // Exit codes 120 to 122 tell which setup step failed; the parent accepts only 0.
      if (!statm || std::fscanf(statm, "%ld", &pages) != 1) _exit(120);
      std::fclose(statm);
      const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (100 << 20);
      const rlimit tight{limit, limit};
      if (setrlimit(RLIMIT_AS, &tight) != 0) _exit(121);
      // The click runs under the limit, so reading the 300 MiB file fails with std::bad_alloc
      // instead of succeeding.
      click();
      const std::vector<testing::FakeDesktop::Message> shown = desktop_.messages();
      const std::string said = Status() + "|" + Area() + "|" + std::to_string(shown.size()) + "|" +
                               (shown.empty() ? "" : U(shown[0].text)) + "|" +
                               (progress_.Busy() ? "busy" : "idle");
      // A short write exits with 122 so that a truncated result is never compared.
      if (write(fds[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) _exit(122);
      _exit(0);
    }
    // The parent closes its write end, so read sees end of file once the child exits; otherwise
    // the loop would wait forever.
    close(fds[1]);
    std::string said;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
      said.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said, expected);
  }
  // Neither file was truncated or rewritten by the failed clicks.
  for (const char* name : {"卷.txt", "行.txt"}) {
    EXPECT_EQ(std::filesystem::file_size(Path(name)), static_cast<uintmax_t>(kBytes));
  }
  // Only the two large files remain: no sheet, renamed file or temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            2);
}
#endif

TEST_F(ClickActionsTest, GenerationNamesTheFolderOfTheSheetsAndTheirPrintablePage) {
  fields_.SetUtf8(field::生成数编辑框, "2");
  GenerateClick(fields_, desktop_, progress_, CurrentDirectory());
  EXPECT_EQ(Status(), "生成完毕2");
  const std::string page = folder_ + "/可打印的习题.html";
  // Paths as this system writes them (see ShownPathText).
  EXPECT_EQ(Area(), "已生成2份习题,保存在文件夹:\r\n" + U(ShownPathText(G(folder_ + "/"))) +
                        "\r\n可打印的习题(双击此行打开):" + U(ShownPathText(G(page))) + "\r\n");
  // Two sheets are not opened, nor the page until asked for.
  EXPECT_EQ(desktop_.opened(), std::vector<Text>{});
  const std::string printed = ReadFile(page);
  EXPECT_EQ(Count(printed, "<section class=\"sheet\">"), 2u);
  EXPECT_EQ(Count(printed, "一加一等于几?"), 2u);
  const std::string area = Area();
  // A position at the very end of the text area picks out the page's line, as a double-click there
  // would, and opens the page.
  EXPECT_TRUE(OpenFileNamedAt(desktop_, G(area), G(area).size()));
  EXPECT_EQ(desktop_.opened().back(), ShownPathText(GbkPath("可打印的习题.html")));

  // Without records the page is printed all the same, without codes.
  testing::SetVariable("XITI_NO_RECORDS", "1");
  fields_.SetUtf8(field::生成数编辑框, "1");
  GenerateClick(fields_, desktop_, progress_, CurrentDirectory());
  testing::SetVariable("XITI_NO_RECORDS", nullptr);
  EXPECT_TRUE(Area().ends_with("可打印的习题(双击此行打开):" + U(ShownPathText(G(page))) + "\r\n"))
      << Area();
  EXPECT_EQ(Count(ReadFile(page), "<section class=\"sheet\">"), 1u);
  EXPECT_EQ(Count(ReadFile(page), "<div class=\"code\"></div>"), 1u);

  // No bank: the click imports one (cancelled: the built-in bank) and
  // writes no sheet.
  ReplaceBank(nullptr);
  fields_.SetUtf8(field::样本编辑框, "");
  GenerateClick(fields_, desktop_, progress_, CurrentDirectory());
  EXPECT_EQ(Area(), "");
}

// Every status a generation shows, in order.
class StatusLog final : public Fields {
 public:
  explicit StatusLog(Fields& inner) : inner_(inner) {}
  Text GetFieldText(std::string_view name) override { return inner_.GetFieldText(name); }
  void SetFieldText(std::string_view name, std::string_view text) override {
    if (name == field::提示编辑框) shown.push_back(GbkToUtf8(text));
    inner_.SetFieldText(name, text);
  }
  void AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) override {
    inner_.AppendFieldTexts(name, texts);
  }
  std::vector<std::string> shown;

 private:
  Fields& inner_;
};

// Three sheets count from 0/3 up to 3/3, and then the last sheet's own status returns; one sheet
// shows only the processing status before its own.
TEST_F(ClickActionsTest, SeveralSheetsAreCountedInTheStatusOneIsNot) {
  struct Case {
    const char* count;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"3", {"生成0/3", "生成1/3", "生成2/3", "生成3/3", "生成完毕3"}},
      {"1", {"正在处理…", "生成完毕1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    fields_.SetUtf8(field::生成数编辑框, c.count);
    StatusLog log(fields_);
    // A Progress over the log, so that the statuses it writes itself are logged too.
    Progress progress(log);
    GenerateClick(log, desktop_, progress, CurrentDirectory());
    EXPECT_EQ(log.shown, c.shown);
    EXPECT_FALSE(progress.Busy());
  }
}

// "0" is taken as one sheet. Each case gets a fresh desktop, so opened() lists only that case's
// files.
TEST_F(ClickActionsTest, OnlyASingleSheetIsOpenedAfterGeneration) {
  struct Case {
    const char* count;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"1", {"打乱的习题[1].txt"}},
      {"0", {"打乱的习题[1].txt"}},  // taken as 1
      {"2", {}},
      {"40", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    testing::FakeDesktop desktop;
    fields_.SetUtf8(field::生成数编辑框, c.count);
    GenerateClick(fields_, desktop, progress_, CurrentDirectory());
    std::vector<Text> expected;
    for (const std::string& name : c.opened) expected.push_back(GbkPath(name));
    EXPECT_EQ(desktop.opened(), expected);
    EXPECT_TRUE(Exists(Path("打乱的习题[1].txt")));
    // The text area names the folder where the sheets are.
    EXPECT_TRUE(Area().starts_with("已生成")) << Area();
    EXPECT_NE(Area().find(U(ShownPathText(G(folder_ + "/"))) + "\r\n"), std::string::npos)
        << Area();
  }
}

// A file stands where the records folder should be, so the records can be neither written nor
// read.
TEST_F(ClickActionsTest, RecordsThatCannotBeUsedStopAClickAndLeftOutFilesAreSaid) {
  // A file where the records folder should be: nothing is generated or
  // marked, and the text area says why.
  std::filesystem::create_directories(data_folder_);
  WriteFile(data_folder_ + "/records", "not a folder");
  const std::string why = "the records folder " + data_folder_ + "/records is not used: a ";
  GenerateClick(fields_, desktop_, progress_, CurrentDirectory());
  EXPECT_EQ(Status(), "未生成习题");
  EXPECT_NE(Area().find("\r\n未生成习题: 出题记录无法保存: " + why), std::string::npos) << Area();
  EXPECT_FALSE(Exists(Path("打乱的习题[1].txt")));
  const std::string sheet = G("1:一加一等于几?(B)\r\nA:3  B:2  C:4  D:5  \r\n");
  WriteFile(Path("卷.txt"), sheet);
  // Nothing is queued, yet the click stops before any dialog, so the sheet is left unchanged.
  MarkClick(fields_, desktop_, progress_);  // no file is asked for
  EXPECT_EQ(Status(), "批阅未完成");
  EXPECT_NE(Area().find("\r\n未批阅: 出题记录无法读取: " + why), std::string::npos) << Area();
  EXPECT_EQ(ReadFile(Path("卷.txt")), sheet);
  EXPECT_FALSE(progress_.Busy());

  // A damaged run is left out and named after the marking's report.
  Remove(data_folder_ + "/records");
  GenerateClick(fields_, desktop_, progress_, CurrentDirectory());
  ASSERT_EQ(Status(), "生成完毕1");
  std::string run;
  for (const auto& entry : std::filesystem::directory_iterator(data_folder_ + "/records")) {
    if (entry.path().extension() == ".run") {
      run = data_folder_ + "/records/" + entry.path().filename().string();
    }
  }
  ASSERT_FALSE(run.empty());
  WriteFile(run, ReadFile(run) + "tail\n");
  desktop_.QueueChoice(GbkPath("打乱的习题[1].txt"));
  MarkClick(fields_, desktop_, progress_);
  EXPECT_TRUE(Exists(Path("已批阅打乱的习题[1].txt")));
  EXPECT_TRUE(Area().ends_with("\r\n出题记录中未用的文件: " + run +
                               ": line 6 is not part of a run record; this run is not used"))
      << Area();
}

// The starter keeps each task without running it, so the first update stays running for the second
// click.
TEST_F(ClickActionsTest, AClickWhileAnUpdateRunsStartsNothingAndSaysSo) {
  std::vector<std::function<void()>> started;
  TaskStarter keep = [&](std::function<void()> task) {
    started.push_back(std::move(task));
    return true;
  };
  fields_.SetUtf8(field::样本编辑框, "第一行");
  UpdateClick(fields_, desktop_, host_, progress_, keep);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(Status(), "检查更新…");
  EXPECT_TRUE(progress_.Busy());
  UpdateClick(fields_, desktop_, host_, progress_, keep);
  EXPECT_EQ(started.size(), 1u);
  // "第一行" does not end a line, so the notice is put on a new one.
  EXPECT_EQ(Area(), "第一行\r\n" + U(UpdateAlreadyRunningLine()));

  // A task that cannot start frees the update and the status at once.
  FinishUpdate();
  progress_.End();
  EXPECT_EQ(Status(), "可生成习题");
  // A starter that returns false makes UpdateClick end the update and the progress itself, so the
  // status from before is shown again.
  UpdateClick(fields_, desktop_, host_, progress_, [](std::function<void()>) { return false; });
  EXPECT_FALSE(UpdateRunning());
  EXPECT_FALSE(progress_.Busy());
  EXPECT_EQ(Status(), "可生成习题");
}

}  // namespace
}  // namespace xiti
