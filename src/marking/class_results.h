// SPDX-License-Identifier: Apache-2.0
// What a class's sheets came to, question by question, for the class
// outputs and statistics: for each pupil (the sheet file as handed in) and
// each bank question the pupil was asked, the bank line and its own text,
// the number printed on that pupil's sheet, the code typed, how the answer
// counts and which bank option it chose. Filled by marking (see
// recorded_marking.h); plain values, no locking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "marking/item_analysis.h"
#include "marking/sheet_flags.h"

namespace xiti {

// One bank question as one pupil was asked it, and whether --void took it
// out of the count.
struct MarkedQuestion : AskedQuestion {
  bool voided = false;  // counted for nobody (--void)

  bool operator==(const MarkedQuestion&) const = default;
};

enum class PupilSource { kSheet, kTypedRow };

struct PupilResult {
  std::string sheet;    // the sheet file as handed in (UTF-8, as the user named it)
  bool judged = false;  // false: not recognised or not readable; questions is empty
  bool record_found = false;
  std::string sheet_code;                 // the record's sheet code, when found
  std::vector<MarkedQuestion> questions;  // in the order printed
  std::string run_tag{};                  // the tag of that record's run
  PupilSource source = PupilSource::kSheet;
  std::vector<SheetFlagNote> flags{};  // see sheet_flags.h
  // false: left out of the class's figures (a second copy of a record sheet
  // already counted, a typed row whose code was used already).
  bool counted = true;
  std::string problem{};  // UTF-8: why it was not judged, when it was not
};

// The counts of one pupil and the score as a percentage of the counted
// questions (neither changed nor voided); penalty is taken off per wrong
// answer (never for blank or invalid ones).
struct PupilTally {
  int32_t right = 0, wrong = 0, blank = 0, invalid = 0, changed = 0, voided = 0;
  int32_t counted = 0;
  double score = 0;  // percent; 0 when nothing counts
};

PupilTally TallyOf(const PupilResult& pupil, double penalty);

struct ClassResults {
  std::vector<PupilResult> pupils;  // in the order marked
};

// Flags what only the class as a whole shows: sheets or typed rows of one
// record sheet (each a copy of the other; only the first is counted, and a
// typed row whose code an earlier row used is flagged as such), and a sheet
// from another run than the one most of the class's sheets come from.
void FlagClass(ClassResults& results);

}  // namespace xiti
