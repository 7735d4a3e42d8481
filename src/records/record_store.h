// SPDX-License-Identifier: Apache-2.0
// The kept sheet records of every generation run, in the user's data folder
// ($XITI_DATA_DIR, else $XDG_DATA_HOME/xiti, else ~/.local/share/xiti), never
// beside the sheets, which pupils get. Each run is one file "<tag>.run"; the
// file "index" maps each question (by a stable hash of its comparison form)
// to the runs that asked it, so that finding a sheet's record reads the index
// and only the runs that hold its questions.
//
// Nothing in the folder is used unless it can be trusted and read: the
// folder must be this user's own (a link to one counts), each file a regular
// file; a run file that is damaged, or named like a run but something else
// (a FIFO, a link), is left out and said in Faults() with its name and the
// reason, and never waited on. A run file that the index does not know (one
// copied in from another computer) is read and used all the same; a damaged
// or missing index is made again from the run files.
//
// Writers (Save, Remove) take an exclusive lock on the folder, so a window
// and a command line generating at once do not lose each other's entries;
// every file is written whole beside its final name and renamed into place.
// A RecordStore object is safe to use from several threads: its caches are
// guarded by mu_, and the annotations let the compiler check it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/sheet_records.h"
#include "toolkit/mutex.h"

namespace xiti {

// True when the environment turns records off (XITI_NO_RECORDS=1).
bool RecordsOffByEnvironment();

// The data folder (native path, no trailing "/") from the environment;
// empty when there is none (no HOME, no XDG_DATA_HOME, no XITI_DATA_DIR).
std::string DefaultDataFolder();

// One kept run as `records list` shows it.
struct RunSummary {
  std::string tag;
  int64_t created = 0;
  int32_t sheets = 0;
  int32_t questions = 0;  // over all its sheets
};

class RecordStore {
 public:
  // data_folder: a native path; the records go into its "records" folder,
  // made when the first run is saved. An empty data_folder is no folder:
  // every use says so.
  explicit RecordStore(std::string data_folder);
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  const std::string& Folder() const { return folder_; }

  // Looks at the folder and reads its index now: empty when the records can
  // be read (a missing folder holds no run), otherwise why not, naming the
  // folder and giving the system's reason. Marking asks this before it
  // marks anything.
  std::string Open();

  // Whether a run can be kept now: makes the folder, then gives an empty
  // text, or why not (as Open, or the folder is not writable). Generation
  // asks this before it writes any sheet.
  std::string CheckWritable();

  // The files of the store left out so far, each with its name and why
  // ("…/records/K7Q2M.run: line 9 is not part of a run record; not used"),
  // in the order found, each once.
  std::vector<std::string> Faults() const;

  // Keeps run under a new tag and the current time (both set in run).
  // Gives an empty text, or what went wrong.
  std::string Save(RunRecord& run);

  // Every kept run, oldest first; nullopt when the folder cannot be read
  // (Open says why). A missing folder holds no run; a run file that cannot
  // be read is left out and added to Faults().
  std::optional<std::vector<RunSummary>> List();

  // Removes the run of tag; false when there is none or it cannot be, with
  // why in *problem when given.
  bool Remove(const std::string& tag, std::string* problem = nullptr);

  // The runs holding at least one of the questions (given in RecordKey
  // form), oldest first. Read once per store object and kept.
  std::vector<std::shared_ptr<const RunRecord>> RunsAsking(const std::vector<Text>& keys);

  // The sheet a code names (the body ReadSheetCode gives): a kept run whose
  // tag begins the body and whose sheet has the number that follows it;
  // nullopt when no kept run has it.
  struct CodedSheet {
    std::shared_ptr<const RunRecord> run;
    size_t sheet = 0;  // index into run->sheets
  };
  std::optional<CodedSheet> SheetCoded(const std::string& body);

  // The RecordKey of every question of sheet s of run (a run RunsAsking
  // gave), worked out once per store.
  std::shared_ptr<const std::vector<Text>> SheetKeys(const RunRecord& run, size_t s);

  // Where each question key of a run is asked: for each key, the sheets
  // (indexes into run.sheets, ascending) with the number of times each asks
  // it. Worked out once per store.
  struct KeyUse {
    uint32_t sheet = 0;
    int32_t times = 0;
  };
  using RunKeyIndex = std::unordered_map<Text, std::vector<KeyUse>>;
  std::shared_ptr<const RunKeyIndex> KeysOfRun(const RunRecord& run);

 private:
  // The run of tag, read once and kept; null when it cannot be (a fault).
  std::shared_ptr<const RunRecord> RunLocked(const std::string& tag) XITI_REQUIRES(mu_);
  // Open with mu_ held: reads the index unless it is read already.
  std::string OpenLocked() XITI_REQUIRES(mu_);
  void AddFault(std::string fault) XITI_REQUIRES(mu_);

  std::string folder_;  // native, ".../records"; empty: no data folder
  mutable Mutex mu_;
  std::vector<std::string> faults_ XITI_GUARDED_BY(mu_);
  std::string open_problem_ XITI_GUARDED_BY(mu_);  // Open's answer while index_loaded_
  bool index_loaded_ XITI_GUARDED_BY(mu_) = false;
  std::multimap<uint64_t, std::string> index_ XITI_GUARDED_BY(mu_);
  // The folder's names as SheetCoded last listed them, while the index is read.
  std::vector<std::string> run_names_ XITI_GUARDED_BY(mu_);
  bool run_names_read_ XITI_GUARDED_BY(mu_) = false;
  std::map<std::string, std::shared_ptr<const RunRecord>> runs_ XITI_GUARDED_BY(mu_);
  // The question keys of each sheet, by run and sheet.
  std::map<std::pair<const RunRecord*, size_t>, std::shared_ptr<const std::vector<Text>>> keys_
      XITI_GUARDED_BY(mu_);
  std::map<const RunRecord*, std::shared_ptr<const RunKeyIndex>> run_keys_ XITI_GUARDED_BY(mu_);
  // For each run SheetCoded looked in: each sheet number's first sheet.
  std::map<const RunRecord*, std::shared_ptr<const std::unordered_map<int64_t, size_t>>>
      sheet_numbers_ XITI_GUARDED_BY(mu_);
};

// The stable hash under which the index files a question (RecordKey form).
uint64_t RecordHash(std::string_view key);

}  // namespace xiti
