// SPDX-License-Identifier: Apache-2.0
// The language of the user who runs a command, for the words the terminal
// shows (flags and the like): Chinese when the user's language is Chinese,
// English otherwise. Reads the environment or the system once per call;
// safe from any thread.
#pragma once

#include "marking/sheet_flags.h"

namespace xiti::cli {

// On Linux the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty decides ("zh_CN.UTF-8" is Chinese); on Windows the user's UI
// language.
Language UserLanguage();

}  // namespace xiti::cli
