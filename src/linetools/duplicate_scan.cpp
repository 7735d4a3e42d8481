// SPDX-License-Identifier: Apache-2.0
#include "linetools/duplicate_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "toolkit/mutex.h"
#include "toolkit/text_lines.h"

namespace xiti {
namespace {

// The sort is a most-significant-digit radix sort over a cached key: every
// line carries the next eight bytes from the current depth as one
// big-endian number, so most steps look at the cache and not at the text.
// When a group of lines agrees on all eight bytes, the group's common
// prefix is measured (within a reach) and the keys are refilled from its
// end; a group whose lines turn out identical is done at once, which makes
// files with many copies of the same lines cheap.
//
// Keys are padded with zero bytes past a line's end. Texts hold no zero
// bytes, but the sort stays exact for lines that do: whenever two keys
// agree, the lines are compared by their real bytes and lengths.

struct Item {
  uint64_t key;
  const char* data;
  size_t size;
};

inline uint64_t LoadKey(const char* data, size_t size, size_t depth) {
  uint64_t raw = 0;
  if (depth < size) {
    const size_t left = size - depth;
    std::memcpy(&raw, data + depth, left >= 8 ? 8 : left);
  }
  if constexpr (std::endian::native == std::endian::little) {
    return __builtin_bswap64(raw);
  } else {
    return raw;
  }
}

// The first offset in [from, limit) where a and b differ, or limit.
inline size_t MatchLength(const char* a, const char* b, size_t from, size_t limit) {
  size_t k = from;
  while (k + 8 <= limit) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        return k + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
      } else {
        return k + static_cast<size_t>(std::countl_zero(x ^ y)) / 8;
      }
    }
    k += 8;
  }
  while (k < limit && a[k] == b[k]) ++k;
  return k;
}

// Byte order from depth on; every item shares its first depth bytes.
inline bool Less(const Item& a, const Item& b, size_t depth) {
  if (a.key != b.key) return a.key < b.key;
  return std::string_view(a.data + depth, a.size - depth) <
         std::string_view(b.data + depth, b.size - depth);
}

// How far past the key the common prefix of a group is looked for at first.
// The reach doubles while groups keep agreeing all the way, so long copies
// of a line are passed over quickly, and it falls back as soon as a group
// splits, so no input makes the search cost much more than the radix steps
// it saves.
constexpr size_t kFirstReach = 64;
constexpr size_t kLongestReach = size_t{1} << 24;

// A range of items that share their first depth bytes, whose keys hold the
// eight bytes from depth and agree on their first `byte` of them.
struct Task {
  size_t lo;
  size_t hi;
  size_t depth;
  int byte;
  size_t reach = kFirstReach;
};

// Ranges this small are sorted by insertion.
constexpr size_t kSmallRange = 24;
// Ranges this large may be handed to the other thread.
constexpr size_t kShareableRange = size_t{1} << 15;
// Inputs this large use a second thread.
constexpr size_t kParallelInput = size_t{1} << 17;

class RadixSorter {
 public:
  // same, when given, has one zeroed flag per item and receives which items
  // equal the one before them once sorted.
  RadixSorter(std::vector<Item>& items, uint8_t* same, bool parallel)
      : items_(items), scratch_(items.size()), same_(same), parallel_(parallel) {}

  void Run() {
    if (items_.size() < 2) return;
    {
      MutexLock lock(&mu_);
      shared_.push_back(Task{0, items_.size(), 0, 0});
    }
    if (!parallel_) {
      Worker();
      return;
    }
    std::thread helper;
    try {
      helper = std::thread([this] { Worker(); });
    } catch (const std::system_error&) {
      // No second thread to be had: this one takes every task.
    }
    Worker();
    if (helper.joinable()) helper.join();
  }

 private:
  // Takes shared tasks until none is left and no thread can make more.
  void Worker() {
    std::vector<Task> local;
    for (;;) {
      Task task;
      {
        MutexLock lock(&mu_);
        while (shared_.empty() && busy_ != 0) cv_.Wait(&mu_);
        if (shared_.empty()) return;  // busy_ == 0: nothing can come
        task = shared_.back();
        shared_.pop_back();
        ++busy_;
      }
      local.push_back(task);
      while (!local.empty()) {
        const Task t = local.back();
        local.pop_back();
        Process(t, local);
      }
      {
        MutexLock lock(&mu_);
        --busy_;
      }
      cv_.SignalAll();
    }
  }

  void Push(const Task& t, std::vector<Task>& local) {
    if (parallel_ && t.hi - t.lo >= kShareableRange) {
      {
        MutexLock lock(&mu_);
        shared_.push_back(t);
      }
      cv_.Signal();
    } else {
      local.push_back(t);
    }
  }

  void Process(Task t, std::vector<Task>& local) {
    const size_t n = t.hi - t.lo;
    if (n < 2) return;
    if (n <= kSmallRange) {
      InsertionSort(t.lo, t.hi, t.depth);
      return;
    }
    Item* const items = items_.data();
    size_t count[256];
    for (; t.byte < 8; ++t.byte) {
      const int shift = 56 - 8 * t.byte;
      std::fill(std::begin(count), std::end(count), size_t{0});
      for (size_t i = t.lo; i < t.hi; ++i) ++count[(items[i].key >> shift) & 0xFF];
      if (count[(items[t.lo].key >> shift) & 0xFF] == n) continue;  // one bucket
      size_t start[256];
      size_t sum = t.lo;
      for (int b = 0; b < 256; ++b) {
        start[b] = sum;
        sum += count[b];
      }
      size_t fill[256];
      std::copy(std::begin(start), std::end(start), std::begin(fill));
      Item* const scratch = scratch_.data();
      for (size_t i = t.lo; i < t.hi; ++i)
        scratch[fill[(items[i].key >> shift) & 0xFF]++] = items[i];
      std::copy(scratch + t.lo, scratch + t.hi, items + t.lo);
      for (int b = 0; b < 256; ++b) {
        if (count[b] >= 2) Push(Task{start[b], start[b] + count[b], t.depth, t.byte + 1}, local);
      }
      return;
    }
    EqualKeys(t, local);
  }

  // Every key of the range is the same: the lines agree up to depth + 8,
  // counting the padding of those that end sooner.
  void EqualKeys(const Task& t, std::vector<Task>& local) {
    Item* const items = items_.data();
    const size_t window_end = t.depth + 8;
    // Lines that end inside the window are prefixes of the longer ones, and
    // of each other: they come first, shortest first.
    Item* const mid = std::partition(items + t.lo, items + t.hi,
                                     [&](const Item& it) { return it.size <= window_end; });
    std::sort(items + t.lo, mid, [](const Item& a, const Item& b) { return a.size < b.size; });
    const size_t lo = static_cast<size_t>(mid - items);
    if (same_) {
      for (size_t i = t.lo + 1; i < lo; ++i) same_[i] = items[i].size == items[i - 1].size;
    }
    if (t.hi - lo < 2) return;
    // The common prefix of the rest, up to the reach: the shortest match
    // with the first line.
    const Item& first = items[lo];
    const size_t cap = window_end + t.reach;
    size_t common = std::min(first.size, cap);
    bool identical = first.size <= cap;
    for (size_t i = lo + 1; i < t.hi; ++i) {
      const Item& it = items[i];
      if (it.size != first.size) identical = false;
      const size_t k = MatchLength(first.data, it.data, window_end, std::min(common, it.size));
      if (k < common) {
        common = k;
        identical = false;
        if (common == window_end) break;  // nothing to skip
      }
    }
    if (identical) {
      if (same_) std::fill(same_ + lo + 1, same_ + t.hi, uint8_t{1});
      return;
    }
    for (size_t i = lo; i < t.hi; ++i) items[i].key = LoadKey(items[i].data, items[i].size, common);
    const size_t reach = common == cap ? std::min(t.reach * 2, kLongestReach) : kFirstReach;
    Push(Task{lo, t.hi, common, 0, reach}, local);
  }

  void InsertionSort(size_t lo, size_t hi, size_t depth) {
    Item* const items = items_.data();
    for (size_t i = lo + 1; i < hi; ++i) {
      const Item v = items[i];
      size_t j = i;
      while (j > lo && Less(v, items[j - 1], depth)) {
        items[j] = items[j - 1];
        --j;
      }
      items[j] = v;
    }
    if (same_) {
      for (size_t i = lo + 1; i < hi; ++i) {
        const Item& a = items[i - 1];
        const Item& b = items[i];
        same_[i] =
            a.key == b.key && a.size == b.size &&
            (a.size == depth || std::memcmp(a.data + depth, b.data + depth, a.size - depth) == 0);
      }
    }
  }

  std::vector<Item>& items_;
  std::vector<Item> scratch_;
  uint8_t* const same_;
  const bool parallel_;
  Mutex mu_;
  CondVar cv_;
  std::vector<Task> shared_ XITI_GUARDED_BY(mu_);
  int busy_ XITI_GUARDED_BY(mu_) = 0;
};

}  // namespace

void SortLines(std::span<std::string_view> lines, std::vector<uint8_t>* same_as_previous) {
  if (same_as_previous) same_as_previous->assign(lines.size(), 0);
  if (lines.size() < 2) return;
  std::vector<Item> items;
  items.reserve(lines.size());
  for (const std::string_view line : lines) {
    items.push_back(Item{LoadKey(line.data(), line.size(), 0), line.data(), line.size()});
  }
  const bool parallel = lines.size() >= kParallelInput && std::thread::hardware_concurrency() >= 2;
  RadixSorter(items, same_as_previous ? same_as_previous->data() : nullptr, parallel).Run();
  for (size_t i = 0; i < items.size(); ++i)
    lines[i] = std::string_view(items[i].data, items[i].size);
}

Text DuplicateScan(std::span<const std::string_view> lines, DuplicateMode mode) {
  std::vector<std::string_view> sorted(lines.begin(), lines.end());
  std::vector<uint8_t> same;
  SortLines(sorted, &same);
  Text result;
  WalkSortedLines(
      sorted.size(), mode, [&](size_t j) { return same[j] != 0; },
      [&](size_t j) { return sorted[j].empty(); },
      [&](size_t j) {
        result.append(sorted[j]);
        result.append("\r\n");
      });
  return result;
}

namespace {

// Counts the distinct non-empty lines of a text in an open-addressing table
// of offsets into it, as long as they stay within a limit.
class DistinctLines {
 public:
  DistinctLines(std::string_view text, size_t limit) : text_(text), limit_(limit) {}

  // False as soon as the lines go beyond the limit.
  bool Add(std::string_view line) {
    if (slots_.empty()) Grow();
    const uint32_t hash = static_cast<uint32_t>(std::hash<std::string_view>{}(line));
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.count == 0) {
        if (used_ == limit_) return false;
        slot = Slot{static_cast<uint32_t>(line.data() - text_.data()),
                    static_cast<uint32_t>(line.size()), 1, hash};
        if (++used_ * 2 > slots_.size()) Grow();
        return true;
      }
      if (slot.hash == hash && slot.size == line.size() &&
          std::memcmp(text_.data() + slot.start, line.data(), line.size()) == 0) {
        ++slot.count;
        return true;
      }
    }
  }

  // The distinct lines with their counts, sorted in byte order.
  void Sorted(std::vector<std::string_view>* lines, std::vector<uint32_t>* counts) const {
    std::vector<Item> items;
    items.reserve(used_);
    for (const Slot& slot : slots_) {
      if (slot.count != 0) {
        items.push_back(Item{LoadKey(text_.data() + slot.start, slot.size, 0),
                             text_.data() + slot.start, slot.size});
      }
    }
    // No two are equal, so the order alone matters.
    RadixSorter(items, nullptr, false).Run();
    lines->clear();
    counts->clear();
    lines->reserve(items.size());
    counts->reserve(items.size());
    for (const Item& it : items) {
      lines->emplace_back(it.data, it.size);
      counts->push_back(Find(lines->back()));
    }
  }

 private:
  struct Slot {
    uint32_t start;
    uint32_t size;
    uint32_t count;  // 0: a free slot
    uint32_t hash;
  };

  uint32_t Find(std::string_view line) const {
    const uint32_t hash = static_cast<uint32_t>(std::hash<std::string_view>{}(line));
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
      const Slot& slot = slots_[s];
      if (slot.hash == hash && slot.size == line.size() &&
          std::memcmp(text_.data() + slot.start, line.data(), line.size()) == 0) {
        return slot.count;
      }
    }
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{0, 0, 0, 0});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.count == 0) continue;
      size_t s = slot.hash & mask;
      while (slots_[s].count != 0) s = (s + 1) & mask;
      slots_[s] = slot;
    }
  }

  std::string_view text_;
  size_t limit_;
  size_t used_ = 0;
  std::vector<Slot> slots_;
};

}  // namespace

size_t ScanTextLines(std::string_view text, DuplicateMode mode,
                     const std::function<void(std::string_view)>& take, size_t distinct_limit) {
  size_t non_empty = 0;
  {
    LineReader reader(text);
    std::string_view line;
    while (reader.Next(&line)) non_empty += line.empty() ? 0 : 1;
  }
  if (non_empty == 0) return 0;
  if (distinct_limit == kDistinctByShare) distinct_limit = non_empty / 4;
  // The table keeps 32-bit offsets.
  if (text.size() > std::numeric_limits<uint32_t>::max()) distinct_limit = 0;

  bool few = true;
  std::vector<std::string_view> lines;
  std::vector<uint32_t> counts;
  {
    DistinctLines distinct(text, distinct_limit);
    LineReader reader(text);
    std::string_view line;
    while (few && reader.Next(&line)) {
      if (!line.empty()) few = distinct.Add(line);
    }
    if (few) distinct.Sorted(&lines, &counts);
  }
  size_t kept = 0;
  if (few) {
    for (size_t j = 0; j < lines.size(); ++j) {
      // Remove keeps one copy of each line; extract every copy of a repeated one.
      const size_t copies = mode == DuplicateMode::kRemove ? 1 : counts[j] >= 2 ? counts[j] : 0;
      for (size_t c = 0; c < copies; ++c) take(lines[j]);
      kept += copies;
    }
    return kept;
  }

  // Many distinct lines: every non-empty line is sorted.
  lines.reserve(non_empty);
  {
    LineReader reader(text);
    std::string_view line;
    while (reader.Next(&line)) {
      if (!line.empty()) lines.push_back(line);
    }
  }
  std::vector<uint8_t> same;
  SortLines(lines, &same);
  // The sorted lines lie scattered over the text: each is asked for from
  // memory a few lines before the walk reaches it.
  constexpr size_t kAhead = 16;
  auto is_empty = [&](size_t j) {
    if (j + kAhead < lines.size()) {
      const std::string_view ahead = lines[j + kAhead];
      __builtin_prefetch(ahead.data());
      if (ahead.size() > 64) __builtin_prefetch(ahead.data() + 64);
    }
    return false;
  };
  return WalkSortedLines(
      lines.size(), mode, [&](size_t j) { return same[j] != 0; }, is_empty,
      [&](size_t j) { take(lines[j]); });
}

}  // namespace xiti
