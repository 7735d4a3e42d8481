// SPDX-License-Identifier: Apache-2.0
// The duplicate scan on arbitrary lines (long shared prefixes, zero bytes,
// bytes of 0x80 and above) against std::sort and the walk over the sorted
// lines written out plainly; and now and then the whole tool on a real file
// with a named result file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "linetools/duplicates.h"
#include "reference.h"
#include "toolkit/codec.h"

namespace {

using namespace xiti;
using namespace xiti::fuzz;

// The walk as it is described: current, next (empty after the last line) and
// the last line emitted (empty before the first), compared as bytes.
std::string RefScan(std::vector<std::string> lines, DuplicateMode mode, size_t* kept = nullptr) {
  std::sort(lines.begin(), lines.end());
  std::string result;
  std::string last;
  for (size_t j = 0; j < lines.size(); ++j) {
    const std::string& current = lines[j];
    const std::string next = j + 1 < lines.size() ? lines[j + 1] : std::string();
    const bool emit = mode == DuplicateMode::kRemove
                          ? current != next && current != last
                          : !current.empty() && (current == next || current == last);
    if (emit) {
      if (kept) ++*kept;
      last = current;
      result += current + "\r\n";
    }
  }
  return result;
}

// Prefix lengths around the sort's eight-byte keys and its first reach.
constexpr size_t kPrefixLengths[] = {0, 3, 8, 9, 64, 72, 73, 600};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string kInput = ScratchFolder() + "/lines.txt";
  static const std::string kOutput = ScratchFolder() + "/result.txt";
  static const Text kNoDuplicates = "未发现重复"_gbk;
  static const Text kResults = "结果数:"_gbk;

  Input in(data, size);
  const uint8_t shape = in.Byte();
  const std::string prefix(kPrefixLengths[shape % std::size(kPrefixLengths)],
                           static_cast<char>(in.Byte()));
  const bool whole_tool = (shape & 0x80) != 0;
  const std::string_view rest = in.Rest();

  // Lines split at LF, each behind the shared prefix (none for an empty one,
  // so that empty lines take part too).
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\n', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view piece = rest.substr(start, end - start);
    lines.push_back(piece.empty() ? std::string() : prefix + std::string(piece));
    start = end + 1;
  }

  std::vector<std::string_view> views(lines.begin(), lines.end());
  std::vector<uint8_t> same;
  SortLines(views, &same);
  std::vector<std::string> sorted = lines;
  std::sort(sorted.begin(), sorted.end());
  Check(views.size() == sorted.size() && same.size() == sorted.size(), "sizes");
  for (size_t j = 0; j < sorted.size(); ++j) {
    Check(views[j] == sorted[j], "sorted order");
    Check(same[j] == (j > 0 && sorted[j] == sorted[j - 1] ? 1 : 0), "equal-neighbour flags");
  }

  const std::vector<std::string_view> unsorted(lines.begin(), lines.end());
  for (const DuplicateMode mode : {DuplicateMode::kRemove, DuplicateMode::kExtract}) {
    const std::string expected = RefScan(lines, mode);
    Check(DuplicateScan(unsorted, mode) == expected, "scan result");
    std::string walked;
    ScanSortedLines(views, mode, [&](std::string_view line) {
      walked.append(line);
      walked.append("\r\n");
    });
    Check(walked == expected, "walk with its own comparisons");
  }

  if (!whole_tool) return 0;
  // The whole tool on a file of these lines, CR LF ended, into a named
  // result file.
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  ClearScratch();
  WriteNative(kInput, file);
  const DuplicateMode mode = (shape & 0x40) ? DuplicateMode::kExtract : DuplicateMode::kRemove;
  InMemoryFields fields;
  FuzzDesktop desktop;
  desktop.choice = kInput;
  const DuplicateRun run = RunDuplicateTool(fields, desktop, mode, Text(kOutput));
  const std::vector<std::string> read = RefLines(RefReadText(file));
  size_t kept = 0;
  const std::string expected = RefScan(read, mode, &kept);
  Check(run.total == read.size(), "total lines");
  Check(!run.write_failed && !run.out_of_memory && run.result_path == kOutput, "result written");
  Check(ReadNative(kOutput) == expected, "result file");
  Check(ReadNative(kInput) == file, "the chosen file is unchanged");
  Check(desktop.opened.empty(), "a named result is not opened");
  const Text status = fields.GetFieldText(field::提示编辑框);
  if (read.empty()) return 0;
  if (expected.empty() && mode == DuplicateMode::kExtract) {
    Check(status == kNoDuplicates, "status without duplicates");
  } else {
    Check(run.results == kept, "result count");
    Check(status == kResults + NumberToText(static_cast<int32_t>(kept)),
          "status with the result count");
  }
  return 0;
}
