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

namespace xiti {

// One bank question as one pupil was asked it, and whether --void took it
// out of the count.
struct MarkedQuestion : AskedQuestion {
  bool voided = false;  // counted for nobody (--void)

  bool operator==(const MarkedQuestion&) const = default;
};

struct PupilResult {
  std::string sheet;    // the sheet file as handed in (UTF-8, as the user named it)
  bool judged = false;  // false: not recognised or not readable; questions is empty
  bool record_found = false;
  std::string sheet_code;                 // the record's sheet code, when found
  std::vector<MarkedQuestion> questions;  // in the order printed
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

}  // namespace xiti
