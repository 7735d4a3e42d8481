// SPDX-License-Identifier: Apache-2.0
// What marking wrote, kept in the data folder beside the sheet records, so
// that a later run can tell a sheet marked here from a file that only looks
// marked (a pupil who types our report in front of a sheet, or names a file
// "已批阅…"). For each sheet or typed row a run marks there is an entry: the
// SHA-256 of the whole marked file, the record sheet it was marked against,
// its folder and name, how each question went and what was flagged.
//
// The entries of one folder of sheets are one file, "marks/<folder
// key>.log", so a class reads only its own; a typed row's folder is that of
// its answers file. A run stages its entries and commits them (written
// whole, flushed, renamed into place, under the folder's lock) before any
// marked file takes its sheet's name: a run stopped between its steps
// leaves an entry for every file it wrote. Entries of a run of records
// removed are removed with it.
//
// A MarkingLog object may be used from several threads; its caches are
// guarded by mu_.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/mutex.h"
#include "toolkit/text.h"

namespace xiti {

// What the log keeps of one question, in the order printed, so that a later
// run can count the sheet in its class without reading it again.
struct LoggedQuestion {
  int32_t bank_line = 0;       // 0: not a question of the bank
  int32_t chosen_option = 0;   // position in the bank line; 0 when none was chosen
  int32_t option_count = 0;    // options of the bank line
  int32_t printed_number = 0;  // the number in front of it on the sheet
  std::string typed;           // the code as typed (UTF-8)

  bool operator==(const LoggedQuestion&) const = default;
};

enum class MarkSource { kSheet, kTypedRow };

struct MarkEntry {
  std::string digest;   // SHA-256 of the marked file (of the row, for a typed row), hex
  std::string run_tag;  // the record's run; empty when marked without one
  int32_t sheet = 0;    // the record's sheet number; 0 without one
  std::string name;     // the marked file's name in its folder (UTF-8)
  std::string answers;  // per printed question: R right, W wrong, B blank, I invalid,
                        // C changed since generation, V voided
  std::string flags;    // the flags, apart by commas (see sheet_flags.h)
  int64_t when = 0;     // microseconds since 1970
  // Written since the log kept whole classes; an entry of an older log has
  // no questions and names no code.
  MarkSource source = MarkSource::kSheet;
  std::string code;                        // the record's sheet code, as printed
  std::vector<LoggedQuestion> questions;   // at the places of answers
  std::vector<std::string> sheet_flags{};  // the sheet's own flags, as "key=about"

  bool operator==(const MarkEntry&) const = default;
};

class MarkingLog {
 public:
  // data_folder: a native path; the log goes into its "marks" folder.
  explicit MarkingLog(std::string data_folder);
  MarkingLog(const MarkingLog&) = delete;
  MarkingLog& operator=(const MarkingLog&) = delete;

  // The key of the folder a sheet lies in (path: GBK, as marking has it,
  // relative to the current folder or absolute).
  static std::string FolderOf(const Text& path);

  // Whether a file of that folder with these bytes was written by a run of
  // ours. A log that cannot be read knows nothing.
  bool Wrote(const std::string& folder, std::string_view marked_bytes) XITI_EXCLUDES(mu_);

  // Keeps an entry until Commit.
  void Stage(const std::string& folder, MarkEntry entry) XITI_EXCLUDES(mu_);

  // Writes every staged entry into its folder's file; empty, or what went
  // wrong (then nothing staged may take its name).
  std::string Commit() XITI_EXCLUDES(mu_);

  // Removes the entries marked against the run of tag from every folder's
  // file; false when a file could not be rewritten.
  bool RemoveRun(const std::string& tag) XITI_EXCLUDES(mu_);

  // The entries of a folder, oldest first; nullopt when its file cannot be
  // read (a missing file holds none).
  std::optional<std::vector<MarkEntry>> EntriesOf(const std::string& folder);

  // Calls use with the entries of each of folders (none for one whose file
  // cannot be read) while holding the lock that Commit takes, so that what
  // use writes from them describes every entry committed before it: of two
  // runs that write a class file from the log, the last holds both.
  // Without a log yet there is nothing to wait for. Nothing in use may
  // Commit. Returns what went wrong taking the lock (use is then called
  // with no entries), or empty.
  using EntriesByFolder = std::map<std::string, std::vector<MarkEntry>>;
  std::string WithEntries(const std::vector<std::string>& folders,
                          const std::function<void(const EntriesByFolder&)>& use);

 private:
  std::string FileOf(const std::string& folder) const;

  std::string folder_;  // native, ".../marks"
  Mutex mu_;
  std::map<std::string, std::set<std::string>> digests_ XITI_GUARDED_BY(mu_);  // by folder
  std::map<std::string, std::vector<MarkEntry>> staged_ XITI_GUARDED_BY(mu_);  // by folder
};

}  // namespace xiti
