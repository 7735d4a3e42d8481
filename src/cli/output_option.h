// SPDX-License-Identifier: Apache-2.0
// The options that name a file a command writes (mark's --summary, --report
// and the like, generate's --key, --print and the like, convert's and the
// line tools' -o), checked alike before anything is read or written, and
// written alike. Main thread only, like every command.
//
// An output is a regular file or a name not taken yet: a symbolic link, a
// device, a pipe, a folder, a sheet (a file named like a generated sheet,
// "打乱的习题[n].txt", or a marked one, "已批阅...") and an input of the run
// are refused. "-" is standard output.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "toolkit/files.h"
#include "toolkit/text.h"

namespace xiti::cli {

// Where an output goes.
enum class OutputPlace {
  kFile,            // path
  kStandardOutput,  // "-"
};

// A file that an output option names.
struct OutputFile {
  std::string option;  // "--summary"
  std::string shown;   // as the user wrote it
  Text path;           // GBK; empty for standard output
  OutputPlace place = OutputPlace::kFile;
};

// Reads and checks an output option (see above); the folder of the file
// must exist. Gives false with the exit status in status when it is
// unusable: kExitUsage for an empty value, kExitFailed for a file refused.
// True with file unset when the option is absent. Nothing is written here.
bool OutputOption(const Invocation& inv, const std::string& option, std::optional<OutputFile>& file,
                  int& status);

// Checks the outputs of one run together: no two in one file, at most one
// on standard output, none on one of inputs (native names as given). Gives
// false after a message (exit status kExitFailed).
bool OutputsApart(const Invocation& inv, const std::vector<const OutputFile*>& outputs,
                  const std::vector<std::string>& inputs);

// Whether the file's folder is folder or lies inside it (both native names;
// folders resolved, links and "..").
bool OutputInFolder(const OutputFile& file, const std::string& folder);

// Whether a file name (native, without its folder) is a sheet's: a
// generated sheet "打乱的习题[n].txt" or a marked one "已批阅...".
bool IsSheetName(std::string_view name);

// Writes the output whole: a file replaced in one step with the permission
// bits access allows, or the bytes on standard output. A file written is
// said on standard output ("summary written to s.csv"). Gives false after a
// message.
bool WriteOutput(const Invocation& inv, const OutputFile& file, std::string_view bytes,
                 FileAccess access);

}  // namespace xiti::cli
