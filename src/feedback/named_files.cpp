// SPDX-License-Identifier: Apache-2.0
#include "feedback/named_files.h"

#include "toolkit/files.h"

namespace xiti {
namespace {

bool NamesRegularFile(std::string_view candidate) {
  return !candidate.empty() && IsAbsolutePath(candidate) && NativeName(candidate) &&
         TypeOfName(candidate) == PathType::kFile;
}

}  // namespace

std::optional<Text> FileNamedOnLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (NamesRegularFile(line)) return Text(line);
  // A colon is never the second byte of a GBK character, so each one found
  // is a colon of the text.
  for (size_t colon = line.find(':'); colon != std::string_view::npos;
       colon = line.find(':', colon + 1)) {
    const std::string_view after = line.substr(colon + 1);
    if (NamesRegularFile(after)) return Text(after);
  }
  return std::nullopt;
}

bool OpenFileNamedOnLine(Desktop& desktop, std::string_view line) {
  const std::optional<Text> file = FileNamedOnLine(line);
  if (!file) return false;
  desktop.ShellOpen(*file);
  return true;
}

bool OpenFileNamedAt(Desktop& desktop, std::string_view area, size_t offset) {
  if (offset >= area.size()) {
    while (!area.empty() && (area.back() == '\n' || area.back() == '\r')) area.remove_suffix(1);
    offset = area.size();
  }
  // A line end belongs to the line it ends.
  if (offset > 0 && offset < area.size() && area[offset] == '\n' && area[offset - 1] == '\r')
    --offset;
  size_t start = offset;
  while (start > 0 && area[start - 1] != '\n' && area[start - 1] != '\r') --start;
  size_t end = offset;
  while (end < area.size() && area[end] != '\n' && area[end] != '\r') ++end;
  return OpenFileNamedOnLine(desktop, area.substr(start, end - start));
}

}  // namespace xiti
