// SPDX-License-Identifier: Apache-2.0
// Answers a teacher typed for pupils who answered on paper: a CSV file with
// one row per pupil, "name,sheet code,answers", the answers one string of
// codes in question order ("CABDA..."; a blank, "-" or "_" for a question
// left blank; lower case and full-width accepted). An optional first row
// names the columns. Each row is marked against the record its code names,
// exactly as the text sheet answered so would be.
//
// Pure functions but for the record store, which locks itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "marking/recorded_marking.h"

namespace xiti {

struct TypedAnswerRow {
  int32_t line = 0;  // the row's first line in the file, 1-based
  Text name;         // GBK, as typed
  Text code;
  Text answers;
  int32_t fields = 0;  // how many fields the row had
};

struct TypedAnswersFile {
  std::vector<TypedAnswerRow> rows;  // blank rows left out
  std::string problem;               // why the file cannot be read; empty when it can
};

// Reads a file's bytes: UTF-8 (with or without its mark) or GBK.
TypedAnswersFile ReadTypedAnswers(std::string_view bytes);

// Whether the first row of bytes has the layout: three fields, the second a
// sheet code (even a mistyped one), or the column names.
bool LooksLikeTypedAnswers(std::string_view bytes);

// The answers of one string, one per character, each as a sheet's answer
// reads (half-width, upper case; a blank or tab, "-" or "_" gives an empty
// one).
std::vector<Text> SplitTypedAnswers(std::string_view gbk);

enum class TypedRowStatus {
  kMarked,
  kNotThreeFields,
  kMalformedCode,
  kWrongCheck,
  kUnknownCode,
  kTooLong
};

struct TypedRowMarking {
  TypedRowStatus status = TypedRowStatus::kMarked;
  RecordedMarkResult result;  // when marked
  int32_t typed = 0;          // answers in the string
  int32_t asked = 0;          // questions on the sheet (when its code was known)
  int32_t sheet_number = 0;   // the record's sheet number (when its code was known)
};

// Marks one row against the record its code names in store.
TypedRowMarking MarkTypedRow(RecordStore& store, const MarkingBank& bank,
                             const MarkingSettings& settings, const MarkingChoices& choices,
                             const TypedAnswerRow& row);

// What went wrong with a row that was not marked, in English.
// Why a row was not marked, or was marked from fewer answers than its
// sheet has questions, in Chinese as the window says it after the row's
// place: ":习题代码\"…\"的校验字符不符…,未批阅"; nullopt for a row marked whole.
std::optional<Text> TypedRowWhy(const TypedAnswerRow& row, const TypedRowMarking& marking);

std::string TypedRowProblem(const TypedRowMarking& marking);

}  // namespace xiti
