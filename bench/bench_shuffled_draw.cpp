// SPDX-License-Identifier: Apache-2.0
// Times the shuffled draw of 1,000,000 members against a plain std::shuffle
// of the same size and prints the ratio (aim: at most 10x).
//
// The two run in turn, several rounds, and each figure is the median of its
// rounds, as wall-clock time and as this thread's processor time; on a
// machine shared with other work the processor time is the steadier one.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "toolkit/shuffled_draw.h"

namespace {

struct Seconds {
  double wall = 0;
  double cpu = 0;
};

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename F>
Seconds Time(F f) {
  const double c0 = ThreadCpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  const double c1 = ThreadCpuSeconds();
  return {std::chrono::duration<double>(t1 - t0).count(), c1 - c0};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main() {
  constexpr int32_t kMembers = 1000000;
  constexpr int kRounds = 7;
  const xiti::IntList source = xiti::Sequence(1, kMembers);
  xiti::SystemClock& clock = xiti::SystemClock::Instance();
  std::mt19937 rng(12345);

  long checksum = 0;
  std::vector<double> draw_wall, draw_cpu, shuffle_wall, shuffle_cpu;
  for (int round = 0; round < kRounds; ++round) {
    const Seconds draw = Time([&] {
      const xiti::IntList r = xiti::ShuffledDraw(source, false, clock);
      checksum += r.front();
    });
    const Seconds shuffle = Time([&] {
      xiti::IntList copy = source;
      std::shuffle(copy.begin(), copy.end(), rng);
      checksum += copy.front();
    });
    draw_wall.push_back(draw.wall);
    draw_cpu.push_back(draw.cpu);
    shuffle_wall.push_back(shuffle.wall);
    shuffle_cpu.push_back(shuffle.cpu);
  }
  const double dw = Median(draw_wall), dc = Median(draw_cpu);
  const double sw = Median(shuffle_wall), sc = Median(shuffle_cpu);
  std::printf("median of %d rounds          wall ms   cpu ms\n", kRounds);
  std::printf("ShuffledDraw of %d members  %7.1f  %7.1f\n", kMembers, dw * 1e3, dc * 1e3);
  std::printf("std::shuffle of %d members  %7.1f  %7.1f\n", kMembers, sw * 1e3, sc * 1e3);
  std::printf("ratio: %.1fx wall, %.1fx cpu (aim: at most 10x)   [checksum %ld]\n", dw / sw,
              dc / sc, checksum);
  return 0;
}
