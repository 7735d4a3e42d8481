// SPDX-License-Identifier: Apache-2.0
// The bank of the sheet commands (generate, mark): the file named by --bank,
// or the built-in bank without it, loaded and validated as the window's
// import does, and the --encoding those commands read their files in. Main
// thread only, like every command.
#pragma once

#include <optional>

#include "cli/cli.h"
#include "toolkit/encoding.h"

namespace xiti::cli {

// The --encoding option: GBK without it. A value other than gbk, utf-8 or
// auto gives nullopt after a usage message on err (exit kExitUsage).
std::optional<EncodingChoice> EncodingOption(const Invocation& inv);

// Loads the bank into the current bank. Gives false after a message on err
// when the file is missing, unreadable or empty (a command line never falls
// back to the built-in bank behind the user's back), when a UTF-8 bank is
// not well-formed, when no question is left once those holding a character
// GBK cannot hold are skipped (each is named; nothing is changed silently),
// or when the bank does not split under the settings (the validation's
// report is printed). The file is read in place; the current
// folder stays where it is. A UTF-8 file is brought into GBK first.
bool LoadCommandBank(Invocation& inv, EncodingChoice encoding);
// The same in GBK, as the window reads a bank.
bool LoadCommandBank(Invocation& inv);

}  // namespace xiti::cli
