// SPDX-License-Identifier: Apache-2.0
// The byte loop that validating a bank spends its time in: counting the
// fields of a line up to the number that validation needs.
//
// It gives what CountSplit gives (a separator is matched only where a
// character starts), but jumps from one possible match to the next with
// memchr instead of stepping through every character, whatever byte the
// separator starts with, and stops as soon as it reaches its limit. A pure
// function, safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace xiti {

// min(CountSplit(line, separator), limit).
size_t CountFieldsUpTo(std::string_view line, std::string_view separator, size_t limit);

}  // namespace xiti
