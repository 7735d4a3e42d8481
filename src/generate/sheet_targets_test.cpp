// SPDX-License-Identifier: Apache-2.0
#include "generate/sheet_targets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bank/bank.h"
#include "generate/sheets.h"
#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

const std::string kFresh = "1:水的化学式是?()\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n";

class SheetTargetsTest : public testing::TempFolderTest {};

TEST_F(SheetTargetsTest, WhatMayBeReplaced) {
  const struct {
    const char* name;
    std::string bytes;  // "" with mode 0: not written
    mode_t mode;
    SheetTarget want;
  } cases[] = {
      {"fresh", kFresh, 0644, SheetTarget::kFree},
      {"answered", "1:水的化学式是?(B)\r\nA:CO2  B:H2O  \r\n", 0644, SheetTarget::kAnswered},
      {"answered in full-width", "1:f(x)是?（ｂ）\r\nA:1  B:2  \r\n", 0644, SheetTarget::kAnswered},
      {"answered on the second question", kFresh + "2:q( )\r\nA:1  \r\n", 0644,
       SheetTarget::kAnswered},
      {"wrappers in the question only", "1:f(x)的定义域是()\r\nA:1  \r\n", 0644,
       SheetTarget::kFree},
      {"read-only", kFresh, 0444, SheetTarget::kReadOnly},
      {"missing", "", 0, SheetTarget::kFree},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("s.txt");
    unlink(path.c_str());
    if (c.mode != 0) {
      WriteFile(path, G(c.bytes));
      ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    }
    EXPECT_EQ(SheetTargetAt(G("s.txt"), "(", ")"), c.want);
  }
  unlink(Path("s.txt").c_str());
  ASSERT_EQ(mkdir(Path("s.txt").c_str(), 0755), 0);
  EXPECT_EQ(SheetTargetAt(G("s.txt"), "(", ")"), SheetTarget::kNotAFile);
}

TEST_F(SheetTargetsTest, GenerationWritesNothingWhenOneSheetMayNotBeReplaced) {
  ReplaceBank(std::make_shared<const BankSnapshot>(G("水的化学式是?//H2O//CO2//O2//NaCl\r\n")));
  testing::MemoryFields fields;
  testing::FakeDesktop desktop;
  fields.SetUtf8(field::生成数编辑框, "3");
  fields.SetUtf8(field::抽提数编辑框, "1");
  WriteFile(Path("打乱的习题[1].txt"), G(kFresh));
  const std::string answered = G("1:水的化学式是?(A)\r\nA:H2O  B:CO2  C:O2  D:NaCl  \r\n");
  WriteFile(Path("打乱的习题[2].txt"), answered);
  EXPECT_EQ(GenerateSheetsIn(fields, desktop, Text()), 0);
  EXPECT_EQ(ReadFile(Path("打乱的习题[1].txt")), G(kFresh));
  EXPECT_EQ(ReadFile(Path("打乱的习题[2].txt")), answered);
  EXPECT_FALSE(Exists(Path("打乱的习题[3].txt")));
  EXPECT_EQ(fields.Utf8(field::提示编辑框), "未生成习题");
  const std::string area = fields.Utf8(field::样本编辑框);
  EXPECT_EQ(area.substr(area.rfind("\r\n")), "\r\n打乱的习题[2].txt:已填写答案,不能覆盖");
  EXPECT_TRUE(desktop.opened().empty());

  // Untouched sheets are replaced as before.
  WriteFile(Path("打乱的习题[2].txt"), G(kFresh));
  EXPECT_EQ(GenerateSheetsIn(fields, desktop, Text()), 3);
  EXPECT_EQ(fields.Utf8(field::提示编辑框), "生成完毕3");
}

}  // namespace
}  // namespace xiti
