// SPDX-License-Identifier: Apache-2.0
#include "records/marking_log.h"

#include <chrono>

#include "records/record_store.h"
#include "toolkit/files.h"
#include "toolkit/native_files.h"
#include "toolkit/sha256.h"

namespace xiti {
namespace {

// Every log file starts with this, then the escaped folder key and a line end; a file without it
// holds no entries.
constexpr std::string_view kHeader = "xiti-marking-log 1\t";

// Tab, line ends and backslash escaped, so that a name keeps to its field.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A backslash before t, n or r gives that control character and before anything else gives the
// character itself, so "\\\\" gives one backslash and "\\," a comma; a trailing backslash is kept.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// Splits at every tab: n tabs give n + 1 fields, and an empty line gives one empty field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// A list of texts in one field: each escaped, with its commas too, and
// joined by commas.
std::string JoinedList(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    for (const char c : Escaped(items[i])) {
      if (c == ',') out += '\\';
      out += c;
    }
  }
  return out;
}

// An empty field gives no items, so a list of one empty text comes back empty.
std::vector<std::string> SplitList(std::string_view field) {
  std::vector<std::string> items;
  if (field.empty()) return items;
  size_t start = 0;
  for (size_t i = 0; i <= field.size(); ++i) {
    // Skipping the escaped byte keeps an escaped comma in its item: "a\\,b,c" gives "a,b" and "c".
    if (i < field.size() && field[i] == '\\') {
      ++i;  // the escaped character is the item's
      continue;
    }
    if (i == field.size() || field[i] == ',') {
      items.push_back(Unescaped(field.substr(start, i - start)));
      start = i + 1;
    }
  }
  return items;
}

// atoi gives 0 for text that is not a number.
int32_t NumberIn(std::string_view text) { return std::atoi(std::string(text).c_str()); }

// "line.chosen.count.printed" for each question.
std::string QuestionNumbers(const std::vector<LoggedQuestion>& questions) {
  std::string out;
  for (const LoggedQuestion& q : questions) {
    if (!out.empty()) out += ',';
    out += std::to_string(q.bank_line) + "." + std::to_string(q.chosen_option) + "." +
           std::to_string(q.option_count) + "." + std::to_string(q.printed_number);
  }
  return out;
}

// Each item gives four numbers apart by dots, missing ones 0; typed codes are paired with
// questions by position, and a question without one keeps an empty code.
std::vector<LoggedQuestion> QuestionsIn(std::string_view numbers, std::string_view typed_field) {
  std::vector<LoggedQuestion> questions;
  const std::vector<std::string> typed = SplitList(typed_field);
  for (const std::string& item : SplitList(numbers)) {
    LoggedQuestion q;
    std::string_view rest = item;
    int32_t* parts[] = {&q.bank_line, &q.chosen_option, &q.option_count, &q.printed_number};
    for (int32_t* part : parts) {
      const size_t dot = rest.find('.');
      *part = NumberIn(rest.substr(0, dot));
      rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
    if (questions.size() < typed.size()) q.typed = typed[questions.size()];
    questions.push_back(std::move(q));
  }
  return questions;
}

// Twelve tab-separated fields in the order EntriesIn reads them; name, flags, code and the two
// lists are escaped, the other fields written as they are.
std::string LineOf(const MarkEntry& e) {
  std::vector<std::string> typed;
  for (const LoggedQuestion& q : e.questions) typed.push_back(q.typed);
  return e.digest + "\t" + e.run_tag + "\t" + std::to_string(e.sheet) + "\t" + Escaped(e.name) +
         "\t" + e.answers + "\t" + Escaped(e.flags) + "\t" + std::to_string(e.when) + "\t" +
         (e.source == MarkSource::kTypedRow ? "row" : "sheet") + "\t" + Escaped(e.code) + "\t" +
         QuestionNumbers(e.questions) + "\t" + JoinedList(typed) + "\t" +
         JoinedList(e.sheet_flags) + "\n";
}

// The entries of a log file's text; lines that are not entries (a part of a
// line, anything appended) are passed over.
std::vector<MarkEntry> EntriesIn(std::string_view text) {
  std::vector<MarkEntry> entries;
  const size_t first_end = text.find('\n');
  // Without the header or its line end there are no entries.
  if (!text.starts_with(kHeader) || first_end == std::string_view::npos) return entries;
  for (size_t start = first_end + 1; start < text.size();) {
    const size_t end = text.find('\n', start);
    // A last line with no line end is left out, as after a write cut short.
    if (end == std::string_view::npos) break;  // a line cut short
    const std::vector<std::string_view> f = Fields(text.substr(start, end - start));
    start = end + 1;
    // Seven fields in a log of before whole classes were kept, twelve since.
    if ((f.size() != 7 && f.size() != 12) || f[0].size() != 64) continue;
    MarkEntry e;
    e.digest = std::string(f[0]);
    e.run_tag = std::string(f[1]);
    e.sheet = std::atoi(std::string(f[2]).c_str());
    e.name = Unescaped(f[3]);
    e.answers = std::string(f[4]);
    e.flags = Unescaped(f[5]);
    e.when = std::atoll(std::string(f[6]).c_str());
    if (f.size() == 12) {
      e.source = f[7] == "row" ? MarkSource::kTypedRow : MarkSource::kSheet;
      e.code = Unescaped(f[8]);
      e.questions = QuestionsIn(f[9], f[10]);
      e.sheet_flags = SplitList(f[11]);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// Fails when the native name has no Text form or the contents cannot be replaced.
bool WriteWhole(const std::string& native, std::string_view bytes) {
  const std::optional<Text> name = NameFromNative(native);
  return name && ReplaceFileContents(*name, {bytes});
}

// Microseconds since 1970, the unit of MarkEntry::when.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

MarkingLog::MarkingLog(std::string data_folder) : folder_(std::move(data_folder) + "/marks") {}

std::string MarkingLog::FolderOf(const Text& path) {
  // The file name is cut after the last slash, keeping the slash, so "/x/a/./b//c.txt" gives
  // "/x/a/./b//" and then "/x/a/b/"; with no slash the key is empty.
  Text full = IsAbsolutePath(path) ? path : Concat(CurrentDirectory(), path);
  const size_t slash = full.rfind('/');
  full.resize(slash == Text::npos ? 0 : slash + 1);
  // "./" and doubled "/" name the same folder.
  for (size_t at; (at = full.find("/./")) != Text::npos;) full.erase(at, 2);
  // Searching from byte 1 leaves a pair at the very start as it is.
  for (size_t at; (at = full.find("//", 1)) != Text::npos;) full.erase(at, 1);
  // When no native name can be made, the GBK bytes serve as the key.
  return NativeName(full).value_or(std::string(full));
}

std::string MarkingLog::FileOf(const std::string& folder) const {
  static const char kHex[] = "0123456789abcdef";
  const uint64_t h = RecordHash(folder);
  std::string name;
  // Sixteen hex digits, highest first, from the folder's 64-bit hash.
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(h >> shift) & 15];
  return folder_ + "/" + name + ".log";
}

std::optional<std::vector<MarkEntry>> MarkingLog::EntriesOf(const std::string& folder) {
  const std::string file = FileOf(folder);
  // A missing file holds no entries, unlike one that cannot be read, which gives nullopt.
  if (!os::NameTaken(file)) return std::vector<MarkEntry>{};
  const std::optional<std::string> text = os::ReadRegular(file);
  if (!text) return std::nullopt;
  return EntriesIn(*text);
}

bool MarkingLog::Wrote(const std::string& folder, std::string_view marked_bytes) {
  {
    MutexLock lock(&mu_);
    // A folder's digests are read once and then cached; an unreadable log caches an empty set,
    // which lasts until RemoveRun clears the caches.
    if (!digests_.count(folder)) {
      std::set<std::string>& digests = digests_[folder];
      for (const MarkEntry& e : EntriesOf(folder).value_or(std::vector<MarkEntry>{})) {
        digests.insert(e.digest);
      }
    }
  }
  // The hash is taken outside the lock.
  const std::string digest = Sha256Hex(marked_bytes);
  MutexLock lock(&mu_);
  return digests_[folder].count(digest) > 0;
}

void MarkingLog::Stage(const std::string& folder, MarkEntry entry) {
  // An entry staged without a time takes the current one.
  if (entry.when == 0) entry.when = Now();
  MutexLock lock(&mu_);
  staged_[folder].push_back(std::move(entry));
}

std::string MarkingLog::Commit() {
  std::map<std::string, std::vector<MarkEntry>> staged;
  {
    MutexLock lock(&mu_);
    // Swapping empties staged_ at once, so entries staged during the writing wait for the next
    // Commit; entries taken here are not put back when a step below fails.
    staged.swap(staged_);
  }
  // With nothing staged no folder is made and no lock taken.
  if (staged.empty()) return std::string();
  if (!os::MakeFolders(folder_)) return "cannot make the folder " + folder_;
  os::FolderLock folder_lock(folder_);
  if (!folder_lock.Held()) return "cannot lock the folder " + folder_;
  for (const auto& [folder, entries] : staged) {
    const std::string file = FileOf(folder);
    std::string text;
    if (os::NameTaken(file)) {
      const std::optional<std::string> old = os::ReadRegular(file);
      if (!old) return "cannot read " + file;
      // What is there stays, but for a last line cut short.
      text = old->starts_with(kHeader) ? old->substr(0, old->rfind('\n') + 1) : std::string();
    }
    if (text.empty()) text = std::string(kHeader) + Escaped(folder) + "\n";
    for (const MarkEntry& e : entries) text += LineOf(e);
    if (!WriteWhole(file, text)) return "cannot write " + file;
    MutexLock lock(&mu_);
    // Only a folder whose digests are cached is updated; any other reads the new file when Wrote
    // next needs it.
    if (digests_.count(folder)) {
      for (const MarkEntry& e : entries) digests_[folder].insert(e.digest);
    }
  }
  return std::string();
}

std::string MarkingLog::WithEntries(const std::vector<std::string>& folders,
                                    const std::function<void(const EntriesByFolder&)>& use) {
  auto read = [&] {
    EntriesByFolder entries;
    for (const std::string& folder : folders) {
      entries[folder] = EntriesOf(folder).value_or(std::vector<MarkEntry>{});
    }
    return entries;
  };
  // Checked before locking, so without a log folder use runs at once.
  if (os::LookAtFolder(folder_).found == os::Found::kMissing) {
    use(EntriesByFolder{});  // no run has logged anything here yet
    return std::string();
  }
  os::FolderLock folder_lock(folder_);
  if (!folder_lock.Held()) {
    use(EntriesByFolder{});
    // use still runs, with no entries, before the reason is returned.
    return "cannot lock the folder " + folder_ + " (" + folder_lock.Reason() + ")";
  }
  use(read());
  return std::string();
}

// The names are listed before the lock is taken.
bool MarkingLog::RemoveRun(const std::string& tag) {
  const std::optional<std::vector<std::string>> names = os::NamesIn(folder_);
  if (!names) return false;
  os::FolderLock folder_lock(folder_);
  bool all = true;
  for (const std::string& name : *names) {
    if (!name.ends_with(".log")) continue;
    const std::string file = folder_ + "/" + name;
    const std::optional<std::string> text = os::ReadRegular(file);
    // Files that cannot be read or lack the header are skipped and do not make the result false.
    if (!text || !text->starts_with(kHeader)) continue;
    // The header line is kept; lines that are not entries are dropped when the file is rewritten.
    std::string kept = text->substr(0, text->find('\n') + 1);
    bool removed = false;
    for (const MarkEntry& e : EntriesIn(*text)) {
      if (e.run_tag == tag) {
        removed = true;
      } else {
        kept += LineOf(e);
      }
    }
    // Only a file that held entries of tag is rewritten.
    if (removed) all &= WriteWhole(file, kept);
  }
  MutexLock lock(&mu_);
  // All caches are dropped so that Wrote reads the rewritten files again.
  digests_.clear();
  return all;
}

}  // namespace xiti
