// SPDX-License-Identifier: Apache-2.0
// The files a command writes besides its sheets, as a user names them on the
// command line: what is refused before anything is written, "-" for standard
// output, and the permission bits the files get.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cli/command_test_runner.h"
#include "test_support.h"
#include "toolkit/text.h"

namespace xiti {
namespace {

using testing::G;

constexpr const char* kBank =
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n"
    "一年有几个月?//12//10//11//13\r\n";

// An answered sheet of the bank (no record: marked from its own options).
std::string Sheet() {
  return G(
      "1:水的化学式是?(B)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n"
      "2:中国的首都是?(A)\r\nA:北京  B:上海  C:南京  D:西安  \r\n"
      "3:一年有几个月?(C)\r\nA:10  B:13  C:12  D:11  \r\n");
}

// Every name under folder with what it is: a link's target, a file's bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  if (!std::filesystem::exists(folder)) return entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    std::string what;
    if (e.is_symlink()) {
      what = "link to " + std::filesystem::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      what = "file " + bytes.str();
    } else {
      what = e.is_directory() ? "folder" : "other";
    }
    entries[e.path().string()] = what;
  }
  return entries;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class OutputOptionTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile(Path("bank.txt"), G(kBank));
    ASSERT_EQ(mkdir(Path("cls").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("cls/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("keys").c_str(), 0755), 0);
    WriteFile(Path("cls/answered.txt"), Sheet());
  }
  testing::CommandRun Xiti(const std::string& args) { return testing::RunXitiWords(folder_, args); }
  // With the umask that would make every new file writable by all.
  testing::CommandRun OpenUmask(const std::string& args) { return WithUmask(0, args); }
  // The program inherits this process's umask, set for the run alone.
  testing::CommandRun WithUmask(mode_t mask, const std::string& args) {
    const mode_t before = umask(mask);
    testing::CommandRun run = testing::RunXitiWords(folder_, args);
    umask(before);
    return run;
  }
};

// Each refusal comes before anything is written or marked: the folder, the
// link and its target, the pipe and the record store stay as they were.
TEST_F(OutputOptionTest, RefusedBeforeAnythingIsWritten) {
  WriteFile(Path("target.csv"), "the teacher's own file");
  ASSERT_EQ(symlink("target.csv", Path("link.csv").c_str()), 0);
  ASSERT_EQ(symlink("/dev/stdout", Path("out.csv").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  ASSERT_EQ(link(Path("bank.txt").c_str(), Path("second-name.txt").c_str()), 0);
  WriteFile(Path("lines.txt"), "a\r\nb\r\na\r\n");
  const std::string generate = "generate --bank bank.txt --out cls ";
  const struct {
    const char* what;
    std::string args;
    const char* message;
  } cases[] = {
      {"a link", generate + "--key link.csv", "it is a symbolic link"},
      {"a link to a device", "mark --bank bank.txt --summary out.csv cls", "symbolic link"},
      {"a link, converted", "convert bank.txt --to csv -o link.csv", "symbolic link"},
      {"a device", generate + "--print-key /dev/null",
       "it is not a regular file (a device or a pipe)"},
      {"a device, marking", "mark --bank bank.txt --report /dev/null cls",
       "not a regular file (a device or a pipe)"},
      {"a pipe", generate + "--key-long pipe", "it is not a regular file (a device or a pipe)"},
      {"a pipe, line tool", "remove-dups lines.txt -o pipe",
       "it is not a regular file (a device or a pipe)"},
      {"the bank", generate + "--print bank.txt", "it is an input of this run"},
      {"a second name of the bank", generate + "--print second-name.txt",
       "it is an input of this run"},
      {"the bank, marking", "mark --bank bank.txt --item-stats ./bank.txt cls",
       "it is an input of this run"},
      {"the sheet marked", "mark --bank bank.txt --responses cls/answered.txt cls/answered.txt",
       "it is an input of this run"},
      {"the run's own sheets",
       generate + "--key 'cls/打乱的习题[1].txt' --print-key 'cls/打乱的习题[2].txt'",
       "it is named as a sheet"},
      {"a sheet's name elsewhere", generate + "--key-long 'keys/打乱的习题[12].TXT'",
       "it is named as a sheet"},
      {"a marked sheet's name", "mark --bank bank.txt --summary 已批阅成绩.csv cls",
       "it is named as a sheet"},
      {"a sheet's name, converted", "convert bank.txt --to line -o '打乱的习题[3].txt'",
       "it is named as a sheet"},
      {"the key beside the sheets", generate + "--key cls/key.csv",
       "in the folder the sheets go to"},
      {"the key below the sheets", generate + "--key-long cls/sub/key.csv",
       "in the folder the sheets go to"},
      {"the key in the current folder", "generate --bank bank.txt --print-key key.html",
       "in the folder the sheets go to"},
      {"two on standard output", generate + "--key - --print -", "at most one output"},
      {"two on standard output, marking", "mark --bank bank.txt --summary - --report - cls",
       "at most one output"},
  };
  const auto before = Snapshot(folder_);
  const auto records_before = Snapshot(data_folder_);
  for (const auto& c : cases) {
    const auto r = Xiti(c.args);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(Snapshot(folder_), before) << c.what;
    EXPECT_EQ(Snapshot(data_folder_), records_before) << c.what;
  }
  // The key may go anywhere outside the sheets' folder, the printed sheets
  // into it.
  const auto kept = Xiti(generate + "--key keys/key.csv --print cls/print.html");
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_TRUE(Exists(Path("keys/key.csv")));
  EXPECT_TRUE(Exists(Path("cls/print.html")));
}

// "-" is standard output for every output option: the same bytes as the file
// would hold, and never a file named "-".
TEST_F(OutputOptionTest, DashIsStandardOutput) {
  WriteFile(Path("lines.txt"), "b\r\na\r\nb\r\n");
  const struct {
    const char* what;
    const char* to_file;
    const char* to_dash;
    const char* file;
  } cases[] = {
      {"summary", "mark --again --bank bank.txt --summary s.csv cls",
       "mark --again --dry-run --bank bank.txt --summary - cls", "s.csv"},
      {"report", "mark --again --bank bank.txt --report r.html cls",
       "mark --again --dry-run --bank bank.txt --report - cls", "r.html"},
      {"converted bank", "convert bank.txt --to gift -o bank.gift",
       "convert bank.txt --to gift -o -", "bank.gift"},
      {"line tool", "remove-dups lines.txt -o kept.txt", "remove-dups lines.txt -o -", "kept.txt"},
  };
  // Marked once, so that --again marks the same again, to a file and (dry)
  // to standard output.
  ASSERT_EQ(Xiti("mark --bank bank.txt cls").status, 0);
  for (const auto& c : cases) {
    const auto file = Xiti(c.to_file);
    ASSERT_EQ(file.status, 0) << c.what << "\n" << file.err;
    const std::string bytes = ReadFile(Path(c.file));
    ASSERT_FALSE(bytes.empty()) << c.what;
    const auto dash = Xiti(c.to_dash);
    EXPECT_EQ(dash.status, 0) << c.what << "\n" << dash.err;
    EXPECT_NE(dash.out.find(bytes), std::string::npos) << c.what << "\n" << dash.out;
    EXPECT_EQ(dash.out.find("written to -"), std::string::npos) << c.what;
    EXPECT_FALSE(Exists(Path("-"))) << c.what;
  }
  // The line tool's result alone goes to standard output, its status texts
  // to standard error.
  const auto lines = Xiti("remove-dups lines.txt -o -");
  EXPECT_EQ(lines.out, ReadFile(Path("kept.txt")));
  EXPECT_NE(lines.err.find("结果数:2"), std::string::npos) << lines.err;
  // generate's key: the sheets' names, then the key.
  const auto key = Xiti("--clock 3 generate --bank bank.txt --out cls --key -");
  ASSERT_EQ(key.status, 0) << key.err;
  EXPECT_EQ(key.out.rfind(
                "cls/打乱的习题[1].txt\n\xEF\xBB\xBF文件 sheet,代码 sheet code,答案 key\r\n", 0),
            0u)
      << key.out;
  EXPECT_FALSE(Exists(Path("-")));
}

// Keys are the teacher's alone, class files and printed pages readable by
// all but written by the owner only, whatever the umask; a key written over
// an older one that others could read is made private too.
TEST_F(OutputOptionTest, PermissionBitsOfWhatIsWritten) {
  WriteFile(Path("keys/key.csv"), "an older key");
  ASSERT_EQ(chmod(Path("keys/key.csv").c_str(), 0666), 0);
  const auto generated = OpenUmask(
      "generate --bank bank.txt --out cls --key keys/key.csv --key-long keys/long.csv "
      "--print keys/print.html --print-key keys/book.html");
  ASSERT_EQ(generated.status, 0) << generated.err;
  const auto marked = OpenUmask(
      "mark --bank bank.txt --summary s.csv --item-stats i.csv --responses r.csv --report "
      "r.html cls/answered.txt");
  ASSERT_EQ(marked.status, 0) << marked.err;
  ASSERT_EQ(OpenUmask("convert bank.txt --to aiken -o aiken.txt").status, 0);
  const struct {
    const char* file;
    unsigned mode;
  } cases[] = {
      {"keys/key.csv", 0600},    {"keys/long.csv", 0600}, {"keys/book.html", 0600},
      {"keys/print.html", 0644}, {"s.csv", 0644},         {"i.csv", 0644},
      {"r.csv", 0644},           {"r.html", 0644},        {"aiken.txt", 0644},
  };
  for (const auto& c : cases) EXPECT_EQ(ModeOf(Path(c.file)), c.mode) << c.file;
  // A stricter umask is kept for a class file.
  const auto strict = WithUmask(077, "convert bank.txt --to gift -o g.txt");
  ASSERT_EQ(strict.status, 0) << strict.err;
  EXPECT_EQ(ModeOf(Path("g.txt")), 0600u);
}

}  // namespace
}  // namespace xiti
