// What each button of the main window starts. Most operations run on the
// window thread at the click; marking, the two duplicate-line tools and the
// update run as background tasks so the window stays responsive meanwhile.
//
// Window thread only. fields, desktop and host must outlive every task (the
// program ends without destroying them).
#pragma once

#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "update/connection.h"

namespace xiti {

class MainWindow;

void ConnectOperations(MainWindow& window, Fields& fields, Desktop& desktop, ConnectionHost& host);

}  // namespace xiti
