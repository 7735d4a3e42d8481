// SPDX-License-Identifier: Apache-2.0
#include "records/record_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "toolkit/files.h"
#include "toolkit/native_files.h"

namespace xiti {
namespace {

// The first line of every index file. ParseIndex matches it with its newline removed, so a CR LF
// copy of the file still reads.
constexpr std::string_view kIndexHeader = "xiti-record-index 1\n";
constexpr std::string_view kRunSuffix = ".run";

using os::FolderLock;
using os::ReadRegularFile;

// Writes bytes under a native name the way every output is written: whole,
// beside its final name, then renamed into place.
bool WriteWhole(const std::string& native, std::string_view bytes) {
  const std::optional<Text> name = NameFromNative(native);
  return name && ReplaceFileContents(*name, {bytes});
}

// The entries of an index text; nullopt when it is not one.
std::optional<std::multimap<uint64_t, std::string>> ParseIndex(std::string_view text) {
  // A multimap, because one hash can name many runs.
  std::multimap<uint64_t, std::string> index;
  const std::string_view header = kIndexHeader.substr(0, kIndexHeader.size() - 1);
  if (text.substr(0, header.size()) != header) return std::nullopt;
  text.remove_prefix(header.size());
  if (text.substr(0, 2) == "\r\n") text.remove_prefix(1);
  if (text.substr(0, 1) != "\n") return std::nullopt;
  text.remove_prefix(1);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without "\n" is still taken whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a CR LF copy
    const size_t tab = line.find('\t');
    // A line counts only when its first tab comes right after 16 characters. Lines with no tab
    // (npos) or with another layout are skipped rather than failing the index.
    if (tab != 16) continue;
    const std::string hex(line.substr(0, 16));
    char* stop = nullptr;
    const uint64_t hash = strtoull(hex.c_str(), &stop, 16);
    // strtoull stops at the first character that is not hex, so anything other than exactly 16 hex
    // digits is skipped. For example, "00000000000000ff\tF3PWN" gives hash 255 for the run
    // "F3PWN".
    if (stop != hex.c_str() + 16) continue;
    index.emplace(hash, std::string(line.substr(17)));
  }
  return index;
}

// Writes the form that ParseIndex reads: lowercase, zero-padded 16-digit hashes in ascending
// order, each with its tag.
std::string IndexText(const std::multimap<uint64_t, std::string>& index) {
  std::string out(kIndexHeader);
  char hex[17];
  for (const auto& [hash, tag] : index) {
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    out += hex;
    out += '\t';
    out += tag;
    out += '\n';
  }
  return out;
}

// Five characters of Crockford's base 32: short enough to read out, 33
// million values.
std::string NewTag() {
  // The 32 digits leave out I, L, O and U.
  static constexpr char kDigits[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  std::random_device device;
  uint32_t bits = device();
  std::string tag;
  // Uses the low 25 of the 32 random bits, five at a time with the lowest first. 32^5 = 33,554,432
  // tags; low bits of 10 give 'A'.
  for (int i = 0; i < 5; ++i, bits >>= 5) tag += kDigits[bits & 31];
  return tag;
}

// A tag of 1 to 32 characters from the tag alphabet cannot hold a separator or a dot. The path
// joined as folder + "/" + tag + ".run" therefore names a file directly in the records folder.
bool SafeTag(const std::string& tag) {
  return !tag.empty() && tag.size() <= 32 &&
         tag.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ") == std::string::npos;
}

// The name must be strictly longer than ".run", so ".run" alone, which would give an empty tag, is
// not a run.
bool IsRunName(const std::string& name) {
  return name.size() > kRunSuffix.size() &&
         name.compare(name.size() - kRunSuffix.size(), kRunSuffix.size(), kRunSuffix) == 0;
}

// Precondition: IsRunName(run_name) holds.
std::string TagOf(const std::string& run_name) {
  return run_name.substr(0, run_name.size() - kRunSuffix.size());
}

void AddToIndex(std::multimap<uint64_t, std::string>& index, const RunRecord& run) {
  // A set, so a key asked on several sheets, or twice on one, gives the run a single index entry
  // for its hash.
  std::set<uint64_t> hashes;
  for (const SheetRecord& sheet : run.sheets) {
    for (const RecordedQuestion& q : sheet.questions) {
      hashes.insert(RecordHash(RecordKey(q.question)));
    }
  }
  for (const uint64_t h : hashes) index.emplace(h, run.tag);
}

// A run file read and checked: the run, or why it is left out.
std::optional<RunRecord> ReadRun(const std::string& folder, const std::string& tag,
                                 std::string& fault) {
  const std::string path = folder + "/" + tag + std::string(kRunSuffix);
  const os::FileBytes file = ReadRegularFile(path);
  std::string problem;
  if (file.found != os::Found::kPresent) {
    problem = file.found == os::Found::kMissing ? "gone while read" : file.reason;
  } else if (auto run = RunFromText(file.bytes, &problem)) {
    // The tag stored in the file must match its file name. A file copied or renamed under another
    // tag is left out rather than indexed under a name it does not hold.
    if (run->tag == tag) return run;
    problem = "holds the run " + run->tag + ", not " + tag;
  }
  fault = path + ": " + problem + "; this run is not used";
  return std::nullopt;
}

// What the index of folder says, with every run file it does not know (a
// run copied in) added; when the index is missing or damaged, made again
// from every run file. Files left out are added to faults. nullopt with
// the reason in *problem when the folder cannot be read.
std::optional<std::multimap<uint64_t, std::string>> LoadIndex(const std::string& folder,
                                                              std::vector<std::string>& faults,
                                                              std::string* problem) {
  const os::FolderNames names = os::ListFolder(folder);
  if (names.found == os::Found::kRefused) {
    if (problem) *problem = "cannot read the records folder " + folder + ": " + names.reason;
    return std::nullopt;
  }
  std::multimap<uint64_t, std::string> index;
  const std::string index_path = folder + "/index";
  const os::FileBytes file = ReadRegularFile(index_path);
  // A missing index is no fault: the loop below builds one from the run files.
  if (file.found == os::Found::kPresent) {
    if (auto parsed = ParseIndex(file.bytes)) {
      index = std::move(*parsed);
    } else {
      faults.push_back(index_path + ": not an index of runs; made again from the run files");
    }
  } else if (file.found == os::Found::kRefused) {
    faults.push_back(index_path + ": " + file.reason + "; made again from the run files");
  }
  std::set<std::string> indexed;
  for (const auto& entry : index) indexed.insert(entry.second);
  // Runs already named in the index are not read again. A run file the index lacks is read and its
  // hashes added; one that cannot be read goes to faults.
  for (const std::string& name : names.names) {
    if (!IsRunName(name)) continue;
    const std::string tag = TagOf(name);
    if (!SafeTag(tag) || indexed.count(tag)) continue;
    std::string fault;
    if (auto run = ReadRun(folder, tag, fault)) {
      AddToIndex(index, *run);
    } else {
      faults.push_back(std::move(fault));
    }
  }
  return index;
}

std::string NoDataFolder() {
  return "no data folder for the sheet records: " + os::NoUserDataFolderReason();
}

}  // namespace

bool RecordsOffByEnvironment() { return os::Variable("XITI_NO_RECORDS") == "1"; }

std::string DefaultDataFolder() {
  std::string folder = os::Variable("XITI_DATA_DIR");
  if (folder.empty()) folder = os::UserDataFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

uint64_t RecordHash(std::string_view key) {
  uint64_t h = 14695981039346656037ull;  // 64-bit FNV-1a
  for (const char c : key) {
    // Bytes are taken as unsigned so UTF-8 bytes above 0x7F hash the same wherever char is signed.
    // Hashes are stored in index files, so any change here makes existing indexes point at the
    // wrong runs.
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// An empty data folder leaves folder_ empty, which OpenLocked and CheckWritable report as having
// no data folder.
RecordStore::RecordStore(std::string data_folder)
    : folder_(data_folder.empty() ? std::string() : std::move(data_folder) + "/records") {}

// Callers hold mu_. A fault already listed is not added a second time, so reloading the same
// damaged files does not grow the list.
void RecordStore::AddFault(std::string fault) {
  if (std::find(faults_.begin(), faults_.end(), fault) == faults_.end()) {
    faults_.push_back(std::move(fault));
  }
}

std::vector<std::string> RecordStore::Faults() const {
  MutexLock guard(&mu_);
  return faults_;
}

std::string RecordStore::OpenLocked() {
  // Once loaded, the same result is returned until index_loaded_ is cleared by CheckWritable, Save
  // or Remove.
  if (index_loaded_) return open_problem_;
  index_.clear();
  open_problem_.clear();
  // A reload also drops SheetCoded's cached list of names.
  run_names_read_ = false;
  index_loaded_ = true;
  if (folder_.empty()) return open_problem_ = NoDataFolder();
  const os::FolderState state = os::LookAtFolder(folder_);
  // A missing records folder is not a problem: the index stays empty and every lookup finds
  // nothing.
  if (state.found == os::Found::kMissing) return {};  // no run kept yet
  if (state.found == os::Found::kRefused) {
    return open_problem_ = "the records folder " + folder_ + " is not used: " + state.reason;
  }
  std::vector<std::string> faults;
  auto index = LoadIndex(folder_, faults, &open_problem_);
  for (std::string& fault : faults) AddFault(std::move(fault));
  if (index) index_ = std::move(*index);
  return open_problem_;
}

std::string RecordStore::Open() {
  MutexLock guard(&mu_);
  return OpenLocked();
}

std::string RecordStore::CheckWritable() {
  if (folder_.empty()) return NoDataFolder();
  {
    MutexLock guard(&mu_);
    // The cached index is dropped and read again before a write, because another process may have
    // saved or removed runs since.
    index_loaded_ = false;  // looked at again: another run may have changed it
    if (std::string problem = OpenLocked(); !problem.empty()) return problem;
  }
  // mu_ is already released here, so making and testing the folder does not block lookups in this
  // process.
  if (std::string problem; !os::MakeFolders(folder_, &problem)) {
    return "cannot make the records folder " + folder_ + ": " + problem;
  }
  if (const std::string problem = os::WritableReason(folder_); !problem.empty()) {
    return "cannot write in the records folder " + folder_ + ": " + problem;
  }
  return {};
}

std::string RecordStore::Save(RunRecord& run) {
  if (std::string problem = CheckWritable(); !problem.empty()) return problem;
  // The folder lock is held from choosing the tag until the index is written, so two processes
  // cannot take the same tag or overwrite each other's index.
  FolderLock lock(folder_);
  if (!lock.Held()) return "cannot lock the records folder " + folder_ + ": " + lock.Reason();
  std::string tag;
  // Up to 100 fresh tags are tried, and a tag whose run file name is already taken is dropped.
  for (int attempt = 0; attempt < 100 && tag.empty(); ++attempt) {
    tag = NewTag();
    if (os::NameTaken(folder_ + "/" + tag + std::string(kRunSuffix))) tag.clear();
  }
  if (tag.empty()) return "no free run tag in " + folder_;
  run.tag = tag;
  // created is the number of microseconds since the system clock's epoch. List and RunsAsking
  // order runs by it.
  run.created = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  const std::string run_path = folder_ + "/" + tag + std::string(kRunSuffix);
  if (!WriteWhole(run_path, RunToText(run))) {
    return "cannot write " + run_path + ": " + os::LastSystemReason();
  }

  const std::string index_path = folder_ + "/index";
  // Read under the lock, after the run file: a rebuilt index holds it already.
  std::vector<std::string> faults;
  std::string problem;
  std::optional<std::multimap<uint64_t, std::string>> index = LoadIndex(folder_, faults, &problem);
  if (index) {
    // LoadIndex has just read the new run file as an unindexed run and added its hashes. Erasing
    // every entry with this tag first keeps one entry per hash.
    std::erase_if(*index, [&tag](const auto& entry) { return entry.second == tag; });
    AddToIndex(*index, run);
    if (!WriteWhole(index_path, IndexText(*index))) {
      problem = "cannot write " + index_path + ": " + os::LastSystemReason();
    }
  }
  // On any failure after the run file was written, the file is removed and the faults gathered by
  // LoadIndex are not recorded.
  if (!problem.empty()) {
    os::RemoveFile(run_path);  // an unindexed run would never be found
    return problem;
  }
  MutexLock guard(&mu_);
  for (std::string& fault : faults) AddFault(std::move(fault));
  index_loaded_ = false;  // read again on the next lookup
  return {};
}

// Lists the run files on disk rather than the index. A run that cannot be read is skipped, and the
// result is ordered by creation time, then by tag.
std::optional<std::vector<RunSummary>> RecordStore::List() {
  MutexLock guard(&mu_);
  if (!OpenLocked().empty()) return std::nullopt;
  std::vector<RunSummary> runs;
  const os::FolderNames names = os::ListFolder(folder_);
  if (names.found == os::Found::kRefused) {
    // Stored as the open problem, so later calls under the same loaded index also see the folder
    // as refused.
    open_problem_ = "cannot read the records folder " + folder_ + ": " + names.reason;
    return std::nullopt;
  }
  for (const std::string& name : names.names) {
    if (!IsRunName(name)) continue;
    const std::string tag = TagOf(name);
    if (!SafeTag(tag)) continue;
    const std::shared_ptr<const RunRecord> run = RunLocked(tag);
    if (!run) continue;
    RunSummary s{run->tag, run->created, static_cast<int32_t>(run->sheets.size()), 0};
    for (const SheetRecord& sheet : run->sheets) {
      s.questions += static_cast<int32_t>(sheet.questions.size());
    }
    runs.push_back(std::move(s));
  }
  std::sort(runs.begin(), runs.end(), [](const RunSummary& a, const RunSummary& b) {
    return a.created != b.created ? a.created < b.created : a.tag < b.tag;
  });
  return runs;
}

bool RecordStore::Remove(const std::string& tag, std::string* problem) {
  auto fail = [problem](std::string why) {
    if (problem) *problem = std::move(why);
    return false;
  };
  // An unsafe tag is reported as "no such run" before any path is built from it.
  if (!SafeTag(tag)) return fail("no such run in " + folder_);
  // Open takes and releases mu_ itself, so mu_ is not held across the folder lock below.
  if (std::string opened = Open(); !opened.empty()) return fail(opened);
  const std::string run_path = folder_ + "/" + tag + std::string(kRunSuffix);
  if (!os::NameTaken(run_path)) return fail("no such run in " + folder_);
  FolderLock lock(folder_);
  if (!lock.Held()) return fail("cannot lock the records folder " + folder_ + ": " + lock.Reason());
  // The index first: a run without entries is never found, an entry without
  // its run is skipped.
  const std::string index_path = folder_ + "/index";
  std::vector<std::string> faults;
  std::string unread;
  auto index = LoadIndex(folder_, faults, &unread);
  if (!index) return fail(unread);
  std::erase_if(*index, [&tag](const auto& entry) { return entry.second == tag; });
  if (!WriteWhole(index_path, IndexText(*index))) {
    return fail("cannot write " + index_path + ": " + os::LastSystemReason());
  }
  // A FIFO or a link under a run's name goes as a damaged run file does.
  if (std::string removed = os::RemoveFile(run_path); !removed.empty()) {
    return fail("cannot remove " + run_path + ": " + removed);
  }
  // The key and sheet-number caches are keyed by the RunRecord's address. They are cleared before
  // runs_ drops what may be the last owner, because a later run could be given the same address
  // and match stale entries.
  MutexLock guard(&mu_);
  index_loaded_ = false;
  if (auto run = runs_.find(tag); run != runs_.end() && run->second) {
    std::erase_if(keys_,
                  [&run](const auto& entry) { return entry.first.first == run->second.get(); });
  }
  if (auto run = runs_.find(tag); run != runs_.end()) sheet_numbers_.erase(run->second.get());
  runs_.erase(tag);
  return true;
}

// Gathers every run that the index lists under the hash of any given key. Because only hashes are
// compared, a run whose keys merely share a hash is included too. Runs come oldest first.
std::vector<std::shared_ptr<const RunRecord>> RecordStore::RunsAsking(
    const std::vector<Text>& keys) {
  MutexLock guard(&mu_);
  if (!OpenLocked().empty()) return {};  // the folder is refused: no run is used
  // A set, so a run named by several keys is read and returned once.
  std::set<std::string> tags;
  for (const Text& key : keys) {
    const auto [first, last] = index_.equal_range(RecordHash(key));
    for (auto it = first; it != last; ++it) tags.insert(it->second);
  }
  std::vector<std::shared_ptr<const RunRecord>> runs;
  for (const std::string& tag : tags) {
    if (auto run = RunLocked(tag)) runs.push_back(std::move(run));
  }
  std::sort(runs.begin(), runs.end(),
            [](const auto& a, const auto& b) { return a->created < b->created; });
  return runs;
}

// Callers hold mu_. The first read of each tag is cached, including a null for a missing or
// damaged run, so later lookups do not read the file again until Remove clears it.
std::shared_ptr<const RunRecord> RecordStore::RunLocked(const std::string& tag) {
  auto cached = runs_.find(tag);
  if (cached == runs_.end()) {
    std::shared_ptr<const RunRecord> run;
    if (SafeTag(tag)) {
      std::string fault;
      if (auto parsed = ReadRun(folder_, tag, fault)) {
        run = std::make_shared<const RunRecord>(std::move(*parsed));
      } else if (os::NameTaken(folder_ + "/" + tag + std::string(kRunSuffix))) {
        AddFault(std::move(fault));  // an index entry whose run was removed is no fault
      }
    }
    cached = runs_.emplace(tag, std::move(run)).first;
  }
  return cached->second;
}

// Takes a typed code such as "F3PWN3" and finds a run whose tag is a prefix of it and whose rest
// is all digits. That gives the run "F3PWN" and sheet number 3, and the sheet returned is the
// first with that number.
std::optional<RecordStore::CodedSheet> RecordStore::SheetCoded(const std::string& body) {
  MutexLock guard(&mu_);
  if (!OpenLocked().empty()) return std::nullopt;
  // Listed once while the index stands: a class's typed rows each name a
  // sheet, and a folder of many runs is not read again for every row.
  if (!run_names_read_) {
    run_names_ = os::ListFolder(folder_).names;
    run_names_read_ = true;
  }
  for (const std::string& name : run_names_) {
    if (!IsRunName(name)) continue;
    const std::string tag = TagOf(name);
    if (body.size() <= tag.size() || body.compare(0, tag.size(), tag) != 0) continue;
    const std::string number = body.substr(tag.size());
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::shared_ptr<const RunRecord> run = RunLocked(tag);
    if (!run) continue;
    // Only a sheet numbered as the digits read can be named by them (a
    // padded run's codes have its width of digits exactly); the first such.
    if (number.empty() || number.size() > 12) continue;
    // At most 12 digits, so the value is below 10^12 and fits in int64_t.
    const int64_t value = std::stoll(number);
    auto& firsts = sheet_numbers_[run.get()];
    if (!firsts) {
      auto made = std::make_shared<std::unordered_map<int64_t, size_t>>();
      // emplace keeps the first sheet for a number, so a duplicate number resolves to its earliest
      // sheet.
      for (size_t s = 0; s < run->sheets.size(); ++s) made->emplace(run->sheets[s].number, s);
      firsts = std::move(made);
    }
    const auto it = firsts->find(value);
    // CodeNumberNames also checks the written digits against the sheet's number, such as their
    // padded width, before the sheet is accepted.
    if (it != firsts->end() && CodeNumberNames(*run, number, run->sheets[it->second].number)) {
      return CodedSheet{run, it->second};
    }
  }
  return std::nullopt;
}

// Cached per run address and sheet index; an index past the last sheet gives a cached empty list.
// The shared pointer keeps the keys alive after mu_ is released.
std::shared_ptr<const std::vector<Text>> RecordStore::SheetKeys(const RunRecord& run, size_t s) {
  MutexLock guard(&mu_);
  auto& keys = keys_[{&run, s}];
  if (!keys) {
    std::vector<Text> made;
    if (s < run.sheets.size()) {
      made.reserve(run.sheets[s].questions.size());
      for (const RecordedQuestion& q : run.sheets[s].questions)
        made.push_back(RecordKey(q.question));
    }
    keys = std::make_shared<const std::vector<Text>>(std::move(made));
  }
  return keys;
}

std::shared_ptr<const RecordStore::RunKeyIndex> RecordStore::KeysOfRun(const RunRecord& run) {
  MutexLock guard(&mu_);
  auto& index = run_keys_[&run];
  if (!index) {
    RunKeyIndex made;
    for (size_t s = 0; s < run.sheets.size(); ++s) {
      for (const RecordedQuestion& q : run.sheets[s].questions) {
        // Sheets are visited in order, so comparing with the last use is enough. A key asked twice
        // on sheet 0 and once on sheet 2 gives {0, 2 times} and {2, 1 time}.
        std::vector<KeyUse>& uses = made[RecordKey(q.question)];
        if (uses.empty() || uses.back().sheet != s) uses.push_back({static_cast<uint32_t>(s), 0});
        ++uses.back().times;
      }
    }
    index = std::make_shared<const RunKeyIndex>(std::move(made));
  }
  return index;
}

}  // namespace xiti
