// SPDX-License-Identifier: Apache-2.0
#include "feedback/start_folder.h"

namespace xiti {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Keeps at least one character, so "/tmp//" becomes "/tmp" while "/" stays "/" and still counts as
// a folder.
std::string_view WithoutTrailingSeparators(std::string_view s) {
  while (s.size() > 1 && IsSeparator(s.back())) s.remove_suffix(1);
  return s;
}

// Any two separators match each other, so "C:/Users" equals "C:\Users". Under kIgnoreAsciiCase
// only A to Z fold to lower case; every other byte, including those of GBK or UTF-8 characters,
// must be equal.
bool SameChar(char a, char b, PathCase path_case) {
  if (IsSeparator(a) && IsSeparator(b)) return true;
  if (path_case == PathCase::kIgnoreAsciiCase) {
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
  }
  return a == b;
}

}  // namespace

bool LiesUnder(std::string_view path, std::string_view folder, PathCase path_case) {
  path = WithoutTrailingSeparators(path);
  folder = WithoutTrailingSeparators(folder);
  // An empty folder holds nothing, and a path shorter than the folder cannot start with it.
  if (folder.empty() || path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (!SameChar(path[i], folder[i], path_case)) return false;
  }
  // Equal length with every character matched: the path is the folder itself.
  if (path.size() == folder.size()) return true;
  // "C:\Temp2" does not lie under "C:\Temp"; "/" holds everything.
  return IsSeparator(path[folder.size()]) || IsSeparator(folder.back());
}

std::string ChooseStartFolder(const StartFolderCandidates& candidates,
                              const std::function<bool(const std::string&)>& writable,
                              PathCase path_case) {
  auto usable = [&](const std::string& f) { return !f.empty() && writable(f); };
  const bool in_temp =
      !candidates.temp.empty() && LiesUnder(candidates.program, candidates.temp, path_case);
  // A program folder under a known temp folder is passed over even when it is writable.
  if (!in_temp && usable(candidates.program)) return candidates.program;
  if (usable(candidates.documents)) return candidates.documents;
  if (usable(candidates.home)) return candidates.home;
  // With no usable candidate, the program folder comes back even when it is empty or not writable.
  return candidates.program;
}

}  // namespace xiti
