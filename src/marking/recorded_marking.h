// SPDX-License-Identifier: Apache-2.0
// Marking a sheet against the record of its generation run: the sheet's
// questions find their record (see FindSheetRecord), and each recorded
// question is marked from the recorded layout and the bank as it is now, so
// that a question deleted from the file counts as unanswered and options
// swapped on it change nothing. Without any record the sheet is marked from
// its own options, as MarkSheet does. The report keeps its format; its
// numbers are the printed question numbers.
//
// Also: answers told apart (right, wrong, blank, invalid), questions voided
// for everybody, and marking again a sheet that carries our report.
//
// Runs on the calling thread; the record store is shared and locks itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "marking/class_results.h"
#include "marking/marking.h"
#include "records/marking_log.h"
#include "records/record_store.h"
#include "records/recorded_layout.h"

namespace xiti {

// Where the questions of kept runs stand in the bank of one marking run, and
// their keys, each worked out once: the typed rows of a class ask the few
// questions of a few sheets over and over. Keeps alive the runs it has seen,
// so that the questions it knows stay theirs. For one thread at a time, and
// one bank and settings.
class RecordedLayouts {
 public:
  struct Found {
    std::optional<std::pair<int32_t, RecordedLayout>> layout;  // bank line and layout
    Text key;                                                  // RecordKey of the question
  };
  // What find gives for each question of sheet (one of run's), in order,
  // from the first time the sheet was asked.
  const std::vector<Found>& Of(const std::shared_ptr<const RunRecord>& run,
                               const SheetRecord& sheet,
                               const std::function<Found(const RecordedQuestion&)>& find);

 private:
  std::set<std::shared_ptr<const RunRecord>> runs_;
  std::unordered_map<const SheetRecord*, std::vector<Found>> found_;
};

struct MarkingChoices {
  RecordStore* records = nullptr;  // nullptr: marked from the sheet alone
  std::set<int32_t> voided;        // bank lines counted for nobody
  bool again = false;              // replace the report the sheet carries
  bool dry_run = false;            // judge only; the sheet is not touched
  // A sheet that already carries our report in front but not yet the marked
  // name (a run stopped between the two steps) gets the name and nothing
  // else, when that name is free. With a log, only a file whose bytes the
  // log says a run of ours wrote.
  bool finish_naming = false;
  // The marked sheet waits in this batch (kPending) until its Finish; null:
  // written at once.
  MarkedSheetBatch* batch = nullptr;
  // What marking wrote (null: not kept, as with records off). Each marked
  // sheet's entry is staged here; a batch given above must commit the log
  // before naming (see MarkedSheetBatch::BeforeNaming). A sheet whose head
  // reads like our report but whose bytes the log does not know is judged
  // as any sheet, its head taken as the pupil's text, and flagged.
  MarkingLog* log = nullptr;
  // Layouts found so far in this run (see RecordedLayouts); null: each
  // sheet's found anew.
  RecordedLayouts* layouts = nullptr;
};

// The record a sheet's questions (in RecordKey form, in sheet order; empty
// for a question line that could not be read) belong to.
struct SheetRecordMatch {
  std::shared_ptr<const RunRecord> run;
  const SheetRecord* sheet = nullptr;  // inside *run
  // For sheet question k at [k - 1]: the index of its recorded question, or
  // -1 when the record does not hold it there.
  std::vector<int32_t> recorded_index;
  int32_t in_common = 0;
};

// What the search for a sheet's record came to.
enum class RecordFit {
  kNone,        // no record shares a question with the sheet
  kUsed,        // match is the record the sheet is marked against
  kAltered,     // match is the closest record, which the sheet fails (not used)
  kUnrecorded,  // likewise, but the sheet shares too little to be made from it
};

struct RecordSearch {
  RecordFit fit = RecordFit::kNone;
  std::optional<SheetRecordMatch> match;
};

// The record of a sheet whose questions are keys (RecordKey form, in sheet
// order; empty for a question line that could not be read) and whose
// options behind the labels are shown (per sheet question, in
// ComparableAnswer form). in_bank tells whether a key is a question of the
// bank marked against.
//
// A record sheet is used only when every question recognised on the sheet
// (one the bank or that record holds) is on that record's sheet in the same
// relative order, and either at least half of the record sheet's questions
// are on the sheet or at least half of those present show the recorded
// options behind the same labels. Among those: the most in common, then the
// most options agreeing (sheets asking the same questions in the same order
// differ only there), then the newest run; within one run the sheet whose
// printed numbers agree most, then the one named like handed_in, then the
// lowest number.
//
// When records share questions with the sheet but none passes, the one
// sharing most (then the newest) is given as the closest: kAltered when the
// sheet holds at least half of its questions (reordered, questions added),
// kUnrecorded otherwise (another sheet of the same bank).
RecordSearch FindSheetRecord(RecordStore& store, const std::vector<Text>& keys,
                             const std::vector<TextList>& shown, std::string_view handed_in,
                             const std::function<bool(const Text&)>& in_bank);

// The byte length of our report at the start of a sheet's bytes (GBK, or
// UTF-8 after a byte-order mark, whose length is not counted): "你的答案全部正确！"
// or the two lines "你的答案:…" and "正确答案:…", each with its CR LF; 0 when the
// bytes do not start with one. bom_length gets the byte-order mark's length.
size_t OldReportLength(std::string_view bytes, size_t* bom_length = nullptr);

struct RecordedMarkResult {
  MarkResult mark;  // the verdict holds the report's entries
  PupilResult pupil;
  std::vector<int32_t> changed_lines;  // bank lines edited since the record
  std::vector<int32_t> not_in_record;  // sheet questions (1-based) the record does not hold
  // The printed numbers of the questions whose text the pupil edited, each
  // judged at its recorded place: the answer typed there against the
  // recorded right option (the sheet is flagged kEditedQuestion).
  std::vector<int32_t> edited;
  std::optional<Text> old_report;  // the report replaced (again), its lines without CR LF
  bool no_old_report = false;      // again, but the sheet carries no report: untouched
  bool only_renamed = false;       // finish_naming: it was marked before, now named so
};

// NotMarkedReason of the mark, or ":没有可替换的批阅结果,未改动" when marking
// again found no report to replace.
std::optional<Text> NotMarkedReason(const RecordedMarkResult& result);

// Marks the sheet file at path: claims and reads it as MarkSheetFile does,
// judges the GBK text that decode makes of its bytes (nullopt gives kChanged,
// nothing judged), with its record when one is found, otherwise as
// MarkSheetFile, and writes the report (through compose) in front of exactly
// the bytes judged while path still names that file. Unrecognised questions
// are reported in the fields as MarkSheet reports them.
//
// With a record, a question line whose text is in neither the record nor
// the bank stands where the record has a question the sheet lacks: between
// the same two questions found (as many there on both sides, or the same
// printed number). It is judged as that recorded question, from the answer
// typed on it; editing a question's text never takes it out of the count.
RecordedMarkResult MarkSheetWithRecords(Fields& fields, const MarkingBank& bank,
                                        const MarkingSettings& settings, const Text& path,
                                        const SheetDecoder& decode,
                                        const MarkedSheetComposer& compose,
                                        const MarkingChoices& choices);

// Marks the answers typed for sheet s of run (answers[k] for its printed
// question k + 1, as a text sheet holds it between the wrappers; fewer
// answers leave the rest blank) exactly as that sheet, answered so and
// handed in, is marked against its record. Reads and writes no file.
RecordedMarkResult MarkRecordedAnswers(const MarkingBank& bank, const MarkingSettings& settings,
                                       const std::shared_ptr<const RunRecord>& run, size_t s,
                                       std::vector<Text> answers, const MarkingChoices& choices);

}  // namespace xiti
