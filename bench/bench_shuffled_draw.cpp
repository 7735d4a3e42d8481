// SPDX-License-Identifier: Apache-2.0
// Times the shuffled draw of 1,000,000 members against a plain std::shuffle
// of the same size and prints the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>

#include "toolkit/shuffled_draw.h"

namespace {

template <typename F>
double BestSeconds(int rounds, F f) {
  double best = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  constexpr int32_t kMembers = 1000000;
  const xiti::IntList source = xiti::Sequence(1, kMembers);
  xiti::SystemClock& clock = xiti::SystemClock::Instance();

  long checksum = 0;
  const double draw = BestSeconds(5, [&] {
    const xiti::IntList r = xiti::ShuffledDraw(source, false, clock);
    checksum += r.front();
  });
  std::mt19937 rng(12345);
  const double shuffle = BestSeconds(5, [&] {
    xiti::IntList copy = source;
    std::shuffle(copy.begin(), copy.end(), rng);
    checksum += copy.front();
  });
  std::printf("ShuffledDraw of %d members: %.1f ms\n", kMembers, draw * 1e3);
  std::printf("std::shuffle of %d members: %.1f ms\n", kMembers, shuffle * 1e3);
  std::printf("ratio: %.1fx (aim: at most 20x)   [checksum %ld]\n", draw / shuffle, checksum);
  return 0;
}
