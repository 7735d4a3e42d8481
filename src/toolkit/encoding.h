// SPDX-License-Identifier: Apache-2.0
// The encodings of the bank and sheet files the tool reads and writes: GBK,
// UTF-8 (most Linux editors), and UTF-16 with a byte-order mark (Windows
// Notepad's "Unicode"). Text is brought into GBK on the way in; a file written
// back keeps its own encoding.
//
// Pure functions of their arguments (the codec keeps no state), safe
// from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/text.h"

namespace xiti {

enum class Encoding { kGbk, kUtf8, kUtf16Le, kUtf16Be };

// What --encoding asks for: one encoding, or a look at each file.
enum class EncodingChoice { kGbk, kUtf8, kAuto };

// "gbk", "utf-8" (or "utf8"), "auto", in any case; nullopt for anything else.
std::optional<EncodingChoice> ParseEncodingChoice(std::string_view name);

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool StartsWithUtf8Bom(std::string_view bytes);
// Well-formed UTF-8: no overlong form, no surrogate, nothing above U+10FFFF,
// no cut sequence at the end.
bool IsValidUtf8(std::string_view bytes);

// The encoding a file is read in. Auto takes UTF-16 for a file that starts
// with a UTF-16 byte-order mark, UTF-8 for one that starts with the UTF-8
// byte-order mark or is valid UTF-8 with at least one non-ASCII byte, and GBK
// otherwise (a pure ASCII file reads the same in both). A UTF-16 mark is
// honoured whatever the choice.
Encoding EncodingOf(std::string_view bytes, EncodingChoice choice);

// A file's bytes brought into GBK.
struct GbkText {
  Encoding encoding = Encoding::kGbk;
  Text gbk;
  // False when the file, read as UTF-8, is not well-formed UTF-8.
  bool well_formed = true;
  // False when a character has no GBK form; it reads as "?" then.
  bool exact = true;
  // The first line (1-based) that is not well-formed or has no GBK form; 0
  // when there is none.
  size_t bad_line = 0;
};

// "GBK", "UTF-8", "UTF-16 LE", "UTF-16 BE".
const char* EncodingName(Encoding encoding);

// Reads bytes under choice. GBK bytes are taken as they are; UTF-8 and UTF-16
// lose their byte-order mark and every character becomes its GBK form (a
// UTF-16 text ends at a U+0000, as a GBK text ends at a zero byte).
GbkText ToGbk(std::string_view bytes, EncodingChoice choice);
// ToGbk, taking bytes over when they are GBK already, so that a large file
// is not held twice.
GbkText MoveToGbk(Text bytes, EncodingChoice choice);

// The 1-based number of the first line (ended by CR LF, LF or CR) of a UTF-8
// text that GBK cannot hold exactly (or that is not well-formed), 0 when
// there is none.
size_t FirstLineWithoutGbkForm(std::string_view utf8);

// A GBK text as the bytes of a file in encoding (UTF-16 without a mark);
// nullopt when some byte is not valid GBK and the text cannot be written in
// Unicode unchanged.
std::optional<std::string> FromGbk(std::string_view gbk, Encoding encoding);

// The marked form of a sheet stored in encoding: its byte-order mark, then
// the GBK report in the sheet's encoding, then the stored bytes after the
// mark unchanged.
std::string ReportInFront(std::string_view gbk_report, std::string_view stored, Encoding encoding);

// The bytes of a bank or sheet file as the tool reads them: up to a zero byte
// or 0x1A, as every text file is read, or every byte of a file that starts
// with a UTF-16 byte-order mark (whose text is full of zero bytes). nullopt
// when the file cannot be opened.
std::optional<std::string> ReadTextFileBytes(std::string_view gbk_path);
// The same for a file already read whole: the part of stored that
// ReadTextFileBytes would give.
std::string_view TextFileContent(std::string_view stored);

// A bank or sheet file read as --encoding auto reads it, from the text that
// ReadAllText gave for the file at gbk_path: a GBK text is moved, not copied,
// and a UTF-16 file is read again whole.
GbkText DecodeTextFile(std::string_view gbk_path, Text text);

}  // namespace xiti
