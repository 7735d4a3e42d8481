// SPDX-License-Identifier: Apache-2.0
// Text values and the exact byte-string operations that every other piece of
// Xiti builds on.
//
// A Text is a GBK byte string (no zero bytes); empty and missing are the same
// value. Lengths and positions count bytes and are 1-based; a search that finds
// nothing gives -1. The operations that respect characters walk a text with one
// rule: a byte of 0x80 or above starts a two-byte character made of it and the
// next byte. A text whose last byte is 0x80 or above ("cut") is handled as each
// operation states. Out-of-range positions and lengths never fail: they give an
// empty text or -1.
//
// Every function here is pure: it reads its arguments, allocates only its
// result and keeps no state, so all of them are safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xiti {

using Text = std::string;
// A counted byte sequence (file or network content); may hold zero bytes.
using ByteBuffer = std::string;
// 1-based lists in the operations' terms; stored 0-based, so member i is
// list[i - 1].
using TextList = std::vector<Text>;
using IntList = std::vector<int32_t>;

int32_t TextLength(std::string_view t);

// Unsigned byte order; a prefix sorts first. Gives -1, 0 or 1.
int CompareText(std::string_view a, std::string_view b);

inline Text Concat() { return Text(); }
template <typename... Parts>
Text Concat(std::string_view first, const Parts&... rest) {
  Text out;
  out.reserve(first.size() + (std::string_view(rest).size() + ... + 0));
  out.append(first);
  (out.append(std::string_view(rest)), ...);
  return out;
}

// Splits at every occurrence of sep found on a character boundary. An empty
// text gives no member, an empty sep one member (the text); a trailing
// separator adds no empty member, adjacent separators give an empty one.
TextList SplitText(std::string_view text, std::string_view sep);
// The same members as views into text (no copies).
std::vector<std::string_view> SplitTextViews(std::string_view text, std::string_view sep);
// Count(SplitText(text, sep)) without building the list.
size_t CountSplit(std::string_view text, std::string_view sep);

// The lines of a file's text: a line ends at CR LF, at a lone LF or at a lone
// CR, so files saved on Windows, Linux or an old Mac (or a mix) read alike.
// As with SplitText by CR LF, a line end at the very end adds no empty line
// and a blank line inside the text is an empty member. CR and LF are never
// the second byte of a GBK character, so every CR and LF byte counts.
std::vector<std::string_view> SplitLineViews(std::string_view text);
TextList SplitLines(std::string_view text);

// How a search compares letters. kIgnore folds ASCII letters only; two-byte
// characters always compare exactly.
enum class Case { kExact, kIgnore };

// First match of sought at a character boundary of the region that starts at
// byte offset max(start - 1, 0); the position counts from the text's start.
int32_t FindSubtext(std::string_view text, std::string_view sought, int32_t start = 1,
                    Case letter_case = Case::kExact);
// Last match of sought at a character boundary, exact case.
int32_t FindSubtextReverse(std::string_view text, std::string_view sought);

Text MidText(std::string_view text, int32_t start, int32_t length);
Text RightText(std::string_view text, int32_t n);

// Replaces matches of old_text from byte offset max(start - 1, 0) on, at most
// count of them (negative count: no limit). Letters are folded unless
// letter_case says otherwise.
Text ReplaceSubtext(std::string_view text, std::string_view old_text, std::string_view new_text,
                    int32_t start, int32_t count = -1, Case letter_case = Case::kIgnore);

Text ToUpper(std::string_view t);
Text ToLower(std::string_view t);
// Full-width forms of printable ASCII, the ideographic space, the full-width
// tilde and the two stars become their one-byte forms; a cut text loses its
// lone first byte.
Text ToHalfWidth(std::string_view t);
// Removes ASCII and ideographic spaces from both ends.
Text TrimBoth(std::string_view t);
// Removes blanks from both ends: ASCII and ideographic spaces and tabs, as
// around an answer code written on a sheet or typed.
Text TrimBlanks(std::string_view t);

Text NumberToText(int32_t i);
// Leading integer after half-width folding and white space; 0 when none;
// 32-bit wrap-around.
int32_t TextToInt(std::string_view t);
Text Spaces(int32_t n);

// The text after the first startMarker up to the first endMarker after it,
// with the exact arithmetic that marking and the update check rely on (an
// absent start marker of m bytes starts the rest at position m - 1).
Text TextBetween(std::string_view text, std::string_view start_marker, std::string_view end_marker);

ByteBuffer TextToBytes(std::string_view t);
// The bytes up to, not including, the first zero byte.
Text BytesToText(std::string_view b);
int32_t BytesLength(std::string_view b);
// Plain byte search, no character rule; -1 for an empty or absent sought.
int32_t FindBytes(std::string_view data, std::string_view sought);
ByteBuffer BytesLeft(std::string_view data, int32_t n);
ByteBuffer BytesRight(std::string_view data, int32_t n);

// Removes member i (1-based); an index outside 1..size removes nothing.
template <typename T>
void RemoveAt(std::vector<T>& list, int64_t i) {
  if (i >= 1 && i <= static_cast<int64_t>(list.size())) {
    list.erase(list.begin() + (i - 1));
  }
}

}  // namespace xiti
