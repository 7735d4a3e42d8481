// SPDX-License-Identifier: Apache-2.0
// The window as a program of its own (Linux). The command line loads no
// window toolkit: started without a command, `xiti` replaces itself with
// the window program, so that every command starts small and holds little
// beyond the files it reads.
//
// The window program lies beside `xiti` (the build tree, a portable copy) or
// in `../libexec/xiti/` from it (an installation). It is told the folder of
// the `xiti` that started it, which is its program folder for the choice of
// the start folder.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace xiti::cli {

// The name of the window program's file.
inline constexpr const char* kWindowProgramName = "xiti-window";

// The window program for a command-line program at program_path: the first
// of the places above that holds an executable regular file.
std::optional<std::string> FindWindowProgram(const std::string& program_path);

// Replaces this process with the window program. Returns only when that
// cannot be done, after a message on err: 2 when there is no window program,
// 1 when it could not be started.
int OpenWindowProgram(std::ostream& err);

}  // namespace xiti::cli
