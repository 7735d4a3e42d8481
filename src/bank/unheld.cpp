// SPDX-License-Identifier: Apache-2.0
// Characters of a bank file that GBK cannot hold. Each stands in the GBK
// text as a mark that carries its line and code point:
//   0x1A <line, decimal> 0x1B <code point, lower-case hex> 0x1A
// No file text holds 0x1A (reading stops there), and the mark holds no
// blank, letter A-Z, colon, comma or GIFT special character, so every reader
// reads around it as it reads any other character; the question whose text
// holds one is then skipped, naming the character.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bank/bank_formats.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

constexpr char kMarkEdge = '\x1A';
constexpr char kMarkInner = '\x1B';

// The UTF-8 character at s[pos] (well-formed text) and its code point.
size_t Utf8Char(std::string_view s, size_t pos, char32_t* code) {
  const unsigned char b = static_cast<unsigned char>(s[pos]);
  size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (pos + len > s.size()) len = s.size() - pos;
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
  *code = c;
  return len;
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 (after its byte-order mark) as UTF-8; false when a surrogate
// stands alone. Stops at U+0000, as ToGbk does.
bool Utf16AsUtf8(std::string_view bytes, bool little_endian, std::string* out) {
  auto unit = [&](size_t i) -> char32_t {
    const unsigned char a = static_cast<unsigned char>(bytes[i]);
    const unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
    return little_endian ? (a | (b << 8)) : ((a << 8) | b);
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c == 0) break;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return false;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    AppendUtf8(c, out);
  }
  return true;
}

void AppendMark(size_t line, char32_t code, Text* out) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
  *out += kMarkEdge;
  *out += std::to_string(line);
  *out += kMarkInner;
  *out += hex;
  *out += kMarkEdge;
}

// One line of UTF-8 (without its end) in GBK, every character that GBK
// cannot hold as its mark.
void AppendLine(std::string_view line, size_t number, Text* out) {
  if (std::optional<Text> exact = Utf8ToGbkExact(line)) {
    *out += *exact;
    return;
  }
  for (size_t pos = 0; pos < line.size();) {
    char32_t code = 0;
    const size_t len = Utf8Char(line, pos, &code);
    if (std::optional<Text> one = Utf8ToGbkExact(line.substr(pos, len))) {
      *out += *one;
    } else {
      AppendMark(number, code, out);
    }
    pos += len;
  }
}

}  // namespace

GbkText ToBankGbk(std::string_view bytes, EncodingChoice choice) {
  GbkText read = ToGbk(bytes, choice);
  // A GBK file is taken as it reads (a lone byte and all); only UTF-8 and
  // UTF-16 text can hold characters that GBK cannot.
  if (read.exact || !read.well_formed || read.encoding == Encoding::kGbk) return read;
  std::string utf8;
  if (read.encoding == Encoding::kUtf16Le || read.encoding == Encoding::kUtf16Be) {
    if (!Utf16AsUtf8(bytes.substr(2), read.encoding == Encoding::kUtf16Le, &utf8)) {
      read.well_formed = false;
      return read;
    }
    bytes = utf8;
  } else if (StartsWithUtf8Bom(bytes)) {
    bytes.remove_prefix(kUtf8Bom.size());
  }
  Text gbk;
  gbk.reserve(bytes.size());
  size_t number = 1;
  size_t start = 0;
  for (size_t pos = 0; pos <= bytes.size(); ++pos) {
    if (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n') continue;
    AppendLine(bytes.substr(start, pos - start), number, &gbk);
    if (pos == bytes.size()) break;
    // The line end as it stands: CR LF, LF or CR.
    const size_t end =
        bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1;
    gbk += bytes.substr(pos, end);
    pos += end - 1;
    start = pos + 1;
    ++number;
  }
  read.gbk = std::move(gbk);
  return read;
}

Text GbkOfCharacter(char32_t code, size_t line) {
  std::string utf8;
  AppendUtf8(code, &utf8);
  if (std::optional<Text> gbk = Utf8ToGbkExact(utf8)) return std::move(*gbk);
  Text mark;
  AppendMark(line, code, &mark);
  return mark;
}

std::optional<UnheldCharacter> FirstUnheld(std::string_view gbk) {
  // Only a whole mark counts: a 0x1A byte of a GBK text read as it is (a
  // text that a reader did not stop at) is no mark.
  auto all_of = [](std::string_view part, const char* allowed) {
    return !part.empty() && part.find_first_not_of(allowed) == std::string_view::npos;
  };
  for (size_t at = gbk.find(kMarkEdge); at != std::string_view::npos;
       at = gbk.find(kMarkEdge, at + 1)) {
    const size_t inner = gbk.find(kMarkInner, at + 1);
    const size_t end = gbk.find(kMarkEdge, at + 1);
    if (inner == std::string_view::npos || end == std::string_view::npos || inner > end) continue;
    const std::string_view line = gbk.substr(at + 1, inner - at - 1);
    const std::string_view code = gbk.substr(inner + 1, end - inner - 1);
    if (!all_of(line, "0123456789") || !all_of(code, "0123456789abcdef")) continue;
    UnheldCharacter c;
    c.line = std::strtoul(std::string(line).c_str(), nullptr, 10);
    c.code = static_cast<char32_t>(std::strtoul(std::string(code).c_str(), nullptr, 16));
    return c;
  }
  return std::nullopt;
}

std::string UnheldReason(const UnheldCharacter& c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.code));
  std::string shown;
  AppendUtf8(c.code, &shown);
  return "line " + std::to_string(c.line) + " holds " + code + " (" + shown +
         "), which GBK cannot hold";
}

void SkipUnheld(ReadBank* bank) {
  std::vector<ReadQuestion> kept;
  for (ReadQuestion& q : bank->questions) {
    std::optional<UnheldCharacter> c = FirstUnheld(q.question);
    for (size_t k = 0; !c && k < q.options.size(); ++k) c = FirstUnheld(q.options[k]);
    if (c) {
      bank->skipped.push_back({q.line, UnheldReason(*c)});
    } else {
      kept.push_back(std::move(q));
    }
  }
  bank->questions = std::move(kept);
  std::stable_sort(
      bank->skipped.begin(), bank->skipped.end(),
      [](const SkippedQuestion& a, const SkippedQuestion& b) { return a.line < b.line; });
}

}  // namespace xiti
