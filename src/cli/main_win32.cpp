// SPDX-License-Identifier: Apache-2.0
// The program's entry on Windows: the arguments arrive as UTF-16 (wmain), so
// Chinese names come through whatever the system's code page is; they go on
// as UTF-8 like on Linux. Output goes to a console as UTF-16; into a pipe or
// a file in the console's code page (the ANSI code page without a console),
// or UTF-8 when --output utf-8 or XITI_OUTPUT=utf-8 asks for it. Without a
// command the window opens.
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/console_win32.h"
#include "toolkit/codec_os.h"
#include "toolkit/temporary_files.h"
#include "winapp/win_program.h"

namespace {

// A console that Windows made only for this process (a double-click) goes
// before the window shows; one shared with cmd stays.
void LeaveOwnConsole() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

bool AsksForUtf8(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--output=utf-8") return true;
    if (args[i] == "--output" && i + 1 < args.size() && args[i + 1] == "utf-8") return true;
  }
  const wchar_t* env = _wgetenv(L"XITI_OUTPUT");
  return env && std::wstring(env) == L"utf-8";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Ctrl-C or the console closing leaves no temporary file behind.
  xiti::InstallInterruptCleanup();
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(xiti::os::Utf8FromWide(argv[i]));
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  const bool utf8 = AsksForUtf8(args);
  using xiti::cli::StreamContent;
  xiti::cli::ConsoleStream out(STD_OUTPUT_HANDLE, utf8, StreamContent::kMessages);
  xiti::cli::ConsoleStream err(STD_ERROR_HANDLE, utf8, StreamContent::kMessages);
  // The bytes of "-o -" share standard output with the messages, unchanged.
  xiti::cli::ConsoleStream data(STD_OUTPUT_HANDLE, utf8, StreamContent::kBytes);
  std::optional<int> status;
  if (argc > 1) {
    status = xiti::cli::RunCommandLine(argc, pointers.data(), out.stream(), err.stream(),
                                       &data.stream());
  }
  if (!status) {
    out.stream().flush();
    err.stream().flush();
    LeaveOwnConsole();
    xiti::RunWinWindow();
  }
  out.stream().flush();
  err.stream().flush();
  return *status;
}
