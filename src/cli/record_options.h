// SPDX-License-Identifier: Apache-2.0
// The record options of the sheet commands: --no-record turns the sheet
// records off (as XITI_NO_RECORDS=1 does), --data-dir DIR keeps them in DIR
// instead of the user's data folder. Main thread only, like every command.
#pragma once

#include <string>

#include "cli/cli.h"
#include "generate/sheets.h"

namespace xiti::cli {

// The recording choice of the environment with the options applied.
RecordingChoice RecordingOptions(const Invocation& inv);

// The option table entries, for a command's list of options.
inline constexpr const char* kNoRecordOption = "--no-record";
inline constexpr const char* kDataDirOption = "--data-dir";

}  // namespace xiti::cli
