// SPDX-License-Identifier: Apache-2.0
// The system's side of the temporary files' clean-up, one implementation per
// system (temporary_files_posix.cpp with signal handlers,
// temporary_files_win32.cpp with a console control handler). Both also
// define InstallInterruptCleanup of temporary_files.h.
#pragma once

namespace xiti::os {

// Removes a file by its on-disk (UTF-8) path. Safe inside a signal handler
// on POSIX (it is unlink and nothing else).
void RemoveTemporaryPath(const char* native_path);

}  // namespace xiti::os
