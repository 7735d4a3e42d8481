// SPDX-License-Identifier: Apache-2.0
// A class marked in one go: 核对答案 with several sheets chosen (in every
// window) and `xiti mark` with several sheets share what is built here. From
// what marking found on each sheet come the class's figures; a window writes
// three class files beside the sheets (成绩.csv, 题目分析.csv and
// 班级报告.html) and opens the report.
//
// The class files replace only earlier files of their own kind (see
// IsOurClassOutput) that are regular files, never a file made elsewhere, a
// link, a folder or a device, and never one of the sheets of the run (those
// in the way send the three files under a suffix); each is complete before
// it takes its name.
//
// Runs on the calling thread; fields and desktop are safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marking/class_outputs.h"
#include "marking/class_results.h"
#include "marking/recorded_marking.h"
#include "marking/typed_answers.h"

namespace xiti {

// What a class came to: the answers and their analysis.
struct ClassFigures {
  ClassResults results;  // every sheet and row, flagged (see FlagClass)
  ClassResponses responses;
  ClassAnalysis analysis;
};

ClassFigures FiguresOfClass(ClassResults results, const ScoringSettings& scoring);

// The class's row of one marked sheet, named sheet (UTF-8): judged only when
// its questions were all recognised and it was judged whole.
PupilResult PupilOfMarking(const RecordedMarkResult& marked, std::string sheet);

// How writing one class file went.
enum class ClassFileStatus {
  kWritten,     // written (new, or over an earlier one of ours)
  kForeign,     // a file made elsewhere has the name; left as it is
  kNotRegular,  // the name is a link, folder or device; left as it is
  kInput,       // the name is a sheet of this run; left as it is
  kFailed,      // could not be written; nothing changed
};

struct ClassFileOutcome {
  ClassOutput kind = ClassOutput::kSummary;
  Text path;  // GBK
  ClassFileStatus status = ClassFileStatus::kFailed;
  std::string failure{};  // kFailed: the system's reason (UTF-8), when it gave one
  // The name without a suffix when something else was in its way (the
  // file went under a suffix instead), and what was there; empty otherwise.
  Text passed_over{};
  ClassFileStatus passed_over_status = ClassFileStatus::kWritten;
};

// The window's name of a class file: 成绩.csv, 题目分析.csv, 班级报告.html
// (GBK); empty for the long responses file, which a window does not write.
Text ClassFileName(ClassOutput kind);

// Writes the summary, the item statistics and the report into folder (GBK,
// ending with "/"); inputs are the run's sheets (their paths as chosen and
// as marked), which are never written. When something other than an earlier
// class file of ours has one of the names (a teacher's own 成绩.csv, a link,
// a sheet), all three go under the first suffix free for all of them
// (成绩(1).csv, 题目分析(1).csv, 班级报告(1).html); a suffix under which
// earlier class files of ours lie is taken before any other, so that later
// classes of the folder replace them.
std::vector<ClassFileOutcome> WriteClassFiles(const Text& folder, const ClassFigures& figures,
                                              const std::vector<Text>& inputs);

// Why a class file was not written, as a text-area line to follow its name
// (":同名文件不是本程序生成的,未覆盖" and the like); nullopt when written.
std::optional<Text> ClassFileFailureText(ClassFileStatus status);
// The same, followed by the system's reason where it gave one
// (":无法写入,未生成：Permission denied").
std::optional<Text> ClassFileFailureText(const ClassFileOutcome& outcome);

// Whether a chosen file holds answers typed from paper sheets rather than
// being a sheet: its name ends in ".csv" (in any case) and its first row has
// the layout of typed answers (see LooksLikeTypedAnswers). bytes are the
// file's, or as many of its first bytes as hold the first row.
bool IsTypedAnswersFile(const Text& path, std::string_view bytes);

// How a chosen file of typed answers went as a whole.
enum class TypedFileStatus {
  kRead,        // its rows were each marked or reported (see the rows)
  kUnreadable,  // not text, or a quoted field left open: no row marked
  kNoRows,      // no row but the column names
  kRecordsOff,  // the sheet records are turned off: nothing to mark against
};

// One chosen file of typed answers: only read, never renamed or changed.
struct TypedFileMarking {
  Text path;  // as chosen (GBK)
  TypedFileStatus status = TypedFileStatus::kRead;
  std::vector<TypedAnswerRow> rows;
  std::vector<TypedRowMarking> marked;  // how each row went, at the same place
};

// The class's name of a typed row (UTF-8): the pupil's name, or the file's
// name and the row's line when no name was typed.
std::string TypedRowPupil(const Text& file, const TypedAnswerRow& row);

// One click of 核对答案 with several sheets, or with a file of typed answers.
struct ClassMarking {
  std::vector<Text> paths;                 // the sheets as chosen, in order
  std::vector<RecordedMarkResult> sheets;  // how each went, at the same place
  std::vector<TypedFileMarking> typed;     // the files of typed answers, as chosen
  ClassFigures figures;
  int32_t judged = 0;  // pupils whose answers could all be judged
  std::vector<ClassFileOutcome> files;
};

// What a click of 核对答案 came to: nothing (a bank was loaded instead, or
// the dialog was cancelled), one sheet, or a class.
struct MarkingClick {
  std::optional<MarkResult> one;
  bool one_marked_again = false;         // one's old report was replaced; it keeps its name
  std::vector<SheetFlagNote> one_flags;  // what one's marking flagged
  std::optional<ClassMarking> several;
  // Why nothing was marked when the sheet records cannot be read (see
  // RecordStore::Open); the status and the text area say it too.
  std::string records_problem;
  // The files of the records left out (RecordStore::Faults), for the text
  // area after the marking's own lines.
  std::vector<std::string> record_faults;
  // The chosen sheets marked before that the teacher chose to leave as they
  // are (full paths, in the order chosen): neither read further nor changed.
  std::vector<Text> left_as_marked;
};

// The start of the text area's line when unreadable records stop a
// marking, before the reason.
Text RecordsUnreadableText();

// The action of 核对答案, run as a background task: loads a bank first when
// none is usable, otherwise asks for one or more sheets. A chosen file of
// typed answers (see IsTypedAnswersFile) stands for its rows, each a pupil
// marked against the record its sheet code names; with it the choice is
// always a class, even when it is the only file chosen. When some of them
// were marked before (named "已批阅…" or carrying our report), asks once
// whether to mark them again: yes replaces the report of those that carry
// one; no leaves them out (see left_as_marked) and marks the others; cancel
// marks nothing; a desktop that cannot ask (no answer) has them marked as
// any other sheet. One sheet is marked and reported
// as MarkAnsweredSheet says. Several are each marked in the same way; then
// the class files are written beside them and the report is opened (not
// when none of them could be judged). Sheet records that cannot be read
// stop the click before any sheet is chosen (see records_problem). The
// fields are left to the caller for a class, except that unrecognised
// questions show the recognised formats as they do for one sheet.
//
// For a class, marked (when set) is called after each chosen file is marked
// with how many of them are done and their number, on the calling thread.
using MarkedCount = std::function<void(int32_t done, int32_t total)>;
MarkingClick MarkChosenSheets(Fields& fields, Desktop& desktop, const MarkedCount& marked = {});

}  // namespace xiti
