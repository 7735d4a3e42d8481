/*
 * Decides whether a file's bytes are GBK or UTF-8, brings them into GBK, and turns GBK back into
 * the bytes of a file being written. ParseEncodingChoice turns the --encoding value into a choice.
 * EncodingOf settles kAuto by first looking for the byte-order mark and then for non-ASCII bytes
 * that form valid UTF-8. ToGbk acts on that decision, strips the mark, and records whether the
 * UTF-8 was well-formed and whether every character had an exact GBK form. FirstLineWithoutGbkForm
 * repeats the same exact conversion one line at a time to find the first line that fails.
 */
#include "cli/encoding.h"

#include "toolkit/codec.h"

namespace xiti::cli {
namespace {

// True for empty input too, so an empty file under auto falls through to GBK.
bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::optional<EncodingChoice> ParseEncodingChoice(std::string_view name) {
  const Text lower = ToLower(name);
  if (lower == "gbk") return EncodingChoice::kGbk;
  if (lower == "utf-8" || lower == "utf8") return EncodingChoice::kUtf8;
  if (lower == "auto") return EncodingChoice::kAuto;
  return std::nullopt;
}

bool StartsWithUtf8Bom(std::string_view bytes) { return bytes.starts_with(kUtf8Bom); }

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
    // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF reach the else branch and fail: these are stray
    // continuation bytes, overlong two-byte leads and leads beyond U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // This length test comes before bytes[i + 1] is read, so a sequence cut off at the end fails
    // without reading past the view; e.g. a lone E4 at the end gives n - i = 1 < 3.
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

Encoding EncodingOf(std::string_view bytes, EncodingChoice choice) {
  switch (choice) {
    case EncodingChoice::kGbk:
      return Encoding::kGbk;
    case EncodingChoice::kUtf8:
      return Encoding::kUtf8;
    case EncodingChoice::kAuto:
      break;
  }
  if (StartsWithUtf8Bom(bytes)) return Encoding::kUtf8;
  return !IsAscii(bytes) && IsValidUtf8(bytes) ? Encoding::kUtf8 : Encoding::kGbk;
}

GbkText ToGbk(std::string_view bytes, EncodingChoice choice) {
  GbkText out;
  out.encoding = EncodingOf(bytes, choice);
  if (out.encoding == Encoding::kGbk) {
    out.gbk = Text(bytes);
    return out;
  }
  // The mark is stripped only after EncodingOf has used it, so well_formed and the conversion see
  // the text alone.
  if (StartsWithUtf8Bom(bytes)) bytes.remove_prefix(kUtf8Bom.size());
  out.well_formed = IsValidUtf8(bytes);
  // When the exact conversion fails, the lossy Utf8ToGbk still gives text, and exact records the
  // loss.
  if (auto exact = Utf8ToGbkExact(bytes)) {
    out.gbk = std::move(*exact);
  } else {
    out.exact = false;
    out.gbk = Utf8ToGbk(bytes);
  }
  return out;
}

size_t FirstLineWithoutGbkForm(std::string_view utf8) {
  if (StartsWithUtf8Bom(utf8)) utf8.remove_prefix(kUtf8Bom.size());
  size_t number = 1;
  while (!utf8.empty()) {
    const size_t end = utf8.find('\n');
    const std::string_view line = utf8.substr(0, end);
    if (!IsValidUtf8(line) || !Utf8ToGbkExact(line)) return number;
    if (end == std::string_view::npos) break;
    utf8.remove_prefix(end + 1);
    ++number;
  }
  return 0;
}

std::optional<std::string> FromGbk(std::string_view gbk, Encoding encoding) {
  // GBK output is the text unchanged; its bytes are not checked on this path.
  if (encoding == Encoding::kGbk) return std::string(gbk);
  return GbkToUtf8Exact(gbk);
}

}  // namespace xiti::cli
