// SPDX-License-Identifier: Apache-2.0
// The heart of the duplicate-line tools: sorting lines in byte order and the
// walk over the sorted lines that keeps either one copy of every line or
// every copy of the lines that occur more than once.
//
// Lines are std::string_view views into a text that the caller holds; the
// sort moves views only and never copies a line. Lines are compared whole,
// however long they are.
//
// Thread-safety: the functions are pure apart from the caller's span, which
// SortLines reorders; calls on different data may run at once on any
// threads. SortLines may use one helper thread of its own for large inputs
// and joins it before it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "toolkit/text.h"

namespace xiti {

// What DuplicateScan keeps: one copy of every distinct line (remove), or
// every copy of each line found two or more times (extract).
enum class DuplicateMode : int { kRemove = 1, kExtract = 10 };

// Sorts in ascending unsigned byte order, a line that is a prefix of another
// first (the order of CompareText). Equal lines are interchangeable, so the
// sort need not be stable. When same_as_previous is given, it is filled with
// one flag per sorted line: whether the line equals the one before it. The
// sort learns this on its way, so a walk with the flags compares no lines.
// Needs about 48 bytes per line besides the lines; throws std::bad_alloc
// when that cannot be had.
void SortLines(std::span<std::string_view> lines, std::vector<uint8_t>* same_as_previous = nullptr);

// The walk over n sorted lines that decides which lines a mode keeps, with
// the comparisons supplied: same_as_previous(j) tells whether line j equals
// line j - 1 (j >= 1), is_empty(j) whether line j is empty; take(j) is
// called for each kept line, in order. Gives the number of kept lines.
// With last the last kept line (the empty text before the first) and next
// the line after the current one (the empty text after the last line):
//   remove:  the current line is kept when it differs from next and from
//            last;
//   extract: a non-empty current line is kept when it equals next or last.
// So empty lines are never kept. Equal lines stand together once sorted,
// which lets "equals last" be read off the run of equal lines that holds
// the current one.
template <typename SameAsPrevious, typename IsEmpty, typename Take>
size_t WalkSortedLines(size_t n, DuplicateMode mode, SameAsPrevious&& same_as_previous,
                       IsEmpty&& is_empty, Take&& take) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t last = kNone;   // index of the last kept line
  size_t run_start = 0;  // first line of the run of equal lines that holds j
  size_t kept = 0;
  for (size_t j = 0; j < n; ++j) {
    if (j > 0 && !same_as_previous(j)) run_start = j;
    const bool empty = is_empty(j);
    const bool equals_next = j + 1 < n ? bool(same_as_previous(j + 1)) : empty;
    const bool equals_last = last == kNone ? empty : last >= run_start;
    const bool keep = mode == DuplicateMode::kRemove ? !equals_next && !equals_last
                                                     : !empty && (equals_next || equals_last);
    if (keep) {
      last = j;
      ++kept;
      take(j);
    }
  }
  return kept;
}

// The walk over sorted lines that compares them itself; take(line).
template <typename Take>
size_t ScanSortedLines(std::span<const std::string_view> sorted, DuplicateMode mode, Take&& take) {
  return WalkSortedLines(
      sorted.size(), mode,
      [&](size_t j) {
        const std::string_view a = sorted[j - 1];
        const std::string_view b = sorted[j];
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
      },
      [&](size_t j) { return sorted[j].empty(); }, [&](size_t j) { take(sorted[j]); });
}

// Sorts a copy of the lines and gives the kept lines, each followed by
// CR LF; empty when nothing is kept.
Text DuplicateScan(std::span<const std::string_view> lines, DuplicateMode mode);

// What ScanTextLines does when the text holds more distinct lines than it
// counts (see there): by default a quarter of the non-empty lines.
inline constexpr size_t kDistinctByShare = static_cast<size_t>(-1);

// The lines of text (ended as SplitLineViews ends them) that mode keeps,
// each given to take in the order DuplicateScan gives them; returns how
// many. Empty lines are never kept, so they take no memory. The distinct
// non-empty lines are first counted in a table of 16 bytes per distinct
// line; when there are at most distinct_limit of them, only they are
// sorted. Otherwise the table is dropped and every non-empty line is sorted
// as SortLines sorts (about 65 bytes a line). Throws std::bad_alloc when
// the memory cannot be had.
size_t ScanTextLines(std::string_view text, DuplicateMode mode,
                     const std::function<void(std::string_view)>& take,
                     size_t distinct_limit = kDistinctByShare);

}  // namespace xiti
