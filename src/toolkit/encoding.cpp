// SPDX-License-Identifier: Apache-2.0
#include "toolkit/encoding.h"

#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

// Empty input also counts as ASCII. EncodingOf relies on this, so an empty or pure-ASCII file
// reads as GBK under auto.
bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// These are the first two bytes of a UTF-16 file. The text after them is read in the byte order
// that the mark names.
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// Encodes one code point in one to four bytes, chosen by its size. For example, U+6C34 is at least
// 0x800 and below 0x10000, so it takes three bytes: 0xE6, 0xB0, 0xB4.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// UTF-16 (without its mark) as UTF-8, up to a U+0000. An odd last byte or a
// lone surrogate becomes U+FFFD and clears well_formed.
std::string Utf16ToUtf8(std::string_view bytes, bool little_endian, bool& well_formed) {
  // Builds the 16-bit unit that starts at byte i in the chosen byte order. Callers keep i + 1
  // inside bytes.
  auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return little_endian ? (a | (b << 8)) : ((a << 8) | b);
  };
  std::string out;
  // One unit gives at most three UTF-8 bytes, and a pair of units gives four. So 1.5 times the
  // input size covers the output.
  out.reserve(bytes.size() * 3 / 2);
  size_t i = 0;
  // The loop steps one unit at a time. The test i + 1 < size stops before an odd last byte, which
  // is handled after the loop.
  for (; i + 1 < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    // A zero unit ends the text, just as a zero byte ends a GBK text. Anything after it is
    // dropped.
    if (cp == 0) return out;
    // A high surrogate followed by a low one forms one code point. For example, D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i skips the second unit.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      well_formed = false;
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  // A byte left over here means the input has an odd length.
  if (i < bytes.size()) {
    well_formed = false;
    AppendUtf8(out, 0xFFFD);
  }
  return out;
}

// Takes each sequence length from the lead byte and folds in the low six bits of each later byte.
// Code points from U+10000 up become a surrogate pair, so U+1F600 is written as D83D then DE00. A
// sequence cut at the end keeps only the bits it has.
std::string Utf8ToUtf16(std::string_view utf8, bool little_endian) {
  std::string out;
  auto put = [&](uint32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out.push_back(little_endian ? lo : hi);
    out.push_back(little_endian ? hi : lo);
  };
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte sets the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
    // otherwise four.
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += len;
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

}  // namespace

// The return after the switch is reached only for a value outside the enum.
const char* EncodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kGbk:
      return "GBK";
    case Encoding::kUtf8:
      return "UTF-8";
    case Encoding::kUtf16Le:
      return "UTF-16 LE";
    case Encoding::kUtf16Be:
      return "UTF-16 BE";
  }
  return "GBK";
}

// The name is compared after ToLower, so "UTF8" matches. Nothing is trimmed, so "auto " with a
// trailing space does not match.
std::optional<EncodingChoice> ParseEncodingChoice(std::string_view name) {
  const Text lower = ToLower(name);
  if (lower == "gbk") return EncodingChoice::kGbk;
  if (lower == "utf-8" || lower == "utf8") return EncodingChoice::kUtf8;
  if (lower == "auto") return EncodingChoice::kAuto;
  return std::nullopt;
}

bool StartsWithUtf8Bom(std::string_view bytes) { return bytes.starts_with(kUtf8Bom); }

// Walks the input one sequence at a time and returns false at the first bad lead byte, cut
// sequence or bad continuation byte.
bool IsValidUtf8(std::string_view bytes) {
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    // The range the second byte must fall in, which rules out overlong
    // forms, surrogates and code points above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // The lead bytes C0 and C1 could only start overlong two-byte forms, so the two-byte range
    // begins at C2. F5 and above fall through to the else branch and are rejected.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      // E0 needs a second byte of at least A0, or the form is overlong. ED needs one of at most
      // 9F, or it encodes a surrogate. F0 and F4 bound four-byte forms to U+10000 through U+10FFFF
      // the same way.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // Checked before any later byte is read, so a sequence cut at the end never reads past n.
    if (n - i < len) return false;
    const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < lo || second > hi) return false;
    for (size_t k = 2; k < len; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

// UTF-16 marks are checked first, so they win over any choice. Only auto goes on to look at the
// bytes themselves.
Encoding EncodingOf(std::string_view bytes, EncodingChoice choice) {
  if (bytes.starts_with(kUtf16LeBom)) return Encoding::kUtf16Le;
  if (bytes.starts_with(kUtf16BeBom)) return Encoding::kUtf16Be;
  switch (choice) {
    case EncodingChoice::kGbk:
      return Encoding::kGbk;
    case EncodingChoice::kUtf8:
      return Encoding::kUtf8;
    case EncodingChoice::kAuto:
      break;
  }
  if (StartsWithUtf8Bom(bytes)) return Encoding::kUtf8;
  // Valid UTF-8 with at least one non-ASCII byte reads as UTF-8. A single bad byte sends the whole
  // file to GBK.
  return !IsAscii(bytes) && IsValidUtf8(bytes) ? Encoding::kUtf8 : Encoding::kGbk;
}

// The result starts with well_formed and exact true and bad_line 0. GBK input returns with those
// values and a copy of the bytes.
GbkText ToGbk(std::string_view bytes, EncodingChoice choice) {
  GbkText out;
  out.encoding = EncodingOf(bytes, choice);
  if (out.encoding == Encoding::kGbk) {
    out.gbk = Text(bytes);
    return out;
  }
  std::string utf16_text;
  if (out.encoding == Encoding::kUtf16Le || out.encoding == Encoding::kUtf16Be) {
    // Drops the two-byte mark and decodes to UTF-8 in utf16_text. bytes is then pointed at
    // utf16_text, so the shared conversion below runs on UTF-8; utf16_text must outlive that use.
    bytes.remove_prefix(2);
    utf16_text = Utf16ToUtf8(bytes, out.encoding == Encoding::kUtf16Le, out.well_formed);
    bytes = utf16_text;
  } else {
    if (StartsWithUtf8Bom(bytes)) bytes.remove_prefix(kUtf8Bom.size());
    out.well_formed = IsValidUtf8(bytes);
  }
  // The exact conversion is used only when the input is also well-formed. Otherwise the text is
  // converted with "?" for anything that has no GBK form, and the first bad line is recorded.
  if (auto exact = Utf8ToGbkExact(bytes); exact && out.well_formed) {
    out.gbk = std::move(*exact);
  } else {
    out.exact = false;
    out.gbk = Utf8ToGbk(bytes);
    out.bad_line = FirstLineWithoutGbkForm(bytes);
  }
  return out;
}

// The encoding is checked before anything moves. GBK bytes are moved in without a copy; any other
// input goes through ToGbk on a view, so the result matches ToGbk.
GbkText MoveToGbk(Text bytes, EncodingChoice choice) {
  if (EncodingOf(bytes, choice) != Encoding::kGbk) return ToGbk(std::string_view(bytes), choice);
  GbkText out;
  out.gbk = std::move(bytes);
  return out;
}

// Skips a leading UTF-8 mark, then counts lines from 1 and returns the first line that is not
// valid UTF-8 or has no exact GBK form. For example, "a\nb\r\nc😀\nd" gives 3.
size_t FirstLineWithoutGbkForm(std::string_view utf8) {
  if (StartsWithUtf8Bom(utf8)) utf8.remove_prefix(kUtf8Bom.size());
  size_t number = 0;
  for (const std::string_view line : SplitLineViews(utf8)) {
    ++number;
    if (!IsValidUtf8(line) || !Utf8ToGbkExact(line)) return number;
  }
  return 0;
}

// GBK comes back unchanged. Every other encoding goes through an exact GBK-to-UTF-8 conversion,
// and a failure there gives nullopt for UTF-16 as well.
std::optional<std::string> FromGbk(std::string_view gbk, Encoding encoding) {
  if (encoding == Encoding::kGbk) return std::string(gbk);
  std::optional<std::string> utf8 = GbkToUtf8Exact(gbk);
  if (!utf8 || encoding == Encoding::kUtf8) return utf8;
  return Utf8ToUtf16(*utf8, encoding == Encoding::kUtf16Le);
}

// For GBK the report simply goes in front. For the other encodings the sheet's mark is kept only
// if stored starts with it; the mark is written once, then the converted report, then the rest.
std::string ReportInFront(std::string_view gbk_report, std::string_view stored, Encoding encoding) {
  std::string_view mark;
  switch (encoding) {
    case Encoding::kGbk:
      return Concat(gbk_report, stored);
    case Encoding::kUtf8:
      if (StartsWithUtf8Bom(stored)) mark = kUtf8Bom;
      break;
    case Encoding::kUtf16Le:
      if (stored.starts_with(kUtf16LeBom)) mark = kUtf16LeBom;
      break;
    case Encoding::kUtf16Be:
      if (stored.starts_with(kUtf16BeBom)) mark = kUtf16BeBom;
      break;
  }
  // Steps past the mark, so it is not written a second time after the report.
  stored.remove_prefix(mark.size());
  // The report is made of GBK texts of this program: it always converts.
  const std::string report = FromGbk(gbk_report, encoding).value_or(std::string());
  return Concat(mark, report, stored);
}

// ReadAllText stops at a zero byte or 0x1A, and UTF-16 text is full of zero bytes. So a file that
// starts with a UTF-16 mark is rewound and read again without the cut.
std::optional<std::string> ReadTextFileBytes(std::string_view gbk_path) {
  const FileHandle handle = OpenDiskFile(gbk_path, OpenMode::kRead, Share::kReadWrite);
  if (handle == 0) return std::nullopt;
  std::string bytes = ReadAllText(handle);
  if (bytes.starts_with(kUtf16LeBom) || bytes.starts_with(kUtf16BeBom)) {
    SeekToStart(handle);
    bytes = ReadAllBytes(handle);
  }
  CloseFile(handle);
  return bytes;
}

// Gives the same cut as ReadTextFileBytes for a buffer that was already read whole.
std::string_view TextFileContent(std::string_view stored) {
  if (stored.starts_with(kUtf16LeBom) || stored.starts_with(kUtf16BeBom)) return stored;
  return TextOfBytes(stored);
}

// The encoding is judged from the text ReadAllText gave. GBK text is moved in and UTF-8 text is
// converted as given. UTF-16 is read again from gbk_path, because text stops at its first zero
// byte; if that read fails, text is used instead.
GbkText DecodeTextFile(std::string_view gbk_path, Text text) {
  const Encoding encoding = EncodingOf(text, EncodingChoice::kAuto);
  if (encoding == Encoding::kGbk) {
    GbkText out;
    out.gbk = std::move(text);
    return out;
  }
  if (encoding == Encoding::kUtf8) return ToGbk(text, EncodingChoice::kAuto);
  return ToGbk(ReadTextFileBytes(gbk_path).value_or(text), EncodingChoice::kAuto);
}

}  // namespace xiti
