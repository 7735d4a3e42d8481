// SPDX-License-Identifier: Apache-2.0
// The shuffled draw: a random permutation of a list of integers, drawn member
// by member with the generator reseeded from the clock before every pick.
//
// The picks are those of repeatedly removing the r-th remaining member; the
// remaining members are kept in a bit set under an index of counts with a
// fan-out of 64, so a draw of n members costs O(n log n) with few, short
// steps per pick. Uses the calling thread's generator; safe from any thread.
#pragma once

#include "toolkit/random.h"
#include "toolkit/text.h"

namespace xiti {

// redraw: each pick uses the last of r further draws (r being the first draw)
// instead of the first draw after the reseed.
IntList ShuffledDraw(const IntList& source, bool redraw, Clock& clock);

// The list from, from + 1, ..., to (empty when to < from).
IntList Sequence(int32_t from, int32_t to);

}  // namespace xiti
