// SPDX-License-Identifier: Apache-2.0
#include "app/wired_window.h"

#include "app/launchers.h"

namespace xiti::testing {

// Wires the operations before showing, so a test meets a working window.
WiredWindow::WiredWindow() {
  ConnectOperations(window, fields, desktop, host);
  window.show();
}

}  // namespace xiti::testing
