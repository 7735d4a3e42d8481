#include "generate/shuffled_draw.h"

#include <bit>
#include <vector>

namespace xiti {
namespace {

// Counts of the members still in the source, with the search for the r-th
// remaining one.
class RemainingMembers {
 public:
  explicit RemainingMembers(size_t n) : tree_(n + 1, 0) {
    // Every position holds one member: node i covers lowbit(i) positions.
    for (size_t i = 1; i <= n; ++i) tree_[i] = static_cast<int32_t>(i & (~i + 1));
    top_ = n == 0 ? 0 : std::bit_floor(n);
  }

  // The 1-based position of the r-th remaining member (1 <= r <= remaining).
  size_t Find(int32_t r) const {
    size_t pos = 0;
    for (size_t step = top_; step > 0; step >>= 1) {
      const size_t next = pos + step;
      if (next < tree_.size() && tree_[next] < r) {
        pos = next;
        r -= tree_[next];
      }
    }
    return pos + 1;
  }

  void Remove(size_t pos) {
    for (; pos < tree_.size(); pos += pos & (~pos + 1)) --tree_[pos];
  }

 private:
  std::vector<int32_t> tree_;
  size_t top_;
};

}  // namespace

IntList ShuffledDraw(const IntList& source, bool redraw, Clock& clock) {
  const size_t n = source.size();
  IntList result;
  result.reserve(n);
  RemainingMembers remaining(n);
  for (size_t left = n; left > 0; --left) {
    ReseedFromClock(clock);
    const int32_t c = static_cast<int32_t>(left);
    int32_t r = RandomInRange(1, c);
    if (redraw) {
      for (int32_t k = r; k > 0; --k) r = RandomInRange(1, c);
    }
    const size_t pos = remaining.Find(r);
    result.push_back(source[pos - 1]);
    remaining.Remove(pos);
  }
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
