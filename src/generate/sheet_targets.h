// SPDX-License-Identifier: Apache-2.0
// Whether the sheets of a run may take their names: a sheet in which a pupil
// has typed answers, a read-only sheet and anything that is not a plain file
// are never replaced. Every name is checked before any sheet is written.
//
// Reads the files it checks and nothing else; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/text.h"

namespace xiti {

enum class SheetTarget {
  kFree,      // no such file, or an untouched sheet: may be replaced
  kAnswered,  // a question line holds text between its wrappers
  kReadOnly,  // nobody may write it
  kNotAFile,  // a folder or another kind of file
};

// What stands at path, for a run whose answer wrappers are left and right.
SheetTarget SheetTargetAt(const Text& path, std::string_view left, std::string_view right);

// The first of sheets 1..count in folder that may not be replaced, with why;
// nullopt when all may.
struct BlockedSheet {
  Text name;  // as SheetFileName gives it
  SheetTarget why;
};
std::optional<BlockedSheet> FirstBlockedSheet(const Text& folder, int32_t count,
                                              std::string_view left, std::string_view right);

// The text-area line that says which sheet stopped the run and why:
// "打乱的习题[2].txt:已填写答案,不能覆盖".
Text BlockedSheetText(const BlockedSheet& blocked);

// The status of a run that wrote nothing for that reason: "未生成习题".
Text NotGeneratedStatus();

}  // namespace xiti
