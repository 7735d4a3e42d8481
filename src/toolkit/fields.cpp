// SPDX-License-Identifier: Apache-2.0
#include "toolkit/fields.h"

#include <array>

#include "toolkit/codec.h"

namespace xiti {
namespace {

// The size given must match the number of entries. A smaller list would leave value-initialized
// entries with empty names, and FieldDefaults would return those too.
constexpr std::array<FieldDefault, 10> kDefaults{{
    {field::MainWindow, "生成打乱习题,自动判断核对习题对错。"},
    {field::提示编辑框, "未导入题库"},
    {field::生成数编辑框, "1"},
    {field::题库分隔符, "//"},
    {field::题标编辑框, "A:,B:,C:,D:"},
    {field::抽提数编辑框, "30"},
    {field::左包裹答案符号, "("},
    {field::右包裹答案符号, ")"},
    {field::样本编辑框,
     "如果取题数小于载入文本题目总数,则随机抽题生成.\r\n"
     "防止作弊,每次生成都会自动打乱题目顺序及其答案.\r\n"
     "直接核对识别选项答案,可对不同打乱习题经行核对.\r\n"},
    {field::填写格式编辑框, "A,B,C,D"},
}};

}  // namespace

// The span views the static array and stays valid for the whole run.
std::span<const FieldDefault> FieldDefaults() { return kDefaults; }

// Searches linearly by name and converts the UTF-8 default to GBK on every call. An unknown name
// gives an empty text.
Text InitialFieldText(std::string_view name) {
  for (const FieldDefault& d : kDefaults) {
    if (d.name == name) return Utf8ToGbk(d.utf8_text);
  }
  return Text();
}

}  // namespace xiti
