// SPDX-License-Identifier: Apache-2.0
// Where the text area stands after the program writes into it. Its last
// line is what the latest action came to, so every window (Qt, Win32) shows
// the end of the text after a write; when that last line is longer than the
// area (a long path wraps over several shown lines), the area shows the
// line's start rather than a fragment of its tail.
//
// Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace xiti {

// The offset in area (GBK, lines ending in CR LF, LF or CR) where its last
// line holding more than blanks begins; 0 when no line does. A window shows
// the end of the text and, if this offset is then above the shown part,
// scrolls up until the line that holds it is the first shown.
size_t LastTextLineStart(std::string_view area);

}  // namespace xiti
