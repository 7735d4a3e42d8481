// SPDX-License-Identifier: Apache-2.0
#include "toolkit/shuffled_draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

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
inline size_t SelectInWord(uint64_t x, int32_t r) {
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

// Every node of the index below holds, for each of its children, the members
// remaining in the children before it (so the first count is 0). The child
// that holds the r-th member of the node is the last whose count is below r,
// and removing that member lowers by one the counts of the children after it,
// which are exactly the counts not below r. Both are done in one pass over
// the counts, a vector of them at a time, without a branch.
#if defined(__GNUC__)
template <typename Count>
struct Lanes {
  typedef Count Vector __attribute__((vector_size(16)));
};

// Returns the child that holds the r-th member (1 <= r <= the node's
// members) and lowers the counts after it.
template <typename Count>
inline size_t TakeFromNode(Count* counts, size_t width, int32_t r) {
  using Vector = typename Lanes<Count>::Vector;
  constexpr size_t kLanes = sizeof(Vector) / sizeof(Count);
  const Count bound = static_cast<Count>(r);
  Vector below_lanes = {};
  for (size_t i = 0; i < width; i += kLanes) {
    Vector v;
    std::memcpy(&v, counts + i, sizeof v);
    // All ones in the lanes below r, zero in the others.
    const Vector below = reinterpret_cast<Vector>(v < bound);
    below_lanes -= below;
    v += ~below;  // one less in the lanes not below r
    std::memcpy(counts + i, &v, sizeof v);
  }
  size_t sum = 0;
  for (size_t k = 0; k < kLanes; ++k) sum += static_cast<size_t>(below_lanes[k]);
  return sum - 1;
}
#else
template <typename Count>
inline size_t TakeFromNode(Count* counts, size_t width, int32_t r) {
  size_t below = 0;
  for (size_t i = 0; i < width; ++i) {
    const bool is_below = static_cast<int32_t>(counts[i]) < r;
    below += is_below ? 1 : 0;
    counts[i] = static_cast<Count>(counts[i] - (is_below ? 0 : 1));
  }
  return below - 1;
}
#endif

// The members still in the source: one bit per member in 64-bit words, and
// above them an index of counts (see TakeFromNode) with a wide fan-out:
// - a block of 8 words has 16-bit counts of its words (16 bytes, one vector);
// - a group of 64 blocks has 16-bit counts of its blocks (a group holds at
//   most 32,768 members);
// - each level above has nodes of 64 children with 32-bit counts,
// up to a single node at the top, which is only as wide as it needs to be.
// Taking the r-th member is one pass over one node per level, then a look at
// one word. For a million members that is the top node (31 groups), a group,
// a block and a word; the counts (36 KB) stay in the first-level cache. The
// counts beyond the last child of a node hold the node's members, so no pass
// needs a bound.
class RemainingMembers {
 public:
  explicit RemainingMembers(size_t n) {
    const size_t words = std::max<size_t>(1, (n + 63) / 64);
    words_.assign(words, 0);
    for (size_t w = 0; w < n / 64; ++w) words_[w] = ~uint64_t{0};
    if (n % 64 != 0) words_[n / 64] = (uint64_t{1} << (n % 64)) - 1;

    std::vector<int64_t> members(words);
    for (size_t w = 0; w < words; ++w)
      members[w] = static_cast<int64_t>(std::min<size_t>(64, n - std::min(n, 64 * w)));
    members = Build(members, kWordsPerBlock, kWordsPerBlock, &block_counts_);
    group_width_ = TopWidth(members.size(), kFanOut);
    members = Build(members, kFanOut, group_width_, &group_counts_);
    while (members.size() > 1) {
      Level level;
      level.width = TopWidth(members.size(), kFanOut);
      members = Build(members, kFanOut, level.width, &level.counts);
      levels_.push_back(std::move(level));
    }
  }

  // Removes the r-th remaining member (1 <= r <= remaining) and returns its
  // 0-based position.
  size_t Take(int32_t r) {
    size_t node = 0;
    for (size_t level = levels_.size(); level-- > 0;) {
      Level& at = levels_[level];
      int32_t* counts = &at.counts[node * at.width];
      const size_t child = TakeFromNode(counts, at.width, r);
      r -= counts[child];
      node = node * kFanOut + child;
    }
    uint16_t* in_group = &group_counts_[node * group_width_];
    const size_t block = node * kFanOut + TakeFromNode(in_group, group_width_, r);
    r -= in_group[block % kFanOut];
    uint16_t* in_block = &block_counts_[block * kWordsPerBlock];
    const size_t word = block * kWordsPerBlock + TakeFromNode(in_block, kWordsPerBlock, r);
    r -= in_block[word % kWordsPerBlock];
    const size_t bit = SelectInWord(words_[word], r);
    words_[word] &= ~(uint64_t{1} << bit);
    return word * 64 + bit;
  }

 private:
  static constexpr size_t kWordsPerBlock = 8;
  static constexpr size_t kFanOut = 64;

  struct Level {
    std::vector<int32_t> counts;
    size_t width = 0;
  };

  // The fan-out below the top; a single node at the top only as wide as it
  // needs, in whole vectors.
  static size_t TopWidth(size_t children, size_t fan_out) {
    return children > fan_out ? fan_out : std::max<size_t>(8, (children + 7) / 8 * 8);
  }

  // Fills the counts of the nodes over children with the given members and
  // returns the members of each node.
  template <typename Count>
  static std::vector<int64_t> Build(const std::vector<int64_t>& members, size_t fan_out,
                                    size_t width, std::vector<Count>* counts) {
    const size_t nodes = (members.size() + fan_out - 1) / fan_out;
    counts->assign(nodes * width, 0);
    std::vector<int64_t> totals(nodes);
    for (size_t node = 0; node < nodes; ++node) {
      int64_t before = 0;
      for (size_t k = 0; k < width; ++k) {
        (*counts)[node * width + k] = static_cast<Count>(before);
        const size_t child = node * fan_out + k;
        if (k < fan_out && child < members.size()) before += members[child];
      }
      totals[node] = before;
    }
    return totals;
  }

  std::vector<uint64_t> words_;
  std::vector<uint16_t> block_counts_;
  std::vector<uint16_t> group_counts_;
  size_t group_width_ = 0;
  std::vector<Level> levels_;  // from the level above the groups up to the top
};

}  // namespace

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
    result.push_back(static_cast<int32_t>(remaining.Take(r)));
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
