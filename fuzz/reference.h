// SPDX-License-Identifier: Apache-2.0
// Deliberately plain versions of a few core operations, written for clarity
// and not for speed, that the fuzz targets compare the real ones against.
//
// Pure functions; safe from any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xiti::fuzz {

// Whether s stands in t at byte offset i (fold: ASCII letters match either case).
inline bool At(std::string_view t, size_t i, std::string_view s, bool fold) {
  if (i + s.size() > t.size()) return false;
  for (size_t k = 0; k < s.size(); ++k) {
    unsigned char a = t[i + k], c = s[k];
    if (fold) {
      if (a >= 'a' && a <= 'z') a -= 32;
      if (c >= 'a' && c <= 'z') c -= 32;
    }
    if (a != c) return false;
  }
  return true;
}

// The character walk in its plainest form: from offset i, a byte of 0x80 or
// above steps two bytes; a lone first byte at the end stops the walk.
// visit(i) gives how many bytes it consumed (0: step over the character) or
// -1 to stop. Gives where the walk stopped (t.size() + 1 for a lone byte).
template <typename Visit>
size_t Walk(std::string_view t, size_t i, Visit visit) {
  while (i < t.size()) {
    const bool lead = static_cast<unsigned char>(t[i]) >= 0x80;
    if (lead && i + 1 == t.size()) return t.size() + 1;  // lone byte reached
    const long used = visit(i);
    if (used < 0) return i;
    i += used > 0 ? static_cast<size_t>(used) : (lead ? 2 : 1);
  }
  return t.size();
}

// Split at separators found on character boundaries: no member for an empty
// text, the whole text for an empty separator, none for a trailing separator.
// The lines of a file's text: CR LF, a lone LF and a lone CR each end one;
// a line end at the very end adds no empty line.
inline std::vector<std::string> RefLines(std::string_view t) {
  std::vector<std::string> out;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r' || t[i] == '\n') {
      out.push_back(line);
      line.clear();
      open = false;
      if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    } else {
      line += t[i];
      open = true;
    }
  }
  if (open) out.push_back(line);
  return out;
}

inline std::vector<std::string> RefSplit(std::string_view t, std::string_view sep) {
  std::vector<std::string> out;
  if (t.empty()) return out;
  if (sep.empty()) return {std::string(t)};
  size_t start = 0;
  Walk(t, 0, [&](size_t i) -> long {
    if (!At(t, i, sep, false)) return 0;
    out.emplace_back(t.substr(start, i - start));
    start = i + sep.size();
    return static_cast<long>(sep.size());
  });
  if (start < t.size()) out.emplace_back(t.substr(start));
  return out;
}

// A file's bytes as whole-file text reading gives them: up to the first zero
// byte or 0x1A, stepping over two-byte characters; a first byte followed by
// a zero byte is dropped as well. A first byte at the very end is kept.
inline std::string RefReadText(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = bytes[i];
    if (b == 0x00 || b == 0x1A) break;
    if (b >= 0x80) {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\0') break;
      i += 2;
    } else {
      ++i;
    }
  }
  return std::string(bytes.substr(0, std::min(i, bytes.size())));
}

}  // namespace xiti::fuzz
