// SPDX-License-Identifier: Apache-2.0
// The flat visual style of the window: a style sheet for the styled kinds of
// control (push buttons, check boxes, radio buttons, group boxes, edit boxes,
// drop-down combo boxes and spin boxes). Labels and every other kind keep
// their own look; the main window's edit boxes keep their colours.
//
// Window thread only (it touches widgets).
#pragma once

class QWidget;

namespace xiti {

// The scheme the window switches on at creation.
inline constexpr int kWindowStyleScheme = 3;

// The style sheet of scheme 1, 2 or 3; empty for any other number.
const char* VisualStyleSheet(int scheme);

// Restyles root and every control below it with the scheme; a number outside
// 1..3 switches the style off.
void ApplyVisualStyle(QWidget* root, int scheme = kWindowStyleScheme);

}  // namespace xiti
