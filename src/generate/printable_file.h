// SPDX-License-Identifier: Apache-2.0
// The printable sheets a window writes after generation, beside the sheets
// of the run: one file of a fixed name, 可打印的习题.html. It replaces only an
// earlier file of its own kind (see IsOurPrintableSheets) that is a regular
// file; never a file made elsewhere, a link, a folder or a device. It is
// complete before it takes its name.
//
// Runs on the calling thread; touches only the file it names.
#pragma once

#include "generate/printable.h"
#include "records/sheet_records.h"
#include "toolkit/text.h"

namespace xiti {

// The window's name of the printable sheets: 可打印的习题.html (GBK).
Text PrintableSheetsFileName();

// How writing the printable sheets went.
enum class PrintableFileStatus {
  kWritten,     // written (new, or over an earlier one of ours)
  kForeign,     // a file made elsewhere has the name; left as it is
  kNotRegular,  // the name is a link, folder or device; left as it is
  kFailed,      // could not be written; nothing changed
};

struct PrintableFileOutcome {
  Text path;  // GBK: folder + PrintableSheetsFileName()
  PrintableFileStatus status = PrintableFileStatus::kFailed;
};

// Writes the sheets of run as printed (labels as PrintableSheets takes
// them) into folder (GBK, ending with "/").
PrintableFileOutcome WritePrintableSheetsIn(const Text& folder, const RunRecord& run,
                                            const TextList& labels);

}  // namespace xiti
