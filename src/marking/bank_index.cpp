// SPDX-License-Identifier: Apache-2.0
#include "marking/bank_index.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <mutex>

namespace xiti {
namespace {

// Field 1 of a bank line as SplitText gives it: the bytes before the first
// separator found on a character boundary.
std::string_view FirstField(std::string_view line, std::string_view separator) {
  if (separator.empty()) return line;
  const int32_t p = FindSubtext(line, separator);
  return p < 0 ? line : line.substr(0, static_cast<size_t>(p - 1));
}

}  // namespace

Text ComparableQuestion(std::string_view question) { return ToUpper(ToHalfWidth(question)); }

Text ComparableAnswer(std::string_view answer) { return ToHalfWidth(ToUpper(answer)); }

uint32_t QuestionKey(std::string_view comparable_question) {
  // Folds a 64-bit hash so that all of its bits count; a 32-bit hash stays
  // as it is.
  const uint64_t hash = std::hash<std::string_view>{}(comparable_question);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

BankIndex::BankIndex(const BankSnapshot& bank, std::string_view separator, size_t label_count)
    : separator_(separator) {
  const TextLines& lines = bank.Lines();
  first_invalid_ = ::xiti::FirstInvalidLine(lines.text(), separator, label_count);
  // Exactly one entry a line and a sort in place: building the index never
  // holds more than the index itself.
  entries_.reserve(lines.size());
  uint32_t number = 0;
  for (const std::string_view line : lines) {
    entries_.push_back({QuestionKey(ComparableQuestion(FirstField(line, separator))), ++number});
  }
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.line < b.line;
  });
  if (entries_.empty()) return;
  // Between four and eight entries a bucket: the top bits of the key pick
  // the bucket, and a lookup searches the bucket's few entries.
  const int bits = std::clamp(static_cast<int>(std::bit_width(entries_.size() - 1)) - 3, 1, 32);
  shift_ = 32 - bits;
  const size_t bucket_count = size_t{1} << bits;
  buckets_.assign(bucket_count + 1, 0);
  size_t e = 0;
  for (size_t b = 0; b < bucket_count; ++b) {
    buckets_[b] = static_cast<uint32_t>(e);
    while (e < entries_.size() && (entries_[e].key >> shift_) == b) ++e;
  }
  buckets_[bucket_count] = static_cast<uint32_t>(entries_.size());
}

std::vector<uint32_t> BankIndex::LinesWithQuestion(const BankSnapshot& bank,
                                                   std::string_view question) const {
  std::vector<uint32_t> found;
  if (entries_.empty()) return found;
  const uint32_t key = QuestionKey(question);
  const size_t bucket = key >> shift_;
  const auto [first, last] =
      std::equal_range(entries_.begin() + buckets_[bucket], entries_.begin() + buckets_[bucket + 1],
                       Entry{key, 0}, [](const Entry& a, const Entry& b) { return a.key < b.key; });
  for (auto it = first; it != last; ++it) {
    // Lines that share the key are checked against the line itself.
    if (it->line <= bank.Count() &&
        ComparableQuestion(FirstField(bank.Line(it->line), separator_)) == question) {
      found.push_back(it->line);
    }
  }
  return found;
}

std::shared_ptr<const BankIndex> SharedBankIndex(const BankPtr& bank, std::string_view separator,
                                                 size_t label_count) {
  struct Cached {
    std::weak_ptr<const BankSnapshot> bank;
    Text separator;
    size_t label_count;
    std::shared_ptr<const BankIndex> index;
  };
  // A few entries, so that runs with two banks or settings in turn do not
  // rebuild every time.
  constexpr size_t kKept = 4;
  static std::mutex* mu = new std::mutex;  // lives to the end of the process
  static auto* cache = new std::vector<Cached>;

  std::lock_guard<std::mutex> lock(*mu);
  std::erase_if(*cache, [](const Cached& c) { return c.bank.expired(); });
  for (auto it = cache->begin(); it != cache->end(); ++it) {
    const bool same_bank = !it->bank.owner_before(bank) && !bank.owner_before(it->bank);
    if (same_bank && it->separator == separator && it->label_count == label_count) {
      std::rotate(cache->begin(), it, it + 1);  // most recent first
      return cache->front().index;
    }
  }
  // Built under the lock: a second run with the same bank waits for this
  // build instead of repeating it.
  auto index = std::make_shared<const BankIndex>(*bank, separator, label_count);
  cache->insert(cache->begin(), Cached{bank, Text(separator), label_count, index});
  if (cache->size() > kKept) cache->erase(cache->begin() + kKept, cache->end());
  return index;
}

}  // namespace xiti
