/*
 * Builds CSV text row by row. Each field gets a leading apostrophe when it starts with "=", "+",
 * "-", "@", tab or CR, and is quoted, with inner quotes doubled, when it holds a comma, quote, CR
 * or LF or has a blank or tab at either end. Rows end in "\r\n", and Bytes puts kUtf8Bom in front
 * of them.
 */
#include "cli/csv.h"

#include "toolkit/encoding.h"

namespace xiti::cli {
namespace {

// Puts commas only between fields; an empty list still adds "\r\n".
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

// "-5" becomes "'-5" and "a,b" becomes "\"a,b\""; the quoting test runs after the apostrophe is
// added, so "\tx" becomes just "'\tx".
std::string CsvField(std::string_view utf8) {
  std::string field;
  if (!utf8.empty() && std::string_view("=+-@\t\r").find(utf8.front()) != std::string_view::npos) {
    field = "'";
  }
  field.append(utf8);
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

// rows_ is kept, so each call returns all rows so far.
std::string CsvTable::Bytes() const { return std::string(kUtf8Bom) + rows_; }

}  // namespace xiti::cli
