// SPDX-License-Identifier: Apache-2.0
#include "marking/sheet_flags.h"

namespace xiti {
namespace {

// One row per flag: its log key, and per language the flag's words plus the pair that wraps
// note.about.
struct FlagWords {
  SheetFlag flag;
  const char* key;  // kept in the marking log
  // The words, and those in front of what the flag names and after it.
  const char* chinese;
  const char* chinese_about;
  const char* chinese_close;
  const char* english;
  const char* english_about;
  const char* english_close;
};

// Lookups scan this table and take the first row whose flag or key matches. FlagOfKeyText cuts at
// the first '=', so a key holding '=' could not be read back; a flag with no row reads as an empty
// text.
constexpr FlagWords kFlagWords[] = {
    {SheetFlag::kAltered, "altered", "改动过", "(最接近的记录:", ")", "altered",
     " (closest record ", ")"},
    {SheetFlag::kEditedQuestion, "edited", "改动过题目", "(第 ", " 题按出题记录的位置评判)",
     "question text edited", " (", " judged at the recorded place)"},
    {SheetFlag::kUnrecorded, "unrecorded", "没有生成记录", "(最接近的记录:", ")", "unrecorded",
     " (closest record ", ")"},
    {SheetFlag::kCopy, "copy", "雷同", "(与 ", " 用同一份习题)", "copy", " (same sheet as ", ")"},
    {SheetFlag::kOtherRun, "other-run", "其他批次", "(", ")", "other run", " (", ")"},
    {SheetFlag::kForgedReport, "forged", "伪造的批阅结果", "(", ")", "forged report", " (", ")"},
    {SheetFlag::kNamedAsMarked, "named-as-marked", "名为已批阅，但不是本程序批阅的", "(", ")",
     "named as marked, not marked here", " (", ")"},
    {SheetFlag::kCodeRepeated, "code-repeated", "代码重复，未计分", "(同 ", ")",
     "code used already, not counted", " (as ", ")"},
};

}  // namespace

// With about "a.txt", kCopy in English becomes "copy" + " (same sheet as " + "a.txt" + ")"; an
// empty about gives the words alone, without the wrapping pair.
std::string FlagText(const SheetFlagNote& note, Language language) {
  for (const FlagWords& w : kFlagWords) {
    if (w.flag != note.flag) continue;
    const bool chinese = language == Language::kChinese;
    std::string text = chinese ? w.chinese : w.english;
    if (note.about.empty()) return text;
    return text + (chinese ? w.chinese_about : w.english_about) + note.about +
           (chinese ? w.chinese_close : w.english_close);
  }
  return std::string();
}

// The '=' is written even when about is empty, as "forged=", which FlagOfKeyText reads back with
// an empty about.
std::string FlagKeyText(const SheetFlagNote& note) {
  for (const FlagWords& w : kFlagWords) {
    if (w.flag == note.flag) return std::string(w.key) + "=" + note.about;
  }
  return std::string();
}

// Without '=' the text before npos is the whole text, so a bare key such as "forged" still names
// its flag with an empty about; everything after the first '=' is kept as about, further '='
// included.
std::optional<SheetFlagNote> FlagOfKeyText(std::string_view text) {
  const size_t equals = text.find('=');
  for (const FlagWords& w : kFlagWords) {
    if (text.substr(0, equals) != w.key) continue;
    SheetFlagNote note;
    note.flag = w.flag;
    if (equals != std::string_view::npos) note.about = std::string(text.substr(equals + 1));
    return note;
  }
  return std::nullopt;
}

// The separator goes only between flag texts, and no notes give an empty text.
std::string FlagsText(const std::vector<SheetFlagNote>& notes, Language language) {
  std::string text;
  for (const SheetFlagNote& note : notes) {
    if (!text.empty()) text += language == Language::kChinese ? "；" : "; ";
    text += FlagText(note, language);
  }
  return text;
}

}  // namespace xiti
