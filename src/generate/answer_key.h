// SPDX-License-Identifier: Apache-2.0
// The answer key of a generation run: for each sheet, the code of the right
// option of every question, read from the run's record against the bank.
// Written for the teacher as one row per sheet ("1-5 CABDA 6-10 BD") or one
// row per question.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "bank/bank.h"
#include "records/sheet_records.h"
#include "toolkit/text.h"

namespace xiti {

struct KeyEntry {
  int32_t number = 0;     // printed number
  int32_t bank_line = 0;  // 1-based
  Text code;              // the right code, empty when the bank line no longer fits
};

// The key of sheet under the separator and the answer codes (code i names
// the option after label i).
std::vector<KeyEntry> AnswerKeyOf(const SheetRecord& sheet, const BankSnapshot& bank,
                                  std::string_view separator, const TextList& codes);

// The key as one text in groups of five: "1-5 CABDA 6-10 BD"; a code that
// is missing shows as "?".
Text CompactKey(const std::vector<KeyEntry>& key);

}  // namespace xiti
