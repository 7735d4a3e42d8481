// SPDX-License-Identifier: Apache-2.0
// The exercise sheet writer: sheets "打乱的习题[n].txt" drawn from the loaded
// bank, each question with its options in a fresh random order behind the
// option labels and an empty pair of answer wrappers for the pupil.
//
// A sheet holds two CR LF lines per question in GBK: "i:question()" and the
// options line "A:option  B:option  ..." (two blanks after every option).
// Each sheet replaces any older file of its name in one step, so a reader
// never sees half a sheet. Runs on the calling thread (the window's, in the
// window); reads its settings through Fields when it needs them and uses the
// calling thread's random generator.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/sheet_records.h"

#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "toolkit/text.h"

namespace xiti {

// The action of 生成习题: writes the requested number of sheets into the
// current directory and opens each. Loads a bank instead when none is
// loaded.
void GenerateSheets(Fields& fields, Desktop& desktop);

// The same into folder (ending with "/", or empty for bare names in the
// current directory). Gives the number of sheets written. When one of the
// sheets may not be replaced (see sheet_targets.h), none is written: the
// status says "未生成习题" and the text area which sheet and why.
int32_t GenerateSheetsIn(Fields& fields, Desktop& desktop, const Text& folder);

// Whether a run keeps a record of its sheets, and where.
struct RecordingChoice {
  bool record = true;
  std::string data_folder;  // native path of the user's data folder
  // Describe the run in GenerationResult::run even when it is not kept
  // (its tag then stays empty).
  bool describe = false;
};

// Records on unless XITI_NO_RECORDS=1; the folder from the environment.
RecordingChoice RecordingFromEnvironment();

struct GenerationResult {
  int32_t written = 0;
  // The run as recorded (with its tag) when records are on and it was kept;
  // without a tag when only described.
  std::optional<RunRecord> run;
  std::string record_problem;  // why the record could not be kept
  // No sheet was written because the record could not be kept (see
  // RecordStore::CheckWritable): record_problem says why, the status
  // "未生成习题" and the text area's last line too.
  bool refused = false;
  // The files of the records left out on the way (RecordStore::Faults).
  std::vector<std::string> record_faults;
};

// The start of the text area's line when the records stop a run, before
// the reason.
Text RecordsUnusableText();

// GenerateSheetsIn that also keeps the run's sheet record (unless recording
// is off), after the last sheet written. With recording on, a records folder
// that cannot be written stops the run before the first sheet.
GenerationResult GenerateRecordedSheetsIn(Fields& fields, Desktop& desktop, const Text& folder,
                                          const RecordingChoice& recording);

// The name of sheet n.
Text SheetFileName(int32_t n);

// Validates the selection and writes it as sheet n into folder; on success
// shows "生成完毕" + n, opens the sheet and gives true. A failed validation
// (reported by it) or write gives false.
bool WriteSheet(Fields& fields, Desktop& desktop, std::span<const std::string_view> selection,
                int32_t n, const Text& folder = Text());

}  // namespace xiti
