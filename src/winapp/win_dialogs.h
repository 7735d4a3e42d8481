// SPDX-License-Identifier: Apache-2.0
// The Win32 desktop's dialogs and shell behind one small interface, so that
// tests can record what a dialog was given and answer it without a person,
// and observe opened files without launching a program.
//
// Called on the thread that shows the dialog: the window thread for its own
// operations, a background task's thread for the task's dialogs. An
// implementation must be safe from several threads at once.
#pragma once

#include <windows.h>
// commdlg.h needs windows.h first.
#include <commdlg.h>

#include <string>

namespace xiti {

// How an open-file dialog ended.
enum class FileDialogEnd {
  kChosen,          // the choice is in the buffer (see chosen_paths.h)
  kCancelled,       // by the user
  kBufferTooSmall,  // the choice does not fit; the length asked for is in
                    // the buffer's first character
  kFailed,          // the dialog could not be shown
};

class WinDialogs {
 public:
  virtual ~WinDialogs() = default;

  // GetOpenFileNameW, and how it ended (CommDlgExtendedError).
  virtual FileDialogEnd OpenFileName(OPENFILENAMEW& ofn) = 0;
  // MessageBoxW: the button pressed (IDOK, IDYES, IDNO, ...).
  virtual int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& title,
                             UINT style) = 0;
  // ShellExecuteW with "open" on a full path; returns at once.
  virtual void ShellOpen(const std::wstring& path) = 0;
};

// The system's dialogs and shell.
class SystemWinDialogs : public WinDialogs {
 public:
  FileDialogEnd OpenFileName(OPENFILENAMEW& ofn) override;
  int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& title,
                     UINT style) override;
  void ShellOpen(const std::wstring& path) override;
};

}  // namespace xiti
