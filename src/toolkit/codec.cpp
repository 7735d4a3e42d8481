// SPDX-License-Identifier: Apache-2.0
#include "toolkit/codec.h"

#include <algorithm>

#include "toolkit/codec_os.h"

namespace xiti {
namespace {

// Windows' code page 936 maps GBK's user-defined areas (and the byte 0xFF)
// to private-use characters, which glibc's GBK refuses. The one rule of both
// builds: no private-use character crosses the boundary, either way.
bool HasPrivateUse(std::string_view utf8) {
  // U+E000..U+F8FF is EE xx xx and EF 80..A3 xx in UTF-8.
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b == 0xEE) return true;
    if (b == 0xEF && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0xA3) {
      return true;
    }
  }
  return false;
}

bool Decode(std::string_view gbk, std::string* utf8) {
  // ASCII reads the same in both, without a converter opened for it (names
  // and codes of a class's typed rows, one after another).
  if (std::all_of(gbk.begin(), gbk.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    utf8->assign(gbk);
    return true;
  }
  utf8->clear();
  return os::GbkToUtf8Strict(gbk, utf8) && !HasPrivateUse(*utf8);
}

bool Encode(std::string_view utf8, std::string* gbk) {
  gbk->clear();
  return !HasPrivateUse(utf8) && os::Utf8ToGbkStrict(utf8, gbk);
}

// Length of the UTF-8 sequence that starts rest (1 for a malformed byte).
size_t Utf8SequenceLength(std::string_view rest) {
  const unsigned char b = static_cast<unsigned char>(rest[0]);
  size_t len = 1;
  if (b >= 0xF0 && b <= 0xF4)
    len = 4;
  else if (b >= 0xE0)
    len = 3;
  else if (b >= 0xC2 && b < 0xE0)
    len = 2;
  else
    return 1;
  if (len > rest.size()) return 1;
  for (size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80) return 1;
  }
  return len;
}

}  // namespace

Text Utf8ToGbk(std::string_view utf8) {
  Text out;
  if (Encode(utf8, &out)) return out;
  // Character by character: what GBK cannot hold becomes "?".
  out.clear();
  std::string piece;
  for (size_t i = 0; i < utf8.size();) {
    const size_t len = Utf8SequenceLength(utf8.substr(i));
    out += Encode(utf8.substr(i, len), &piece) ? piece : std::string("?");
    i += len;
  }
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  if (Decode(gbk, &out)) return out;
  // Character by character: a byte that starts no valid character becomes
  // U+FFFD and only that byte is dropped, so an ASCII byte after a bad lead
  // byte survives.
  out.clear();
  std::string piece;
  for (size_t i = 0; i < gbk.size();) {
    const unsigned char b = static_cast<unsigned char>(gbk[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
    } else if (i + 1 < gbk.size() && Decode(gbk.substr(i, 2), &piece)) {
      out += piece;
      i += 2;
    } else if (Decode(gbk.substr(i, 1), &piece)) {
      out += piece;
      ++i;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::optional<Text> Utf8ToGbkExact(std::string_view utf8) {
  Text out;
  if (!Encode(utf8, &out)) return std::nullopt;
  return out;
}

std::optional<std::string> GbkToUtf8Exact(std::string_view gbk) {
  std::string out;
  if (!Decode(gbk, &out)) return std::nullopt;
  // Two GBK byte pairs may map to one Unicode character; only a name that
  // comes back to the same bytes is exact.
  std::string again;
  if (!Encode(out, &again) || again != gbk) return std::nullopt;
  return out;
}

}  // namespace xiti
