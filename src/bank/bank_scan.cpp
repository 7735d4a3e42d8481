// SPDX-License-Identifier: Apache-2.0
#include "bank/bank_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace xiti {
namespace {

// True when the bytes after at[0] continue the separator (its first byte
// is known to match). Separators are short: a plain loop beats a call.
inline bool RestMatches(const unsigned char* at, std::string_view separator) {
  for (size_t k = 1; k < separator.size(); ++k) {
    if (at[k] != static_cast<unsigned char>(separator[k])) return false;
  }
  return true;
}

// The number of bytes of 0x80 and above that stand right before p, counting
// back no further than anchor. Eight bytes are looked at in one step where
// the text allows it: a run of Chinese characters is the common case.
inline size_t HighRunBefore(const unsigned char* bytes, size_t p, size_t anchor) {
  size_t q = p;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    while (q >= 8 && q - 8 >= anchor) {
      uint64_t word;  // bytes q-8 .. q-1; byte q-1 is the most significant
      std::memcpy(&word, bytes + q - 8, 8);
      const uint64_t low_bytes = ~word & kHighs;  // the high bit of each byte below 0x80
      if (low_bytes != 0) return p - q + static_cast<size_t>(std::countl_zero(low_bytes)) / 8;
      q -= 8;
    }
  }
  while (q > anchor && bytes[q - 1] >= 0x80) --q;
  return p - q;
}

// Calls piece(view) for each member that SplitText(text, separator) gives,
// in order, until piece returns false.
//
// A separator counts only where a character starts. Instead of walking the
// text character by character, the loop jumps to the next byte equal to the
// separator's first byte and decides there whether a character starts: going
// back from the candidate over the bytes of 0x80 and above, it stops at a
// byte below 0x80 (which always ends a character) or at the anchor, a place
// known to start one; the candidate starts a character when that run of high
// bytes is even. Each candidate whose bytes match moves the anchor past it,
// so each byte is looked back at a bounded number of times and the scan
// stays linear.
template <typename OnPiece>
void ScanSplit(std::string_view text, std::string_view separator, OnPiece piece) {
  if (text.empty()) return;
  if (separator.empty()) {
    piece(text);
    return;
  }
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const size_t m = separator.size();
  const unsigned char first = static_cast<unsigned char>(separator[0]);
  size_t start = 0;   // where the current member begins
  size_t anchor = 0;  // a place where a character is known to start
  size_t from = 0;    // where the search for the next match goes on
  while (m <= n - from) {
    const void* hit = std::memchr(bytes + from, first, n - from - m + 1);
    if (hit == nullptr) break;
    const size_t p = static_cast<size_t>(static_cast<const unsigned char*>(hit) - bytes);
    if (!RestMatches(bytes + p, separator)) {
      from = p + 1;
      continue;
    }
    if (HighRunBefore(bytes, p, anchor) % 2 != 0) {  // p is the second byte of a character
      anchor = from = p + 1;
      continue;
    }
    // A first byte alone at the very end is no character and matches nothing.
    if (p + 1 == n && bytes[p] >= 0x80) break;
    if (!piece(text.substr(start, p - start))) return;
    start = anchor = from = p + m;
  }
  if (start < n) piece(text.substr(start));
}

}  // namespace

size_t CountFieldsUpTo(std::string_view line, std::string_view separator, size_t limit) {
  if (limit == 0) return 0;
  size_t count = 0;
  ScanSplit(line, separator, [&](std::string_view) { return ++count < limit; });
  return count;
}

}  // namespace xiti
