// SPDX-License-Identifier: Apache-2.0
#include "marking/class_results.h"

#include <map>

namespace xiti {

PupilTally TallyOf(const PupilResult& pupil, double penalty) {
  PupilTally t;
  for (const MarkedQuestion& q : pupil.questions) {
    // A voided question is counted on its own and then skipped, so it never reaches `counted`.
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
        // `continue` skips the `++t.counted` below, so a changed answer stays out of the score's
        // denominator.
        continue;
    }
    ++t.counted;
  }
  // UsablePenalty turns a penalty that is not finite or lies outside 0 to 1 into 0. Example: 3
  // right, 1 wrong, penalty 0.25 and 4 counted give 100 × (3 − 0.25) / 4 = 68.75.
  if (t.counted > 0) t.score = 100.0 * (t.right - UsablePenalty(penalty) * t.wrong) / t.counted;
  return t;
}

void FlagClass(ClassResults& results) {
  std::vector<PupilResult>& pupils = results.pupils;
  auto has = [](const PupilResult& p, SheetFlag flag) {
    for (const SheetFlagNote& note : p.flags) {
      if (note.flag == flag) return true;
    }
    return false;
  };
  std::map<std::string, size_t> first_of_sheet;  // sheet code -> first pupil
  std::map<std::string, int32_t> sheets_of_run;
  for (size_t i = 0; i < pupils.size(); ++i) {
    PupilResult& p = pupils[i];
    // Only judged sheets with a found record and a non-empty code take part in copy detection and
    // in run counting.
    if (!p.judged || !p.record_found || p.sheet_code.empty()) continue;
    ++sheets_of_run[p.run_tag];
    // emplace keeps the index of the first pupil with a code, and `first` is false once that code
    // has been seen.
    const auto [at, first] = first_of_sheet.emplace(p.sheet_code, i);
    if (first) continue;
    PupilResult& earlier = pupils[at->second];
    // The class's figures count each record sheet once.
    p.counted = false;
    // Two typed rows with one code flag only the later row, as a repeated code. Otherwise both
    // sides get a copy flag, and `has` stops the earlier sheet collecting it more than once.
    if (p.source == PupilSource::kTypedRow && earlier.source == PupilSource::kTypedRow) {
      p.flags.push_back({SheetFlag::kCodeRepeated, earlier.sheet});
      continue;
    }
    p.flags.push_back({SheetFlag::kCopy, earlier.sheet});
    if (!has(earlier, SheetFlag::kCopy)) earlier.flags.push_back({SheetFlag::kCopy, p.sheet});
  }
  // The run most sheets come from, when one run has more than any other.
  std::string usual;
  int32_t most = 0;
  bool tied = false;
  for (const auto& [tag, count] : sheets_of_run) {
    if (count > most) {
      usual = tag;
      most = count;
      tied = false;
    } else if (count == most) {
      tied = true;
    }
  }
  // No usual run exists with fewer than two runs, or when the top count is tied. Example: A:5, B:5
  // flags nothing, while A:5, B:2 flags the B sheets.
  if (sheets_of_run.size() < 2 || tied) return;
  for (PupilResult& p : pupils) {
    // Copies left out of the figures still get this flag. A sheet with no run tag never does.
    if (p.judged && p.record_found && !p.run_tag.empty() && p.run_tag != usual) {
      p.flags.push_back({SheetFlag::kOtherRun, p.run_tag});
    }
  }
}

}  // namespace xiti
