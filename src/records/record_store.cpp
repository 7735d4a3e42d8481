// SPDX-License-Identifier: Apache-2.0
#include "records/record_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "records/record_folder.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

constexpr std::string_view kIndexHeader = "xiti-record-index 1\n";
constexpr std::string_view kRunSuffix = ".run";

using record_folder::FolderLock;
using record_folder::ReadRegular;

// Writes bytes under a native name the way every output is written: whole,
// beside its final name, then renamed into place.
bool WriteWhole(const std::string& native, std::string_view bytes) {
  const std::optional<Text> name = NameFromNative(native);
  return name && ReplaceFileContents(*name, {bytes});
}

// The entries of an index text; nullopt when it is not one.
std::optional<std::multimap<uint64_t, std::string>> ParseIndex(std::string_view text) {
  std::multimap<uint64_t, std::string> index;
  if (text.substr(0, kIndexHeader.size()) != kIndexHeader) return std::nullopt;
  text.remove_prefix(kIndexHeader.size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t tab = line.find('\t');
    if (tab != 16) continue;
    const std::string hex(line.substr(0, 16));
    char* stop = nullptr;
    const uint64_t hash = strtoull(hex.c_str(), &stop, 16);
    if (stop != hex.c_str() + 16) continue;
    index.emplace(hash, std::string(line.substr(17)));
  }
  return index;
}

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
  static constexpr char kDigits[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  std::random_device device;
  uint32_t bits = device();
  std::string tag;
  for (int i = 0; i < 5; ++i, bits >>= 5) tag += kDigits[bits & 31];
  return tag;
}

bool SafeTag(const std::string& tag) {
  return !tag.empty() && tag.size() <= 32 &&
         tag.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ") == std::string::npos;
}

// The tags of the run files in folder.
std::vector<std::string> RunTagsIn(const std::string& folder) {
  std::vector<std::string> tags;
  for (const std::string& name : record_folder::NamesIn(folder).value_or(tags)) {
    if (name.size() > kRunSuffix.size() &&
        name.compare(name.size() - kRunSuffix.size(), kRunSuffix.size(), kRunSuffix) == 0) {
      tags.push_back(name.substr(0, name.size() - kRunSuffix.size()));
    }
  }
  return tags;
}

void AddToIndex(std::multimap<uint64_t, std::string>& index, const RunRecord& run) {
  std::set<uint64_t> hashes;
  for (const SheetRecord& sheet : run.sheets) {
    for (const RecordedQuestion& q : sheet.questions) {
      hashes.insert(RecordHash(RecordKey(q.question)));
    }
  }
  for (const uint64_t h : hashes) index.emplace(h, run.tag);
}

// The folder's index; when it is missing or damaged, made again from every
// run file (the only time a lookup reads them all).
std::multimap<uint64_t, std::string> LoadIndex(const std::string& folder) {
  if (auto index = ParseIndex(ReadRegular(folder + "/index").value_or(""))) return *index;
  std::multimap<uint64_t, std::string> index;
  for (const std::string& tag : RunTagsIn(folder)) {
    const auto text = ReadRegular(folder + "/" + tag + std::string(kRunSuffix));
    if (auto run = text ? RunFromText(*text) : std::nullopt; run && run->tag == tag) {
      AddToIndex(index, *run);
    }
  }
  return index;
}

}  // namespace

bool RecordsOffByEnvironment() { return record_folder::Variable("XITI_NO_RECORDS") == "1"; }

std::string DefaultDataFolder() {
  std::string folder = record_folder::Variable("XITI_DATA_DIR");
  if (folder.empty()) folder = record_folder::UserDataFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

uint64_t RecordHash(std::string_view key) {
  uint64_t h = 14695981039346656037ull;  // 64-bit FNV-1a
  for (const char c : key) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

RecordStore::RecordStore(std::string data_folder) : folder_(std::move(data_folder) + "/records") {}

std::string RecordStore::Save(RunRecord& run) {
  if (!record_folder::MakeFolders(folder_)) return "cannot make the records folder " + folder_;
  FolderLock lock(folder_);
  if (!lock.Held()) return "cannot lock the records folder " + folder_;
  std::string tag;
  for (int attempt = 0; attempt < 100 && tag.empty(); ++attempt) {
    tag = NewTag();
    if (record_folder::NameTaken(folder_ + "/" + tag + std::string(kRunSuffix))) tag.clear();
  }
  if (tag.empty()) return "no free run tag in " + folder_;
  run.tag = tag;
  run.created = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  const std::string run_path = folder_ + "/" + tag + std::string(kRunSuffix);
  if (!WriteWhole(run_path, RunToText(run))) return "cannot write " + run_path;

  const std::string index_path = folder_ + "/index";
  // Read under the lock, after the run file: a rebuilt index holds it already.
  std::multimap<uint64_t, std::string> index = LoadIndex(folder_);
  std::erase_if(index, [&tag](const auto& entry) { return entry.second == tag; });
  AddToIndex(index, run);
  if (!WriteWhole(index_path, IndexText(index))) {
    record_folder::RemoveFile(run_path);  // an unindexed run would never be found
    return "cannot write " + index_path;
  }
  MutexLock guard(&mu_);
  index_loaded_ = false;  // read again on the next lookup
  return {};
}

std::optional<std::vector<RunSummary>> RecordStore::List() const {
  std::vector<RunSummary> runs;
  const std::optional<std::vector<std::string>> names = record_folder::NamesIn(folder_);
  if (!names) return std::nullopt;
  for (const std::string& name : *names) {
    if (name.size() <= kRunSuffix.size() ||
        name.compare(name.size() - kRunSuffix.size(), kRunSuffix.size(), kRunSuffix) != 0) {
      continue;
    }
    const std::optional<std::string> text = ReadRegular(folder_ + "/" + name);
    const std::optional<RunRecord> run = text ? RunFromText(*text) : std::nullopt;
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

bool RecordStore::Remove(const std::string& tag) {
  if (!SafeTag(tag)) return false;
  FolderLock lock(folder_);
  if (!lock.Held()) return false;
  const std::string run_path = folder_ + "/" + tag + std::string(kRunSuffix);
  if (!record_folder::IsRegularFile(run_path)) return false;
  // The index first: a run without entries is never found, an entry without
  // its run is skipped.
  const std::string index_path = folder_ + "/index";
  std::multimap<uint64_t, std::string> index = LoadIndex(folder_);
  std::erase_if(index, [&tag](const auto& entry) { return entry.second == tag; });
  if (!WriteWhole(index_path, IndexText(index))) return false;
  if (!record_folder::RemoveFile(run_path)) return false;
  MutexLock guard(&mu_);
  index_loaded_ = false;
  if (auto run = runs_.find(tag); run != runs_.end() && run->second) {
    std::erase_if(keys_,
                  [&run](const auto& entry) { return entry.first.first == run->second.get(); });
  }
  runs_.erase(tag);
  return true;
}

std::vector<std::shared_ptr<const RunRecord>> RecordStore::RunsAsking(
    const std::vector<Text>& keys) {
  MutexLock guard(&mu_);
  if (!index_loaded_) {
    index_ = LoadIndex(folder_);
    index_loaded_ = true;
  }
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

std::shared_ptr<const RunRecord> RecordStore::RunLocked(const std::string& tag) {
  auto cached = runs_.find(tag);
  if (cached == runs_.end()) {
    std::shared_ptr<const RunRecord> run;
    if (SafeTag(tag)) {
      const auto text = ReadRegular(folder_ + "/" + tag + std::string(kRunSuffix));
      if (auto parsed = text ? RunFromText(*text) : std::nullopt; parsed && parsed->tag == tag) {
        run = std::make_shared<const RunRecord>(std::move(*parsed));
      }
    }
    cached = runs_.emplace(tag, std::move(run)).first;
  }
  return cached->second;
}

std::optional<RecordStore::CodedSheet> RecordStore::SheetCoded(const std::string& body) {
  MutexLock guard(&mu_);
  for (const std::string& tag : RunTagsIn(folder_)) {
    if (body.size() <= tag.size() || body.compare(0, tag.size(), tag) != 0) continue;
    const std::string number = body.substr(tag.size());
    if (number.find_first_not_of("0123456789") != std::string::npos || number[0] == '0') continue;
    const std::shared_ptr<const RunRecord> run = RunLocked(tag);
    if (!run) continue;
    for (size_t s = 0; s < run->sheets.size(); ++s) {
      if (std::to_string(run->sheets[s].number) == number) return CodedSheet{run, s};
    }
  }
  return std::nullopt;
}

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
