// SPDX-License-Identifier: Apache-2.0
// How fast a whole class is marked on disk, against the least that writing
// the marked sheets safely can cost.
//
// Generates 1,000 sheets of 30 questions from the built-in bank (their
// record kept in a data folder of the benchmark's own), answers each (every
// fifth question wrongly) and marks the class three ways:
//   - a plain loop that only writes the same 1,000 marked files safely, one
//     after another: write a new file, flush it to disk, rename it over the
//     sheet (the reference);
//   - `xiti mark FOLDER`, as a teacher runs it (claims, judging against the
//     records, the marked files written and renamed in batches);
//   - the same sheets marked one at a time (MarkSheetFile), each paying its
//     own flush, as a class was marked before batching.
// Prints each time and the ratio of `xiti mark` to the plain loop (aim: at
// most 1.5x). The flushes make the figures depend on the disk: run with
// TMPDIR on the disk to be measured (the default /tmp), several times.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "cli/cli.h"
#include "marking/marking.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace {

using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kSheets = 1000;
constexpr int kQuestions = 30;

double Since(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// The correct option of each question of the built-in bank (the first one
// after the question), by question text.
std::map<std::string, std::string> CorrectOptions() {
  std::map<std::string, std::string> correct;
  const xiti::TextList lines = xiti::SplitText(xiti::Text(xiti::DefaultBankBytes()), "\r\n");
  for (const xiti::Text& line : lines) {
    const auto f = xiti::SplitTextViews(line, "//");
    if (f.size() >= 2) correct.emplace(std::string(f[0]), std::string(f[1]));
  }
  return correct;
}

// Fills in a generated sheet's answers: the code of the correct option, or
// for every fifth question the code after it.
std::string Answer(const std::string& sheet, const std::map<std::string, std::string>& correct) {
  using namespace xiti;
  const TextList lines = SplitText(sheet, "\r\n");
  const char* labels[] = {"A:", "B:", "C:", "D:"};
  const char* codes[] = {"A", "B", "C", "D"};
  std::string out;
  for (size_t k = 0; 2 * k + 1 < lines.size(); ++k) {
    const Text& q = lines[2 * k];
    const Text& o = lines[2 * k + 1];
    const size_t colon = q.find(':');
    const auto it = correct.find(q.substr(colon + 1, q.size() - colon - 3));
    int right = 0;
    for (int j = 0; j < 4; ++j) {
      if (it != correct.end() && TextBetween(o, labels[j], "  ") == it->second) right = j;
    }
    const int code = (k + 1) % 5 == 0 ? (right + 1) % 4 : right;
    out += Concat(q.substr(0, q.size() - 1), codes[code], ")\r\n", o, "\r\n");
  }
  return out;
}

int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream out, err;
  const std::optional<int> status =
      xiti::cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
  if (!status || *status != 0) std::fprintf(stderr, "%.400s\n", err.str().c_str());
  return status.value_or(-1);
}

bool WriteFlushRename(const std::string& temp, const std::string& name, const std::string& bytes) {
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  return ok && rename(temp.c_str(), name.c_str()) == 0;
}

}  // namespace

int main() {
  using namespace xiti;
  const char* tmpdir = getenv("TMPDIR");
  std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/xiti-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "bench_class_marking: cannot make a temporary folder\n");
    return 1;
  }
  const fs::path root = pattern;
  const std::string data = (root / "data").string();
  const std::string generated = (root / "generated").string();
  fs::create_directories(generated);
  int failures = 0;

  // The sheets, generated as a teacher would, with their record.
  auto start = Steady::now();
  if (Run({"xiti", "--sheets", std::to_string(kSheets), "--questions", std::to_string(kQuestions),
           "generate", "--out", generated, "--data-dir", data}) != 0) {
    ++failures;
  }
  const double generate = Since(start);

  // Three copies of the answered class, and the marked files the reference
  // writes (our report in front of each answered sheet).
  const std::map<std::string, std::string> correct = CorrectOptions();
  const std::string report = Utf8ToGbk("你的答案:5:B,10:C,15:D,20:A,25:B,30:C,\r\n") +
                             Utf8ToGbk("正确答案:5:A,10:B,15:C,20:D,25:A,30:B,\r\n");
  std::vector<std::string> names, marked_bytes;
  for (const char* copy : {"plain", "batched", "one-by-one", "no-record"}) {
    fs::create_directories(root / copy);
  }
  size_t bytes = 0;
  for (int i = 1; i <= kSheets; ++i) {
    const std::string name = "sheet" + std::to_string(i) + ".txt";
    const std::optional<Text> sheet =
        ReadDiskText(*NameFromNative(generated + "/打乱的习题[" + std::to_string(i) + "].txt"));
    std::string answered;
    if (sheet) answered = Answer(*sheet, correct);
    if (SplitText(answered, "\r\n").size() != 2 * kQuestions) ++failures;
    bytes += answered.size();
    for (const char* copy : {"plain", "batched", "one-by-one", "no-record"}) {
      if (!WriteWholeFile(*NameFromNative((root / copy / name).string()), {answered})) ++failures;
    }
    names.push_back(name);
    marked_bytes.push_back(report + answered);
  }
  sync();  // the copies on disk before anything is timed

  // The reference: write, flush, rename, one sheet after another.
  start = Steady::now();
  for (int i = 0; i < kSheets; ++i) {
    const std::string name = (root / "plain" / names[i]).string();
    if (!WriteFlushRename(name + ".new", name, marked_bytes[i])) ++failures;
  }
  const double plain = Since(start);

  // `xiti mark FOLDER`.
  start = Steady::now();
  if (Run({"xiti", "mark", "--data-dir", data, (root / "batched").string()}) != 0) ++failures;
  const double batched = Since(start);

  // The judging alone: `xiti mark --dry-run`, which writes nothing.
  start = Steady::now();
  if (Run({"xiti", "mark", "--dry-run", "--data-dir", data, (root / "no-record").string()}) != 0) {
    ++failures;
  }
  const double dry_run = Since(start);

  // Without the records: marked from the sheets' own options.
  start = Steady::now();
  if (Run({"xiti", "mark", "--no-record", (root / "no-record").string()}) != 0) ++failures;
  const double no_record = Since(start);

  // One sheet at a time, each written and flushed before the next is read.
  HeadlessFields fields;
  LoadDefaultBank(fields);
  const MarkingSettings settings = ReadMarkingSettings(fields);
  const MarkingBank bank = MarkingBankFor(CurrentBank(), settings);
  start = Steady::now();
  for (const std::string& name : names) {
    const Text path = *NameFromNative((root / "one-by-one" / name).string());
    if (MarkSheetFile(fields, bank, settings, path).outcome != MarkOutcome::kMarked) ++failures;
  }
  const double one_by_one = Since(start);

  // Names on disk are UTF-8.
  for (const char* copy : {"batched", "one-by-one", "no-record"}) {
    for (const std::string& name : names) {
      if (!fs::exists(root / copy / ("已批阅" + name))) ++failures;
    }
  }

  std::printf("%d sheets of %d questions (%zu bytes each on average), built-in bank\n", kSheets,
              kQuestions, bytes / kSheets);
  std::printf("generate the class (records kept)    %8.1f ms\n", generate * 1e3);
  std::printf("plain loop: write, flush, rename      %8.1f ms  (reference)\n", plain * 1e3);
  std::printf("xiti mark FOLDER (batched)            %8.1f ms  ratio %5.2fx (aim <= 1.5x)\n",
              batched * 1e3, batched / plain);
  std::printf("  of which judging (--dry-run)         %8.1f ms\n", dry_run * 1e3);
  std::printf("xiti mark --no-record FOLDER          %8.1f ms  ratio %5.2fx\n", no_record * 1e3,
              no_record / plain);
  std::printf("marked one at a time (MarkSheetFile)  %8.1f ms  ratio %5.2fx\n", one_by_one * 1e3,
              one_by_one / plain);
  fs::remove_all(root);
  if (failures) std::printf("FAILURES: %d\n", failures);
  return failures ? 1 : 0;
}
