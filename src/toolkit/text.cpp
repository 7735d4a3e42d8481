// SPDX-License-Identifier: Apache-2.0
#include "toolkit/text.h"

#include <algorithm>
#include <cstring>

namespace xiti {
namespace {

inline unsigned char Byte(std::string_view t, size_t i) { return static_cast<unsigned char>(t[i]); }

// Any byte of 0x80 or above is taken as the first of a two-byte character; the walks below step
// two bytes from it without looking at the second.
inline bool IsLead(unsigned char b) { return b >= 0x80; }

// Changes only a-z, so in case-blind matching bytes of 0x80 and above must still be equal exactly.
inline unsigned char FoldAscii(unsigned char b) {
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 32) : b;
}

// True when sought stands at offset i of text (the caller made sure it fits).
inline bool MatchAt(std::string_view text, size_t i, std::string_view sought, Case letter_case) {
  if (letter_case == Case::kExact) {
    return std::memcmp(text.data() + i, sought.data(), sought.size()) == 0;
  }
  for (size_t k = 0; k < sought.size(); ++k) {
    if (FoldAscii(Byte(text, i + k)) != FoldAscii(Byte(sought, k))) return false;
  }
  return true;
}

// Walks text by the character rule and calls piece(view) for every member
// that SplitText gives.
template <typename OnPiece>
void ForEachSplit(std::string_view text, std::string_view sep, OnPiece piece) {
  // Empty text gives no pieces at all; an empty separator gives the whole text as one piece.
  if (text.empty()) return;
  if (sep.empty()) {
    piece(text);
    return;
  }
  const size_t n = text.size();
  const size_t m = sep.size();
  const char first = sep[0];
  size_t start = 0;
  if (!IsLead(static_cast<unsigned char>(first))) {
    // Fast path for a separator that starts below 0x80 (CR LF above all).
    // Such a byte never starts a character, and right after any byte below
    // 0x80 the walk stands on a character boundary. So a candidate found by
    // memchr is on a boundary exactly when an even number of bytes of 0x80
    // or above run up to it from the last byte below 0x80, or from a
    // boundary already known.
    size_t known = 0;  // a character boundary
    size_t from = 0;
    while (n - from >= m) {
      const void* hit = std::memchr(text.data() + from, first, n - from - m + 1);
      if (!hit) break;
      const size_t q = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
      size_t k = q;
      while (k > known && IsLead(Byte(text, k - 1))) --k;
      if ((q - k) % 2 == 0 && MatchAt(text, q, sep, Case::kExact)) {
        piece(text.substr(start, q - start));
        start = known = from = q + m;
      } else {
        known = from = q + 1;  // the byte at q ended a character either way
      }
    }
    // Only start < n emits a last piece, so a trailing separator adds no empty piece: "a,b," split
    // by "," gives "a" and "b", while a leading separator does give an empty first piece.
    if (start < n) piece(text.substr(start));
    return;
  }
  // For a separator starting at 0x80 or above, the walk goes character by character and tries a
  // match only at a character start.
  size_t i = 0;
  while (i < n && n - i >= m) {
    const unsigned char b = Byte(text, i);
    if (IsLead(b) && i + 1 == n) break;  // lone first byte ends the walk
    if (text[i] == first && MatchAt(text, i, sep, Case::kExact)) {
      piece(text.substr(start, i - start));
      i += m;
      start = i;
      continue;
    }
    i += IsLead(b) ? 2 : 1;
  }
  if (start < n) piece(text.substr(start));
}

}  // namespace

int32_t TextLength(std::string_view t) { return static_cast<int32_t>(t.size()); }

int CompareText(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // char_traits<char>::compare is memcmp: unsigned
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TextList SplitText(std::string_view text, std::string_view sep) {
  TextList out;
  ForEachSplit(text, sep, [&](std::string_view p) { out.emplace_back(p); });
  return out;
}

std::vector<std::string_view> SplitTextViews(std::string_view text, std::string_view sep) {
  std::vector<std::string_view> out;
  out.reserve(CountSplit(text, sep));  // one exact allocation for large texts
  ForEachSplit(text, sep, [&](std::string_view p) { out.push_back(p); });
  return out;
}

namespace {

// A line ends at CR, LF or CR LF taken as one break; "a\r\n\nb" gives "a", "" and "b", and a final
// break adds no empty line.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine on_line) {
  const char* const data = text.data();
  const size_t n = text.size();
  size_t start = 0;
  size_t i = 0;
  while (i < n) {
    const char c = data[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    on_line(text.substr(start, i - start));
    i += (c == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < n) on_line(text.substr(start));
}

}  // namespace

std::vector<std::string_view> SplitLineViews(std::string_view text) {
  // The first pass only counts the lines so the vector is reserved exactly before the second pass
  // fills it.
  size_t count = 0;
  ForEachLine(text, [&](std::string_view) { ++count; });
  std::vector<std::string_view> out;
  out.reserve(count);
  ForEachLine(text, [&](std::string_view line) { out.push_back(line); });
  return out;
}

TextList SplitLines(std::string_view text) {
  TextList out;
  ForEachLine(text, [&](std::string_view line) { out.emplace_back(line); });
  return out;
}

size_t CountSplit(std::string_view text, std::string_view sep) {
  size_t count = 0;
  ForEachSplit(text, sep, [&](std::string_view) { ++count; });
  return count;
}

int32_t FindSubtext(std::string_view text, std::string_view sought, int32_t start,
                    Case letter_case) {
  const size_t n = text.size();
  // start is 1-based and anything below 2 searches from the first byte. Example: "abcabc", "c",
  // start 4: off=3, the match at index 5 gives 6.
  const size_t off = start > 1 ? static_cast<size_t>(start) - 1 : 0;
  if (off >= n) return -1;
  if (sought.empty()) return 1;
  const size_t m = sought.size();
  size_t i = off;
  // Matches are tried only at character starts, so sought cannot match from the second byte of a
  // character; -1 when none is found.
  while (i < n && n - i >= m) {
    const unsigned char b = Byte(text, i);
    if (IsLead(b) && i + 1 == n) break;
    if (MatchAt(text, i, sought, letter_case)) return static_cast<int32_t>(i + 1);
    i += IsLead(b) ? 2 : 1;
  }
  return -1;
}

// Walks forward over the whole text keeping the last match, so overlapping matches count: "aaa"
// searched for "aa" gives 2.
int32_t FindSubtextReverse(std::string_view text, std::string_view sought) {
  const size_t n = text.size();
  if (n == 0) return -1;
  if (sought.empty()) return 1;
  const size_t m = sought.size();
  int32_t last = -1;
  size_t i = 0;
  while (i < n && n - i >= m) {
    const unsigned char b = Byte(text, i);
    if (IsLead(b) && i + 1 == n) break;
    if (MatchAt(text, i, sought, Case::kExact)) last = static_cast<int32_t>(i + 1);
    i += IsLead(b) ? 2 : 1;
  }
  return last;
}

Text MidText(std::string_view text, int32_t start, int32_t length) {
  const int64_t n = static_cast<int64_t>(text.size());
  // start is 1-based; a start outside the text or a length of 0 or less gives empty text, and a
  // length past the end is cut by substr: "abcde", 4, 10 gives "de".
  if (start < 1 || start > n || length <= 0) return Text();
  return Text(text.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(length)));
}

Text RightText(std::string_view text, int32_t n) {
  if (n <= 0) return Text();
  // n counts bytes, not characters, and is capped at the text's size.
  const size_t k = std::min(static_cast<size_t>(n), text.size());
  return Text(text.substr(text.size() - k));
}

Text ReplaceSubtext(std::string_view text, std::string_view old_text, std::string_view new_text,
                    int32_t start, int32_t count, Case letter_case) {
  const size_t n = text.size();
  const size_t off = start > 1 ? static_cast<size_t>(start) - 1 : 0;
  // The text comes back unchanged for these cases; a negative count has no limit.
  if (text.empty() || old_text.empty() || off >= n || count == 0) {
    return Text(text);
  }
  const size_t m = old_text.size();
  Text out;
  out.reserve(n);
  // Bytes before start are copied without being searched.
  out.append(text.substr(0, off));
  int64_t done = 0;
  size_t i = off;
  while (i < n) {
    const unsigned char b = Byte(text, i);
    if (IsLead(b) && i + 1 == n) {  // the scan reached a lone first byte
      // Setting i to n makes the tail append below skip it, so a lone last byte of 0x80 or above
      // is dropped from the result.
      i = n;
      break;
    }
    if (n - i >= m && MatchAt(text, i, old_text, letter_case)) {
      out.append(new_text);
      i += m;
      // Once count replacements are made the loop stops and the rest is copied as it is below.
      if (count > 0 && ++done >= count) break;
      continue;
    }
    const size_t step = IsLead(b) ? 2 : 1;
    // The whole character is copied at once, so no match is tried at its second byte.
    out.append(text.substr(i, step));
    i += step;
  }
  if (i < n) out.append(text.substr(i));
  return out;
}

namespace {

template <typename Map>
Text MapAsciiBytes(std::string_view t, Map map) {
  Text out(t);
  const size_t n = out.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(out[i]);
    if (IsLead(b)) {
      i += 2;  // both bytes of a two-byte character stay; a lone byte too
      continue;
    }
    out[i] = static_cast<char>(map(b));
    ++i;
  }
  return out;
}

}  // namespace

Text ToUpper(std::string_view t) {
  return MapAsciiBytes(t, [](unsigned char b) { return FoldAscii(b); });
}

Text ToLower(std::string_view t) {
  return MapAsciiBytes(t, [](unsigned char b) {
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
  });
}

// Maps a few two-byte pairs to one byte: A1 A1 to space, A1 AB to '~', A1 EE or A1 EF to '*', and
// A3 followed by A1..FE to the second byte minus 0x80, so A3 B1 becomes 0x31, '1'; other pairs
// stay.
Text ToHalfWidth(std::string_view t) {
  Text out;
  out.reserve(t.size());
  const size_t n = t.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char f = Byte(t, i);
    if (!IsLead(f)) {
      out.push_back(static_cast<char>(f));
      ++i;
      continue;
    }
    if (i + 1 == n) break;  // a cut text loses its lone first byte
    const unsigned char s = Byte(t, i + 1);
    if (f == 0xA1 && s == 0xA1) {
      out.push_back(' ');
    } else if (f == 0xA1 && s == 0xAB) {
      out.push_back('~');
    } else if (f == 0xA1 && (s == 0xEE || s == 0xEF)) {
      out.push_back('*');
    } else if (f == 0xA3 && s >= 0xA1 && s <= 0xFE) {
      out.push_back(static_cast<char>(s - 0x80));
    } else {
      out.push_back(static_cast<char>(f));
      out.push_back(static_cast<char>(s));
    }
    i += 2;
  }
  return out;
}

namespace {

// Which one-byte characters are blanks to trim.
enum class Blanks { kSpaces, kSpacesAndTabs };

// The leading scan skips blanks, and the pair A1 A1, from the start; the trailing scan walks on by
// characters keeping the end of the last non-blank one, so a blank pair is never mistaken for a
// second byte. "  ab " gives i=2, last_end=4, "ab".
Text Trim(std::string_view t, Blanks blanks) {
  const auto one_byte_blank = [blanks](unsigned char b) {
    return b == 0x20 || (b == '\t' && blanks == Blanks::kSpacesAndTabs);
  };
  const size_t n = t.size();
  size_t i = 0;
  while (i < n) {
    if (one_byte_blank(Byte(t, i))) {
      ++i;
    } else if (i + 1 < n && Byte(t, i) == 0xA1 && Byte(t, i + 1) == 0xA1) {
      i += 2;
    } else {
      break;
    }
  }
  size_t last_end = i;
  size_t j = i;
  while (j < n) {
    const unsigned char b = Byte(t, j);
    bool blank;
    if (IsLead(b)) {
      if (j + 1 == n) break;  // lone first byte at the end is dropped
      blank = b == 0xA1 && Byte(t, j + 1) == 0xA1;
      j += 2;
    } else {
      blank = one_byte_blank(b);
      ++j;
    }
    if (!blank) last_end = j;
  }
  return Text(t.substr(i, last_end - i));
}

}  // namespace

Text TrimBoth(std::string_view t) { return Trim(t, Blanks::kSpaces); }

Text TrimBlanks(std::string_view t) { return Trim(t, Blanks::kSpacesAndTabs); }

Text NumberToText(int32_t i) { return std::to_string(i); }

// Works on the half-width form, so two-byte digits count; skips leading whitespace, takes one sign
// and the digits that follow, and stops at the first other byte; no digits gives 0.
int32_t TextToInt(std::string_view t) {
  const Text h = ToHalfWidth(t);
  size_t i = 0;
  const size_t n = h.size();
  while (i < n && (h[i] == ' ' || h[i] == '\t' || h[i] == '\n' || h[i] == '\v' || h[i] == '\f' ||
                   h[i] == '\r')) {
    ++i;
  }
  bool negative = false;
  if (i < n && (h[i] == '+' || h[i] == '-')) {
    negative = h[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  while (i < n && h[i] >= '0' && h[i] <= '9') {
    value = value * 10u + static_cast<uint32_t>(h[i] - '0');
    ++i;
  }
  // The value is built unsigned and negated there, so "-2147483648" comes out as the least
  // int32_t, and longer numbers wrap modulo 2^32.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

Text Spaces(int32_t n) { return n <= 0 ? Text() : Text(static_cast<size_t>(n), ' '); }

// Example: "x[ab]y" with "[" and "]": a=2, m=1, rest is "ab]y", b=3, and the result is "ab".
Text TextBetween(std::string_view text, std::string_view start_marker,
                 std::string_view end_marker) {
  const int32_t length = TextLength(text);
  const int32_t a = FindSubtext(text, start_marker);
  const int32_t m = TextLength(start_marker);
  const Text rest = MidText(text, a + m, length);
  const int32_t b = FindSubtext(rest, end_marker);
  return MidText(rest, 1, b - 1);
}

ByteBuffer TextToBytes(std::string_view t) { return ByteBuffer(t); }

Text BytesToText(std::string_view b) {
  // The text ends at the first zero byte, if there is one.
  const size_t z = b.find('\0');
  return Text(z == std::string_view::npos ? b : b.substr(0, z));
}

int32_t BytesLength(std::string_view b) { return static_cast<int32_t>(b.size()); }

int32_t FindBytes(std::string_view data, std::string_view sought) {
  // An empty sought gives -1 here, and the search is byte by byte with no character rule.
  if (sought.empty() || sought.size() > data.size()) return -1;
  const size_t p = data.find(sought);
  return p == std::string_view::npos ? -1 : static_cast<int32_t>(p + 1);
}

ByteBuffer BytesLeft(std::string_view data, int32_t n) {
  // n of 0 or less gives an empty buffer; a larger n is capped at the data's size.
  const size_t k = n <= 0 ? 0 : std::min(static_cast<size_t>(n), data.size());
  return ByteBuffer(data.substr(0, k));
}

ByteBuffer BytesRight(std::string_view data, int32_t n) {
  const size_t k = n <= 0 ? 0 : std::min(static_cast<size_t>(n), data.size());
  return ByteBuffer(data.substr(data.size() - k));
}

}  // namespace xiti
