// SPDX-License-Identifier: Apache-2.0
#include "toolkit/shuffled_draw.h"

#include <array>
#include <bit>
#include <vector>

// Finding a member counts bits many times; where the processor has an
// instruction for it, a clone of the draw uses it (the x86-64 baseline would
// call a library routine instead). The counting code is inlined into each
// clone.
// The sanitizers' run-times cannot take the clones' resolver, which runs
// before they are set up; Windows programs have no resolvers (ifunc) at all.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
#define XITI_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#define XITI_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define XITI_POPCOUNT_CLONES
#define XITI_ALWAYS_INLINE inline
#endif

namespace xiti {
namespace {

// The place of the k-th set bit (1-based) in each byte value.
constexpr auto kSelectInByte = [] {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (int v = 0; v < 256; ++v) {
    int k = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (v & (1 << bit)) table[v][k++] = static_cast<uint8_t>(bit);
    }
  }
  return table;
}();

// The place of the r-th set bit (1-based, r <= its set bits) of a word: the
// byte that holds it from the bytes' running counts, all taken at once, then
// the bit from a table.
XITI_ALWAYS_INLINE size_t SelectInWord(uint64_t x, int32_t r) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x8080808080808080;
  uint64_t s = x - ((x >> 1) & 0x5555555555555555);
  s = (s & 0x3333333333333333) + ((s >> 2) & 0x3333333333333333);
  s = (s + (s >> 4)) & 0x0F0F0F0F0F0F0F0F;
  const uint64_t running = s * kOnes;  // byte i: the set bits of bytes 0..i
  // The high bit of each byte whose running count reaches r (counts and r
  // are at most 64, so no byte borrows from the next).
  const uint64_t reached = ((running | kHigh) - static_cast<uint64_t>(r) * kOnes) & kHigh;
  const int byte = std::countr_zero(reached) >> 3;
  const int32_t before = static_cast<int32_t>(((running << 8) >> (8 * byte)) & 0xFF);
  const size_t value = static_cast<size_t>((x >> (8 * byte)) & 0xFF);
  return static_cast<size_t>(8 * byte) + kSelectInByte[value][static_cast<size_t>(r - before - 1)];
}

// The members still in the source: one bit per member in 64-bit words,
// grouped in blocks of eight words (one cache line), and a Fenwick tree of
// the blocks' counts. For a million members the tree is 8 KB and the bits
// 128 KB, so finding the r-th remaining member stays in the cache: a short
// descent of the tree, then a scan of one block. The block count is a power
// of two (padded with empty blocks), so the descent needs no bound check and
// compiles to conditional moves rather than unpredictable branches.
class RemainingMembers {
 public:
  static constexpr size_t kWordsPerBlock = 8;
  static constexpr size_t kBitsPerBlock = 64 * kWordsPerBlock;

  explicit RemainingMembers(size_t n) {
    const size_t used_blocks = (n + kBitsPerBlock - 1) / kBitsPerBlock;
    const size_t blocks = used_blocks == 0 ? 1 : std::bit_ceil(used_blocks);
    words_.assign(blocks * kWordsPerBlock, 0);
    for (size_t w = 0; w < n / 64; ++w) words_[w] = ~uint64_t{0};
    if (n % 64 != 0) words_[n / 64] = (uint64_t{1} << (n % 64)) - 1;
    tree_.assign(blocks + 1, 0);
    for (size_t i = 1; i <= blocks; ++i) {
      for (size_t k = 0; k < kWordsPerBlock; ++k) {
        tree_[i] += std::popcount(words_[(i - 1) * kWordsPerBlock + k]);
      }
      const size_t parent = i + (i & (~i + 1));
      if (parent <= blocks) tree_[parent] += tree_[i];
    }
    half_ = blocks / 2;
  }

  // The 0-based position of the r-th remaining member (1 <= r <= remaining).
  XITI_ALWAYS_INLINE size_t Find(int32_t r) const {
    // Two levels of the tree per round: both counts the second level may
    // need are loaded with the first, so the loads of a round overlap
    // instead of waiting for one another.
    size_t block = 0;
    size_t step = half_;
    for (; step >= 2; step >>= 2) {
      const size_t quarter = step >> 1;
      const int32_t count = tree_[block + step];
      const int32_t left = tree_[block + quarter];
      const int32_t right_of = tree_[block + step + quarter];
      const bool right = count < r;
      block += right ? step : 0;
      r -= right ? count : 0;
      const int32_t next = right ? right_of : left;
      const bool right2 = next < r;
      block += right2 ? quarter : 0;
      r -= right2 ? next : 0;
    }
    if (step == 1) {
      const int32_t count = tree_[block + 1];
      const bool right = count < r;
      block += right ? 1 : 0;
      r -= right ? count : 0;
    }
    // The word within the block: the counts of its words are independent,
    // so they are taken together and compared with r without branches.
    const uint64_t* in_block = &words_[block * kWordsPerBlock];
    size_t word = block * kWordsPerBlock;
    int32_t before = 0;
    int32_t sum = 0;
    for (size_t k = 0; k + 1 < kWordsPerBlock; ++k) {
      sum += std::popcount(in_block[k]);
      const bool past = sum < r;
      word += past ? 1 : 0;
      before = past ? sum : before;
    }
    r -= before;
    return word * 64 + SelectInWord(words_[word], r);
  }

  XITI_ALWAYS_INLINE void Remove(size_t pos) {
    words_[pos / 64] &= ~(uint64_t{1} << (pos % 64));
    for (size_t i = pos / kBitsPerBlock + 1; i < tree_.size(); i += i & (~i + 1)) --tree_[i];
  }

 private:
  std::vector<uint64_t> words_;
  std::vector<int32_t> tree_;
  size_t half_;
};

}  // namespace

XITI_POPCOUNT_CLONES
IntList ShuffledDraw(const IntList& source, bool redraw, Clock& clock) {
  const size_t n = source.size();
  IntList result;
  result.reserve(n);
  RemainingMembers remaining(n);
  // The picks first, as positions; the members are fetched afterwards. Each
  // reseed reads the clock and advances the shared offset, and both wait for
  // earlier loads to finish: a fetch from a large source in the same loop
  // would make every pick wait for a cache miss. Apart, the picks touch only
  // the small bit set, and the fetches overlap one another.
  for (size_t left = n; left > 0; --left) {
    ReseedFromClock(clock);
    const int32_t c = static_cast<int32_t>(left);
    int32_t r = RandomInRange(1, c);
    if (redraw) {
      for (int32_t k = r; k > 0; --k) r = RandomInRange(1, c);
    }
    const size_t pos = remaining.Find(r);
    result.push_back(static_cast<int32_t>(pos));
    remaining.Remove(pos);
  }
  for (int32_t& member : result) member = source[static_cast<size_t>(member)];
  return result;
}

IntList Sequence(int32_t from, int32_t to) {
  IntList out;
  if (to >= from) {
    out.reserve(static_cast<size_t>(static_cast<int64_t>(to) - from + 1));
    for (int64_t v = from; v <= to; ++v) out.push_back(static_cast<int32_t>(v));
  }
  return out;
}

}  // namespace xiti
