// SPDX-License-Identifier: Apache-2.0
// The window program: `xiti` started without a command becomes this program.
#include <cstdlib>
#include <iostream>

#include "app/run_window.h"
#include "toolkit/temporary_files.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  // Without a display and without a chosen platform Qt would abort; say why
  // instead.
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
    std::cerr << "xiti: the window needs a graphical display, and none was found (DISPLAY and "
                 "WAYLAND_DISPLAY are unset).\n"
                 "The command line works without a display: xiti --help\n";
    return 1;
  }
  // Ctrl-C or a kill leaves no temporary file behind.
  xiti::InstallInterruptCleanup();
  return xiti::RunWindow(argc, argv);
}
