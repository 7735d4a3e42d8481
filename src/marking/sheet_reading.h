// SPDX-License-Identifier: Apache-2.0
// Reading an answered exercise sheet: its lines and question count, and the
// four conversions that turn one question line and its options line into the
// comparable question text, the pupil's answer code and the option texts.
//
// A sheet holds two lines per question: "k:question(answer)" and the options
// line "A:option  B:option  ...". Pupils may type full-width forms and lower
// case; the conversions fold both so that marking compares like with like.
//
// Everything here is a pure function of its arguments except
// LoadAnsweredSheet, which shows the open-file dialog through Desktop; all of
// it is safe to call from any thread.
#pragma once

#include <cstdint>

#include <vector>

#include "toolkit/desktop.h"
#include "toolkit/dialogs.h"
#include "toolkit/encoding.h"
#include "toolkit/text.h"
#include "toolkit/text_lines.h"

namespace xiti {

// One answered sheet as read for marking.
struct AnsweredSheet {
  bool chosen = false;                 // false: the dialog was cancelled
  Text path;                           // the chosen file (the prompt when cancelled)
  TextLines lines;                     // the sheet's text and lines (CR LF, LF or CR ends)
  int32_t question_count = 0;          // Count(lines) / 2, remainder dropped
  Encoding encoding = Encoding::kGbk;  // the file's, when read by LoadAnsweredSheet
};

// The lines and question count of a sheet's text. The text is held once,
// in the sheet; its lines are read from it as marking reaches them.
AnsweredSheet SheetFromText(Text text);

// Asks for the sheet ("读入习题") and reads it. A cancelled dialog reads
// nothing and gives no question.
AnsweredSheet LoadAnsweredSheet(Desktop& desktop);

// The sheet a chosen file holds, read as LoadAnsweredSheet reads it.
AnsweredSheet AnsweredSheetOf(ChosenText chosen);

// The question line made half-width, its first colon replaced by the
// separator, its last left wrapper and then its last right wrapper doubled
// (matches of the wrappers are found without regard to ASCII case).
Text NormaliseQuestionLine(std::string_view line, std::string_view separator, std::string_view left,
                           std::string_view right);

// The text between the separator and the doubled left wrapper of a
// normalised line, upper-cased and half-width.
Text QuestionTextOf(std::string_view normalised, std::string_view separator, std::string_view left);

// False only when the line has no question text for certain (QuestionTextOf
// its NormaliseQuestionLine is empty): the left wrapper's first byte, in
// either case, is neither in the half-width line nor in the separator or the
// right wrapper, so no doubled left wrapper can come of it. Far quicker than
// making the text, for walking every line of a long file.
bool MayHoldQuestionText(std::string_view line, std::string_view separator, std::string_view left,
                         std::string_view right);

// The text between the doubled left and the doubled right wrapper of a
// normalised line, half-width and upper-cased.
Text AnswerCodeOf(std::string_view normalised, std::string_view left, std::string_view right);

// The text after label up to the next two blanks, on the options line
// upper-cased and then made half-width.
Text OptionTextAfter(std::string_view options_line, std::string_view label);

}  // namespace xiti
