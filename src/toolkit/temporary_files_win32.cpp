// SPDX-License-Identifier: Apache-2.0
// The clean-up on interrupt on Windows: a console control handler for
// Ctrl-C, Ctrl-Break and the console window closing. It runs on a thread of
// its own, removes the registered files and lets the default handler end
// the process.
#include <windows.h>

#include "toolkit/codec_os.h"
#include "toolkit/temporary_files.h"
#include "toolkit/temporary_files_os.h"

namespace xiti {
namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      RemoveTemporaryFiles();
      break;
    default:
      break;
  }
  return FALSE;  // the next handler (the system's) ends the process
}

}  // namespace

void os::RemoveTemporaryPath(const char* native_path) {
  DeleteFileW(os::WideFromUtf8(native_path).c_str());
}

void InstallInterruptCleanup() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// The interrupt tests that hold a run at this point send POSIX signals; they
// run on Linux only, so here the hook does nothing.
void HoldBeforeNamingForTest() {}

}  // namespace xiti
