// SPDX-License-Identifier: Apache-2.0
// Whether a file may be written before the work of writing it begins
// (files.cpp; the system's part in files_posix.cpp and files_win32.cpp).
// Safe from any thread.
#pragma once

#include <string_view>

namespace xiti {

// Whether the file could be opened for reading and writing now. A file that
// only a sharing conflict keeps from that (on Windows: held open without
// write sharing, as a claim of this process holds its sheet) counts as
// writable; the write itself will tell.
bool CanOpenForWriting(std::string_view name);

}  // namespace xiti
