// SPDX-License-Identifier: Apache-2.0
// The main window wired to its operations as the program wires it, with
// scripted dialogs instead of a person: the fixture of the window tests.
//
// Window thread only. The parts are destroyed host first and window last,
// the reverse of their order here; let every task end before that.
#pragma once

#include "app/fake_dialog_runner.h"
#include "app/main_window.h"
#include "app/qt_connection_host.h"
#include "app/qt_desktop.h"
#include "app/qt_fields.h"

namespace xiti::testing {

struct WiredWindow {
  // Connects the operations and shows the window.
  WiredWindow();
  WiredWindow(const WiredWindow&) = delete;
  WiredWindow& operator=(const WiredWindow&) = delete;

  MainWindow window;
  QtFields fields{window};
  FakeDialogRunner runner;
  QtDesktop desktop{runner};
  QtConnectionHost host;
};

}  // namespace xiti::testing
