// SPDX-License-Identifier: Apache-2.0
#include "bank/displays.h"

#include "toolkit/codec.h"
#include "toolkit/shuffled_draw.h"

namespace xiti {

// Both functions first clear the sample text field and then rebuild it from the current settings
// fields, so each call replaces the last text. ShowSample writes a pattern: the question, then a
// correct-answer placeholder for the first label and numbered wrong ones for the rest, all joined
// by the bank separator. It then writes how that pattern splits, dealing the answer pieces to the
// labels in an order shuffled from the desktop clock. ShowRecognisedFormats writes the fill-in
// codes between the answer wrappers, then one numbered "answer" entry per label and a closing
// note.
void ShowSample(Fields& fields, Desktop& desktop) {
  static const Text kQuestion = "题目"_gbk;
  static const Text kCorrect = "正确答案"_gbk;
  static const Text kWrong = "错误"_gbk;
  static const Text kPattern = "可分割样式:"_gbk;
  static const Text kResult = "分割后结果:"_gbk;

  fields.SetFieldText(field::样本编辑框, "");
  const Text separator = fields.GetFieldText(field::题库分隔符);
  const TextList labels = SplitText(fields.GetFieldText(field::题标编辑框), ",");
  const int32_t label_count = static_cast<int32_t>(labels.size());

  Text pattern = Concat(kQuestion, separator);
  for (int32_t i = 1; i <= label_count; ++i) {
    pattern += Concat(i == 1 ? kCorrect : kWrong, NumberToText(i), separator);
  }
  fields.AppendFieldText(field::样本编辑框, {kPattern, pattern, "\r\n"});

  const TextList pieces = SplitText(pattern, separator);
  // Piece 1 is the question, so the shuffled numbers run from 2 to label_count + 1, one for each
  // answer piece; five labels give a permutation of 2..6.
  const IntList order = ShuffledDraw(Sequence(2, label_count + 1), true, desktop.GetClock());
  const Text left = fields.GetFieldText(field::左包裹答案符号);
  const Text right = fields.GetFieldText(field::右包裹答案符号);
  // The question piece is shown with the wrappers empty, as a pupil fills them.
  const Text first = pieces.empty() ? Text() : pieces[0];
  fields.AppendFieldText(field::样本编辑框, {kResult, first, left, right, "\r\n"});

  for (size_t j = 0; j < order.size(); ++j) {
    // A separator that splits the pattern into fewer pieces (only the empty
    // one can) leaves an option without a piece: it shows empty.
    const size_t p = static_cast<size_t>(order[j]);
    const std::string_view piece = p <= pieces.size() ? std::string_view(pieces[p - 1]) : "";
    // order holds exactly label_count entries, so labels[j] always exists; two blanks end each
    // entry.
    fields.AppendFieldText(field::样本编辑框, {labels[j], piece, Spaces(2)});
  }
}

void ShowRecognisedFormats(Fields& fields) {
  static const Text kFirst = "可识别格式:题目"_gbk;
  static const Text kSecond = "\r\n可识别格式:"_gbk;
  static const Text kAnswer = "答案"_gbk;
  static const Text kClosing =
      "\r\n答题格式和题标是对应的,答题格式A对应答题选项A:,或1对应A:..."_gbk;

  fields.SetFieldText(field::样本编辑框, "");
  const TextList labels = SplitText(fields.GetFieldText(field::题标编辑框), ",");
  const Text left = fields.GetFieldText(field::左包裹答案符号);
  const Text codes = fields.GetFieldText(field::填写格式编辑框);
  const Text right = fields.GetFieldText(field::右包裹答案符号);
  fields.AppendFieldText(field::样本编辑框, {kFirst, left, codes, right, kSecond});
  for (size_t i = 0; i < labels.size(); ++i) {
    fields.AppendFieldText(
        field::样本编辑框,
        {labels[i], kAnswer, NumberToText(static_cast<int32_t>(i + 1)), Spaces(2)});
  }
  fields.AppendFieldText(field::样本编辑框, {kClosing});
}

}  // namespace xiti
