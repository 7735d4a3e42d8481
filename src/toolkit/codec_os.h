// SPDX-License-Identifier: Apache-2.0
// The system's side of the GBK boundary: whole-text conversions that either
// convert every byte or fail, one implementation per system (codec_posix.cpp
// with iconv, codec_win32.cpp with code page 936). codec.cpp puts one rule on
// top of both, so that both builds accept and refuse the same bytes.
//
// Every function is safe to call from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/text.h"

namespace xiti::os {

// False when some byte or character does not convert; *out is then unusable.
bool GbkToUtf8Strict(std::string_view gbk, std::string* utf8);
bool Utf8ToGbkStrict(std::string_view utf8, std::string* gbk);

#ifdef _WIN32
// Names at the Windows boundary: GBK to UTF-16 and back, exact round trip,
// under the same rule as GbkToUtf8Exact and Utf8ToGbkExact.
std::optional<std::wstring> WideFromGbk(std::string_view gbk);
std::optional<Text> GbkFromWide(std::wstring_view wide);
// UTF-16 to UTF-8 and back; "?" for what does not convert.
std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view utf8);
// The system's text for an error code (GetLastError), in English and UTF-8,
// without its closing full stop: "Access is denied".
std::string SystemErrorText(unsigned long error);
#endif

}  // namespace xiti::os
