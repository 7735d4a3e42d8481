// SPDX-License-Identifier: Apache-2.0
// Comma-separated files for spreadsheet programs: UTF-8 with a byte-order
// mark (so that the Chinese shows intact when the file is opened), CR LF
// row ends, and a field quoted when it holds a comma, a quote, a line break
// or a blank at either end, its quotes doubled.
//
// A text field that a spreadsheet would take for a formula (it starts with
// "=", "+", "-", "@", a tab or a CR) gets an apostrophe in front, so that a
// file name or question chosen by someone else is shown, never run. A
// plain negative number ("-0.25") stays a number.
//
// Pure functions and a plain value type; safe from any thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace xiti {

// One field (UTF-8) as it stands in a row.
std::string CsvField(std::string_view utf8);

class CsvTable {
 public:
  // Adds a row of UTF-8 fields.
  void AddRow(const std::vector<std::string>& fields);
  void AddRow(std::initializer_list<std::string_view> fields);

  // The whole file: the byte-order mark, then every row ended by CR LF.
  std::string Bytes() const;

 private:
  std::string rows_;
};

}  // namespace xiti
