// SPDX-License-Identifier: Apache-2.0
#include "generate/sheet_targets.h"

#include "generate/sheets.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti {

// Steps are taken in order: a name the system cannot use is free; a path that is missing is free
// unless its own name exists as something other than a link; any non-file blocks; a file the
// program may not write, or cannot read, is read-only; only then are the question lines scanned
// for an answer.
SheetTarget SheetTargetAt(const Text& path, std::string_view left, std::string_view right) {
  if (!NativeName(path)) return SheetTarget::kFree;  // the write itself will fail
  const PathType type = TypeOfPath(path);
  if (type == PathType::kMissing) {
    // A dangling link is replaced, as any link is; nothing else is there.
    const PathType name = TypeOfName(path);
    // A dangling link reports missing through TypeOfPath, yet it still counts as free.
    return name != PathType::kMissing && name != PathType::kLink ? SheetTarget::kNotAFile
                                                                 : SheetTarget::kFree;
  }
  if (type != PathType::kFile) return SheetTarget::kNotAFile;
  if (!MayWriteFile(path)) return SheetTarget::kReadOnly;
  const std::optional<Text> text = ReadDiskText(path);
  if (!text) return SheetTarget::kReadOnly;
  const TextList lines = SplitText(*text, "\r\n");
  // This check comes after the read, so an unreadable file reports kReadOnly even when a wrapper
  // is empty.
  if (left.empty() || right.empty()) return SheetTarget::kFree;  // nowhere to answer
  for (size_t q = 0; q < lines.size(); q += 2) {
    // Where marking looks for the answer: after the last left wrapper of the
    // question line, up to the right wrapper after it.
    const Text line = ToHalfWidth(lines[q]);
    const int32_t open = FindSubtextReverse(line, ToHalfWidth(left));
    // Positions are 1-based, and a value below 1 means the left wrapper is not on the line.
    if (open < 1) continue;
    // from is the 0-based index just past the left wrapper: in "ab(x)" with "(", open is 3 and
    // from is 2 + 1 = 3.
    const size_t from = static_cast<size_t>(open - 1) + ToHalfWidth(left).size();
    const int32_t close = FindSubtext(std::string_view(line).substr(from), ToHalfWidth(right));
    // close is 1 when the right wrapper follows at once, so "()" is still unanswered; in "(x)" the
    // rest "x)" gives close 2, and the sheet counts as answered.
    if (close > 1) return SheetTarget::kAnswered;
  }
  return SheetTarget::kFree;
}

// Sheets 1..count are checked in order and the first one that is not free is returned; a count of
// 0 or less returns nullopt.
std::optional<BlockedSheet> FirstBlockedSheet(const Text& folder, int32_t count,
                                              std::string_view left, std::string_view right) {
  for (int32_t n = 1; n <= count; ++n) {
    const Text name = SheetFileName(n);
    const SheetTarget why = SheetTargetAt(Concat(folder, name), left, right);
    if (why != SheetTarget::kFree) return BlockedSheet{name, why};
  }
  return std::nullopt;
}

Text BlockedSheetText(const BlockedSheet& blocked) {
  static const Text kAnswered = ":已填写答案,不能覆盖"_gbk;
  static const Text kReadOnly = ":是只读文件,不能覆盖"_gbk;
  static const Text kNotAFile = ":不是普通文件,不能覆盖"_gbk;
  // kFree and kNotAFile both fall through to the not-a-file text.
  switch (blocked.why) {
    case SheetTarget::kAnswered:
      return Concat(blocked.name, kAnswered);
    case SheetTarget::kReadOnly:
      return Concat(blocked.name, kReadOnly);
    case SheetTarget::kNotAFile:
    case SheetTarget::kFree:
      break;
  }
  return Concat(blocked.name, kNotAFile);
}

Text NotGeneratedStatus() { return "未生成习题"_gbk; }

}  // namespace xiti
