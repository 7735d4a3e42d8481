// SPDX-License-Identifier: Apache-2.0
#include "marking/typed_answers.h"

#include "toolkit/codec.h"
#include "toolkit/encoding.h"

namespace xiti {
namespace {

// The rows of a CSV text (GBK): fields apart by commas, quoted with '"'
// when they hold a comma, a quote (doubled) or a line break. Gives false at
// a quote left open.
bool CsvRows(std::string_view gbk, std::vector<std::pair<int32_t, TextList>>& rows) {
  // line is the 1-based physical line at pos; row_line takes it before the row is read, so a row
  // whose quoted field spans lines is numbered by its first line.
  int32_t line = 1;
  size_t pos = 0;
  while (pos < gbk.size()) {
    const int32_t row_line = line;
    // A row starts with one empty cell, so an empty line yields a single empty cell and is dropped
    // below as blank.
    TextList cells(1);
    bool quoted = false;
    for (; pos < gbk.size(); ++pos) {
      const char c = gbk[pos];
      // A byte of 0x81 or more takes the next byte along, so that trail byte is never read as a
      // quote, comma or line end; a lone high byte at the very end falls through as a plain
      // character.
      if (static_cast<unsigned char>(c) >= 0x81 && pos + 1 < gbk.size()) {
        cells.back() += gbk.substr(pos++, 2);  // a double-byte character
      } else if (quoted) {
        // Inside quotes a doubled quote gives one, so "a ""b""" reads as a "b".
        if (c == '"' && pos + 1 < gbk.size() && gbk[pos + 1] == '"') {
          cells.back() += '"';
          ++pos;
        } else if (c == '"') {
          quoted = false;
        } else {
          // Line breaks inside quotes stay in the cell; counting only '\n' keeps CR LF as one
          // line.
          if (c == '\n') ++line;
          cells.back() += c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        cells.emplace_back();
      } else if (c == '\r' || c == '\n') {
        // pos is left on the line end, which is stepped over after the loop.
        break;
      } else {
        cells.back() += c;
      }
    }
    // quoted can still be true only when the input ran out inside quotes, since the break above is
    // reached only outside them.
    if (quoted) return false;
    if (pos < gbk.size()) {
      pos += gbk[pos] == '\r' && pos + 1 < gbk.size() && gbk[pos + 1] == '\n' ? 2 : 1;
      ++line;
    }
    // A blank line is dropped but was counted, so later rows keep their lines in the file; ",," is
    // not blank, having three cells.
    const bool blank = cells.size() == 1 && TrimBoth(cells[0]).empty();
    if (!blank) rows.emplace_back(row_line, std::move(cells));
  }
  return true;
}

bool IsHeader(const TextList& cells) {
  // A header has exactly three cells, and its first one, trimmed and lower-cased, names the name
  // column, so "Name" counts too.
  if (cells.size() != 3) return false;
  const Text first = ToLower(TrimBoth(cells[0]));
  return first == "name" || first == "姓名"_gbk || first == "学生"_gbk;
}

}  // namespace

TypedAnswersFile ReadTypedAnswers(std::string_view bytes) {
  TypedAnswersFile file;
  const GbkText text = ToGbk(bytes, EncodingChoice::kAuto);
  std::vector<std::pair<int32_t, TextList>> rows;
  // On either failure no rows are returned, only problem.
  if (!text.well_formed || !CsvRows(text.gbk, rows)) {
    file.problem = !text.well_formed ? "it is not UTF-8 text" : "a quoted field is not closed";
    return file;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& [line, cells] = rows[i];
    // Only the first kept row can be the header; blank lines before it were already dropped.
    if (i == 0 && IsHeader(cells)) continue;
    TypedAnswerRow row;
    row.line = line;
    // The field count is kept so that MarkTypedRow can refuse a row without three; missing cells
    // leave code and answers empty.
    row.fields = static_cast<int32_t>(cells.size());
    // Blanks at the two ends of a cell are the spreadsheet's, not answers:
    // a question left blank at either end of the answers is typed "-" or "_".
    row.name = TrimBlanks(cells[0]);
    if (cells.size() > 1) row.code = TrimBlanks(cells[1]);
    if (cells.size() > 2) row.answers = TrimBlanks(cells[2]);
    file.rows.push_back(std::move(row));
  }
  return file;
}

bool LooksLikeTypedAnswers(std::string_view bytes) {
  const GbkText text = ToGbk(bytes, EncodingChoice::kAuto);
  // The first row only: a class's file is small, but a sheet can be long.
  const size_t end = text.gbk.find_first_of("\r\n");
  std::vector<std::pair<int32_t, TextList>> rows;
  if (!text.well_formed || !CsvRows(std::string_view(text.gbk).substr(0, end), rows) ||
      rows.empty()) {
    return false;
  }
  const TextList& cells = rows[0].second;
  return IsHeader(cells) ||
         (cells.size() == 3 && ReadSheetCode(cells[1]).reading != SheetCodeReading::kMalformed);
}

std::vector<Text> SplitTypedAnswers(std::string_view gbk) {
  std::vector<Text> answers;
  // The whole string is folded first, so "ｄ" and "d" both give "D".
  const Text folded = ToUpper(ToHalfWidth(gbk));
  for (size_t pos = 0; pos < folded.size();) {
    const size_t n =
        static_cast<unsigned char>(folded[pos]) >= 0x81 && pos + 1 < folded.size() ? 2 : 1;
    const Text one = folded.substr(pos, n);
    pos += n;
    // A blank (a tab too, as around a code on a sheet), "-" or "_".
    answers.push_back(one == " " || one == "\t" || one == "-" || one == "_" ? Text() : one);
  }
  return answers;
}

TypedRowMarking MarkTypedRow(RecordStore& store, const MarkingBank& bank,
                             const MarkingSettings& settings, const MarkingChoices& choices,
                             const TypedAnswerRow& row) {
  TypedRowMarking marking;
  // The checks run in this order, and asked and sheet_number are set only once the code is found
  // in store.
  if (row.fields != 3) {
    marking.status = TypedRowStatus::kNotThreeFields;
    return marking;
  }
  const TypedSheetCode code = ReadSheetCode(row.code);
  if (code.reading != SheetCodeReading::kValid) {
    // Any reading other than valid or a wrong check counts as malformed.
    marking.status = code.reading == SheetCodeReading::kWrongCheck ? TypedRowStatus::kWrongCheck
                                                                   : TypedRowStatus::kMalformedCode;
    return marking;
  }
  const auto sheet = store.SheetCoded(code.body);
  if (!sheet) {
    marking.status = TypedRowStatus::kUnknownCode;
    return marking;
  }
  std::vector<Text> answers = SplitTypedAnswers(row.answers);
  marking.sheet_number = sheet->run->sheets[sheet->sheet].number;
  marking.asked = static_cast<int32_t>(sheet->run->sheets[sheet->sheet].questions.size());
  // Blanks typed past the last question change nothing.
  while (answers.size() > static_cast<size_t>(marking.asked) && answers.back().empty()) {
    answers.pop_back();
  }
  marking.typed = static_cast<int32_t>(answers.size());
  if (marking.typed > marking.asked) {
    marking.status = TypedRowStatus::kTooLong;
    return marking;
  }
  marking.result =
      MarkRecordedAnswers(bank, settings, sheet->run, sheet->sheet, std::move(answers), choices);
  return marking;
}

std::string TypedRowProblem(const TypedRowMarking& marking) {
  switch (marking.status) {
    case TypedRowStatus::kMarked:
      return {};
    case TypedRowStatus::kNotThreeFields:
      return "the row needs three fields: name, sheet code, answers";
    case TypedRowStatus::kMalformedCode:
      return "the sheet code is not one (e.g. K7Q2M12-X)";
    case TypedRowStatus::kWrongCheck:
      return "the sheet code's check character does not fit: a character is mistyped or two are "
             "swapped";
    case TypedRowStatus::kUnknownCode:
      return "no kept record has this sheet code";
    case TypedRowStatus::kTooLong:
      // For example "5 answers for 3 questions".
      return std::to_string(marking.typed) + " answers for " + std::to_string(marking.asked) +
             " questions";
  }
  // Reached only for a status outside the enumeration.
  return {};
}

std::optional<Text> TypedRowWhy(const TypedAnswerRow& row, const TypedRowMarking& marking) {
  Text why;
  // The code is shown in quotes in every message that names it.
  const Text code = Concat("\"", row.code, "\"");
  switch (marking.status) {
    case TypedRowStatus::kMarked:
      // A marked row never has more answers than questions, so this returns nullopt exactly when
      // every question was typed.
      if (marking.typed >= marking.asked) return std::nullopt;
      why = Concat(":只输入了"_gbk, NumberToText(marking.typed), "个答案(共"_gbk,
                   NumberToText(marking.asked), "题),其余按未答计"_gbk);
      break;
    case TypedRowStatus::kNotThreeFields:
      why = ":这一行应有三项:姓名,习题代码,答案,未批阅"_gbk;
      break;
    case TypedRowStatus::kMalformedCode:
      why = Concat(":习题代码"_gbk, code, "不是习题代码,未批阅"_gbk);
      break;
    case TypedRowStatus::kWrongCheck:
      why =
          Concat(":习题代码"_gbk, code, "的校验字符不符(有字符输错,或相邻两个字符颠倒),未批阅"_gbk);
      break;
    case TypedRowStatus::kUnknownCode:
      why = Concat(":没有习题代码为"_gbk, code, "的出题记录,未批阅"_gbk);
      break;
    case TypedRowStatus::kTooLong:
      why = Concat(":输入了"_gbk, NumberToText(marking.typed), "个答案,习题只有"_gbk,
                   NumberToText(marking.asked), "题,未批阅"_gbk);
      break;
  }
  return why;
}

}  // namespace xiti
