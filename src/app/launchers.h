// SPDX-License-Identifier: Apache-2.0
// What each button of the main window starts. Most operations run on the
// window thread at the click; marking, the two duplicate-line tools and the
// update run as background tasks so the window stays responsive meanwhile.
// The window shows their progress in the status and a busy cursor while
// they work. A double-click on a line of the text area that names a file
// (see OpenFileNamedOnLine) opens that file.
//
// Window thread only. The window, fields, desktop and host must outlive
// every task (the program ends without destroying them).
#pragma once

#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "update/connection.h"

namespace xiti {

class MainWindow;

void ConnectOperations(MainWindow& window, Fields& fields, Desktop& desktop, ConnectionHost& host);

}  // namespace xiti
