// SPDX-License-Identifier: Apache-2.0
#include "cli/sheet_list.h"

#include <algorithm>

#include "cli/native_paths.h"

namespace xiti::cli {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares from the start of both names; 0 when they differ at most in the
// number of leading zeros of their digit runs.
int NaturalCompare(std::string_view a, std::string_view b) {
  // The two indexes move apart whenever digit runs of different lengths or different leading zeros
  // are skipped.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // A longer run without leading zeros is the larger number.
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      // Runs of equal length compare as text, which for digits is numeric order: "2" against "10"
      // was already settled by length, -1.
      if (const int c = a.substr(i, ei - i).compare(b.substr(j, ej - j)); c != 0) return c;
      i = ei;
      j = ej;
      // Equal runs such as "01" and "1" count as equal and the comparison goes on after them.
      continue;
    }
    // Other bytes compare unsigned, so ASCII sorts before the UTF-8 lead bytes of Chinese names:
    // "a.txt" before "打乱的习题[1].txt".
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  // Equal up to the end of one name: the longer name is the greater.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool EndsWithTxt(std::string_view name) {
  // Names shorter than ".txt" cannot match, which also keeps substr below in range.
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  // OR-ing 0x20 turns an ASCII upper-case letter into lower case, so ".TXT" and ".Txt" match too.
  return ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'x' &&
         (ext[3] | 0x20) == 't';
}

}  // namespace

bool NaturalNameLess(std::string_view a, std::string_view b) {
  const int c = NaturalCompare(a, b);
  // Names equal in value fall back to byte order, so "01.txt" sorts before "1.txt" and only
  // identical names compare equal.
  return c != 0 ? c < 0 : a < b;
}

std::optional<std::vector<std::string>> UnmarkedSheetsIn(const std::string& folder) {
  return SheetsIn(folder, FolderSheets::kUnmarked);
}

std::optional<std::vector<std::string>> SheetsIn(const std::string& folder, FolderSheets which) {
  static constexpr std::string_view kMarkedPrefix = "已批阅";
  std::optional<std::vector<std::string>> files = FileNamesIn(folder);
  if (!files) return std::nullopt;
  std::vector<std::string> names;
  for (std::string& name : *files) {
    if (name.starts_with('.') ||
        (which == FolderSheets::kUnmarked && name.starts_with(kMarkedPrefix)) || !EndsWithTxt(name))
      continue;
    // The names are moved out of the listing, which is not used after this loop.
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), NaturalNameLess);
  return names;
}

}  // namespace xiti::cli
