// The encodings of the files the command line reads and writes: GBK, as the
// window reads every file, or UTF-8, which most Linux editors write. Text is
// brought into GBK on the way in; a file written back keeps its own encoding.
//
// Pure functions of their arguments (iconv with a fresh state per call), safe
// from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/text.h"

namespace xiti::cli {

enum class Encoding { kGbk, kUtf8 };

// What --encoding asks for: one encoding, or a look at each file.
enum class EncodingChoice { kGbk, kUtf8, kAuto };

// "gbk", "utf-8" (or "utf8"), "auto", in any case; nullopt for anything else.
std::optional<EncodingChoice> ParseEncodingChoice(std::string_view name);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool StartsWithUtf8Bom(std::string_view bytes);
// Well-formed UTF-8: no overlong form, no surrogate, nothing above U+10FFFF,
// no cut sequence at the end.
bool IsValidUtf8(std::string_view bytes);

// The encoding a file is read in. Auto takes UTF-8 for a file that starts
// with the UTF-8 byte-order mark, or is valid UTF-8 with at least one
// non-ASCII byte, and GBK otherwise (a pure ASCII file reads the same in
// both).
Encoding EncodingOf(std::string_view bytes, EncodingChoice choice);

// A file's bytes brought into GBK.
struct GbkText {
  Encoding encoding = Encoding::kGbk;
  Text gbk;
  // False when the file, read as UTF-8, is not well-formed UTF-8.
  bool well_formed = true;
  // False when a character has no GBK form; it reads as "?" then.
  bool exact = true;
};

// Reads bytes under choice. GBK bytes are taken as they are; UTF-8 loses its
// byte-order mark and every character becomes its GBK form.
GbkText ToGbk(std::string_view bytes, EncodingChoice choice);

// The 1-based number of the first LF-ended line of a UTF-8 text that GBK
// cannot hold exactly (or that is not well-formed), 0 when there is none.
size_t FirstLineWithoutGbkForm(std::string_view utf8);

// A GBK text as the bytes of a file in encoding; nullopt when some byte is
// not valid GBK and the text cannot be written as UTF-8 unchanged.
std::optional<std::string> FromGbk(std::string_view gbk, Encoding encoding);

}  // namespace xiti::cli
