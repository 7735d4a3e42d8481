// SPDX-License-Identifier: Apache-2.0
// Marking exactly as its steps read: a copied working bank searched line by
// line for every question. The marking tests and the marking fuzz target
// compare the indexed marking against it. Header only and free of the test
// framework, so the fuzz target can use it; pure, any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "bank/bank.h"
#include "marking/marking.h"
#include "marking/sheet_reading.h"
#include "toolkit/text.h"

namespace xiti::testing {

// Judges sheet (its question lines are normalised in place) against bank.
inline SheetVerdict LinearJudge(const BankSnapshot& bank, const MarkingSettings& s,
                                std::string_view left, std::string_view right,
                                AnsweredSheet& sheet) {
  SheetVerdict v;
  v.question_count = std::min(sheet.question_count, static_cast<int32_t>(sheet.lines.size() / 2));
  if (v.question_count <= 0) {
    v.unrecognised = 1;
    return v;
  }
  auto stop = [&v](int32_t k, bool answer) {
    SheetVerdict out;
    out.question_count = v.question_count;
    out.unrecognised = k;
    out.unrecognised_answer = answer;
    return out;
  };
  // Only the first four labels and codes take part, and only those present.
  const size_t n_labels = std::min({size_t{4}, s.labels.size(), s.codes.size()});
  const size_t n_codes = std::min(size_t{4}, s.codes.size());
  TextList working(bank.Lines().begin(), bank.Lines().end());
  for (int32_t k = 1; k <= v.question_count; ++k) {
    const Text q = NormaliseQuestionLine(sheet.lines[static_cast<size_t>(2 * k - 2)], s.separator,
                                         left, right);
    const std::string_view o = sheet.lines[static_cast<size_t>(2 * k - 1)];
    const Text t = QuestionTextOf(q, s.separator, left);
    if (t.empty()) return stop(k, false);
    Text correct_code;
    const size_t m = working.size();
    for (size_t j = 1; j <= m; ++j) {
      const TextList parts = SplitText(working[j - 1], s.separator);
      if (parts.size() < 2 || ToUpper(ToHalfWidth(parts[0])) != t) continue;
      for (size_t i = 0; i < n_labels; ++i) {
        if (ToHalfWidth(ToUpper(parts[1])) == OptionTextAfter(o, s.labels[i])) {
          correct_code = s.codes[i];
        }
      }
      bool known = false;
      for (size_t i = 0; i < n_codes; ++i) known = known || correct_code == s.codes[i];
      if (!known) continue;
      const Text a = AnswerCodeOf(q, left, right);
      if (a == ToUpper(ToHalfWidth(correct_code))) continue;  // right; look on
      v.wrong.push_back(k);
      v.report.pupil += NumberToText(k) + ":" + a + ",";
      v.report.correct += NumberToText(k) + ":" + ToHalfWidth(ToUpper(correct_code)) + ",";
      RemoveAt(working, static_cast<int64_t>(j));
      break;
    }
    if (correct_code.empty()) return stop(k, true);
  }
  return v;
}

}  // namespace xiti::testing
