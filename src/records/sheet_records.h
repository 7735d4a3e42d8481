// SPDX-License-Identifier: Apache-2.0
// Sheet records: what one generation run put on each sheet it wrote, so that
// marking can learn a sheet's layout from the teacher's side instead of the
// pupil's file. A run has a tag; each of its sheets its number and file name,
// and each question its printed number, its bank line, the bank's question
// text and the bank option printed behind each label (in label order).
//
// This file holds the plain values, their text form on disk and the key under
// which a question is compared. Everything here is pure and safe from any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/text.h"

namespace xiti {

struct RecordedQuestion {
  int32_t number = 0;     // as printed on the sheet ("3:")
  int32_t bank_line = 0;  // 1-based line of the bank it was drawn from
  Text question;          // the bank's question text, as in the bank
  TextList options;       // the bank option behind label 1, 2, ...

  bool operator==(const RecordedQuestion&) const = default;
};

struct SheetRecord {
  int32_t number = 0;  // n of "打乱的习题[n].txt"
  Text file_name;      // the name it was written under
  std::vector<RecordedQuestion> questions;

  bool operator==(const SheetRecord&) const = default;
};

struct RunRecord {
  std::string tag;      // short, unique among the kept runs
  int64_t created = 0;  // microseconds since 1970, orders runs (newest last)
  std::vector<SheetRecord> sheets;
  // The digits of every sheet number in the run's codes, zero-padded, so
  // that a digit dropped or added makes no other sheet's code; 0 in runs
  // made before codes were padded (the number as it is).
  int32_t code_width = 0;

  bool operator==(const RunRecord&) const = default;
};

// A question in the form marking compares a sheet's question text:
// half-width, upper case, half-width again.
Text RecordKey(std::string_view question);

// A short code naming one sheet of one run among all kept runs: the run's
// tag, the sheet's number and a check character over both, e.g. "K7Q2M3-X".
// The check (Damm's scheme over the 32 characters of Crockford's base 32)
// catches any one wrong character and any swap of two neighbours.
std::string SheetCode(const std::string& run_tag, int32_t sheet_number, int32_t width = 0);

// The code of sheet sheet_number of run, its number padded to the run's
// code width.
std::string SheetCodeOf(const RunRecord& run, int32_t sheet_number);

// The code width of a new run of sheets: the digits of the last number.
int32_t CodeWidthFor(int32_t sheets);

// Whether number (digits typed after a run's tag) names sheet sheet_number
// of run: exactly the run's code width of digits, or for a run made before
// padding the number as it is.
bool CodeNumberNames(const RunRecord& run, std::string_view number, int32_t sheet_number);

// The check character of a code's body (tag and number); '\0' when the body
// holds a character outside the alphabet.
char SheetCodeCheck(std::string_view body);

// What a typed sheet code turned out to be.
enum class SheetCodeReading { kValid, kMalformed, kWrongCheck };

struct TypedSheetCode {
  SheetCodeReading reading = SheetCodeReading::kMalformed;
  std::string body;  // tag and number, folded, when the check holds
};

// Reads a code as a teacher typed it (GBK): blanks are dropped, full-width
// and lower case are folded, and O, I and L are read as 0, 1 and 1.
TypedSheetCode ReadSheetCode(std::string_view typed);

// The text form of a run (one line per item, fields apart by tabs, with tab,
// CR, LF and backslash escaped) and back; nullopt for a text that is not one,
// with what is wrong in *problem when given ("line 7 is not part of a run
// record"). Lines ending in CR LF (a copy through a Windows tool) read as
// lines ending in LF: a CR inside a field is always escaped.
std::string RunToText(const RunRecord& run);
std::optional<RunRecord> RunFromText(std::string_view text, std::string* problem = nullptr);

}  // namespace xiti
