// SPDX-License-Identifier: Apache-2.0
// Marking an answered sheet against the loaded bank: each question is found
// in the bank, the code of the bank's correct option on the sheet is compared
// with the pupil's code, and a report of the wrong answers is written in
// front of the sheet, which is then renamed "已批阅" + its name in its own
// folder. A question or answer that cannot be recognised stops the run with
// the recognised formats in the text area and leaves the file as it was.
//
// A run keeps its own bank snapshot, settings, sheet path and removals, so
// several runs may go on at once on different threads; they share only the
// immutable bank index (see bank_index.h) and the fields, which are safe from
// any thread. The pupil's file is only ever replaced whole (a new file renamed
// over it), never truncated in place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bank/bank.h"
#include "marking/bank_index.h"
#include "marking/marked_report.h"
#include "marking/sheet_reading.h"
#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "toolkit/files.h"
#include "toolkit/sheet_claim.h"

namespace xiti {

class MarkedSheetBatch;

// The labels and codes that take part in marking: the first four.
inline constexpr size_t kMarkedLabels = 4;

// The settings read when a run starts. Only the first kMarkedLabels labels
// and codes take part; with fewer, only those present.
struct MarkingSettings {
  Text separator;
  TextList labels;
  TextList codes;
};

MarkingSettings ReadMarkingSettings(Fields& fields);

// The bank of a run: the snapshot taken at its start and its index.
struct MarkingBank {
  BankPtr bank;
  std::shared_ptr<const BankIndex> index;
  // While the built-in bank is the one loaded: the questions retired from it
  // and their index, consulted only for a question that bank cannot mark.
  // Null otherwise.
  BankPtr retired;
  std::shared_ptr<const BankIndex> retired_index;

  bool Valid() const { return index && index->FirstInvalidLine() == 0; }
};

// The bank with its shared index for these settings (built on first use).
MarkingBank MarkingBankFor(BankPtr bank, const MarkingSettings& settings);

// How one recognised question of a sheet went: its question text in the form
// marking compares (the same on every sheet, whatever its number there) and
// whether the pupil's answer was right.
struct QuestionOutcome {
  Text question;
  bool right = false;

  bool operator==(const QuestionOutcome&) const = default;
};

// What the questions of a sheet came to, before anything is written.
struct SheetVerdict {
  int32_t question_count = 0;
  // The question (1-based) that stopped the run, 0 when all were recognised.
  int32_t unrecognised = 0;
  bool unrecognised_answer = false;  // false: the question itself
  std::vector<int32_t> wrong;        // questions answered wrongly, in order
  ReportEntries report;              // one entry per wrong answer
  // Question k at [k - 1], for a sheet whose questions were all recognised;
  // empty when the run stopped.
  std::vector<QuestionOutcome> questions{};
  // Bank lines and answer groups looked at while judging: about the number
  // of bank lines of the questions asked plus the number of questions, never
  // their product.
  int64_t candidates_examined = 0;
};

// Judges every question of the sheet; normalises its question lines in place.
// A sheet without any question counts as an unrecognised question 1.
SheetVerdict JudgeSheet(const MarkingBank& bank, const MarkingSettings& settings,
                        std::string_view left, std::string_view right, AnsweredSheet& sheet);

// The report line(s) written in front of a marked sheet.
Text MarkReport(const SheetVerdict& verdict);

// The text area's line for a sheet that stopped at a question, with the
// line end before it: "\r\n无法识别,题目序号:3".
Text UnrecognisedLine(int32_t number);

// The fields as marking leaves them for a question it cannot recognise:
// the recognised formats and that line in the text area, the status.
void ShowUnrecognised(Fields& fields, const SheetVerdict& verdict);

enum class MarkOutcome {
  kMarked,                // report written and file renamed
  kRenameFailed,          // report written, the file keeps its name
  kWriteFailed,           // nothing changed
  kNotReopened,           // the sheet could not be opened again; nothing changed
  kChanged,               // the file changed or was replaced after it was read; nothing changed
  kClaimedElsewhere,      // another run is marking it; skipped, nothing changed
  kUnrecognisedQuestion,  // formats shown; nothing changed
  kUnrecognisedAnswer,    // formats shown; nothing changed
  kNothingCounted,        // no question could be judged (changed, voided); nothing changed
  kPending,               // the marked file waits in a batch (see SettleMarkResult)
};

struct MarkResult {
  MarkOutcome outcome = MarkOutcome::kNotReopened;
  SheetVerdict verdict;
  Text marked_path;  // the sheet's new path (kMarked)
  // Whose the marked file is (kMarked, kRenameFailed).
  Ownership ownership = Ownership::kKept;
  // kPending: its place among the results of its batch's Finish.
  int32_t pending = -1;
  // Why the system refused (kWriteFailed, kRenameFailed, kNotReopened), in
  // its words (UTF-8); empty when it gave no reason.
  std::string failure{};
};

// Marks a sheet already read: judges it (reading the wrappers now), and then
// either reports the unrecognised question in the fields or writes the report
// in front of the file at sheet.path and renames it.
MarkResult MarkSheet(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                     AnsweredSheet sheet);

// Builds the bytes of a marked sheet from the report and every byte the
// sheet file holds when it is written back.
using MarkedSheetComposer = std::function<ByteBuffer(const Text& report, const ByteBuffer& stored)>;

// MarkSheet with the marked file made by compose instead of the GBK report
// followed by the stored bytes (a sheet kept in another encoding).
MarkResult MarkSheet(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                     AnsweredSheet sheet, const MarkedSheetComposer& compose);

// A sheet file held for one run: claimed (see SheetClaim) before it is read,
// with every byte it held then. What is judged is made from these bytes, and
// the report goes in front of exactly them, only while the sheet's name still
// names the claimed file, unchanged.
struct ClaimedSheet {
  ClaimStatus status = ClaimStatus::kMissing;
  SheetClaim claim;
  std::optional<ByteBuffer> stored;  // nullopt when not claimed or not readable
};

// Claims the file at path and reads it whole.
ClaimedSheet ClaimSheetFile(const Text& path);

// What marking a sheet that could not be claimed and read comes to:
// kClaimedElsewhere when another run holds it, else kNotReopened.
MarkOutcome UnclaimedOutcome(const ClaimedSheet& sheet);

// Whether a marked sheet gets the prefix "已批阅" or keeps its name (a sheet
// marked again).
enum class MarkedName { kPrefixed, kKept };

// The writing half of marking for a verdict already made: the report in
// front of the claimed bytes (through compose), the file replaced whole
// while path still names the claimed file and, with kPrefixed, renamed. The
// claim is given up once the marked file has its name. With a batch, the
// marked file is begun and the sheet and its claim wait in the batch
// (kPending) until its Finish.
MarkResult WriteMarkedSheet(const SheetVerdict& verdict, const Text& path, ClaimedSheet& sheet,
                            const MarkedSheetComposer& compose, MarkedName naming,
                            MarkedSheetBatch* batch = nullptr);

// Reads the sheet file at path and marks it as MarkSheet does. The file is
// claimed before it is read (a sheet that another run holds is skipped), and
// the report goes in front of exactly the bytes that were judged, and only
// while path still names that file, unchanged.
MarkResult MarkSheetFile(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                         const Text& path);

// The GBK text to judge from a sheet's bytes; nullopt when they are not text
// of the expected kind. When the text is the bytes unchanged, the decoder
// may take them over (move them into the text, leaving stored empty), so that
// a large sheet is held once; they are put back before anything is written.
using SheetDecoder = std::function<std::optional<Text>(ByteBuffer& stored)>;

// MarkSheetFile with the sheet's text made by decode and the marked file by
// compose (a sheet kept in another encoding). A decode that fails gives
// kChanged: the file no longer holds text of its kind.
MarkResult MarkSheetFile(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                         const Text& path, const SheetDecoder& decode,
                         const MarkedSheetComposer& compose);

// Why a sheet was not marked (or not renamed), as a text-area line to follow
// its file name: ":批阅结果无法写入,文件未改动"; nullopt when it was marked
// or stopped at an unrecognised question (which says so itself).
std::optional<Text> MarkFailureText(const MarkResult& result);

// A window's text about a file, then the system's reason after "：" when it
// gave one (reason: UTF-8, as LastFileFailure gives it).
Text WithSystemReason(Text text, const std::string& reason);
// Why a sheet was not marked, as MarkFailureText gives it or, for an
// unrecognised question, ":无法识别题目,题目序号:3,未批阅"; nullopt when it
// was marked.
std::optional<Text> NotMarkedReason(const MarkResult& result);
// The status after such a failure: "批阅未完成".
Text MarkFailedStatus();

// The action of 核对答案 when one sheet is chosen (see MarkChosenSheets in
// class_marking.h, which also marks several): loads a bank first when none
// is usable, otherwise asks for a sheet and marks it (against its record
// when generation kept one). A sheet that could not be marked is named with
// the reason in the text area. Gives what marking the chosen sheet came to;
// nullopt when no single sheet was marked (a bank was loaded instead, the
// dialog was cancelled, or several sheets were chosen).
std::optional<MarkResult> MarkAnsweredSheet(Fields& fields, Desktop& desktop);

}  // namespace xiti
