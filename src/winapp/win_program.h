// SPDX-License-Identifier: Apache-2.0
// The windowed program on Windows: start-up in the start folder, the main
// window with its visual style, its buttons wired to the core's clicks, the
// message loop, and the end of the process when the window closes.
//
// Main thread only (it becomes the window thread), except StartWinTask and
// RunningWinTaskCount, which are safe from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace xiti {

class WinDialogs;
class WinMainWindow;
class WinFields;
class WinDesktop;

// A folder that exists and in which this process may create files.
bool IsWritableWinFolder(const std::wstring& folder);

// Moves the current directory to the start folder: the program's folder,
// else (not writable, or under the temp folder) the documents folder, else
// the profile folder. False when it could not move.
bool EnterWinStartFolder();

// Starts a routine as a detached background task; false when the thread
// could not be created.
bool StartWinTask(std::function<void()> routine);
// The tasks StartWinTask started that have not ended yet.
int RunningWinTaskCount();

// What the running program is made of.
struct WinProgram {
  WinMainWindow& window;
  WinFields& fields;
  WinDesktop& desktop;
};

// Creates the main window on the calling thread (which becomes the window
// thread) with its visual style, fields, desktop on dialogs and buttons
// wired to the core's clicks, and shows it. Everything lives until the
// process ends, since background tasks may still use it; nullptr when the
// window could not be created. dialogs must live as long.
WinProgram* OpenWinProgram(WinDialogs& dialogs);

// Enters the start folder, opens the window with the given dialogs, calls
// on_shown (if any) once the window is shown, and runs the message loop.
// When the window closes, the shared state is released and the process ends
// with status 0 at once, without waiting for background tasks.
[[noreturn]] void RunWinWindowProgram(std::unique_ptr<WinDialogs> dialogs,
                                      const std::function<void(WinProgram&)>& on_shown);

// The windowed program with the system's dialogs.
[[noreturn]] void RunWinWindow();

}  // namespace xiti
