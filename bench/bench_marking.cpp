// SPDX-License-Identifier: Apache-2.0
// How fast answered sheets are marked against a very large bank.
//
// Loads a bank of 1,000,000 lines, generates one 30-question sheet from it,
// answers it (every fifth question wrongly) and writes 1,000 copies of the
// answered sheet into a fresh temporary folder. Then marks them through the
// operations the command line (MarkSheetFile) and the window
// (MarkAnsweredSheet, with a desktop that chooses each file) call, and prints
// each time with the ratio of marking time per sheet to the time of reading
// that sheet file (aim: at most 20x once the bank's index is built). Marking
// includes writing the marked sheet safely (new file, flushed to disk, renamed
// over the old one) and the rename; the judging alone and the safe write
// alone are shown as well. On a disk the flush dominates; run with TMPDIR on
// a memory file system (TMPDIR=/dev/shm) to see the rest.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "cli/headless.h"
#include "generate/sheets.h"
#include "marking/marking.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr size_t kLines = 1'000'000;
constexpr int kSheets = 1000;

double Since(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// About 70 bytes a line: a numbered question of Chinese and ASCII text and
// four options, the correct one first.
xiti::Text MakeBank() {
  static const char* const kWords[] = {"中国", "首都", "河流", "山脉", "年代", "诗人",
                                       "作者", "元素", "动物", "植物", "国家", "城市"};
  std::vector<std::string> words;
  for (const char* w : kWords) words.push_back(xiti::Utf8ToGbk(w));
  const std::string question_end = xiti::Utf8ToGbk("是哪一个?");
  std::string text;
  text.reserve(kLines * 72);
  uint32_t x = 12345;
  auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
  for (size_t i = 1; i <= kLines; ++i) {
    text += "Q" + std::to_string(i) + ":";
    for (int w = 0; w < 3; ++w) text += words[next() % words.size()];
    text += question_end;
    for (int o = 0; o < 4; ++o) {
      text += "//";
      text += words[next() % words.size()];
      text += "o" + std::to_string(o) + std::to_string(next() % 100);
    }
    text += "\r\n";
  }
  return text;
}

// Fills in the answers of a generated sheet: the code of the correct option,
// or for every fifth question the code after it.
xiti::Text Answer(const xiti::Text& sheet, const xiti::BankSnapshot& bank) {
  using namespace xiti;
  const TextList lines = SplitText(sheet, "\r\n");
  std::map<Text, Text> wanted;  // question -> correct option
  for (size_t k = 0; 2 * k + 1 < lines.size(); ++k) {
    const Text& q = lines[2 * k];
    const size_t colon = q.find(':');
    wanted[q.substr(colon + 1, q.size() - colon - 3)];
  }
  for (std::string_view line : bank.Lines()) {
    const auto f = SplitTextViews(line, "//");
    auto it = wanted.find(Text(f[0]));
    if (it != wanted.end() && it->second.empty()) it->second = Text(f[1]);
  }
  const char* labels[] = {"A:", "B:", "C:", "D:"};
  const char* codes[] = {"A", "B", "C", "D"};
  Text out;
  for (size_t k = 0; 2 * k + 1 < lines.size(); ++k) {
    const Text& q = lines[2 * k];
    const Text& o = lines[2 * k + 1];
    const size_t colon = q.find(':');
    const Text& correct = wanted[q.substr(colon + 1, q.size() - colon - 3)];
    int right = 0;
    for (int j = 0; j < 4; ++j) {
      if (TextBetween(o, labels[j], "  ") == correct) right = j;
    }
    const int code = (k + 1) % 5 == 0 ? (right + 1) % 4 : right;
    out += Concat(q.substr(0, q.size() - 1), codes[code], ")\r\n", o, "\r\n");
  }
  return out;
}

}  // namespace

int main() {
  using namespace xiti;
  const char* tmpdir = getenv("TMPDIR");
  std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/xiti-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "bench_marking: cannot make a temporary folder\n");
    return 1;
  }
  const std::string native_folder = pattern;
  const Text folder = *NameFromNative(native_folder) + "/";
  std::ostringstream sink;  // the paths the headless desktop "opens"
  HeadlessFields fields;
  HeadlessDesktop desktop(sink);
  int failures = 0;

  auto start = Steady::now();
  LoadBankText(fields, desktop, MakeBank());
  const double load = Since(start);
  const BankPtr bank = CurrentBank();
  if (bank->Count() != kLines) ++failures;

  fields.SetFieldText(field::抽提数编辑框, "30");
  start = Steady::now();
  const int32_t written = GenerateSheetsIn(fields, desktop, folder);
  const double generate = Since(start);
  const Text sheet_path = Concat(folder, SheetFileName(1));
  const Text answered = Answer(ReadDiskText(sheet_path).value_or(Text()), *bank);
  if (written != 1 || SplitText(answered, "\r\n").size() != 60) ++failures;

  // The index is built by the first run that needs it, then shared.
  const MarkingSettings settings = ReadMarkingSettings(fields);
  start = Steady::now();
  const MarkingBank marking_bank = MarkingBankFor(bank, settings);
  const double index = Since(start);
  if (!marking_bank.Valid()) ++failures;

  std::vector<Text> cli_paths, window_paths;
  for (int i = 0; i < kSheets; ++i) {
    cli_paths.push_back(Concat(folder, "cli", NumberToText(i), ".txt"));
    window_paths.push_back(Concat(folder, "win", NumberToText(i), ".txt"));
    if (!WriteWholeFile(cli_paths.back(), {answered}) ||
        !WriteWholeFile(window_paths.back(), {answered})) {
      ++failures;
    }
  }

  // Reading each sheet as marking reads it: open, read as text, close.
  start = Steady::now();
  size_t bytes = 0;
  for (const Text& p : cli_paths) {
    bytes += ReadDiskText(p).value_or(Text()).size();
  }
  const double read = Since(start) / kSheets;
  if (bytes != answered.size() * kSheets) ++failures;

  // Judging alone: the sheet's text to its verdict.
  const Text left = "(", right = ")";
  start = Steady::now();
  for (int i = 0; i < kSheets; ++i) {
    AnsweredSheet s = SheetFromText(answered);
    const SheetVerdict v = JudgeSheet(marking_bank, settings, left, right, s);
    if (v.unrecognised != 0 || v.wrong.size() != 6) ++failures;
  }
  const double judge = Since(start) / kSheets;

  // The safe write alone (new file, flushed, renamed over the old one), which
  // every marked sheet needs once: mostly the disk's flush.
  constexpr int kWrites = 100;
  const Text scratch = Concat(folder, "scratch.txt");
  start = Steady::now();
  for (int i = 0; i < kWrites; ++i) {
    if (!ReplaceFileContents(scratch, {answered})) ++failures;
  }
  const double safe_write = Since(start) / kWrites;

  // The command line's marking.
  start = Steady::now();
  for (const Text& p : cli_paths) {
    const MarkResult r = MarkSheetFile(fields, marking_bank, settings, p);
    if (r.outcome != MarkOutcome::kMarked || r.verdict.wrong.size() != 6) ++failures;
  }
  const double mark_cli = Since(start) / kSheets;

  // The window's marking: each run takes the bank, finds the shared index,
  // asks for the sheet and marks it.
  start = Steady::now();
  for (const Text& p : window_paths) {
    desktop.QueueChoice(p);
    MarkAnsweredSheet(fields, desktop);
  }
  const double mark_window = Since(start) / kSheets;
  for (const Text& p : window_paths) {
    if (!FileExists(Concat(folder, "已批阅"_gbk, FileNamePart(p)))) ++failures;
  }

  std::printf("bank: %zu lines; sheet: 30 questions, %zu bytes; %d sheets marked each way\n",
              kLines, answered.size(), kSheets);
  std::printf("load bank (split + validate)     %9.1f ms\n", load * 1e3);
  std::printf("generate one sheet               %9.1f ms\n", generate * 1e3);
  std::printf("build the bank index (once)      %9.1f ms\n", index * 1e3);
  std::printf("read one sheet file              %9.1f us\n", read * 1e6);
  std::printf("judge one sheet (no file work)   %9.1f us  ratio to reading %6.2fx\n", judge * 1e6,
              judge / read);
  std::printf("safe write of one sheet           %9.1f us  ratio to reading %6.2fx\n",
              safe_write * 1e6, safe_write / read);
  std::printf("mark one sheet (MarkSheetFile)   %9.1f us  ratio to reading %6.2fx (aim <= 20x)\n",
              mark_cli * 1e6, mark_cli / read);
  std::printf("mark one sheet (window action)   %9.1f us  ratio to reading %6.2fx (aim <= 20x)\n",
              mark_window * 1e6, mark_window / read);
  std::filesystem::remove_all(native_folder);
  if (failures) std::printf("FAILURES: %d\n", failures);
  return failures ? 1 : 0;
}
