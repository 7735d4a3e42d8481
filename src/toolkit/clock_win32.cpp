// SPDX-License-Identifier: Apache-2.0
// The millisecond clock on Windows: the tick count, 32 bits that wrap.
#include <windows.h>

#include "toolkit/local_time.h"
#include "toolkit/random.h"

namespace xiti {

uint32_t SystemClock::NowMs() { return static_cast<uint32_t>(GetTickCount()); }

std::tm LocalTimeOf(int64_t seconds_since_1970) {
  const __time64_t seconds = static_cast<__time64_t>(seconds_since_1970);
  std::tm local{};
  _localtime64_s(&local, &seconds);
  return local;
}

}  // namespace xiti
