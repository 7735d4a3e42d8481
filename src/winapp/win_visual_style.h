// SPDX-License-Identifier: Apache-2.0
// The flat visual style of the Win32 window. Controls of a styled kind (push
// buttons, check boxes, radio buttons, group boxes, edit boxes other than
// those of an IP-address control, drop-down combo boxes and their lists,
// up-down controls) are taken over by a subclass that draws them flat in the
// scheme's colours; every other kind, and owner-drawn buttons and simple
// combo boxes, keep their look. The style covers the controls the window
// thread has when it is applied and, through a hook on the thread's window
// procedure calls, those it creates later (the controls of its open-file
// dialogs and message boxes). Windows of other threads (a background task's
// dialogs) keep the system's look.
//
// Window thread only.
#pragma once

#include <windows.h>

namespace xiti {

inline constexpr int kWinWindowStyleScheme = 3;

// Restyles the calling thread's windows with scheme 1, 2 or 3 and keeps
// restyling new ones; any other number switches the style off for controls
// created from now on. An earlier installation is removed first.
void ApplyWinVisualStyle(int scheme = kWinWindowStyleScheme);

// True when the control is drawn by the style.
bool IsFlatStyled(HWND control);

}  // namespace xiti
