// SPDX-License-Identifier: Apache-2.0
// Files of 200 MB as a bank and as a sheet: each run ends with its outcome,
// and its memory stays within a few copies of the file. Each run goes on in
// a child process, whose own peak memory the parent then reads; the child
// reports the texts the window would show through a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "bank/bank.h"
#include "marking/marking.h"
#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

constexpr long kFileBytes = 200L << 20;

#if defined(__SANITIZE_ADDRESS__)
// Shadow memory (an eighth of the heap) and the quarantine of freed blocks.
constexpr long kSanitizerShadowPerCopyKb = (kFileBytes / 8) / 1024;
constexpr long kSanitizerSlackKb = 256L << 10;
#else
constexpr long kSanitizerShadowPerCopyKb = 0;
constexpr long kSanitizerSlackKb = 0;
#endif

struct ChildRun {
  bool exited_cleanly = false;
  std::string said;       // what the child wrote to the pipe
  long peak_rss_kb = 0;   // the child's own peak resident memory
  long start_rss_kb = 0;  // the parent's resident memory when it forked
};

long ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs work in a child process; work's text comes back through a pipe.
ChildRun RunInChild(const std::function<std::string()>& work) {
  ChildRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  std::fflush(nullptr);
  run.start_rss_kb = ResidentKb();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    close(fds[0]);
    const std::string said = work();
    size_t done = 0;
    while (done < said.size()) {
      const ssize_t w = write(fds[1], said.data() + done, said.size() - done);
      if (w <= 0) _exit(2);
      done += static_cast<size_t>(w);
    }
    _exit(0);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    run.said.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) == pid) {
    run.exited_cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peak_rss_kb = usage.ru_maxrss;
  }
  return run;
}

class LargeFilesTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's shadow memory is several times the heap; the plain "
                    "and the address-sanitizer builds check these files";
#endif
    TempFolderTest::SetUp();
  }

  // A file of head and then whole copies of line, of at least kFileBytes;
  // gives its size.
  long WriteLines(const std::string& path, const std::string& line, const std::string& head = "") {
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return -1;
    std::string block = head;
    long written = 0;
    while (written < kFileBytes) {
      while (block.size() < (1u << 20)) block += line;
      EXPECT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
      written += static_cast<long>(block.size());
      block.clear();
    }
    EXPECT_EQ(std::fclose(f), 0);
    return written;
  }
  // A file of kFileBytes zero bytes that takes no room on the disk.
  void WriteSparse(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kFileBytes), 0);
    close(fd);
  }
  long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  }
  // A run may hold a few copies of the file, and little else.
  void ExpectBoundedMemory(const ChildRun& run, long copies) {
    const long limit_kb = run.start_rss_kb +
                          copies * (kFileBytes / 1024 + kSanitizerShadowPerCopyKb) + (96L << 10) +
                          kSanitizerSlackKb;
    std::printf("peak memory %ld MB (at the start %ld MB, limit %ld MB)\n", run.peak_rss_kb / 1024,
                run.start_rss_kb / 1024, limit_kb / 1024);
    EXPECT_LE(run.peak_rss_kb, limit_kb);
  }

  // Imports the bank at path in a child: "status|count".
  ChildRun ImportInChild(const std::string& path) {
    return RunInChild([&] {
      testing::MemoryFields fields;
      testing::FakeDesktop desktop;
      desktop.QueueChoice(G(path));
      ImportBank(fields, desktop);
      return fields.Utf8(field::提示编辑框) + "|" + fields.Utf8(field::抽提数编辑框);
    });
  }

  // Marks the sheet at path in a child: "outcome|status".
  ChildRun MarkInChild(const std::string& path) {
    return RunInChild([&] {
      ReplaceBank(std::make_shared<const BankSnapshot>(
          G("水的化学式是?//H2O//CO2//O2//NaCl\r\n中国的首都是?//北京//上海//南京//西安\r\n")));
      testing::MemoryFields fields;
      const MarkingSettings settings = ReadMarkingSettings(fields);
      const MarkResult r =
          MarkSheetFile(fields, MarkingBankFor(CurrentBank(), settings), settings, G(path));
      return std::to_string(static_cast<int>(r.outcome)) + "|" + fields.Utf8(field::提示编辑框);
    });
  }
};

TEST_F(LargeFilesTest, BankOf200MegabytesLoads) {
  const std::string line =
      G("这道题的题目有一百个字节左右,它的答案在第一个?//正确的答案//错误一//错误二//错误三\r\n");
  const long size = WriteLines(Path("bank.txt"), line);
  const ChildRun run = ImportInChild(Path("bank.txt"));
  ASSERT_TRUE(run.exited_cleanly);
  EXPECT_EQ(run.said, "可生成习题|" + std::to_string(size / static_cast<long>(line.size())));
  ExpectBoundedMemory(run, 2);
  EXPECT_EQ(FileSize(Path("bank.txt")), size);
}

TEST_F(LargeFilesTest, SparseBankOf200MegabytesReadsAsNothing) {
  WriteSparse(Path("bank.txt"));
  const ChildRun run = ImportInChild(Path("bank.txt"));
  ASSERT_TRUE(run.exited_cleanly);
  EXPECT_EQ(run.said, "已导入默认|933");
  ExpectBoundedMemory(run, 2);
}

// Two answered questions, then one unpaired line that fills 200 MB: the
// questions are marked and every byte is kept behind the report.
TEST_F(LargeFilesTest, SheetOf200MegabytesIsMarkedWhole) {
  const std::string head =
      G("1:水的化学式是?(B)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n"
        "2:中国的首都是?(B)\r\nA:北京  B:上海  C:南京  D:西安  \r\n");
  const long size = WriteLines(Path("s.txt"), "0123456789abcdef", head);
  const ChildRun run = MarkInChild(Path("s.txt"));
  ASSERT_TRUE(run.exited_cleanly);
  EXPECT_EQ(run.said, std::to_string(static_cast<int>(MarkOutcome::kMarked)) + "|" +
                          U(InitialFieldText(field::提示编辑框)));
  ExpectBoundedMemory(run, 3);
  const std::string report = G("你的答案:2:B,\r\n正确答案:2:A,\r\n");
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"已批阅s.txt"});
  const std::string marked = ReadFile(Path("已批阅s.txt"));
  ASSERT_EQ(static_cast<long>(marked.size()), static_cast<long>(report.size()) + size);
  EXPECT_EQ(marked.compare(0, report.size() + head.size(), report + head), 0);
  EXPECT_EQ(marked.substr(marked.size() - 16), "0123456789abcdef");
}

TEST_F(LargeFilesTest, SparseSheetOf200MegabytesIsLeftAlone) {
  WriteSparse(Path("s.txt"));
  const ChildRun run = MarkInChild(Path("s.txt"));
  ASSERT_TRUE(run.exited_cleanly);
  EXPECT_EQ(run.said,
            std::to_string(static_cast<int>(MarkOutcome::kUnrecognisedQuestion)) + "|无法识别题目");
  ExpectBoundedMemory(run, 2);
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"s.txt"});
  EXPECT_EQ(FileSize(Path("s.txt")), kFileBytes);
}

}  // namespace
}  // namespace xiti
