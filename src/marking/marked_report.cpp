// SPDX-License-Identifier: Apache-2.0
#include "marking/marked_report.h"

#include "toolkit/codec.h"
#include "toolkit/encoding.h"

namespace xiti {
namespace {

// The report's three fixed texts in one encoding.
struct ReportWords {
  std::string_view all_right;  // with its CR LF
  std::string_view pupil;
  std::string_view correct;
};

// The three texts are converted to GBK once, on the first call; the views in words point into
// these function-local statics, which live as long as the program, so the views stay valid.
const ReportWords& GbkWords() {
  static const Text all_right = "你的答案全部正确！\r\n"_gbk;
  static const Text pupil = "你的答案:"_gbk;
  static const Text correct = "正确答案:"_gbk;
  static const ReportWords words{all_right, pupil, correct};
  return words;
}

// The same three texts as the literals' own bytes, with no conversion. They are used only by
// MarkedReportLength, as the second try after the GBK form.
constexpr ReportWords kUtf8Words{"你的答案全部正确！\r\n", "你的答案:", "正确答案:"};

// "k:...," entries up to the end of a line, at least one.
bool IsEntries(std::string_view s) {
  if (s.empty()) return false;
  while (!s.empty()) {
    size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
    // This rejects a missing number, a number running to the end of the line, or a number not
    // followed by ':'. For "12:D,", digits is 2, the comma is at 4 and 5 bytes are removed, which
    // leaves nothing. For "2B," it fails because s[1] is 'B'.
    if (digits == 0 || digits >= s.size() || s[digits] != ':') return false;
    // The answer between ':' and ',' may be empty but never holds a comma.
    const size_t comma = s.find(',', digits);
    if (comma == std::string_view::npos) return false;
    s.remove_prefix(comma + 1);
  }
  return true;
}

size_t LengthIn(std::string_view s, const ReportWords& w) {
  if (s.substr(0, w.all_right.size()) == w.all_right) return w.all_right.size();
  if (s.substr(0, w.pupil.size()) != w.pupil) return 0;
  // The pupil's entries hold whatever was typed, so only their line end is
  // looked for; the right answers' line must be entries exactly.
  const size_t first_end = s.find("\r\n");
  // The pupil's line must end with a comma, so "你的答案:" followed directly by CR LF, with no
  // entries, is refused.
  if (first_end == std::string_view::npos || s[first_end - 1] != ',') return 0;
  const std::string_view second = s.substr(first_end + 2);
  if (second.substr(0, w.correct.size()) != w.correct) return 0;
  const size_t second_end = second.find("\r\n");
  if (second_end == std::string_view::npos ||
      !IsEntries(second.substr(w.correct.size(), second_end - w.correct.size()))) {
    return 0;
  }
  // The length runs through the second CR LF and excludes whatever follows. For
  // "你的答案:2:A,\r\n正确答案:2:B,\r\n", that is both lines whole.
  return first_end + 2 + second_end + 2;
}

}  // namespace

// Both lines always grow together, so checking pupil alone in empty() is enough. The typed text
// goes in unchanged, comma or not.
void ReportEntries::Add(int32_t number, std::string_view typed, std::string_view right) {
  const Text k = NumberToText(number);
  pupil += Concat(k, ":", typed, ",");
  correct += Concat(k, ":", right, ",");
}

Text MarkedReport(const ReportEntries& entries) {
  const ReportWords& w = GbkWords();
  if (entries.empty()) return Text(w.all_right);
  return Concat(w.pupil, entries.pupil, "\r\n", w.correct, entries.correct, "\r\n");
}

size_t MarkedReportLength(std::string_view bytes, size_t* bom_length) {
  size_t bom = 0;
  // GBK is tried first even after a byte-order mark. The length returned excludes the mark, so
  // callers add *bom_length to find where the sheet itself starts.
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bom = kUtf8Bom.size();
  if (bom_length) *bom_length = bom;
  const std::string_view rest = bytes.substr(bom);
  if (const size_t n = LengthIn(rest, GbkWords()); n > 0) return n;
  return LengthIn(rest, kUtf8Words);
}

std::optional<ReadReport> ReadMarkedReport(std::string_view lines) {
  const ReportWords& w = GbkWords();
  // The last line's CR LF is restored so LengthIn sees the bytes a sheet holds. Requiring the
  // whole text to match refuses trailing lines such as "你的答案全部正确！\r\n1:q()".
  const Text whole = Concat(lines, "\r\n");
  const size_t length = LengthIn(whole, w);
  if (length != whole.size()) return std::nullopt;
  ReadReport read;
  if (length == w.all_right.size() && whole == w.all_right) {
    read.all_right = true;
    return read;
  }
  const size_t first_end = whole.find("\r\n");
  const size_t second = first_end + 2 + w.correct.size();
  read.entries.pupil = whole.substr(w.pupil.size(), first_end - w.pupil.size());
  // Runs from just after "正确答案:" and stops before the final CR LF, so the entries keep their last
  // comma.
  read.entries.correct = whole.substr(second, whole.size() - 2 - second);
  return read;
}

}  // namespace xiti
