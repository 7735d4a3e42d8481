// SPDX-License-Identifier: Apache-2.0
// Printable pages of a generation run, for classrooms where pupils answer on
// paper: one self-contained HTML document (no external files) holding every
// sheet of the run, laid out for A4, one sheet to a page, each headed by
// lines for 姓名/班级/学号 and the sheet's code printed large, its questions
// with their options and an answer grid ("1.____ 2.____ ...", five to a
// group) for the pupil to fill in; and a key booklet for the teacher.
//
// Pure functions giving UTF-8; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generate/answer_key.h"
#include "records/sheet_records.h"
#include "toolkit/text.h"

namespace xiti {

// The sheets of run as printed, with labels (GBK, e.g. "A:") before the
// options in label order. A run without a tag (not kept) prints no codes.
std::string PrintableSheets(const RunRecord& run, const TextList& labels);

// Whether a file starting with head is printable sheets written by this
// program (their first line says so).
bool IsOurPrintableSheets(std::string_view head);

// The key booklet: for each sheet of run its code, file name and key
// (keys[i] belongs to run.sheets[i]) in groups of five.
std::string PrintableKeys(const RunRecord& run, const std::vector<std::vector<KeyEntry>>& keys);

}  // namespace xiti
