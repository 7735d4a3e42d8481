// SPDX-License-Identifier: Apache-2.0
// The marking log's side of a class. What marking found on a sheet or typed
// row becomes the log's entry for it, and back: a later run counts a sheet
// marked earlier in its class from its entry alone, without reading it.
//
// For sheets, the class is the folder they lie in: the class files of a
// marking describe every sheet marked there, by this run and earlier ones
// (the latest entry of each marked file still in the folder). For typed
// answers the class is the answers file, so typed rows never join a folder.
//
// Pure functions of their arguments; safe from any thread.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bank/bank.h"
#include "marking/class_results.h"
#include "marking/marking.h"
#include "marking/recorded_marking.h"
#include "marking/typed_answers.h"
#include "records/marking_log.h"

namespace xiti {

// The log's entry of a marked pupil (digest, name and time are the
// caller's): the record sheet, the per-question results and the flags that
// belong to the sheet itself (not those only the class shows).
MarkEntry LogEntryOf(const PupilResult& pupil);

// A pupil of the class as the log has it: shown is the name to show for it,
// the question texts come from bank (empty for a line it no longer has),
// and voided are the bank lines the run counts for nobody.
PupilResult PupilOfEntry(const MarkEntry& entry, std::string shown, const BankSnapshot& bank,
                         std::string_view separator, const std::set<int32_t>& voided);

// Stages the entry of a typed row marked from the answers file at path
// (GBK), in that file's folder. A row not marked has none.
void StageTypedRow(MarkingLog& log, const Text& path, const TypedAnswerRow& row,
                   const TypedRowMarking& marking);

// One folder of sheets marked by this run.
struct MarkedFolder {
  std::string key;               // MarkingLog::FolderOf
  Text path;                     // GBK, ending with "/" (or empty for the current folder)
  std::string shown;             // how the run shows it, ending with "/" (or empty)
  std::set<std::string> marked;  // the names (UTF-8) this run marked or left there
};

// Adds a sheet of this run to its folder in folders: path is the sheet as
// chosen (GBK), shown how the run names it (UTF-8; the folder as shown is
// its part up to the last "/"), marked_path where it lies once marked
// (empty when it was not).
void AddRunSheet(std::vector<MarkedFolder>& folders, const Text& path, std::string_view shown,
                 const Text& marked_path);

std::vector<std::string> KeysOf(const std::vector<MarkedFolder>& folders);

// The sheets of earlier runs in those folders, as entries: the latest entry
// of each name that this run did not mark and that is still a file there,
// oldest first. Entries of typed rows and of logs older than whole classes
// are passed over.
std::vector<PupilResult> EarlierPupils(const std::vector<MarkedFolder>& folders,
                                       const MarkingLog::EntriesByFolder& entries,
                                       const BankSnapshot& bank, std::string_view separator,
                                       const std::set<int32_t>& voided);

// The sheets of those folders marked before the log kept whole classes (or
// by a run without the log): files named "已批阅…" ending in ".txt" that
// carry our report, that this run did not mark and that no entry with its
// questions describes. Each is judged below its report against its record,
// as marking again would judge it, and nothing is written; fields is only
// read (the answer wrappers). A file that carries no report of ours, or
// whose questions are not all recognised, is passed over.
std::vector<PupilResult> ReadBackUnlogged(Fields& fields, const MarkingBank& bank,
                                          const MarkingSettings& settings,
                                          const MarkingChoices& choices,
                                          const std::vector<MarkedFolder>& folders,
                                          const MarkingLog::EntriesByFolder& entries);

// The class of the folders: the earlier pupils, then the run's, but for a
// sheet the run did not mark that another run marked meanwhile (its marked
// name is among the earlier pupils').
std::vector<PupilResult> FolderClass(std::vector<PupilResult> earlier,
                                     std::vector<PupilResult> run);

}  // namespace xiti
