// SPDX-License-Identifier: Apache-2.0
// The duplicate-line tools: remove or extract duplicated lines of any text
// file; the result goes to a new file in the temp folder, which is then
// opened. The chosen file is never changed.
//
// Thread-safety: each run keeps its text and lines to itself and reaches the
// window only through Fields and Desktop, so runs may go on at once on any
// threads (the window starts each on a background task).
#pragma once

#include <cstddef>
#include <optional>

#include "linetools/duplicate_scan.h"
#include "toolkit/desktop.h"
#include "toolkit/fields.h"

namespace xiti {

// What one run did.
struct DuplicateRun {
  Text chosen_path;            // the file chosen; empty when cancelled
  Text result_folder;          // where a result without a name goes
  size_t total = 0;            // lines of the chosen file
  size_t results = 0;          // lines of the result
  Text result_path;            // the written result file; empty when none
  bool write_failed = false;   // the result could not be written (and is gone)
  bool out_of_memory = false;  // the file did not fit in memory; no result
};

// One run of either tool. Without an output name the result goes to a new
// temporary file (only when it holds a line) and is opened; with one, the
// result is always written there, also when empty, and nothing is opened.
// The output must not exist yet. A file too large for the memory at hand
// ends the run early (out_of_memory), without a result file.
DuplicateRun RunDuplicateTool(Fields& fields, Desktop& desktop, DuplicateMode mode,
                              const std::optional<Text>& output = std::nullopt);

// For a run that failed (no result written, or the file did not fit in
// memory): the text-area line that names the file and why. nullopt when the
// run did not fail.
std::optional<Text> DuplicateFailureText(const DuplicateRun& run);
// The status after such a run: "处理未完成".
Text DuplicateFailedStatus();

// The actions of 删除文本重复 and 取出文本重复 (run as background tasks): a
// run as above, and a failure shown in the status and the text area.
void RemoveDuplicateLines(Fields& fields, Desktop& desktop);
void ExtractDuplicateLines(Fields& fields, Desktop& desktop);

}  // namespace xiti
