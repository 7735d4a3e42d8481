// SPDX-License-Identifier: Apache-2.0
// The record options of the sheet commands: --no-record turns the sheet
// records off (as XITI_NO_RECORDS=1 does), --data-dir DIR keeps them in DIR
// instead of the user's data folder. Main thread only, like every command.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "generate/sheets.h"

namespace xiti::cli {

// The recording choice of the environment with the options applied.
RecordingChoice RecordingOptions(const Invocation& inv);

// Whether the command can go on without records.
enum class WithoutRecords { kPossible, kImpossible };

// A record store's problem (RecordStore::Open and the like) as the command
// says it: with what can be done instead when there is no data folder, or
// --no-record where the command can do without.
std::string RecordsProblemText(const std::string& problem, const RecordingChoice& choice,
                               WithoutRecords without);

// The files of the store left out (RecordStore::Faults), one note a line.
void PrintRecordFaults(std::ostream& err, const std::vector<std::string>& faults);

// The option table entries, for a command's list of options.
inline constexpr const char* kNoRecordOption = "--no-record";
inline constexpr const char* kDataDirOption = "--data-dir";

}  // namespace xiti::cli
