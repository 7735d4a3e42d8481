// Opens the main window and runs it until it is closed. Main thread only.
#pragma once

namespace xiti {

int RunWindow(int argc, char** argv);

}  // namespace xiti
