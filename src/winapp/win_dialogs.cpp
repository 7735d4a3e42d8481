// SPDX-License-Identifier: Apache-2.0
#include "winapp/win_dialogs.h"

#include <shellapi.h>

namespace xiti {

bool SystemWinDialogs::OpenFileName(OPENFILENAMEW& ofn) { return GetOpenFileNameW(&ofn) != 0; }

int SystemWinDialogs::MessageBox(HWND owner, const std::wstring& text, const std::wstring& title,
                                 UINT style) {
  return MessageBoxW(owner, text.c_str(), title.c_str(), style);
}

void SystemWinDialogs::ShellOpen(const std::wstring& path) {
  ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace xiti
