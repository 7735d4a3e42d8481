// SPDX-License-Identifier: Apache-2.0
// The program's entry: a command runs headless; no command opens the window.
#include <iostream>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "toolkit/temporary_files.h"

#ifdef XITI_HAVE_WINDOW
#include "cli/window_program.h"
#endif

int main(int argc, char** argv) {
  // Ctrl-C or a kill leaves no temporary file behind.
  xiti::InstallInterruptCleanup();
  if (auto status = xiti::cli::RunCommandLine(argc, argv, std::cout, std::cerr)) {
    return *status;
  }
#ifdef XITI_HAVE_WINDOW
  std::cout.flush();
  return xiti::cli::OpenWindowProgram(std::cerr);
#else
  std::cerr << "xiti: " << xiti::cli::Say(xiti::cli::texts::kNoWindow) << "\n";
  return 2;
#endif
}
