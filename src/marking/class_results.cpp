// SPDX-License-Identifier: Apache-2.0
#include "marking/class_results.h"

namespace xiti {

PupilTally TallyOf(const PupilResult& pupil, double penalty) {
  PupilTally t;
  for (const MarkedQuestion& q : pupil.questions) {
    if (q.voided) {
      ++t.voided;
      continue;
    }
    switch (q.kind) {
      case AnswerKind::kRight:
        ++t.right;
        break;
      case AnswerKind::kWrong:
        ++t.wrong;
        break;
      case AnswerKind::kBlank:
        ++t.blank;
        break;
      case AnswerKind::kInvalid:
        ++t.invalid;
        break;
      case AnswerKind::kChanged:
        ++t.changed;
        continue;
    }
    ++t.counted;
  }
  if (t.counted > 0) t.score = 100.0 * (t.right - UsablePenalty(penalty) * t.wrong) / t.counted;
  return t;
}

}  // namespace xiti
