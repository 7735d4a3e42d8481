// SPDX-License-Identifier: Apache-2.0
// The options that name a file a command writes (mark's --summary, --report
// and the like, generate's --key, --print and the like), checked alike
// before anything is read or written. Main thread only, like every command.
#pragma once

#include <optional>
#include <string>

#include "cli/cli.h"
#include "toolkit/text.h"

namespace xiti::cli {

// A file that an output option names.
struct OutputFile {
  std::string option;  // "--summary"
  std::string shown;   // as the user wrote it
  Text path;           // GBK
};

// Reads and checks an output option: the file must be in a folder that
// exists and be a regular file, or not exist yet (a symbolic link is replaced,
// never written through); "-" (standard output) and a folder are refused.
// Gives false with the exit status in status when it is unusable; true with
// file unset when the option is absent. Nothing is written here.
bool OutputOption(const Invocation& inv, const std::string& option, std::optional<OutputFile>& file,
                  int& status);

}  // namespace xiti::cli
