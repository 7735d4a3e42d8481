// SPDX-License-Identifier: Apache-2.0
// Small helpers that the bank format readers share: lines with their
// numbers, blank trimming, and matching a character in its ASCII or its
// full-width GBK form. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "toolkit/text.h"

namespace xiti::format {

// Removes ASCII blanks, tabs, line breaks and ideographic spaces from both
// ends.
std::string_view Trim(std::string_view t);

// The length of c at t[pos] in its ASCII (1 byte) or full-width (2 bytes)
// form, 0 when neither stands there.
size_t MatchAscii(std::string_view t, size_t pos, char c);

// The upper-case letter A..Z at t[pos] (ASCII or full-width), with its
// length; 0 when none.
size_t MatchLetter(std::string_view t, size_t pos, char* letter);

// Decimal digits at t[pos] (ASCII or full-width): their value and length.
size_t MatchNumber(std::string_view t, size_t pos, int* value);

// Advances pos over blanks (ASCII, tab, line break, ideographic space).
size_t SkipBlanks(std::string_view t, size_t pos);

// True when t[pos] starts with the GBK bytes of word.
inline bool At(std::string_view t, size_t pos, std::string_view word) {
  return t.substr(pos).starts_with(word);
}

}  // namespace xiti::format
