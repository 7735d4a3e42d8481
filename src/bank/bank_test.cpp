// SPDX-License-Identifier: Apache-2.0
#include "bank/bank.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/random.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

// The sample that a failing validation shows with the initial settings at
// clock 0 (option order 3, 2, 5, 4), before the line naming the bad line.
const char kInitialSample[] =
    "可分割样式:题目//正确答案1//错误2//错误3//错误4//\r\n"
    "分割后结果:题目()\r\n"
    "A:错误2  B:正确答案1  C:错误4  D:错误3  ";

// A byte string from a literal that may hold zero bytes.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

size_t DefaultLineCount() { return SplitTextViews(DefaultBankBytes(), "\r\n").size(); }

TextList LoadedLines() {
  const BankPtr bank = CurrentBank();
  return TextList(bank->Lines().begin(), bank->Lines().end());
}

class BankTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ReplaceBank(nullptr);
    SetReseedOffset(0);
  }

  testing::MemoryFields fields_;
  testing::FakeDesktop desktop_{0};
};

TEST_F(BankTest, ImportOutcomes) {
  enum Source { kFile, kCancel, kMissing };
  struct Case {
    const char* name;
    Source source;
    std::string bytes;     // the file's content (kFile)
    const char* labels;    // UTF-8; nullptr keeps the initial labels
    const char* status;    // UTF-8
    std::string count;     // question count afterwards; "default" = the built-in line count
    TextList lines;        // loaded lines; empty = the built-in bank
    const char* bad_line;  // UTF-8 line named in the text area; nullptr: area untouched
    const char* sample = kInitialSample;  // the sample in front of it
    // UTF-8 line added to the text area when the chosen file was not used.
    const char* why = nullptr;
  };
  const Case cases[] = {
      {"valid file",
       kFile,
       "q//a//b//c//d\r\n",
       nullptr,
       "可生成习题",
       "1",
       {"q//a//b//c//d"},
       nullptr},
      {"valid file, two lines, no final line end",
       kFile,
       "q//a//b//c//d\r\nr//a//b//c//d//e",
       nullptr,
       "可生成习题",
       "2",
       {"q//a//b//c//d", "r//a//b//c//d//e"},
       nullptr},
      {"second line end gives an empty bad line",
       kFile,
       "q//a//b//c//d\r\n\r\n",
       nullptr,
       "题库错误",
       "30",
       {"q//a//b//c//d", ""},
       ""},
      {"a short line",
       kFile,
       "q//a//b//c//d\r\nshort//a\r\n",
       nullptr,
       "题库错误",
       "30",
       {"q//a//b//c//d", "short//a"},
       "short//a"},
      {"LF-only file has a line per question",
       kFile,
       "q//a//b//c//d\nr//a//b//c//d\ns//a//b//c//d\n",
       nullptr,
       "可生成习题",
       "3",
       {"q//a//b//c//d", "r//a//b//c//d", "s//a//b//c//d"},
       nullptr},
      {"CR-only and mixed line ends",
       kFile,
       "q//a//b//c//d\rr//a//b//c//d\r\ns//a//b//c//d",
       nullptr,
       "可生成习题",
       "3",
       {"q//a//b//c//d", "r//a//b//c//d", "s//a//b//c//d"},
       nullptr},
      {"read stops at a zero byte",
       kFile,
       Bytes("q//a//b//c//d\r\nr//a\0//b//c//d"),
       nullptr,
       "题库错误",
       "30",
       {"q//a//b//c//d", "r//a"},
       "r//a"},
      {"read stops at 0x1A",
       kFile,
       "q//a//b//c//d\r\n\x1Ar//a//b",
       nullptr,
       "可生成习题",
       "1",
       {"q//a//b//c//d"},
       nullptr},
      {"dialog cancelled", kCancel, "", nullptr, "已导入默认", "default", {}, nullptr},
      {"missing file",
       kMissing,
       "",
       nullptr,
       "已导入默认",
       "default",
       {},
       nullptr,
       nullptr,
       "no such bank.txt:文件不存在或无法访问,已导入默认题库"},
      {"empty file",
       kFile,
       "",
       nullptr,
       "已导入默认",
       "default",
       {},
       nullptr,
       nullptr,
       "bank.txt:文件是空的,已导入默认题库"},
      {"file starting with a zero byte",
       kFile,
       Bytes("\0q//a//b//c//d"),
       nullptr,
       "已导入默认",
       "default",
       {},
       nullptr,
       nullptr,
       "bank.txt:文件以零字节开头,不是文本,已导入默认题库"},
      {"labels emptied: every non-empty line passes",
       kFile,
       "x\r\nyy\r\n",
       "",
       "可生成习题",
       "2",
       {"x", "yy"},
       nullptr},
      {"labels emptied: an empty line still fails",
       kFile,
       "x\r\n\r\nyy",
       "",
       "题库错误",
       "30",
       {"x", "", "yy"},
       "",
       "可分割样式:题目//\r\n分割后结果:题目()\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFields fields;
    testing::FakeDesktop desktop(0);
    SetReseedOffset(0);
    if (c.labels) fields.SetUtf8(field::题标编辑框, c.labels);
    const std::string path = Path("bank.txt");
    if (c.source == kFile) {
      WriteFile(path, c.bytes);
      desktop.QueueChoice(Utf8ToGbk(path));
    } else if (c.source == kMissing) {
      desktop.QueueChoice(Utf8ToGbk(Path("no such bank.txt")));
    }
    const Text area_before = fields.GetFieldText(field::样本编辑框);

    ImportBank(fields, desktop);

    ASSERT_EQ(desktop.prompts().size(), 1u);
    EXPECT_EQ(U(desktop.prompts()[0]), "生成,核对习题答案使用.取消为默认题库.");
    EXPECT_EQ(fields.Utf8(field::提示编辑框), c.status);
    const size_t loaded = CurrentBank()->Count();
    if (c.lines.empty()) {
      EXPECT_EQ(loaded, DefaultLineCount());
      EXPECT_EQ(CurrentBank()->Line(1), SplitTextViews(DefaultBankBytes(), "\r\n")[0]);
    } else {
      EXPECT_EQ(LoadedLines(), c.lines);
    }
    const std::string want_count =
        c.count == "default" ? std::to_string(DefaultLineCount()) : c.count;
    EXPECT_EQ(fields.Utf8(field::抽提数编辑框), want_count);
    if (c.bad_line) {
      EXPECT_EQ(fields.Utf8(field::样本编辑框),
                std::string(c.sample) + "\r\n无法分割,错误位置:" + c.bad_line);
    } else if (c.why) {
      const Text before = area_before;
      EXPECT_EQ(fields.GetFieldText(field::样本编辑框),
                Concat(before, before.empty() || before.ends_with("\r\n") ? "" : "\r\n",
                       Utf8ToGbk(c.why)));
    } else {
      EXPECT_EQ(fields.GetFieldText(field::样本编辑框), area_before);
    }
    std::remove(path.c_str());
  }
}

#ifdef _WIN32
std::wstring WideOf(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}
#endif

// A chosen file that gives no text still loads the built-in bank, and the
// text area says why the file was not used: a folder, and a file that cannot
// be read (no read permission on Linux; on Windows another program holds it
// open without sharing).
TEST_F(BankTest, AChosenFileThatGivesNoTextSaysWhy) {
  WriteFile(Path("locked.txt"), "q//a//b//c//d\r\n");
#ifdef _WIN32
  ASSERT_TRUE(CreateDirectoryW(WideOf(Path("题库夹")).c_str(), nullptr));
  const HANDLE held = CreateFileW(WideOf(Path("locked.txt")).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const bool unreadable = true;
#else
  ASSERT_EQ(mkdir(Path("题库夹").c_str(), 0755), 0);
  ASSERT_EQ(chmod(Path("locked.txt").c_str(), 0), 0);
  const bool unreadable = geteuid() != 0;  // root reads it all the same
#endif
  struct Case {
    std::string name;
    const char* why;
  } cases[] = {{"题库夹", "题库夹:不是普通文件,已导入默认题库"},
               {"locked.txt", "locked.txt:无法读取(没有读取权限),已导入默认题库"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == "locked.txt" && !unreadable) continue;
    testing::MemoryFields fields;
    testing::FakeDesktop desktop(0);
    fields.SetUtf8(field::样本编辑框, "");
    desktop.QueueChoice(GbkPath(c.name));
    ImportBank(fields, desktop);
    EXPECT_EQ(fields.Utf8(field::提示编辑框), "已导入默认");
    EXPECT_EQ(CurrentBank()->Count(), DefaultLineCount());
    EXPECT_EQ(fields.Utf8(field::样本编辑框), c.why);
  }
#ifdef _WIN32
  CloseHandle(held);
#else
  chmod(Path("locked.txt").c_str(), 0644);
#endif
}

// The window reads a bank as --encoding auto does: UTF-8 with or without its
// mark and UTF-16 with its mark (Notepad) load with the same Chinese, and the
// text area says which encoding was read.
TEST_F(BankTest, ImportReadsUtf8AndUtf16Banks) {
  const std::string utf8 =
      "美国的国鸟是?//秃鹰//游隼//鹦鹉//鹈鹕\r\n水的化学式是?//H2O//CO2//O2//NaCl\n";
  const struct {
    const char* name;
    std::string bytes;
    const char* named;  // the encoding the text area names; empty: none
  } cases[] = {
      {"gbk", G(utf8), ""},
      {"utf-8", utf8, "UTF-8"},
      {"utf-8 with its mark", "\xEF\xBB\xBF" + utf8, "UTF-8"},
      {"utf-16 le", "\xFF\xFE" + testing::Utf16(utf8, true), "UTF-16 LE"},
      {"utf-16 be", "\xFE\xFF" + testing::Utf16(utf8, false), "UTF-16 BE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFields fields;
    WriteFile(Path("bank.txt"), c.bytes);
    desktop_.QueueChoice(GbkPath("bank.txt"));
    const std::string area = fields.Utf8(field::样本编辑框);
    ImportBank(fields, desktop_);
    EXPECT_EQ(fields.Utf8(field::提示编辑框), "可生成习题");
    EXPECT_EQ(fields.Utf8(field::抽提数编辑框), "2");
    EXPECT_EQ(LoadedLines(), (TextList{G("美国的国鸟是?//秃鹰//游隼//鹦鹉//鹈鹕"),
                                       G("水的化学式是?//H2O//CO2//O2//NaCl")}));
    EXPECT_EQ(fields.Utf8(field::样本编辑框), *c.named ? area + "题库编码:" + c.named : area);
  }
}

// A character that GBK cannot hold costs only the line or question that
// holds it, named with its line and code point. A file with nothing else
// to load is refused, naming the line; the bank loaded before stays.
TEST_F(BankTest, ImportSkipsOnlyWhatGbkCannotHold) {
  const struct {
    const char* name;
    std::string bytes;
    const char* status;
    TextList lines;    // the bank loaded after
    const char* area;  // the text area after (UTF-8)
  } cases[] = {
      {"a line of a utf-8 bank",
       "q//a//b//c//d\n笑脸😀//a//b//c//d\n",
       "可生成习题",
       {"q//a//b//c//d"},
       "题库格式:line 题数:1\r\n跳过第2行:line 2 holds U+1F600 (?), which GBK cannot hold\r\n"
       "题库编码:UTF-8"},
      {"a gift question",
       "Q1? {=a ~b ~c ~d}\n\nStraße? {=a ~b ~c ~d}\n",
       "可生成习题",
       {"Q1?//a//b//c//d"},
       "题库格式:gift 题数:1\r\n跳过第3行:line 3 holds U+00DF (?), which GBK cannot hold\r\n"
       "题库编码:UTF-8"},
      {"no bank in utf-16",
       "\xFF\xFE" + testing::Utf16("q//a//b//c//d\n😀//a", true),
       "题库错误",
       {"q//a//b//c//d"},
       "题库含有GBK无法表示的字符,未导入,错误位置:第2行"},
      {"nothing else",
       "q//a//b//c//d™\n",
       "题库错误",
       {"q//a//b//c//d"},
       "题库含有GBK无法表示的字符,未导入,错误位置:第1行\r\n题库格式:line 题数:0\r\n"
       "跳过第1行:line 1 holds U+2122 (?), which GBK cannot hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplaceBank(std::make_shared<const BankSnapshot>(Text("q//a//b//c//d")));
    testing::MemoryFields fields;
    WriteFile(Path("bank.txt"), c.bytes);
    desktop_.QueueChoice(GbkPath("bank.txt"));
    ImportBank(fields, desktop_);
    EXPECT_EQ(fields.Utf8(field::提示编辑框), c.status);
    EXPECT_EQ(LoadedLines(), c.lines);
    EXPECT_TRUE(fields.Utf8(field::样本编辑框).ends_with(c.area)) << fields.Utf8(field::样本编辑框);
  }
}

// An Aiken, GIFT, textbook or CSV file chosen for import is converted and
// loaded; the text area names the format and count and lists what was
// skipped. A file that two grammars read is not guessed.
TEST_F(BankTest, ImportConvertsOtherFormats) {
  const struct {
    const char* name;
    std::string bytes;
    const char* status;
    const char* count;
    TextList lines;
    const char* report;  // appended to the text area (UTF-8)
  } cases[] = {
      {"aiken in utf-8",
       "中国的首都是?\nA. 上海\nB. 北京\nC. 南京\nD. 西安\nANSWER: B\n",
       "可生成习题",
       "1",
       {G("中国的首都是?//北京//上海//南京//西安")},
       "题库格式:aiken 题数:1\r\n题库编码:UTF-8"},
      {"gift with a skipped question",
       G("Q1? {=a ~b ~c ~d}\n\nSky is blue. {T}\n"),
       "可生成习题",
       "1",
       {"Q1?//a//b//c//d"},
       "题库格式:gift 题数:1\r\n跳过第3行:a true/false question"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFields fields;
    WriteFile(Path("bank.txt"), c.bytes);
    desktop_.QueueChoice(GbkPath("bank.txt"));
    const std::string area = fields.Utf8(field::样本编辑框);
    ImportBank(fields, desktop_);
    EXPECT_EQ(fields.Utf8(field::提示编辑框), c.status);
    EXPECT_EQ(fields.Utf8(field::抽提数编辑框), c.count);
    EXPECT_EQ(LoadedLines(), c.lines);
    EXPECT_EQ(fields.Utf8(field::样本编辑框), area + c.report);
  }

  // Aiken and the textbook layout both read this: it is reported as a bank
  // in the line format would be, and loaded as it is.
  testing::MemoryFields fields;
  const std::string ambiguous = "1. Largest?\nA. Mars\nB. Jupiter\nC. Venus\nD. Earth\nANSWER: B\n";
  WriteFile(Path("bank.txt"), ambiguous);
  desktop_.QueueChoice(GbkPath("bank.txt"));
  ImportBank(fields, desktop_);
  EXPECT_EQ(fields.Utf8(field::提示编辑框), "题库错误");
  EXPECT_EQ(LoadedLines().front(), "1. Largest?");
  EXPECT_TRUE(fields.Utf8(field::样本编辑框).ends_with("无法分割,错误位置:1. Largest?"));
}

// Under settings that the built-in bank does not meet, the built-in bank is
// still loaded and counted, and the validation reports its first line.
TEST_F(BankTest, BuiltInBankInvalidUnderTheSettings) {
  fields_.SetUtf8(field::题标编辑框, "A:,B:,C:,D:,E:");
  fields_.SetUtf8(field::题库分隔符, "#");
  ImportBank(fields_, desktop_);  // the dialog is cancelled
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "题库错误");
  EXPECT_EQ(fields_.Utf8(field::抽提数编辑框), std::to_string(DefaultLineCount()));
  EXPECT_EQ(CurrentBank()->Count(), DefaultLineCount());
  const Text area = fields_.GetFieldText(field::样本编辑框);
  const Text tail = Concat("\r\n无法分割,错误位置:"_gbk, CurrentBank()->Line(1));
  ASSERT_GE(area.size(), tail.size());
  EXPECT_EQ(area.substr(area.size() - tail.size()), tail);
  EXPECT_EQ(U(area).rfind("可分割样式:题目#正确答案1#错误2#错误3#错误4#错误5#\r\n", 0), 0u);

  // Under more labels than its options, it loads as questions of four
  // options, and the text area says so.
  testing::MemoryFields other;
  other.SetUtf8(field::题标编辑框, "A:,B:,C:,D:,E:");
  ImportBank(other, desktop_);
  EXPECT_EQ(other.Utf8(field::提示编辑框), "已导入默认");
  EXPECT_EQ(other.Utf8(field::抽提数编辑框), std::to_string(DefaultLineCount()));
  EXPECT_TRUE(other.Utf8(field::样本编辑框)
                  .ends_with("4个选项的题:" + std::to_string(DefaultLineCount()) + "道"));
}

TEST_F(BankTest, BuiltInBankPassesWithTheInitialSettings) {
  LoadDefaultBank(fields_);
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "已导入默认");
  const BankPtr bank = CurrentBank();
  EXPECT_TRUE(ValidateBank(fields_, desktop_, bank->Lines()));
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "已导入默认");
}

// The separator is read when the bank is validated, not when it is loaded.
TEST_F(BankTest, NewSeparatorResplitsTheLoadedBankWithoutAReload) {
  WriteFile(Path("slash.txt"), "q/a/b/c/d\r\nr/a/b/c/d\r\n");
  desktop_.QueueChoice(GbkPath("slash.txt"));
  ImportBank(fields_, desktop_);
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "题库错误");
  EXPECT_EQ(fields_.Utf8(field::抽提数编辑框), "30");
  const BankPtr loaded = CurrentBank();

  fields_.SetUtf8(field::题库分隔符, "/");
  EXPECT_TRUE(ValidateBank(fields_, desktop_, CurrentBank()->Lines()));
  EXPECT_EQ(CurrentBank(), loaded);
  EXPECT_EQ(desktop_.prompts().size(), 1u);  // no second dialog

  fields_.SetUtf8(field::题库分隔符, "//");
  EXPECT_FALSE(ValidateBank(fields_, desktop_, CurrentBank()->Lines()));
}

// A question with fewer options than labels loads, and the text area counts
// such questions so that one short by mistake is seen.
TEST_F(BankTest, ImportCountsQuestionsWithFewerOptions) {
  WriteFile(Path("short.txt"),
            G("水的化学式是?//H2O//CO2//O2\r\n地球绕太阳公转吗?//是//否\r\nq//a//b//c//d\r\n"
              "中国的首都是?//北京//上海//南京\r\n"));
  desktop_.QueueChoice(GbkPath("short.txt"));
  ImportBank(fields_, desktop_);
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "可生成习题");
  EXPECT_EQ(fields_.Utf8(field::抽提数编辑框), "4");
  EXPECT_TRUE(fields_.Utf8(field::样本编辑框).ends_with("3个选项的题:2道  2个选项的题:1道"))
      << fields_.Utf8(field::样本编辑框);

  // A bank of questions with one option per label says nothing more.
  WriteFile(Path("full.txt"), "q//a//b//c//d\r\n");
  fields_.SetUtf8(field::样本编辑框, "");
  desktop_.QueueChoice(GbkPath("full.txt"));
  ImportBank(fields_, desktop_);
  EXPECT_EQ(fields_.Utf8(field::样本编辑框), "");
}

TEST_F(BankTest, ValidationReportsTheFirstBadLineOnly) {
  const std::vector<std::string_view> lines = {"q//a//b//c//d", "r//a//b//c", "third//x", "fourth"};
  EXPECT_FALSE(ValidateBank(fields_, desktop_, lines));
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "题库错误");
  EXPECT_EQ(fields_.Utf8(field::样本编辑框),
            std::string(kInitialSample) + "\r\n无法分割,错误位置:third//x");
  EXPECT_EQ(FirstInvalidLine("q//a//b//c//d\r\nr//a//b//c//d//e\nthird//x\rfourth", "//", 4), 3u);
}

TEST_F(BankTest, EmptyListIsNoBank) {
  fields_.SetUtf8(field::提示编辑框, "可生成习题");
  const Text area = fields_.GetFieldText(field::样本编辑框);
  EXPECT_FALSE(ValidateBank(fields_, desktop_, std::span<const std::string_view>()));
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "未导入题库");
  EXPECT_EQ(fields_.GetFieldText(field::样本编辑框), area);
  // Generation and marking ask before anything was ever loaded.
  EXPECT_TRUE(CurrentBank()->empty());
  EXPECT_FALSE(ValidateBank(fields_, desktop_, CurrentBank()->Lines()));
}

TEST_F(BankTest, SuccessfulValidationWritesNothing) {
  fields_.SetUtf8(field::提示编辑框, "whatever");
  const std::vector<std::string_view> lines = {"q//a//b//c//d"};
  const Text area = fields_.GetFieldText(field::样本编辑框);
  EXPECT_TRUE(ValidateBank(fields_, desktop_, lines));
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "whatever");
  EXPECT_EQ(fields_.GetFieldText(field::样本编辑框), area);
}

TEST(FirstInvalidLine, FieldCounts) {
  struct Case {
    const char* line;
    const char* sep;
    size_t labels;
    bool valid;
  };
  const Case cases[] = {
      {"q//a//b//c//d", "//", 4, true},
      // Fewer options than labels: a question of those options, at least two.
      {"q//a//b//c", "//", 4, true},
      {"q//a", "//", 4, false},
      {"q//a////c", "//", 4, false},
      {"q//a//b//c//d//e", "//", 4, true},
      {"q//a//b//c//d//", "//", 4, true},
      {"q//a//b//c//", "//", 4, true},
      {"q//a//", "//", 4, false},
      {"q//a////c//d", "//", 4, true},
      {"", "//", 0, false},
      {"", "//", 4, false},
      {"anything", "//", 0, true},
      {"q//a//b//c//d", "", 4, false},
      {"q//a//b//c//d", "", 0, true},
      {"美国的国鸟是?//秃鹰//游隼//鹦鹉//鹈鹕", "//", 4, true},
      {"题目，甲，乙", "，", 2, true},
      {"题目，甲，乙", "，", 3, true},
      {"题目，甲", "，", 3, false},
  };
  for (const Case& c : cases) {
    const Text text = G(c.line) + "\r\n";
    EXPECT_EQ(FirstInvalidLine(text, G(c.sep), c.labels) == 0, c.valid)
        << c.line << " sep " << c.sep << " L=" << c.labels;
  }
}

// How a bank text falls into lines: CR LF, a lone LF or a lone CR ends one.
TEST(BankSnapshot, Lines) {
  struct Case {
    const char* name;
    Text text;
    TextList want;
  };
  const Case cases[] = {
      {"one line with its line end", "q//a//b//c//d\r\n", {"q//a//b//c//d"}},
      {"second line end gives an empty last line", "q//a\r\n\r\n", {"q//a", ""}},
      {"no final line end", "a\r\nb", {"a", "b"}},
      {"empty text has no line", "", {}},
      {"a line end alone is one empty line", "\r\n", {""}},
      {"LF-only text", "a\nb\nc\n", {"a", "b", "c"}},
      {"lone CR ends a line", "a\rb\r\n", {"a", "b"}},
      {"CR LF after a whole character ends the line", "\xC4\xBF\r\nx", {"\xC4\xBF", "x"}},
      {"CR after a lone first byte still ends the line", "\x81\r\nx", {"\x81", "x"}},
      {"cut text at the end stays in the last line", "a\r\n\xB0", {"a", "\xB0"}},
  };
  for (const Case& c : cases) {
    const BankSnapshot bank(c.text);
    EXPECT_EQ(TextList(bank.Lines().begin(), bank.Lines().end()), c.want) << c.name;
    EXPECT_EQ(bank.Count(), c.want.size()) << c.name;
  }
}

// A snapshot keeps its text: lines stay valid however the text was moved in.
TEST(BankSnapshot, LinesPointIntoItsOwnText) {
  const BankSnapshot small(Text("a\r\nb"));  // short enough for the in-place buffer
  ASSERT_EQ(small.Count(), 2u);
  EXPECT_EQ(small.Line(1), "a");
  EXPECT_EQ(small.Line(2), "b");
  EXPECT_TRUE(BankSnapshot().empty());
}

// The import and the sample run on background threads too (marking starts
// them there).
TEST_F(BankTest, ImportAndSampleOnABackgroundThread) {
  WriteFile(Path("bank.txt"), "q//a//b//c//d\r\nshort\r\n");
  desktop_.QueueChoice(GbkPath("bank.txt"));
  std::thread task([&] { ImportBank(fields_, desktop_); });
  task.join();
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "题库错误");
  EXPECT_EQ(fields_.Utf8(field::样本编辑框),
            std::string(kInitialSample) + "\r\n无法分割,错误位置:short");
  EXPECT_EQ(CurrentBank()->Count(), 2u);

  desktop_.QueueChoice(std::nullopt);
  std::thread second([&] { ImportBank(fields_, desktop_); });
  second.join();
  EXPECT_EQ(fields_.Utf8(field::提示编辑框), "已导入默认");
  EXPECT_EQ(CurrentBank()->Count(), DefaultLineCount());
}

// A reader that took the bank keeps a whole one while other threads load
// new banks; readers that take it afresh always see a complete bank.
TEST(CurrentBank, SnapshotStaysWholeWhileReplaced) {
  auto make_bank = [](int k, int lines) {
    Text text;
    for (int i = 1; i <= lines; ++i) text += std::to_string(k) + "#" + std::to_string(i) + "\r\n";
    return std::make_shared<const BankSnapshot>(std::move(text));
  };
  ReplaceBank(make_bank(0, 50));
  const BankPtr held = CurrentBank();

  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread writer([&] {
    for (int k = 1; k <= 300; ++k) ReplaceBank(make_bank(k, 10 + k % 40));
    stop = true;
  });
  std::thread reader([&] {
    while (!stop) {
      const BankPtr b = CurrentBank();
      const std::string_view first = b->Line(1);
      const std::string prefix(first.substr(0, first.find('#') + 1));
      for (size_t i = 1; i <= b->Count(); ++i) {
        if (b->Line(i) != prefix + std::to_string(i)) ++torn;
      }
      if (b->Count() != 10 + std::stoul(prefix) % 40 && prefix != "0#") ++torn;
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  ASSERT_EQ(held->Count(), 50u);
  for (size_t i = 1; i <= 50; ++i) EXPECT_EQ(held->Line(i), "0#" + std::to_string(i));
  EXPECT_EQ(CurrentBank()->Line(1), "300#1");
  ReplaceBank(nullptr);
  EXPECT_TRUE(CurrentBank()->empty());
}

}  // namespace
}  // namespace xiti
