// SPDX-License-Identifier: Apache-2.0
#include "winapp/chosen_paths.h"

namespace xiti {
namespace {

// The text from at up to its terminator; npos as end when there is none.
std::wstring_view Terminated(std::wstring_view buffer, size_t at, size_t& end) {
  end = at < buffer.size() ? buffer.find(L'\0', at) : std::wstring_view::npos;
  if (end == std::wstring_view::npos) return {};
  return buffer.substr(at, end - at);
}

}  // namespace

std::vector<std::wstring> ChosenPaths(std::wstring_view buffer, size_t file_offset) {
  size_t end = 0;
  const std::wstring_view first = Terminated(buffer, 0, end);
  if (end == std::wstring_view::npos || first.empty()) return {};
  // One file: the name follows a folder separator inside the path.
  if (file_offset == 0 || file_offset - 1 != end) return {std::wstring(first)};

  // Several: the folder, then the names up to an empty one.
  std::wstring folder(first);
  if (folder.back() != L'\\') folder.push_back(L'\\');
  std::vector<std::wstring> paths;
  for (size_t at = end + 1;; at = end + 1) {
    const std::wstring_view name = Terminated(buffer, at, end);
    if (end == std::wstring_view::npos) return {};  // the list runs off the buffer
    if (name.empty()) break;
    paths.push_back(folder + std::wstring(name));
  }
  return paths;
}

size_t GrownBufferLength(std::wstring_view buffer) {
  const size_t asked = buffer.empty() ? 0 : static_cast<size_t>(buffer[0]);
  return asked > buffer.size() ? asked : buffer.size() * 2 + 1;
}

}  // namespace xiti
