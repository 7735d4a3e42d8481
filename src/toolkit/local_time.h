// SPDX-License-Identifier: Apache-2.0
// The local calendar time of a moment, by the system's clock and time zone
// (clock_posix.cpp, clock_win32.cpp). Safe from any thread.
#pragma once

#include <cstdint>
#include <ctime>

namespace xiti {

// The local time of a moment given in seconds since 1970.
std::tm LocalTimeOf(int64_t seconds_since_1970);

}  // namespace xiti
