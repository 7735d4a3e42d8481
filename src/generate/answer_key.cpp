// SPDX-License-Identifier: Apache-2.0
#include "generate/answer_key.h"

#include "records/recorded_layout.h"

namespace xiti {

// Each recorded question gives one entry, in order, with its code left empty unless three things
// hold: the bank line is within 1..Count(), the line re-split under separator still fits the
// recorded options (LayoutOn), and right_label indexes codes.
std::vector<KeyEntry> AnswerKeyOf(const SheetRecord& sheet, const BankSnapshot& bank,
                                  std::string_view separator, const TextList& codes) {
  std::vector<KeyEntry> key;
  for (const RecordedQuestion& q : sheet.questions) {
    KeyEntry entry{q.number, q.bank_line, {}};
    if (q.bank_line >= 1 && static_cast<size_t>(q.bank_line) <= bank.Count()) {
      const auto fields = SplitTextViews(bank.Line(static_cast<size_t>(q.bank_line)), separator);
      const auto layout = LayoutOn(q, fields, q.options.size());
      if (layout && static_cast<size_t>(layout->right_label) < codes.size()) {
        // The code is upper-cased and converted to half-width, so different ways of writing the
        // same code print alike.
        entry.code = ToHalfWidth(ToUpper(codes[static_cast<size_t>(layout->right_label)]));
      }
    }
    key.push_back(std::move(entry));
  }
  return key;
}

// Entries are taken in groups of five, each group prefixed by its first and last number and groups
// joined by one space. Six entries C A B D A B give "1-5 CABDA 6-6 B"; an empty key gives empty
// text.
Text CompactKey(const std::vector<KeyEntry>& key) {
  Text out;
  for (size_t start = 0; start < key.size(); start += 5) {
    const size_t end = std::min(key.size(), start + 5);
    if (!out.empty()) out += ' ';
    out += Concat(NumberToText(static_cast<int32_t>(start + 1)), "-",
                  NumberToText(static_cast<int32_t>(end)), " ");
    for (size_t i = start; i < end; ++i) out += key[i].code.empty() ? Text("?") : key[i].code;
  }
  return out;
}

}  // namespace xiti
