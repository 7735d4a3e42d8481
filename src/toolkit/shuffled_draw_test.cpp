// SPDX-License-Identifier: Apache-2.0
#include "toolkit/shuffled_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace xiti {
namespace {

// The quadratic remove-from-list draw, to compare the fast one against.
IntList ReferenceDraw(IntList source, bool redraw, Clock& clock) {
  IntList result;
  while (!source.empty()) {
    ReseedFromClock(clock);
    const int32_t c = static_cast<int32_t>(source.size());
    int32_t r = RandomInRange(1, c);
    if (redraw) {
      for (int32_t k = r; k > 0; --k) r = RandomInRange(1, c);
    }
    result.push_back(source[r - 1]);
    RemoveAt(source, r);
  }
  return result;
}

// The same picks with a Fenwick tree over the members, for sources too long
// for the list draw.
IntList TreeDraw(const IntList& source, Clock& clock) {
  const size_t n = source.size();
  std::vector<int32_t> tree(n + 1, 0);
  for (size_t i = 1; i <= n; ++i) {
    tree[i] += 1;
    if (const size_t parent = i + (i & (0 - i)); parent <= n) tree[parent] += tree[i];
  }
  size_t top = 1;
  while (top * 2 <= n) top *= 2;
  IntList result;
  for (size_t left = n; left > 0; --left) {
    ReseedFromClock(clock);
    int32_t r = RandomInRange(1, static_cast<int32_t>(left));
    size_t pos = 0;  // the members before the r-th remaining one
    for (size_t step = top; step > 0; step /= 2) {
      if (pos + step <= n && tree[pos + step] < r) {
        pos += step;
        r -= tree[pos];
      }
    }
    result.push_back(source[pos]);
    for (size_t i = pos + 1; i <= n; i += i & (0 - i)) --tree[i];
  }
  return result;
}

TEST(ShuffledDraw, FixedClockExamples) {
  const struct {
    uint32_t clock;
    IntList source;
    bool redraw;
    IntList want;
    uint32_t offset_after;  // 0: not checked
  } cases[] = {
      {0, {1, 2, 3, 4, 5}, false, {4, 2, 3, 1, 5}, 1052},
      {0, {2, 3, 4, 5}, true, {3, 2, 5, 4}, 732},
      {1000, {1, 2, 3, 4, 5}, false, {5, 1, 2, 4, 3}, 0},
      {1000, {2, 3, 4, 5}, true, {3, 5, 2, 4}, 0},
  };
  for (const auto& c : cases) {
    SetReseedOffset(0);
    FixedClock clock(c.clock);
    EXPECT_EQ(ShuffledDraw(c.source, c.redraw, clock), c.want) << "clock " << c.clock;
    if (c.offset_after) {
      EXPECT_EQ(ReseedOffset(), c.offset_after);
    }
  }
}

TEST(ShuffledDraw, EmptyAndSingle) {
  SetReseedOffset(0);
  FixedClock clock(7);
  EXPECT_TRUE(ShuffledDraw({}, false, clock).empty());
  EXPECT_EQ(ReseedOffset(), 0u) << "no reseed for an empty source";
  SeedGenerator(99);
  EXPECT_EQ(ShuffledDraw({42}, true, clock), IntList{42});
  EXPECT_EQ(ReseedOffset(), 7u + 100u) << "one reseed";
  EXPECT_EQ(GeneratorState(), 7u) << "no generator step";
}

TEST(ShuffledDraw, MatchesTheListDrawAtEverySize) {
  for (int32_t n : {2, 3, 17, 64, 1000, 40000}) {
    for (bool redraw : {false, true}) {
      if (redraw && n > 1000) continue;
      FixedClock clock(static_cast<uint32_t>(n) * 7919u);
      SetReseedOffset(0);
      const IntList fast = ShuffledDraw(Sequence(1, n), redraw, clock);
      SetReseedOffset(0);
      const IntList slow = ReferenceDraw(Sequence(1, n), redraw, clock);
      EXPECT_EQ(fast, slow) << "n=" << n << " redraw=" << redraw;
      IntList sorted = fast;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, Sequence(1, n)) << "a permutation";
    }
  }
}

// Sizes on either side of the places where the bit set fills a word, a block
// of words, a group of blocks and a level of groups.
TEST(ShuffledDraw, MatchesOtherDrawsAtTheEdgesOfItsIndex) {
  const struct {
    int32_t n;
    bool long_source;  // too long for the list draw: compare with the tree
  } cases[] = {
      {63, false},    {64, false},    {65, false},     {511, false},  {512, false},
      {513, false},   {4095, false},  {4096, false},   {4097, false}, {32767, false},
      {32768, false}, {32769, false}, {2097153, true},
  };
  for (const auto& c : cases) {
    FixedClock clock(static_cast<uint32_t>(c.n) * 7919u);
    SetReseedOffset(0);
    const IntList fast = ShuffledDraw(Sequence(1, c.n), false, clock);
    SetReseedOffset(0);
    const IntList other = c.long_source ? TreeDraw(Sequence(1, c.n), clock)
                                        : ReferenceDraw(Sequence(1, c.n), false, clock);
    EXPECT_EQ(fast, other) << "n=" << c.n;
  }
}

TEST(ShuffledDraw, Sequence) {
  EXPECT_EQ(Sequence(2, 5), (IntList{2, 3, 4, 5}));
  EXPECT_TRUE(Sequence(2, 1).empty());
}

}  // namespace
}  // namespace xiti
