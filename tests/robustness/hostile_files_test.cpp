// SPDX-License-Identifier: Apache-2.0
// Hostile files handed to the bank import and to marking: odd bytes, odd line
// ends, huge lines, and paths that are not plain files or that change between
// reading and writing. Each gives its outcome or its message, never a crash
// or a hang, and no user file is lost or left half-written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/displays.h"
#include "marking/marking.h"
#include "small_disk.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

const std::string kZero(1, '\0');
const std::string kMegabyte(1 << 20, 'x');

// text with every from replaced by to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Fields that run an action once, the first time a given field is read.
class HookFields : public testing::MemoryFields {
 public:
  void OnFirstRead(std::string_view name, std::function<void()> action) {
    hook_name_ = name;
    hook_ = std::move(action);
  }
  Text GetFieldText(std::string_view name) override {
    if (hook_ && name == hook_name_) {
      auto action = std::move(hook_);
      hook_ = nullptr;
      action();
    }
    return MemoryFields::GetFieldText(name);
  }

 private:
  std::string hook_name_;
  std::function<void()> hook_;
};

class HostileFilesTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ReplaceBank(nullptr);
  }

  HookFields fields_;
  testing::FakeDesktop desktop_{0};
};

// ---------------------------------------------------------------------------
// Bank files

TEST_F(HostileFilesTest, BankFilesWithOddBytesLineEndsAndSizes) {
  const std::string line = "q//a//b//c//d";
  const std::string chinese_megabyte = Repeat(G("题"), 1 << 19);
  struct Case {
    const char* name;
    std::string bytes;
    const char* status;              // UTF-8
    std::string count;               // the question count afterwards
    std::vector<std::string> lines;  // loaded lines; empty: the built-in bank
    std::string bad_line;            // named in the text area; empty: none
    // UTF-8 line the text area gets when the file was not used; empty: none.
    std::string why = "";
  };
  const Case cases[] = {
      {"0 bytes", "", "已导入默认", "933", {}, "", "bank.txt:文件是空的,已导入默认题库"},
      {"lone lead byte at the end",
       line + "\r\n" + line + "\xB0",
       "可生成习题",
       "2",
       {line, line + "\xB0"},
       ""},
      {"lead byte before a zero byte",
       line + "\r\nr//a//\xB0" + kZero + "//d",
       "题库错误",
       "30",
       {line, "r//a//"},
       "r//a//"},
      {"NUL and 0x1A bytes after the first line",
       line + "\r\n\x1A" + kZero + "r//a",
       "可生成习题",
       "1",
       {line},
       ""},
      {"CR-only line ends", line + "\r" + line + "\r", "可生成习题", "2", {line, line}, ""},
      {"line of 1 MB",
       "q//" + kMegabyte + "//b//c//d\r\n",
       "可生成习题",
       "1",
       {"q//" + kMegabyte + "//b//c//d"},
       ""},
      {"line of 1 MB without a separator",
       line + "\r\n" + chinese_megabyte,
       "题库错误",
       "30",
       {line, chinese_megabyte},
       chinese_megabyte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFields fields;
    WriteFile(Path("bank.txt"), c.bytes);
    desktop_.QueueChoice(GbkPath("bank.txt"));
    ImportBank(fields, desktop_);

    EXPECT_EQ(fields.Utf8(field::提示编辑框), c.status);
    EXPECT_EQ(fields.Utf8(field::抽提数编辑框), c.count);
    const BankPtr bank = CurrentBank();
    if (c.lines.empty()) {
      EXPECT_EQ(bank->Count(), 933u);
    } else {
      EXPECT_EQ(std::vector<std::string>(bank->Lines().begin(), bank->Lines().end()), c.lines);
    }
    const Text area = fields.GetFieldText(field::样本编辑框);
    if (!c.bad_line.empty()) {
      const Text tail = G("\r\n无法分割,错误位置:") + c.bad_line;
      ASSERT_GE(area.size(), tail.size());
      EXPECT_EQ(area.substr(area.size() - tail.size()), tail);  // the whole line
    } else {
      EXPECT_EQ(area, InitialFieldText(field::样本编辑框) + G(c.why));
    }
    // The bank file is only ever read.
    EXPECT_EQ(ReadFile(Path("bank.txt")), c.bytes);
    EXPECT_EQ(ListFolder(), std::vector<std::string>{"bank.txt"});
  }
}

// A dialog answer that names something other than a readable file loads the
// built-in bank, and touches nothing.
TEST_F(HostileFilesTest, BankPathsThatAreNotPlainFiles) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("nowhere.txt", Path("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", Path("loop").c_str()), 0);
  ASSERT_EQ(symlink("folder", Path("to folder").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);  // nobody writes: must not wait
  WriteFile(Path("gone.txt"), "q//a//b//c//d\r\n");
  ASSERT_EQ(unlink(Path("gone.txt").c_str()), 0);  // chosen, then deleted
  const std::vector<std::string> before = ListFolder();
  for (const char* name : {"folder", "dangling", "loop", "to folder", "pipe", "gone.txt"}) {
    SCOPED_TRACE(name);
    testing::MemoryFields fields;
    desktop_.QueueChoice(GbkPath(name));
    ImportBank(fields, desktop_);
    EXPECT_EQ(fields.Utf8(field::提示编辑框), "已导入默认");
    EXPECT_EQ(fields.Utf8(field::抽提数编辑框), "933");
    EXPECT_EQ(CurrentBank()->Count(), 933u);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    EXPECT_EQ(ListFolder(), before);
  }
}

// ---------------------------------------------------------------------------
// Sheet files

constexpr const char* kBank =
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n";
// Question 1 answered right, question 2 wrongly (B for A).
const std::string kQ1 = "1:水的化学式是?(B)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n";
const std::string kQ2 = "2:中国的首都是?(B)\r\nA:北京  B:上海  C:南京  D:西安  \r\n";

class HostileSheetsTest : public HostileFilesTest {
 protected:
  void SetUp() override {
    HostileFilesTest::SetUp();
    ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
    SetLastOpenedPath(Text());
  }

  // Marks the sheet at name through the action of the button, the dialog
  // answering name.
  void MarkChosen(const std::string& name) {
    desktop_.QueueChoice(GbkPath(name));
    MarkAnsweredSheet(fields_, desktop_);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }

  std::string Status() { return fields_.Utf8(field::提示编辑框); }
  std::string Initial(std::string_view name) { return U(InitialFieldText(name)); }
  std::string TextArea() { return fields_.Utf8(field::样本编辑框); }
};

TEST_F(HostileSheetsTest, SheetFilesWithOddBytesLineEndsAndSizes) {
  const std::string all_right = "你的答案全部正确！\r\n";
  const std::string second_wrong = "你的答案:2:B,\r\n正确答案:2:A,\r\n";
  const std::string both = G(kQ1 + kQ2);
  struct Case {
    const char* name;
    std::string bytes;
    std::string report;  // GBK report in front of every original byte; empty: not marked
    const char* status;  // UTF-8 status when not marked
    int question;        // the unrecognised question when not marked
  };
  const Case cases[] = {
      {"0 bytes", "", "", "无法识别题目", 1},
      {"lone lead byte at the end", both + "\xB0", G(second_wrong), "", 0},
      {"zero byte after the first question", G(kQ1) + kZero + G(kQ2), G(all_right), "", 0},
      {"0x1A as the first byte", "\x1A" + both, "", "无法识别题目", 1},
      {"lead byte before a zero byte", G(kQ1) + G("2:中国的首都是?(B)") + "\xB0" + kZero + "\r\n",
       G(all_right), "", 0},
      {"CR-only line ends", ReplaceAll(both, "\r\n", "\r"), G(second_wrong), "", 0},
      {"LF-only line ends", ReplaceAll(both, "\r\n", "\n"), G(second_wrong), "", 0},
      {"options line of 1 MB", G(kQ1).insert(G(kQ1).size() - 2, kMegabyte) + G(kQ2),
       G(second_wrong), "", 0},
      {"question line of 1 MB", "1:" + kMegabyte + "(A)\r\nA:x  \r\n", "", "无法识别答案", 1},
      {"one line of 1 MB", Repeat(G("题"), 1 << 19), "", "无法识别题目", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fields_.SetFieldText(field::提示编辑框, InitialFieldText(field::提示编辑框));
    fields_.SetFieldText(field::样本编辑框, "");
    WriteFile(Path("s.txt"), c.bytes);
    MarkChosen("s.txt");
    if (!c.report.empty()) {
      EXPECT_EQ(ListFolder(), std::vector<std::string>{"已批阅s.txt"});
      EXPECT_EQ(ReadFile(Path("已批阅s.txt")), c.report + c.bytes);
      EXPECT_EQ(Status(), Initial(field::提示编辑框));
      unlink(Path("已批阅s.txt").c_str());
    } else {
      EXPECT_EQ(ListFolder(), std::vector<std::string>{"s.txt"});
      EXPECT_EQ(ReadFile(Path("s.txt")), c.bytes);
      EXPECT_EQ(Status(), c.status);
      const std::string tail = "\r\n无法识别,题目序号:" + std::to_string(c.question);
      EXPECT_TRUE(TextArea().ends_with(tail)) << TextArea();
      unlink(Path("s.txt").c_str());
    }
  }
}

// A sheet path that names no readable file gives no question to mark, and
// nothing is written.
TEST_F(HostileSheetsTest, SheetPathsThatAreNotPlainFiles) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  WriteFile(Path("folder/inside.txt"), "kept");
  ASSERT_EQ(symlink("nowhere.txt", Path("dangling").c_str()), 0);
  ASSERT_EQ(symlink("folder", Path("to folder").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);  // nobody writes: must not wait
  const std::vector<std::string> before = ListFolder();
  for (const char* name : {"folder", "dangling", "to folder", "pipe"}) {
    SCOPED_TRACE(name);
    fields_.SetFieldText(field::提示编辑框, InitialFieldText(field::提示编辑框));
    MarkChosen(name);
    EXPECT_EQ(Status(), "无法识别题目");
    EXPECT_EQ(ListFolder(), before);
    EXPECT_EQ(ReadFile(Path("folder/inside.txt")), "kept");
  }
}

// A sheet that may be read but not written is left exactly as it was. As the
// superuser, who may write any file, the sheet lies on a read-only disk.
TEST_F(HostileSheetsTest, ReadOnlySheetIsLeftAlone) {
  std::string where = folder_;
  std::unique_ptr<testing::SmallDisk> disk;
  if (geteuid() == 0) {
    disk = std::make_unique<testing::SmallDisk>(Path("ro"), 64 * 1024);
    if (!disk->mounted()) GTEST_SKIP() << disk->why_not();
    where = disk->folder();
  }
  const std::string sheet = where + "/s.txt";
  WriteFile(sheet, G(kQ1 + kQ2));
  if (disk) {
    ASSERT_TRUE(disk->MakeReadOnly());
  } else {
    ASSERT_EQ(chmod(sheet.c_str(), 0444), 0);
  }
  desktop_.QueueChoice(G(sheet));
  MarkAnsweredSheet(fields_, desktop_);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  EXPECT_EQ(ReadFile(sheet), G(kQ1 + kQ2));
  EXPECT_FALSE(Exists(where + "/已批阅s.txt"));
  EXPECT_EQ(Status(), "批阅未完成");
  const std::string area = TextArea();
  // The window's text, then the system's reason.
  EXPECT_EQ(area.substr(area.rfind("\r\n")),
            std::string("\r\ns.txt:无法打开并写入,未批阅：") +
                (disk ? "Read-only file system" : "Permission denied"));
  EXPECT_EQ(LastOpenedPath(), G(sheet));  // the run did not end in a write
}

// The sheet changes after it was read and before the report is written:
// marking reads the answer wrappers at that moment, which is the hook.
TEST_F(HostileSheetsTest, SheetChangedBetweenReadingAndWriting) {
  const std::string sheet = G(kQ1 + kQ2);
  const std::string report = G("你的答案:2:B,\r\n正确答案:2:A,\r\n");
  struct Case {
    const char* name;
    std::function<void()> change;
    // Expected folder afterwards: name -> bytes ("<folder>" for a folder,
    // "<link>" for a symbolic link).
    std::vector<std::pair<std::string, std::string>> after;
  };
  const Case cases[] = {
      {"deleted", [this] { ASSERT_EQ(unlink(Path("s.txt").c_str()), 0); }, {}},
      {"replaced by a folder",
       [this] {
         ASSERT_EQ(unlink(Path("s.txt").c_str()), 0);
         ASSERT_EQ(mkdir(Path("s.txt").c_str(), 0755), 0);
       },
       {{"s.txt", "<folder>"}}},
      {"replaced by a link to another file",
       [this] {
         WriteFile(Path("other.txt"), "someone else's file");
         ASSERT_EQ(unlink(Path("s.txt").c_str()), 0);
         ASSERT_EQ(symlink("other.txt", Path("s.txt").c_str()), 0);
       },
       {{"other.txt", "someone else's file"}, {"s.txt", "<link>"}}},
      {"saved again by the pupil",
       [this, sheet] { WriteFile(Path("s.txt"), sheet + "2:more(A)\r\n"); },
       {{"s.txt", sheet + "2:more(A)\r\n"}}},
      {"marked name taken meanwhile",
       [this] { WriteFile(Path("已批阅s.txt"), "another pupil"); },
       {{"s.txt", report + sheet}, {"已批阅s.txt", "another pupil"}}},
  };
  // Chosen in the window (read, judged, then claimed) and named on the
  // command line (claimed, read, judged): the change comes between reading
  // and writing either way.
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"chosen", [this] { MarkChosen("s.txt"); }},
      {"named",
       [this] {
         const MarkingSettings settings = ReadMarkingSettings(fields_);
         MarkSheetFile(fields_, MarkingBankFor(CurrentBank(), settings), settings, G("s.txt"));
       }},
  };
  for (const auto& [way, mark] : ways)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way) + ": " + c.name);
      WriteFile(Path("s.txt"), sheet);
      fields_.OnFirstRead(field::左包裹答案符号, c.change);
      mark();
      std::vector<std::string> names;
      for (const auto& [name, bytes] : c.after) {
        names.push_back(name);
        struct stat st {};
        ASSERT_EQ(lstat(Path(name).c_str(), &st), 0) << name;
        if (bytes == "<folder>") {
          EXPECT_TRUE(S_ISDIR(st.st_mode)) << name;
        } else if (bytes == "<link>") {
          EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        } else {
          EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
          EXPECT_EQ(ReadFile(Path(name)), bytes) << name;
        }
      }
      std::sort(names.begin(), names.end());
      EXPECT_EQ(ListFolder(), names);  // no temporary file either
      std::filesystem::remove_all(folder_ + "/s.txt");
      for (const std::string& n : ListFolder()) std::filesystem::remove_all(Path(n));
    }
}

}  // namespace
}  // namespace xiti
