// SPDX-License-Identifier: Apache-2.0
// The GBK boundary: conversions between the GBK bytes that Xiti works in and
// the UTF-8 of the window system, the terminal and Linux file names.
//
// Conversions keep no state between calls (glibc iconv or code page 936 of
// Windows underneath, with one rule on top), so every
// function is safe to call from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/text.h"

namespace xiti {

// UTF-8 to GBK. A character that GBK cannot hold becomes "?" and the
// conversion goes on; a malformed UTF-8 byte becomes "?" as well.
Text Utf8ToGbk(std::string_view utf8);

// GBK to UTF-8. Bytes that are not valid GBK become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// Exact conversions for names that must not silently change (file paths):
// nullopt when some byte or character does not survive the round trip.
std::optional<Text> Utf8ToGbkExact(std::string_view utf8);
std::optional<std::string> GbkToUtf8Exact(std::string_view gbk);

// A GBK text written as a UTF-8 literal in the source: "题目"_gbk.
inline Text operator""_gbk(const char* s, size_t n) { return Utf8ToGbk(std::string_view(s, n)); }

}  // namespace xiti
