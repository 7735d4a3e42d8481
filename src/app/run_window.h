// SPDX-License-Identifier: Apache-2.0
// Opens the main window and runs it until it is closed; then the program
// ends. Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace xiti {

class DialogRunner;
class MainWindow;
class QtDesktop;
class QtFields;

// The windowed program: RunWindowProgram with the real dialogs.
int RunWindow(int argc, char** argv);

// What the running program is made of, for on_shown.
struct WindowProgram {
  MainWindow& window;
  QtFields& fields;
  QtDesktop& desktop;
};

// Starts in the start folder, opens the window with the dialogs of
// make_runner, calls on_shown (if any) once the window is shown, and runs the
// event loop. When the window closes, the shared state is released and the
// process ends with status 0 at once, without waiting for background tasks.
[[noreturn]] void RunWindowProgram(
    int argc, char** argv,
    const std::function<std::unique_ptr<DialogRunner>(MainWindow&)>& make_runner,
    const std::function<void(WindowProgram&)>& on_shown);

}  // namespace xiti
