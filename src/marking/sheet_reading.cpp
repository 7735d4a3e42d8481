// SPDX-License-Identifier: Apache-2.0
#include "marking/sheet_reading.h"

#include "toolkit/codec.h"
#include "toolkit/dialogs.h"

namespace xiti {

AnsweredSheet SheetFromText(Text text) {
  AnsweredSheet sheet;
  sheet.lines = TextLines(std::move(text));
  sheet.question_count = static_cast<int32_t>(sheet.lines.size() / 2);
  return sheet;
}

AnsweredSheet LoadAnsweredSheet(Desktop& desktop) {
  static const Text kPrompt = "读入习题"_gbk;
  return AnsweredSheetOf(ChooseAndRead(desktop, kPrompt));
}

AnsweredSheet AnsweredSheetOf(ChosenText chosen) {
  GbkText read;
  if (chosen.chosen && !chosen.content.empty()) {
    // Read as --encoding auto reads a file: a UTF-8 or UTF-16 sheet is
    // compared in its GBK form.
    read = DecodeTextFile(chosen.path, std::move(chosen.content));
  }
  AnsweredSheet sheet = SheetFromText(std::move(read.gbk));
  sheet.encoding = read.encoding;
  sheet.chosen = chosen.chosen;
  sheet.path = std::move(chosen.path);
  return sheet;
}

Text NormaliseQuestionLine(std::string_view line, std::string_view separator, std::string_view left,
                           std::string_view right) {
  Text h = ToHalfWidth(line);
  // Only the first colon; without one the replacement finds nothing.
  h = ReplaceSubtext(h, ":", separator, FindSubtext(h, ":"), 1, Case::kIgnore);
  // Doubling from the last occurrence on leaves the earlier ones single. An
  // absent wrapper gives -1, which scans the whole line.
  h = ReplaceSubtext(h, left, Concat(left, left), FindSubtextReverse(h, left), -1, Case::kIgnore);
  h = ReplaceSubtext(h, right, Concat(right, right), FindSubtextReverse(h, right), -1,
                     Case::kIgnore);
  return h;
}

Text QuestionTextOf(std::string_view normalised, std::string_view separator,
                    std::string_view left) {
  return ToHalfWidth(ToUpper(TextBetween(normalised, separator, Concat(left, left))));
}

bool MayHoldQuestionText(std::string_view line, std::string_view separator, std::string_view left,
                         std::string_view right) {
  if (left.empty()) return true;
  // Wrappers match without regard to ASCII case.
  const char first = left[0];
  char other = first;
  if (first >= 'a' && first <= 'z') other = static_cast<char>(first - 'a' + 'A');
  if (first >= 'A' && first <= 'Z') other = static_cast<char>(first - 'A' + 'a');
  // A plain loop: the lines looked at are mostly short or empty.
  bool wide = false;  // a double-byte character, which may be a full-width form
  const auto holds = [first, other, &wide](std::string_view t) {
    for (const char c : t) {
      if (c == first || c == other) return true;
      wide |= static_cast<unsigned char>(c) >= 0x80;
    }
    return false;
  };
  if (holds(separator) || holds(right)) return true;
  wide = false;
  if (holds(line)) return true;
  // Full-width forms become the wrapper's byte only in the half-width line.
  return wide && holds(ToHalfWidth(line));
}

Text AnswerCodeOf(std::string_view normalised, std::string_view left, std::string_view right) {
  return ToUpper(ToHalfWidth(TextBetween(normalised, Concat(left, left), Concat(right, right))));
}

Text OptionTextAfter(std::string_view options_line, std::string_view label) {
  return TextBetween(ToHalfWidth(ToUpper(options_line)), label, "  ");
}

}  // namespace xiti
