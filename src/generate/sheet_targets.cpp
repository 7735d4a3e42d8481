// SPDX-License-Identifier: Apache-2.0
#include "generate/sheet_targets.h"

#include <sys/stat.h>
#include <unistd.h>

#include "generate/sheets.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti {

SheetTarget SheetTargetAt(const Text& path, std::string_view left, std::string_view right) {
  const auto native = NativeName(path);
  if (!native) return SheetTarget::kFree;  // the write itself will fail
  struct stat st {};
  if (stat(native->c_str(), &st) != 0) {
    struct stat link {};
    // A dangling link is replaced, as any link is; nothing else is there.
    return lstat(native->c_str(), &link) == 0 && !S_ISLNK(link.st_mode) ? SheetTarget::kNotAFile
                                                                        : SheetTarget::kFree;
  }
  if (!S_ISREG(st.st_mode)) return SheetTarget::kNotAFile;
  // No write bit at all, or none for this user (root may write anything,
  // so the bits decide for it).
  if ((st.st_mode & 0222) == 0 || access(native->c_str(), W_OK) != 0) return SheetTarget::kReadOnly;
  const std::optional<Text> text = ReadDiskText(path);
  if (!text) return SheetTarget::kReadOnly;
  const TextList lines = SplitText(*text, "\r\n");
  if (left.empty() || right.empty()) return SheetTarget::kFree;  // nowhere to answer
  for (size_t q = 0; q < lines.size(); q += 2) {
    // Where marking looks for the answer: after the last left wrapper of the
    // question line, up to the right wrapper after it.
    const Text line = ToHalfWidth(lines[q]);
    const int32_t open = FindTextReverse(line, ToHalfWidth(left));
    if (open < 1) continue;
    const size_t from = static_cast<size_t>(open - 1) + ToHalfWidth(left).size();
    const int32_t close = FindText(std::string_view(line).substr(from), ToHalfWidth(right));
    if (close > 1) return SheetTarget::kAnswered;
  }
  return SheetTarget::kFree;
}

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
