// SPDX-License-Identifier: Apache-2.0
// The report written in front of a marked sheet, written and read back here
// only: one line "你的答案全部正确！" when every counted answer was right,
// otherwise two lines, "你的答案:" and "正确答案:", each followed by one entry
// "k:answer," per wrong answer (k the question's printed number). Each line
// ends with CR LF. The pupil's entries hold whatever was typed; the right
// answers' line is entries exactly. Marking again, a dry run and the class
// files all read a report through ReadMarkedReport/MarkedReportLength.
//
// Plain functions of their arguments; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "toolkit/text.h"

namespace xiti {

// The entries of a report's two lines as they grow.
struct ReportEntries {
  Text pupil;    // "k:typed," per wrong answer
  Text correct;  // "k:code," per wrong answer

  // Adds question number's entry to both lines.
  void Add(int32_t number, std::string_view typed, std::string_view right);
  bool empty() const { return pupil.empty(); }
  void clear() {
    pupil.clear();
    correct.clear();
  }
};

// The report's bytes (GBK) for these entries, with its line ends.
Text MarkedReport(const ReportEntries& entries);

// The byte length of a report at the start of bytes (GBK, or UTF-8 after a
// byte-order mark, whose length is not counted); 0 when they do not start
// with one. bom_length gets the byte-order mark's length.
size_t MarkedReportLength(std::string_view bytes, size_t* bom_length = nullptr);

// A report read back from its lines (GBK, joined by CR LF, the last without
// one), as marking again keeps it.
struct ReadReport {
  bool all_right = false;
  ReportEntries entries;  // empty when all_right
};

// The report the lines hold; nullopt when they are not one.
std::optional<ReadReport> ReadMarkedReport(std::string_view lines);

}  // namespace xiti
