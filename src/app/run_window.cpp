#include "app/run_window.h"

#include <iostream>

namespace xiti {

int RunWindow(int, char**) {
  std::cerr << "xiti: the window is not built yet; run 'xiti --help' for the commands.\n";
  return 2;
}

}  // namespace xiti
