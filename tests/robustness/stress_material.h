// SPDX-License-Identifier: Apache-2.0
// What the stress tests work on: a bank of a few dozen questions (in any
// line order), answered sheets with the report that marking them must give,
// files of repeated lines with the results of the duplicate tools worked out
// plainly.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "linetools/duplicate_scan.h"
#include "toolkit/text.h"

namespace xiti::testing {

inline constexpr int kStressQuestions = 40;
inline constexpr int kStressQuestionsPerSheet = 6;

// The bank's lines (GBK, CR LF), shuffled by seed; seed 0 keeps them in order.
Text StressBank(uint32_t seed);

struct StressSheet {
  Text bytes;   // the answered sheet
  Text report;  // what marking puts in front of it
};

// Answered sheet number n: questions of the bank with their options in
// another order each time, some answered wrongly, some right in lower case.
StressSheet MakeStressSheet(int n);

// count CR LF lines, many of them repeated.
std::string StressLines(size_t count, uint32_t seed);

// The result of a duplicate tool on a file's bytes, by sorting a copy of its
// lines with std::sort and walking it.
std::string ExpectedDuplicateResult(const std::string& file, DuplicateMode mode);

}  // namespace xiti::testing
