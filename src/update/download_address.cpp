// SPDX-License-Identifier: Apache-2.0
#include "update/download_address.h"

#include <optional>
#include <string>

#include "toolkit/codec.h"

namespace xiti {
namespace {

// The longest package name on disk (UTF-8 bytes), with room for "(999)"
// within the usual limit of 255.
constexpr size_t kMaxPackageNameBytes = 200;

bool IsAsciiLetterOrDigit(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// These are the CJK Unified Ideographs, Extension A and Compatibility Ideographs blocks.
// Characters outside them, including full-width punctuation, are refused.
bool IsChineseCharacter(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0xF900 && c <= 0xFAFF);
}

// The code points of UTF-8 text (which GbkToUtf8Exact made well-formed).
std::u32string CodePoints(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the number of continuation bytes, and the mask keeps its payload bits.
    // For example, 0xE4 gives 2 extra bytes and 0x3F >> 2 = 0x0F keeps 4 bits.
    const size_t extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    // The bound stops at the end of the text if a character is cut off.
    for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

}  // namespace

DownloadAddress ParseDownloadAddress(std::string_view link) {
  DownloadAddress a;
  a.trimmed = TrimBoth(link);
  const int32_t start = FindSubtext(a.trimmed, "http://", 1, Case::kIgnore) + 7;
  const int32_t slash = FindSubtext(a.trimmed, "/", start);
  Text host = MidText(a.trimmed, start, slash - start);
  a.authority = host;
  a.file_name = FileNameFromAddress(link);

  // "name:port"; a host with several colons is left whole.
  const size_t colon = host.find(':');
  // A second colon, as in "::1", leaves the host whole and the port 80.
  if (colon != Text::npos && host.find(':', colon + 1) == Text::npos) {
    const std::string_view digits = std::string_view(host).substr(colon + 1);
    // At most 5 digits go to stoi, so it cannot overflow. "65536" passes this test and is refused
    // just below; ":0" is accepted as port 0.
    a.port_ok = !digits.empty() && digits.size() <= 5 &&
                digits.find_first_not_of("0123456789") == std::string_view::npos;
    a.port = a.port_ok ? std::stoi(std::string(digits)) : 0;
    if (a.port > 65535) {
      a.port_ok = false;
      a.port = 0;
    }
    // ":port" is removed from the host even when the port is refused.
    host.resize(colon);
  }
  a.host = std::move(host);
  return a;
}

Text FileNameFromAddress(std::string_view t) {
  return RightText(t, TextLength(t) - FindSubtextReverse(t, "/"));
}

Text BuildDownloadRequest(const DownloadAddress& address) {
  // The Referer carries the authority, port included, as in "h:8080".
  return Concat("GET ", address.trimmed, " HTTP/1.0\r\nAccept: *.*, */*\r\n",
                "User-Agent: Tavrin Software Downloader\r\nReferer: ", address.authority,
                "\r\n\r\n");
}

bool IsSendableLink(std::string_view trimmed) {
  for (const char c : trimmed) {
    const auto b = static_cast<unsigned char>(c);
    // Only C0 control bytes and DEL are refused. Bytes from 0x80 up pass, so links with GBK or
    // UTF-8 names go out as they are.
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool IsUsableFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // Only "/" is refused as a separator; "\\" and spaces pass here.
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

bool IsPackageFileName(std::string_view name) {
  // The name must decode exactly as GBK. The length limit counts UTF-8 bytes: 196 'a' plus ".zip"
  // makes 200 and passes, while one more byte fails.
  const std::optional<std::string> utf8 = GbkToUtf8Exact(name);
  if (!utf8 || utf8->empty() || utf8->size() > kMaxPackageNameBytes) return false;
  const std::u32string chars = CodePoints(*utf8);
  if (chars.front() == U'.') return false;
  for (const char32_t c : chars) {
    if (!IsAsciiLetterOrDigit(c) && !IsChineseCharacter(c) && c != U'-' && c != U'_' && c != U'.' &&
        c != U'(' && c != U')') {
      return false;
    }
  }
  // The last dot starts the extension, which must not be empty. "pkg" and "pkg." fail, and
  // "a.b.c.7z" has the extension "7z".
  const size_t dot = chars.rfind(U'.');
  if (dot == std::u32string::npos || dot + 1 == chars.size()) return false;
  for (size_t i = dot + 1; i < chars.size(); ++i) {
    if (!IsAsciiLetterOrDigit(chars[i])) return false;
  }
  return true;
}

Text NumberedFileName(std::string_view name, int number) {
  const Text suffix = Concat("(", NumberToText(number), ")");
  const int32_t dot = FindSubtextReverse(name, ".");
  // A position of 0 (no dot) or 1 (a leading dot) appends the number, so ".zip" becomes ".zip(1)".
  // Otherwise, for "pkg.zip" the dot is at 4 and the cut at index 3 gives "pkg(1).zip".
  if (dot <= 1) return Concat(name, suffix);
  const size_t cut = static_cast<size_t>(dot) - 1;
  return Concat(name.substr(0, cut), suffix, name.substr(cut));
}

bool IsZipFileName(std::string_view name) {
  // Only the last four bytes are lowered, so "P.Zip" matches and "p.zipx" does not.
  return name.size() >= 4 && ToLower(name.substr(name.size() - 4)) == ".zip";
}

}  // namespace xiti
