// `xiti generate` as a user runs it from a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "bank/bank.h"
#include "cli/command_test_runner.h"
#include "test_support.h"
#include "toolkit/text.h"

namespace xiti {
namespace {

using testing::G;

constexpr const char* kBank =
    "美国的国鸟是?//秃鹰//游隼//鹦鹉//鹈鹕\r\n"
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n"
    "一年有几个月?//12//10//11//13\r\n";

class GenerateCommandTest : public testing::TempFolderTest {
 protected:
  testing::CommandRun Xiti(const std::string& args) { return testing::RunXitiIn(folder_, args); }
};

TEST_F(GenerateCommandTest, WritesSheetsAndPrintsTheirPaths) {
  WriteFile(Path("bank.txt"), G(kBank));
  ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
  const auto r = Xiti("--clock 77 --sheets 2 --questions 3 generate --bank bank.txt --out out");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "out/打乱的习题[1].txt\nout/打乱的习题[2].txt\n");
  for (const char* name : {"out/打乱的习题[1].txt", "out/打乱的习题[2].txt"}) {
    const TextList lines = SplitText(ReadFile(Path(name)), "\r\n");
    ASSERT_EQ(lines.size(), 6u) << name;
    EXPECT_EQ(lines[0].substr(0, 2), "1:");
    EXPECT_EQ(lines[1].substr(0, 2), "A:");
  }
  // A fixed clock makes the same sheets again.
  const std::string first = ReadFile(Path("out/打乱的习题[1].txt"));
  ASSERT_EQ(Xiti("--clock 77 --sheets 2 --questions 3 generate --bank bank.txt --out out/").status,
            0);
  EXPECT_EQ(ReadFile(Path("out/打乱的习题[1].txt")), first);
}

TEST_F(GenerateCommandTest, BuiltInBankWholeIntoTheCurrentFolder) {
  const auto r = Xiti("--preset 3 generate");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "打乱的习题[1].txt\n");
  const TextList lines = SplitText(ReadFile(Path("打乱的习题[1].txt")), "\r\n");
  const size_t bank_lines = SplitText(Text(DefaultBankBytes()), "\r\n").size();
  EXPECT_EQ(lines.size(), 2 * bank_lines);
  EXPECT_EQ(lines[1].substr(0, 3), G("①:"));
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), "[]");
}

TEST_F(GenerateCommandTest, Failures) {
  WriteFile(Path("bank.txt"), G(kBank));
  WriteFile(Path("short.txt"), G("q//a//b//c//d\r\nr//a//b\r\n"));
  WriteFile(Path("empty.txt"), "");
  const struct {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"generate extra", 2, "takes no arguments"},
      {"--sheets -1 generate", 2, "--sheets"},
      {"--questions 0 generate", 2, "--questions"},
      {"--sheets 99999999999 generate", 2, "--sheets takes a plain decimal number"},
      {"--sheets 2147483648 generate", 2, "--sheets takes a plain decimal number"},
      {"--sheets 3x generate", 2, "--sheets takes a plain decimal number"},
      {"--sheets 1e3 generate", 2, "--sheets takes a plain decimal number"},
      {"--sheets +2 generate", 2, "--sheets takes a plain decimal number"},
      {"--sheets ３ generate", 2, "--sheets takes a plain decimal number"},
      {"--questions ' 5' generate", 2, "--questions takes a plain decimal number"},
      {"generate --bank missing.txt", 1, "no such file"},
      {"generate --bank empty.txt", 1, "holds no text"},
      {"generate --bank short.txt", 1, "无法分割,错误位置:r//a//b"},
      {"generate --bank bank.txt --out nowhere", 1, "no such folder"},
  };
  for (const auto& c : cases) {
    const auto r = Xiti(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"bank.txt", "empty.txt", "short.txt"}));

  // A sheet that may not be replaced: none is written.
  const struct {
    const char* how;
    std::function<void()> make;
    const char* message;
  } blocked[] = {
      {"a folder", [this] { ASSERT_EQ(mkdir(Path("打乱的习题[2].txt").c_str(), 0755), 0); },
       "打乱的习题[2].txt:不是普通文件,不能覆盖"},
      {"answered",
       [this] { WriteFile(Path("打乱的习题[2].txt"), G("1:水的化学式是?(C)\r\nA:1  \r\n")); },
       "打乱的习题[2].txt:已填写答案,不能覆盖"},
      {"read-only",
       [this] {
         WriteFile(Path("打乱的习题[2].txt"), G("1:水的化学式是?()\r\nA:1  \r\n"));
         ASSERT_EQ(chmod(Path("打乱的习题[2].txt").c_str(), 0444), 0);
       },
       "打乱的习题[2].txt:是只读文件,不能覆盖"},
  };
  for (const auto& b : blocked) {
    SCOPED_TRACE(b.how);
    std::filesystem::remove_all(Path("打乱的习题[2].txt"));
    b.make();
    const auto r = Xiti("--sheets 3 generate --bank bank.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("xiti: no sheet written: ") + b.message + "\n");
    EXPECT_FALSE(Exists(Path("打乱的习题[1].txt")));
  }
}

}  // namespace
}  // namespace xiti
