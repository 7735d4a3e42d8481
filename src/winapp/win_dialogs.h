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

class WinDialogs {
 public:
  virtual ~WinDialogs() = default;

  // GetOpenFileNameW: true with the choice in ofn.lpstrFile (with
  // OFN_ALLOWMULTISELECT: the folder and the names, each ended by a
  // terminator), false when cancelled.
  virtual bool OpenFileName(OPENFILENAMEW& ofn) = 0;
  // MessageBoxW: the button pressed (IDOK, IDYES, IDNO, ...).
  virtual int MessageBox(HWND owner, const std::wstring& text, const std::wstring& title,
                         UINT style) = 0;
  // ShellExecuteW with "open" on a full path; returns at once.
  virtual void ShellOpen(const std::wstring& path) = 0;
};

// The system's dialogs and shell.
class SystemWinDialogs : public WinDialogs {
 public:
  bool OpenFileName(OPENFILENAMEW& ofn) override;
  int MessageBox(HWND owner, const std::wstring& text, const std::wstring& title,
                 UINT style) override;
  void ShellOpen(const std::wstring& path) override;
};

}  // namespace xiti
