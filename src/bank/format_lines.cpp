// SPDX-License-Identifier: Apache-2.0
#include "bank/format_lines.h"

namespace xiti::format {

namespace {
// These helpers scan GBK bytes and treat the ideographic space and the full-width forms as
// two-byte equals of their ASCII counterparts. Trim uses SkipBlanks for the front and checks the
// back by hand, while MatchLetter and MatchNumber are built on MatchAscii.
constexpr std::string_view kIdeographicSpace = "\xA1\xA1";
}

size_t SkipBlanks(std::string_view t, size_t pos) {
  while (pos < t.size()) {
    if (t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\r' || t[pos] == '\n') {
      ++pos;
    } else if (At(t, pos, kIdeographicSpace)) {
      pos += 2;
    } else {
      break;
    }
  }
  return pos;
}

std::string_view Trim(std::string_view t) {
  t = t.substr(SkipBlanks(t, 0));
  while (!t.empty()) {
    if (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n') {
      t.remove_suffix(1);
    } else if (t.size() >= 2 && t.ends_with(kIdeographicSpace)) {
      // The two bytes must form one character: count the high bytes before.
      size_t high = 0;
      // Counts the high bytes just before the final pair. An odd count means the pair's first byte
      // ends an earlier character, so the pair is not one space and trimming stops; with three
      // high bytes before it, the pair stays.
      while (high < t.size() - 2 && static_cast<unsigned char>(t[t.size() - 3 - high]) >= 0x80) {
        ++high;
      }
      if (high % 2 != 0) break;
      t.remove_suffix(2);
    } else {
      break;
    }
  }
  return t;
}

size_t MatchAscii(std::string_view t, size_t pos, char c) {
  if (pos < t.size() && t[pos] == c) return 1;
  // The two-byte full-width form built from c; only ASCII c is passed here.
  const char full[2] = {'\xA3', static_cast<char>(static_cast<unsigned char>(c) + 0x80)};
  if (At(t, pos, std::string_view(full, 2))) return 2;
  return 0;
}

size_t MatchLetter(std::string_view t, size_t pos, char* letter) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (const size_t n = MatchAscii(t, pos, c)) {
      *letter = c;
      return n;
    }
  }
  return 0;
}

size_t MatchNumber(std::string_view t, size_t pos, int* value) {
  size_t start = pos;
  int v = 0;
  while (pos < t.size()) {
    size_t n = 0;
    // Tries each digit in turn; at most one of them can match at pos.
    for (char d = '0'; d <= '9' && n == 0; ++d) {
      n = MatchAscii(t, pos, d);
      if (n) v = v * 10 + (d - '0');
    }
    // The value stops growing once it passes 100000, which keeps a long run of digits within int;
    // no digit at pos gives a length of 0 and a value of 0.
    if (n == 0 || v > 100000) break;
    pos += n;
  }
  *value = v;
  return pos - start;
}

}  // namespace xiti::format
