// SPDX-License-Identifier: Apache-2.0
// Opening a file that the text area names. Some text-area lines name a file
// the program wrote, as its full path after a label ("可打印的习题(双击此行
// 打开):" + path); a double-click on such a line opens the file with the
// desktop's opener. Every window (Qt, Win32) calls these with the line, or
// the whole text and a place in it, under the pointer.
//
// Safe from any thread; desktop is used only when a file is opened.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "toolkit/desktop.h"
#include "toolkit/text.h"

namespace xiti {

// The existing regular file a text-area line (GBK, its line end optional)
// names: the whole line, or else the text after one of its colons, the
// first of these that is a full path of a regular file (a link, a folder, a
// device or a relative name is none). nullopt when the line names none.
std::optional<Text> FileNamedOnLine(std::string_view line);

// Opens the file the line names with the desktop's opener; false (nothing
// opened) when it names none.
bool OpenFileNamedOnLine(Desktop& desktop, std::string_view line);

// OpenFileNamedOnLine for the line of area (the whole text area, GBK, lines
// ending in CR LF, LF or CR) that holds the byte at offset; an offset at or
// past the end stands for the last line.
bool OpenFileNamedAt(Desktop& desktop, std::string_view area, size_t offset);

}  // namespace xiti
