// SPDX-License-Identifier: Apache-2.0
#include "bank/markable.h"

#include <set>

namespace xiti {

// Reads the settings that marking needs. The labels are the label field split at commas, so a
// field holding "A:,B:" gives two labels.
MarkableSettings ReadMarkableSettings(Fields& fields) {
  MarkableSettings s;
  s.separator = fields.GetFieldText(field::题库分隔符);
  s.labels = SplitText(fields.GetFieldText(field::题标编辑框), ",");
  s.left = fields.GetFieldText(field::左包裹答案符号);
  s.right = fields.GetFieldText(field::右包裹答案符号);
  return s;
}

namespace {

// The form in which marking compares texts.
Text Comparable(std::string_view t) { return ToHalfWidth(ToUpper(t)); }

// An empty separator is never reported as found, so a bank with no separator passes this check.
bool HasSeparator(std::string_view text, std::string_view separator) {
  return !separator.empty() && FindSubtext(text, separator) != -1;
}

}  // namespace

// The checks run in a fixed order and the first failure is returned. The option count comes first,
// so a wrong count is reported even when the question is empty.
Unmarkable CheckMarkable(std::string_view question, std::span<const Text> options,
                         const MarkableSettings& s) {
  if (options.size() != s.labels.size()) return Unmarkable::kOptionCount;
  if (TrimBoth(question).empty()) return Unmarkable::kEmptyText;
  if (question.find_first_of("\r\n") != std::string_view::npos) return Unmarkable::kLineBreak;
  if (HasSeparator(question, s.separator)) return Unmarkable::kSeparator;
  // The question is compared after ToHalfWidth, while the left and right wrappers are used as
  // stored; an empty wrapper is skipped.
  const Text half = ToHalfWidth(question);
  if ((!s.left.empty() && half.ends_with(s.left)) ||
      (!s.right.empty() && half.ends_with(s.right))) {
    return Unmarkable::kWrapperAtEnd;
  }
  std::set<Text> seen;
  for (const Text& option : options) {
    if (TrimBoth(option).empty()) return Unmarkable::kEmptyText;
    if (option.find_first_of("\r\n") != Text::npos) return Unmarkable::kLineBreak;
    if (HasSeparator(option, s.separator)) return Unmarkable::kSeparator;
    // Labels and colons are searched in the upper-cased half-width form, so case and width
    // differences do not hide a label inside an option.
    const Text c = Comparable(option);
    // A colon could complete a label on the sheet; a label inside an option
    // would be found in place of the real one.
    if (c.find(':') != Text::npos) return Unmarkable::kLabelLike;
    for (const Text& label : s.labels) {
      if (!label.empty() && FindSubtext(c, label) != -1) return Unmarkable::kLabelLike;
    }
    // Blanks are checked in the half-width form but without upper-casing.
    const Text h = ToHalfWidth(option);
    if (h.find("  ") != Text::npos || h.starts_with(' ') || h.ends_with(' ') ||
        h.find('\t') != Text::npos) {
      return Unmarkable::kStrayBlanks;
    }
    // Options are compared in their comparable form, so "a" and "A" are the same option. The
    // duplicate is reported at its second occurrence, after it has passed every earlier check.
    if (!seen.insert(c).second) return Unmarkable::kSameOptions;
  }
  return Unmarkable::kMarkable;
}

// Each enum value maps to a fixed English sentence. The empty string is returned only for a value
// outside the enum.
const char* UnmarkableReason(Unmarkable why) {
  switch (why) {
    case Unmarkable::kMarkable:
      return "markable";
    case Unmarkable::kEmptyText:
      return "the question or an option is empty";
    case Unmarkable::kSeparator:
      return "a text holds the bank separator";
    case Unmarkable::kLineBreak:
      return "a text holds a line break";
    case Unmarkable::kLabelLike:
      return "an option holds a label or a colon";
    case Unmarkable::kWrapperAtEnd:
      return "the question ends with an answer wrapper";
    case Unmarkable::kStrayBlanks:
      return "an option has two blanks in a row, a tab or a blank at an end";
    case Unmarkable::kSameOptions:
      return "two options read the same on a sheet";
    case Unmarkable::kOptionCount:
      return "the number of options is not the number of labels";
  }
  return "";
}

}  // namespace xiti
