// SPDX-License-Identifier: Apache-2.0
// The question bank: the loaded bank as an immutable snapshot, the import,
// the built-in bank and the validation of bank lines.
//
// The current bank is a shared_ptr to a snapshot that is never changed after
// it is made; a load swaps the pointer whole under a mutex, so a reader that
// took the pointer keeps a consistent bank for as long as it holds it. All
// functions are safe from any thread; the operations that take Fields and
// Desktop report through them.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "bank/bank_formats.h"
#include "bank/question_shape.h"
#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "toolkit/text.h"
#include "toolkit/text_lines.h"

namespace xiti {

// One loaded bank: its text, held once, and its lines (ended by CR LF, LF
// or CR), found through a compact index (see toolkit/text_lines.h).
class BankSnapshot {
 public:
  BankSnapshot() = default;
  explicit BankSnapshot(Text content);
  BankSnapshot(const BankSnapshot&) = delete;
  BankSnapshot& operator=(const BankSnapshot&) = delete;

  size_t Count() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  // Line i, 1-based (1 <= i <= Count()).
  std::string_view Line(size_t i) const { return lines_[i - 1]; }
  // The lines in order; a walk over them reads the text once.
  const TextLines& Lines() const { return lines_; }

 private:
  TextLines lines_;
};

using BankPtr = std::shared_ptr<const BankSnapshot>;

// The loaded bank; an empty snapshot before the first load. Never null.
BankPtr CurrentBank();
void ReplaceBank(BankPtr bank);

// The built-in bank: 933 lines of GBK text, each ended by CR LF.
std::string_view DefaultBankBytes();
// Lines that earlier editions of the built-in bank held and this one has
// replaced or reworded, in the same format: sheets made from those editions
// are marked with them (see marking/retired_questions.h).
std::string_view RetiredBankBytes();

// Asks for a bank file and loads it, or the built-in bank when nothing is
// read; validates it and on success puts its line count in the question
// count field. The file is read as --encoding auto reads it (GBK, UTF-8 or
// UTF-16); a bank in another encoding than GBK is named in the text area. A
// question holding a character that GBK cannot hold is skipped and named
// with its line and the character; the others load.
// A file too large for the memory at hand loads the built-in bank too, and
// the text area and one message box say why.
void ImportBank(Fields& fields, Desktop& desktop);
// Loads the built-in bank ("已导入默认", question count = line count).
void LoadDefaultBank(Fields& fields);
// The import after its dialog: loads content ("可生成习题"), or the built-in
// bank when content is empty, then validates the bank it loaded.
void LoadBankText(Fields& fields, Desktop& desktop, Text content);

// What an import read when the file was not a bank in the line format.
struct ForeignBank {
  BankFormat format = BankFormat::kLine;
  size_t questions = 0;                  // the questions loaded
  std::vector<SkippedQuestion> skipped;  // the questions left out, with the reason
};

// When content is no valid line-format bank under the settings but exactly
// one other grammar (Aiken, GIFT, textbook, CSV) reads all of it, replaces
// content with its markable questions as bank lines (unless none is
// markable) and says what was read; otherwise leaves content alone and gives
// the line format. A valid line-format bank whose lines hold characters
// that GBK cannot hold (see ToBankGbk) loses those lines, which are named
// as skipped (content is left alone when no line is left).
ForeignBank ConvertForeignBank(Fields& fields, Text* content);

// Writes to the text area the format and count of a converted bank and the
// questions it skipped.
void ReportForeignBank(Fields& fields, const ForeignBank& read);

// True when lines is not empty and every line is a question (see
// question_shape.h: the question and one field per label, or at least two
// options); otherwise reports the first bad line (sample display, "题库错误"
// and the line) or the empty list ("未导入题库"). With shorter given, a
// valid bank's questions with fewer options than labels are counted there.
bool ValidateBank(Fields& fields, Desktop& desktop, const TextLines& lines,
                  ShortQuestions* shorter = nullptr);
bool ValidateBank(Fields& fields, Desktop& desktop, std::span<const std::string_view> lines);

// The first invalid line (1-based) of a text under a separator and label
// count, or 0 when all are valid. Reads no further than that line; the lines
// read that show fewer options than labels are counted in shorter when
// given. Pure; no reporting.
size_t FirstInvalidLine(std::string_view text, std::string_view separator, size_t label_count,
                        ShortQuestions* shorter = nullptr);
inline size_t FirstInvalidLine(const TextLines& lines, std::string_view separator,
                               size_t label_count, ShortQuestions* shorter = nullptr) {
  return FirstInvalidLine(lines.text(), separator, label_count, shorter);
}

// The text area's line after loading a bank whose questions show fewer
// options than labels: "3个选项的题:2道  2个选项的题:1道" (most options first);
// empty when there are none.
Text ShortQuestionsNote(const ShortQuestions& shorter);

}  // namespace xiti
