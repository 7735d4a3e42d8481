// SPDX-License-Identifier: Apache-2.0
// GBK conversions on Windows with code page 936, whatever the system's own
// ANSI code page is.
#include <windows.h>

#include "toolkit/codec.h"
#include "toolkit/codec_os.h"

namespace xiti::os {
namespace {

// Code page 936 is named on every call, so the results do not depend on the system's ANSI code
// page.
constexpr UINT kGbk = 936;

// Strict: false when some byte does not convert.
bool ToWide(UINT code_page, std::string_view in, std::wstring* out) {
  out->clear();
  // An empty input gives an empty output and true without calling the API, which counts a zero
  // length as an error.
  if (in.empty()) return true;
  // The first call has no buffer and only measures the UTF-16 units needed. MB_ERR_INVALID_CHARS
  // makes any invalid byte fail the call with 0 instead of turning it into a replacement
  // character.
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(),
                                    static_cast<int>(in.size()), nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  // The second call writes into the sized string and succeeds only when it writes exactly the n
  // units measured.
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(),
                             static_cast<int>(in.size()), out->data(), n) == n;
}

// Strict: false when some character has no exact counterpart (no look-alike
// and no default character).
bool FromWide(UINT code_page, std::wstring_view in, std::string* out) {
  out->clear();
  if (in.empty()) return true;
  // For UTF-8, WC_ERR_INVALID_CHARS fails on a lone surrogate, and the default-character pointer
  // must be null. For GBK, WC_NO_BEST_FIT_CHARS forbids look-alikes, and used_default reports any
  // character replaced by the default.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used = utf8 ? nullptr : &used_default;
  const int n = WideCharToMultiByte(code_page, flags, in.data(), static_cast<int>(in.size()),
                                    nullptr, 0, nullptr, used);
  // A character replaced by the default counts as a failure, so only an exact conversion passes.
  if (n <= 0 || used_default) return false;
  out->resize(static_cast<size_t>(n));
  // The default-character flag is checked again after the real conversion, not only after
  // measuring.
  return WideCharToMultiByte(code_page, flags, in.data(), static_cast<int>(in.size()), out->data(),
                             n, nullptr, used) == n &&
         !used_default;
}

}  // namespace

bool GbkToUtf8Strict(std::string_view gbk, std::string* utf8) {
  std::wstring wide;
  // The conversion goes through UTF-16, and a failure at either step fails the whole text.
  return ToWide(kGbk, gbk, &wide) && FromWide(CP_UTF8, wide, utf8);
}

bool Utf8ToGbkStrict(std::string_view utf8, std::string* gbk) {
  std::wstring wide;
  return ToWide(CP_UTF8, utf8, &wide) && FromWide(kGbk, wide, gbk);
}

std::optional<std::wstring> WideFromGbk(std::string_view gbk) {
  // Through the one rule of the codec, then UTF-8 to UTF-16 (always exact).
  const std::optional<std::string> utf8 = GbkToUtf8Exact(gbk);
  std::wstring wide;
  // Gives nullopt when GbkToUtf8Exact refuses the bytes, including private-use characters and
  // bytes that do not come back unchanged.
  if (!utf8 || !ToWide(CP_UTF8, *utf8, &wide)) return std::nullopt;
  return wide;
}

std::optional<Text> GbkFromWide(std::wstring_view wide) {
  std::string utf8;
  // A lone surrogate fails here, before the GBK rule is applied.
  if (!FromWide(CP_UTF8, wide, &utf8)) return std::nullopt;
  return Utf8ToGbkExact(utf8);
}

std::string Utf8FromWide(std::wstring_view wide) {
  std::string utf8;
  if (FromWide(CP_UTF8, wide, &utf8)) return utf8;
  // Lone surrogates: each becomes "?".
  std::string out;
  for (size_t i = 0; i < wide.size(); ++i) {
    size_t len = 1;
    // A high surrogate followed by a low one is converted as one pair; every other unit is
    // converted alone, so a lone surrogate fails and becomes "?". For example, L"a\xD800b" becomes
    // "a?b".
    if (wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] < 0xE000) {
      len = 2;
    }
    out += FromWide(CP_UTF8, wide.substr(i, len), &utf8) ? utf8 : std::string("?");
    // Together with the loop's ++i, this steps past both units of a pair.
    i += len - 1;
  }
  return out;
}

std::wstring WideFromUtf8(std::string_view utf8) {
  std::wstring wide;
  if (ToWide(CP_UTF8, utf8, &wide)) return wide;
  // Malformed bytes: go through the lenient GBK path's rule, one "?" each.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  // This second pass has no flags, so the API turns invalid bytes into U+FFFD. A failed measure
  // gives an empty string.
  wide.resize(static_cast<size_t>(n > 0 ? n : 0));
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  }
  return wide;
}

std::string SystemErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  // FormatMessageW allocates the buffer itself and stores its address in text; the message is
  // asked for in US English.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // When the system has no text for the code, the message becomes "error" followed by the number.
  std::wstring message = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(error);
  LocalFree(text);
  // Strips trailing CR, LF, full stops and spaces, so "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  return Utf8FromWide(message);
}

}  // namespace xiti::os
