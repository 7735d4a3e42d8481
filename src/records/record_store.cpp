// SPDX-License-Identifier: Apache-2.0
#include "records/record_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "toolkit/files.h"

namespace xiti {
namespace {

constexpr std::string_view kIndexHeader = "xiti-record-index 1\n";
constexpr std::string_view kRunSuffix = ".run";

// An exclusive lock on a folder, held while the object lives.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
  }
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool MakeFolders(const std::string& path) {
  for (size_t p = 1; p <= path.size(); ++p) {
    if (p != path.size() && path[p] != '/') continue;
    const std::string part = path.substr(0, p);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A regular file read whole (not through a symbolic link); nullopt when it
// is missing or something else.
std::optional<std::string> ReadRegular(const std::string& native) {
  const int fd = open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string bytes;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  close(fd);
  if (n < 0) return std::nullopt;
  return bytes;
}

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
  DIR* dir = opendir(folder.c_str());
  if (!dir) return tags;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > kRunSuffix.size() &&
        name.compare(name.size() - kRunSuffix.size(), kRunSuffix.size(), kRunSuffix) == 0) {
      tags.push_back(name.substr(0, name.size() - kRunSuffix.size()));
    }
  }
  closedir(dir);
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

bool RecordsOffByEnvironment() {
  const char* off = getenv("XITI_NO_RECORDS");
  return off && std::string_view(off) == "1";
}

std::string DefaultDataFolder() {
  auto set = [](const char* name) -> std::string {
    const char* v = getenv(name);
    return v && *v ? std::string(v) : std::string();
  };
  std::string folder = set("XITI_DATA_DIR");
  if (folder.empty()) {
    const std::string xdg = set("XDG_DATA_HOME");
    // Only an absolute path counts, as the base directory rules say.
    if (!xdg.empty() && xdg[0] == '/') {
      folder = xdg + "/xiti";
    } else {
      folder = set("HOME") + "/.local/share/xiti";
    }
  }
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
  if (!MakeFolders(folder_)) return "cannot make the records folder " + folder_;
  FolderLock lock(folder_);
  if (!lock.Held()) return "cannot lock the records folder " + folder_;
  std::string tag;
  for (int attempt = 0; attempt < 100 && tag.empty(); ++attempt) {
    tag = NewTag();
    struct stat st {};
    if (lstat((folder_ + "/" + tag + std::string(kRunSuffix)).c_str(), &st) == 0) tag.clear();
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
    std::remove(run_path.c_str());  // an unindexed run would never be found
    return "cannot write " + index_path;
  }
  std::lock_guard<std::mutex> guard(mu_);
  index_loaded_ = false;  // read again on the next lookup
  return {};
}

std::optional<std::vector<RunSummary>> RecordStore::List() const {
  std::vector<RunSummary> runs;
  DIR* dir = opendir(folder_.c_str());
  if (!dir) {
    if (errno == ENOENT) return runs;
    return std::nullopt;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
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
  closedir(dir);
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
  struct stat st {};
  if (lstat(run_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The index first: a run without entries is never found, an entry without
  // its run is skipped.
  const std::string index_path = folder_ + "/index";
  std::multimap<uint64_t, std::string> index = LoadIndex(folder_);
  std::erase_if(index, [&tag](const auto& entry) { return entry.second == tag; });
  if (!WriteWhole(index_path, IndexText(index))) return false;
  if (unlink(run_path.c_str()) != 0) return false;
  std::lock_guard<std::mutex> guard(mu_);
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
  std::lock_guard<std::mutex> guard(mu_);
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
  std::lock_guard<std::mutex> guard(mu_);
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
  std::lock_guard<std::mutex> guard(mu_);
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

}  // namespace xiti
