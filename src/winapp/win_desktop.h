// SPDX-License-Identifier: Apache-2.0
// The desktop for the core when the Win32 window runs: the open-file dialog
// (GetOpenFileNameW), message boxes (MessageBoxW) and the shell
// (ShellExecuteW) through WinDialogs, and the system clock.
//
// Safe from any thread. A dialog shows on the thread that asks and belongs
// to the main window, so it stays in front of it: on the window thread it is
// modal to it; a background task's dialog leaves the main window taking
// clicks (see TaskDialogOpen), and keeps the system's look (the window's
// visual style covers only the window thread). The open-file dialog opens in the process's current
// folder with the prompt in its file-name box, and a choice moves the current folder to the chosen
// file's. Chosen paths come with "/" between folders, like every path of the tool.
#pragma once

#include <string>

#include "toolkit/desktop.h"

namespace xiti {

class WinDialogs;

class WinDesktop : public Desktop {
 public:
  // owner: the main window (may be null); dialogs must outlive this object.
  WinDesktop(WinDialogs& dialogs, void* owner);

  // A chosen path that cannot be named in GBK is refused with a message box
  // and counts as cancelled.
  std::optional<Text> ChooseFile(const Text& prompt) override;
  std::vector<Text> ChooseFiles(const Text& prompt) override;
  int ShowMessage(const Text& text, int style, const Text& title) override;
  // On the window thread the box is shown by a task of its own, so the
  // window is not held while it is open.
  void ShowNotice(const Text& text, int style, const Text& title) override;
  // A relative name is made absolute against the current directory at once.
  void ShellOpen(const Text& path) override;
  Clock& GetClock() override;

 private:
  std::vector<Text> Choose(const Text& prompt, bool several);

  WinDialogs& dialogs_;
  void* owner_;
};

// Whether a background task's dialog is open, and whether one of the window
// thread is: while only a task's is, the main window enables itself again
// when the dialog disables it as its owner. Safe from any thread.
bool TaskDialogOpen();
bool WindowThreadDialogOpen();

// The filter list of the open-file dialog that shows prompt (see
// FileDialogFilters), each label and its patterns ended by a NUL, and a NUL
// after the last.
std::wstring OpenFileFilter(const Text& prompt);

}  // namespace xiti
