// SPDX-License-Identifier: Apache-2.0
// The answered sheets of a folder, for marking a whole class in one go: its
// ".txt" files (in any case) that are not marked yet, in the order a file
// manager shows them.
//
// Pure functions apart from reading the folder; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xiti::cli {

// Name order with runs of digits compared by their value, so that
// "打乱的习题[2].txt" comes before "打乱的习题[10].txt"; names that differ
// only in leading zeros fall back to byte order.
bool NaturalNameLess(std::string_view a, std::string_view b);

// The names (on-disk, UTF-8) of the regular files in folder whose names end
// in ".txt", leaving out marked sheets ("已批阅" + name) and hidden files
// (a leading "."), in natural name order; subfolders are not entered.
// nullopt when the folder cannot be read.
std::optional<std::vector<std::string>> UnmarkedSheetsIn(const std::string& folder);

// The same with the marked sheets too (kAll), for marking a class again.
enum class FolderSheets { kUnmarked, kAll };
std::optional<std::vector<std::string>> SheetsIn(const std::string& folder, FolderSheets which);

}  // namespace xiti::cli
