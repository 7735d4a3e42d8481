// SPDX-License-Identifier: Apache-2.0
#include "marking/class_responses.h"

namespace xiti {

// Keep only sheets that were judged and are still counted, so FlagClass's later copies of a record
// sheet drop out here.
ClassResponses ResponsesOf(const ClassResults& results, const ScoringSettings& scoring) {
  ClassResponses responses;
  responses.scoring = scoring;
  for (const PupilResult& pupil : results.pupils) {
    if (!pupil.judged || !pupil.counted) continue;
    PupilSheet sheet;
    sheet.sheet_file = pupil.sheet;
    sheet.sheet = pupil.sheet_code;
    sheet.record_found = pupil.record_found;
    for (const MarkedQuestion& q : pupil.questions) {
      // A bank line of 0 or less means no bank line was found, and per-question figures are keyed
      // by bank line.
      if (q.bank_line > 0) sheet.questions.push_back(q);
    }
    responses.pupils.push_back(std::move(sheet));
  }
  return responses;
}

}  // namespace xiti
