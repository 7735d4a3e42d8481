// SPDX-License-Identifier: Apache-2.0
#include "winapp/win_dialogs.h"

#include <cderr.h>
#include <shellapi.h>

namespace xiti {

// A false return is sorted by CommDlgExtendedError: zero means the user closed the dialog,
// FNERR_BUFFERTOOSMALL means lpstrFile was too short, and any other code counts as a failure to
// show the dialog.
FileDialogEnd SystemWinDialogs::OpenFileName(OPENFILENAMEW& ofn) {
  if (GetOpenFileNameW(&ofn)) return FileDialogEnd::kChosen;
  switch (CommDlgExtendedError()) {
    case 0:
      return FileDialogEnd::kCancelled;
    case FNERR_BUFFERTOOSMALL:
      return FileDialogEnd::kBufferTooSmall;
    default:
      return FileDialogEnd::kFailed;
  }
}

int SystemWinDialogs::ShowMessageBox(HWND owner, const std::wstring& text,
                                     const std::wstring& title, UINT style) {
  return MessageBoxW(owner, text.c_str(), title.c_str(), style);
}

void SystemWinDialogs::ShellOpen(const std::wstring& path) {
  ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace xiti
