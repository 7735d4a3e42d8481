// SPDX-License-Identifier: Apache-2.0
#include "toolkit/csv.h"

#include "toolkit/encoding.h"

namespace xiti {
namespace {

// Joins the fields with commas, each passed through CsvField, and ends the row with CR LF. An
// empty list adds just "\r\n".
template <typename Fields>
void AppendRow(std::string& rows, const Fields& fields) {
  bool first = true;
  for (const auto& field : fields) {
    if (!first) rows += ',';
    first = false;
    rows += CsvField(field);
  }
  rows += "\r\n";
}

}  // namespace

namespace {

// "-12" or "-0.25": a negative number, which a spreadsheet reads as one.
bool IsNegativeNumber(std::string_view field) {
  // A negative number needs at least one character after the minus sign.
  if (field.size() < 2 || field[0] != '-') return false;
  bool digits = false;
  bool point = false;
  for (size_t i = 1; i < field.size(); ++i) {
    const char c = field[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && digits && !point && i + 1 < field.size()) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

}  // namespace

std::string CsvField(std::string_view utf8) {
  std::string field;
  if (!utf8.empty() && std::string_view("=+-@\t\r").find(utf8.front()) != std::string_view::npos &&
      !IsNegativeNumber(utf8)) {
    field = "'";
  }
  field.append(utf8);
  // Quoting is decided after the apostrophe is added, so "=HYPERLINK(\"x\")" becomes
  // "\"'=HYPERLINK(\"\"x\"\")\"", with the apostrophe inside the quotes.
  const bool quote = field.find_first_of(",\"\r\n") != std::string::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' ' ||
                                         field.front() == '\t' || field.back() == '\t'));
  if (!quote) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void CsvTable::AddRow(const std::vector<std::string>& fields) { AppendRow(rows_, fields); }

void CsvTable::AddRow(std::initializer_list<std::string_view> fields) { AppendRow(rows_, fields); }

// The byte-order mark is added on each call; rows_ itself never holds it.
std::string CsvTable::Bytes() const { return std::string("\xEF\xBB\xBF") + rows_; }

}  // namespace xiti
