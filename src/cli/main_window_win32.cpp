// SPDX-License-Identifier: Apache-2.0
// The entry of 习题.exe, the program a teacher double-clicks on Windows: a
// GUI-subsystem program, so Windows opens no console for it; it opens the
// window at once. Its arguments are ignored (commands are xiti.exe's).
#include <windows.h>

#include "winapp/win_program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { xiti::RunWinWindow(); }
