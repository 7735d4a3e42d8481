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
#include <cstring>
#include <span>
#include <string_view>

#include "toolkit/text.h"

namespace xiti {

// What DuplicateScan keeps: one copy of every distinct line (remove), or
// every copy of each line found two or more times (extract).
enum class DuplicateMode : int { kRemove = 1, kExtract = 10 };

// Sorts in ascending unsigned byte order, a line that is a prefix of another
// first (the order of CompareText). Equal lines are interchangeable, so the
// sort need not be stable.
void SortLines(std::span<std::string_view> lines);

// Walks lines already sorted by SortLines and calls emit(line) for each line
// that the mode keeps, in order. Empty lines are never emitted. Gives the
// number of emitted lines.
//   remove:  a line is kept when it differs from the next line and from the
//            last kept one;
//   extract: a non-empty line is kept when it equals the next line or the
//            last kept one.
template <typename Emit>
size_t ScanSortedLines(std::span<const std::string_view> sorted, DuplicateMode mode,
                       Emit&& emit) {
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           (a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size()) == 0);
  };
  std::string_view last;  // the last emitted line; empty before the first
  size_t emitted = 0;
  const size_t n = sorted.size();
  for (size_t j = 0; j < n; ++j) {
    const std::string_view current = sorted[j];
    const std::string_view next = j + 1 < n ? sorted[j + 1] : std::string_view();
    bool keep;
    if (mode == DuplicateMode::kRemove) {
      keep = !same(current, next) && !same(current, last);
    } else {
      keep = !current.empty() && (same(current, next) || same(current, last));
    }
    if (keep) {
      last = current;
      ++emitted;
      emit(current);
    }
  }
  return emitted;
}

// Sorts a copy of the lines and gives the kept lines, each followed by
// CR LF; empty when nothing is kept.
Text DuplicateScan(std::span<const std::string_view> lines, DuplicateMode mode);

}  // namespace xiti
