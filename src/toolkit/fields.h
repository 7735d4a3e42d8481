// SPDX-License-Identifier: Apache-2.0
// The window's fields as the core sees them: named texts that operations read
// and write while they run.
//
// Names are the controls' own names (UTF-8, as in the window); texts are GBK.
// Implementations must make each call one whole step that is safe from any
// thread: a reader sees the old or the new text, never a mixture.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "toolkit/text.h"

namespace xiti {

namespace field {
// The window itself: its text is the caption.
inline constexpr std::string_view MainWindow = "MainWindow";
inline constexpr std::string_view 提示编辑框 = "提示编辑框";
inline constexpr std::string_view 生成数编辑框 = "生成数编辑框";
inline constexpr std::string_view 题库分隔符 = "题库分隔符";
inline constexpr std::string_view 题标编辑框 = "题标编辑框";
inline constexpr std::string_view 抽提数编辑框 = "抽提数编辑框";
inline constexpr std::string_view 左包裹答案符号 = "左包裹答案符号";
inline constexpr std::string_view 右包裹答案符号 = "右包裹答案符号";
inline constexpr std::string_view 样本编辑框 = "样本编辑框";
inline constexpr std::string_view 填写格式编辑框 = "填写格式编辑框";
}  // namespace field

// One field and the text it shows at start (UTF-8 here; GBK through
// InitialFieldText).
struct FieldDefault {
  std::string_view name;
  std::string_view utf8_text;
};

// The caption and the edit boxes with their initial texts, in window order.
std::span<const FieldDefault> FieldDefaults();
// The initial GBK text of a field (empty for an unknown name).
Text InitialFieldText(std::string_view name);

class Fields {
 public:
  virtual ~Fields() = default;

  virtual Text GetFieldText(std::string_view name) = 0;
  // Replaces the whole text (for MainWindow: the caption).
  virtual void SetFieldText(std::string_view name, std::string_view text) = 0;
  // Adds each text in turn after the last character, whatever is selected.
  virtual void AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) = 0;

  void AppendFieldText(std::string_view name, std::initializer_list<std::string_view> texts) {
    AppendFieldTexts(name, std::span<const std::string_view>(texts.begin(), texts.size()));
  }
};

}  // namespace xiti
