// SPDX-License-Identifier: Apache-2.0
#include "linetools/duplicate_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

// The views point into the strings of lines, so that vector must outlive them; each test keeps its
// vector alive for as long as it uses the views.
std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return std::vector<std::string_view>(lines.begin(), lines.end());
}

// Builds DuplicateScan's expected output: each line followed by CR LF. No lines gives the empty
// string, which matches DuplicateScan's result when nothing is kept.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// One row of the table: the input in file order, and for each mode the kept lines in byte order,
// with extract's repeated copies written out.
struct ScanCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> removed;    // what remove keeps, in order
  std::vector<std::string> extracted;  // what extract keeps, in order
};

// Each case runs both modes on the same views, and its name goes into any failure message.
TEST(DuplicateScan, KeepsTheRightLinesInByteOrder) {
  // long_a and long_b share 512 bytes of 'x' and differ only from byte 512 on. The sort must pass
  // the first measured reach (cap 8 + 64 = 72) and keep doubling it before the lines split.
  const std::string long_a = std::string(512, 'x') + std::string(88, 'a');
  const std::string long_b = std::string(512, 'x') + std::string(88, 'b');
  // The line is exactly 512 bytes long, so it ends right at the boundary that the long lines
  // cross.
  const std::string exactly_512 = std::string(511, 'y') + "z";
  const std::string cut_char = std::string(511, 'w') + G("题目");  // a character across byte 512
  const std::vector<ScanCase> cases = {
      {"repeats", {"b", "a", "b", "c", "a"}, {"a", "b", "c"}, {"a", "a", "b", "b"}},
      {"no repeats", {"x", "y", "z"}, {"x", "y", "z"}, {}},
      {"blank lines", {"a", "", "a", ""}, {"a"}, {"a", "a"}},
      {"single line", {"q"}, {"q"}, {}},
      {"only blank lines", {"", "", ""}, {}, {}},
      {"case", {"a", "A", "a"}, {"A", "a"}, {"a", "a"}},
      {"digits", {"9", "10", "9"}, {"10", "9"}, {"9", "9"}},
      {"two-byte characters after ASCII",
       {G("题目"), "~", G("题目"), "z", "A"},
       {"A", "z", "~", G("题目")},
       {G("题目"), G("题目")}},
      {"three copies", {"c", "d", "c", "c"}, {"c", "d"}, {"c", "c", "c"}},
      {"prefixes first", {"abc", "ab", "a", "ab"}, {"a", "ab", "abc"}, {"ab", "ab"}},
      {"high bytes", {"\xFF", "\x80", "\x7F", "\xFF"}, {"\x7F", "\x80", "\xFF"}, {"\xFF", "\xFF"}},
      {"long lines differ after byte 512", {long_b, long_a}, {long_a, long_b}, {}},
      {"long lines equal", {long_a, long_b, long_a}, {long_a, long_b}, {long_a, long_a}},
      {"line of 512 bytes", {exactly_512, exactly_512}, {exactly_512}, {exactly_512, exactly_512}},
      {"character across byte 512", {cut_char, cut_char + "!"}, {cut_char, cut_char + "!"}, {}},
  };
  for (const ScanCase& c : cases) {
    const auto views = Views(c.lines);
    EXPECT_EQ(DuplicateScan(views, DuplicateMode::kRemove), Joined(c.removed)) << c.name;
    EXPECT_EQ(DuplicateScan(views, DuplicateMode::kExtract), Joined(c.extracted)) << c.name;
  }
}

// Declared here so the text-scan test can use it; it is defined further down.
std::vector<std::string> RandomLines(std::mt19937& rng, size_t count, size_t max_tail);

// The lines of a text, with both ways ScanTextLines may take: the table of
// distinct lines (no limit) and the sort of every line (limit 0).
std::vector<std::string> ScanBothWays(std::string_view text, DuplicateMode mode) {
  // ways[0] holds what the distinct-line table path takes and ways[1] what the sort-every-line
  // path takes.
  std::vector<std::string> ways[2];
  size_t counted[2];
  // -2 is not kDistinctByShare (-1), so it stays as a limit too large to reach. With 0, the first
  // Add finds used_ == limit_ (both 0) and fails at once, which forces the full sort.
  const size_t limits[2] = {static_cast<size_t>(-2), 0};
  for (int w = 0; w < 2; ++w) {
    counted[w] = ScanTextLines(
        text, mode, [&](std::string_view line) { ways[w].emplace_back(line); }, limits[w]);
    // The count returned must match the number of take calls.
    EXPECT_EQ(counted[w], ways[w].size());
  }
  // Both paths must give the same lines, in the same order and with the same number of copies.
  EXPECT_EQ(ways[0], ways[1]);
  return ways[0];
}

TEST(DuplicateScan, ScanningATextKeepsWhatScanningItsLinesKeeps) {
  std::mt19937 rng(3);
  std::vector<std::vector<std::string>> inputs = {{"b", "a", "b", "c", "a"},
                                                  {"a", "", "a", ""},
                                                  {"", "", ""},
                                                  {"a", "A", "a"},
                                                  {G("题目"), "~", G("题目"), "z", "A"},
                                                  {"abc", "ab", "a", "ab"},
                                                  {},
                                                  {"q"}};
  // A tail of at most 3 bytes gives many repeats; 40 gives mostly distinct, longer lines. At 3000
  // lines the radix steps run, not only the insertion sort.
  inputs.push_back(RandomLines(rng, 3000, 3));
  inputs.push_back(RandomLines(rng, 3000, 40));
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (const auto& lines : inputs) {
    std::string text;
    // Line ends rotate through CR LF, LF and CR by index, so every ending is read, and the last
    // line also carries one.
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % 3];
    for (const DuplicateMode mode : {DuplicateMode::kRemove, DuplicateMode::kExtract}) {
      const std::vector<std::string> kept = ScanBothWays(text, mode);
      std::string joined;
      for (const std::string& l : kept) joined += l + "\r\n";
      // The reference is DuplicateScan on the original line list.
      EXPECT_EQ(joined, DuplicateScan(Views(lines), mode)) << lines.size() << " lines";
    }
  }
  // A last line without its end counts like the others.
  EXPECT_EQ(ScanBothWays("x\r\ny\r\nx", DuplicateMode::kExtract),
            (std::vector<std::string>{"x", "x"}));
}

// DuplicateScan sorts its own copy. Views compare by content, so this checks that the caller's
// order is unchanged.
TEST(DuplicateScan, LeavesTheCallersLinesAlone) {
  const std::vector<std::string> lines = {"b", "a", "b"};
  const auto views = Views(lines);
  DuplicateScan(views, DuplicateMode::kRemove);
  EXPECT_EQ(views, Views(lines));
}

TEST(ScanSortedLines, CountsWhatItEmits) {
  // Worked trace: the two empty lines are never kept. Extract keeps a, a, a, skips the lone b, and
  // keeps c, c, which makes 5.
  const std::vector<std::string> sorted = {"", "", "a", "a", "a", "b", "c", "c"};
  std::vector<std::string_view> emitted;
  const size_t n = ScanSortedLines(Views(sorted), DuplicateMode::kExtract,
                                   [&](std::string_view l) { emitted.push_back(l); });
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(emitted, (std::vector<std::string_view>{"a", "a", "a", "c", "c"}));
  // Remove keeps only the last a, then b, then the last c: 3 lines. Index 0 is empty with no last
  // kept line, so equals_last is true and it is skipped.
  EXPECT_EQ(ScanSortedLines(Views(sorted), DuplicateMode::kRemove, [](std::string_view) {}), 3u);
}

// Sorts with SortLines and with std::sort and names the first difference.
// Also checks the flags of equal neighbours.
void ExpectSortedLikeStdSort(const std::vector<std::string>& lines, const std::string& what) {
  std::vector<std::string_view> ours = Views(lines);
  std::vector<uint8_t> same;
  SortLines(ours, &same);
  std::vector<std::string> expected = lines;
  std::sort(expected.begin(), expected.end());  // std::string compares bytes unsigned
  ASSERT_EQ(ours.size(), expected.size()) << what;
  ASSERT_EQ(same.size(), expected.size()) << what;
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(ours[i], expected[i]) << what << ": position " << i;
    // A flag must be set exactly when the sorted line equals the one before it.
    ASSERT_EQ(same[i] != 0, i > 0 && expected[i] == expected[i - 1]) << what << ": flag " << i;
  }
}

TEST(SortLines, AgreesWithStdSortOnTrickyLines) {
  // p16 fills two whole keys, so lines sharing it reach EqualKeys and have their keys refilled
  // past the first eight bytes.
  const std::string p16(16, 'p');
  // Built with an explicit length, because a string literal would stop at the zero byte.
  const std::string z("\0", 1);
  // Copies of a long line among lines that leave it late, or end early.
  std::vector<std::string> long_copies(40, std::string(1000, 'L'));
  // Each variant differs at, or is cut at, one position. 70 and 71 fall just before cap 72 of the
  // first measure, so that measure stops short and the reach falls back to 64.
  for (size_t at : {70u, 71u, 200u, 500u, 999u}) {
    std::string variant(1000, 'L');
    variant[at] = 'M';
    long_copies.push_back(variant);
    long_copies.push_back(variant.substr(0, at));
  }
  // One line longer than the copies, so the group of copies is never wholly identical.
  long_copies.push_back(std::string(1001, 'L'));
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"empty list", {}},
      {"one line", {"only"}},
      {"prefix chain", {"abcdefghij", "abcdefgh", "abcdefghi", "a", "", "abcdefg", "abcdefghijk"}},
      {"shared 16-byte prefix", {p16 + "b", p16, p16 + "a", p16 + "ab", p16 + "\xFF", p16 + "a"}},
      {"lengths around eight", {"12345678", "1234567", "123456789", "12345678", "1234567\x01"}},
      {"zero bytes inside", {"a" + z, "a", "a" + z + z, "a" + z + "b", "a" + z, "a\x01"}},
      {"byte values", {"\x80", "\x7F", "\xFF\xFF", "\xFF", "\x01", "\xFE\xFF"}},
      {"long copies", long_copies},
  };
  for (const auto& [name, lines] : cases) ExpectSortedLikeStdSort(lines, name);
}

// Lines from a small alphabet over a few shared stems, so that many lines
// share long prefixes and many are repeated.
std::vector<std::string> RandomLines(std::mt19937& rng, size_t count, size_t max_tail) {
  // The empty stem lets some lines consist only of tail bytes, or be empty.
  const std::vector<std::string> stems = {
      "", "a", "the quick brown fox ", std::string(40, 'x'), G("题目:甲乙丙丁"), "\xFF\xFE"};
  std::uniform_int_distribution<size_t> stem(0, stems.size() - 1);
  std::uniform_int_distribution<size_t> tail(0, max_tail);
  std::uniform_int_distribution<int> byte(0, 4);
  // 0x01, 0x80 and 0xFF check that bytes compare unsigned.
  const char alphabet[] = {'a', 'b', '\x01', '\x80', '\xFF'};
  std::vector<std::string> lines;
  lines.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string line = stems[stem(rng)];
    const size_t n = tail(rng);
    for (size_t k = 0; k < n; ++k) line.push_back(alphabet[byte(rng)]);
    lines.push_back(line);
  }
  return lines;
}

TEST(SortLines, AgreesWithStdSortOnRandomLines) {
  // Sizes below and above the insertion-sort and two-thread thresholds.
  const struct {
    size_t count;
    size_t max_tail;
  } runs[] = {{5, 3}, {30, 12}, {1000, 6}, {20000, 30}, {200000, 10}};
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    for (const auto& run : runs) {
      ExpectSortedLikeStdSort(
          RandomLines(rng, run.count, run.max_tail),
          "seed " + std::to_string(seed) + ", " + std::to_string(run.count) + " lines");
    }
  }
}

TEST(DuplicateScan, MatchesACountOfEveryLineOnRandomLines) {
  std::mt19937 rng(7);
  // Tails of at most 4 bytes over six stems give many repeated lines.
  const std::vector<std::string> lines = RandomLines(rng, 50000, 4);
  // std::string keys order by unsigned bytes, the same order as SortLines.
  std::map<std::string, size_t> counts;  // byte order
  for (const std::string& l : lines) ++counts[l];
  std::string removed;
  std::string extracted;
  for (const auto& [line, n] : counts) {
    // Empty lines are never kept in either mode.
    if (line.empty()) continue;
    removed += line + "\r\n";
    if (n >= 2) {
      for (size_t i = 0; i < n; ++i) extracted += line + "\r\n";
    }
  }
  // Guards against a run in which extract would pass trivially with nothing to compare.
  ASSERT_FALSE(extracted.empty());
  EXPECT_EQ(DuplicateScan(Views(lines), DuplicateMode::kRemove), removed);
  EXPECT_EQ(DuplicateScan(Views(lines), DuplicateMode::kExtract), extracted);
}

}  // namespace
}  // namespace xiti
