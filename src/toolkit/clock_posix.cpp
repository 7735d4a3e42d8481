// SPDX-License-Identifier: Apache-2.0
// The millisecond clock on Linux: the coarse monotonic clock, kept as 32 bits
// that wrap like a tick count.
//
// The coarse clock moves in steps of the kernel's tick (1 to 10 ms), much as
// the Windows tick count moves in steps of 10 to 16 ms; nothing here needs a
// finer clock. It is read without asking the hardware timer, which makes it
// several times cheaper: the shuffled draw reads it before every pick.
#include <time.h>

#include "toolkit/local_time.h"
#include "toolkit/random.h"

namespace xiti {

uint32_t SystemClock::NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  const uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

std::tm LocalTimeOf(int64_t seconds_since_1970) {
  const time_t seconds = static_cast<time_t>(seconds_since_1970);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace xiti
