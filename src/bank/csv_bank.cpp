// SPDX-License-Identifier: Apache-2.0
// CSV from a spreadsheet: one question per row, "question,right,wrong,..."
// (at least one wrong answer; empty cells at the end of a row are dropped),
// fields quoted with '"' when they hold a comma, a quote (doubled) or a line
// break; an optional header row whose first cell is "question", "题目",
// "题干" or "问题". Blank rows are ignored.
#include <string>

#include "bank/bank_formats.h"
#include "bank/format_lines.h"
#include "toolkit/codec.h"

namespace xiti {

ReadBank ReadCsvBank(std::string_view gbk) {
  ReadBank bank;
  size_t line = 1;
  size_t pos = 0;
  bool first_row = true;
  while (pos < gbk.size()) {
    const size_t row_line = line;
    TextList cells;
    Text cell;
    bool row_done = false;
    while (!row_done) {
      cell.clear();
      if (pos < gbk.size() && gbk[pos] == '"') {
        ++pos;
        bool closed = false;
        while (pos < gbk.size()) {
          const unsigned char b = static_cast<unsigned char>(gbk[pos]);
          if (b >= 0x80 && pos + 1 < gbk.size()) {
            cell += gbk.substr(pos, 2);
            pos += 2;
          } else if (b == '"') {
            if (pos + 1 < gbk.size() && gbk[pos + 1] == '"') {
              cell += '"';
              pos += 2;
            } else {
              ++pos;
              closed = true;
              break;
            }
          } else {
            if (b == '\n' || (b == '\r' && !(pos + 1 < gbk.size() && gbk[pos + 1] == '\n'))) ++line;
            cell += gbk[pos++];
          }
        }
        if (!closed) return bank.Fail(row_line, "a quoted field is not closed");
        if (pos < gbk.size() && gbk[pos] != ',' && gbk[pos] != '\r' && gbk[pos] != '\n') {
          return bank.Fail(line, "text after a closing quote");
        }
      } else {
        while (pos < gbk.size() && gbk[pos] != ',' && gbk[pos] != '\r' && gbk[pos] != '\n') {
          const unsigned char b = static_cast<unsigned char>(gbk[pos]);
          if (b == '"') return bank.Fail(line, "a quote inside an unquoted field");
          const size_t n = b >= 0x80 && pos + 1 < gbk.size() ? 2 : 1;
          cell += gbk.substr(pos, n);
          pos += n;
        }
      }
      cells.push_back(cell);
      if (pos < gbk.size() && gbk[pos] == ',') {
        ++pos;
      } else {
        row_done = true;
        if (pos < gbk.size()) {
          pos += (gbk[pos] == '\r' && pos + 1 < gbk.size() && gbk[pos + 1] == '\n') ? 2 : 1;
          ++line;
        }
      }
    }
    while (!cells.empty() && format::Trim(cells.back()).empty()) cells.pop_back();
    if (cells.empty()) continue;
    if (first_row) {
      first_row = false;
      const Text head = ToLower(format::Trim(cells[0]));
      if (head == "question" || head == Utf8ToGbk("题目") || head == Utf8ToGbk("题干") ||
          head == Utf8ToGbk("问题")) {
        continue;
      }
    }
    if (cells.size() < 3)
      return bank.Fail(row_line, "fewer than three cells (question, right, wrong)");
    ReadQuestion q;
    q.line = row_line;
    q.question = cells[0];
    q.options.assign(cells.begin() + 1, cells.end());
    bank.questions.push_back(std::move(q));
  }
  if (bank.questions.empty()) return bank.Fail(line, "no question");
  return bank;
}

}  // namespace xiti
