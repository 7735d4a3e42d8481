// SPDX-License-Identifier: Apache-2.0
// Question banks in the shapes teachers keep them: the bank's own line
// format, Aiken and GIFT (as Moodle reads them), the layout of Chinese
// textbooks and exam papers, and CSV from a spreadsheet. Each reader takes a
// GBK text (see toolkit/encoding.h for bringing a file there) and either
// reads all of it or names the first line it cannot read; questions it reads
// but that are not single-answer multiple choice are skipped and counted.
//
// The README gives each grammar. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bank/markable.h"
#include "toolkit/encoding.h"
#include "toolkit/text.h"

namespace xiti {

enum class BankFormat { kLine, kAiken, kGift, kTextbook, kCsv };

// "line", "aiken", "gift", "textbook", "csv".
const char* BankFormatName(BankFormat format);
std::optional<BankFormat> BankFormatNamed(std::string_view name);
// Every name in order, apart by between, the last by last: ("|", "|") gives
// "line|aiken|gift|textbook|csv"; help, messages, the manual page and the
// completion all name this list.
std::string BankFormatNames(std::string_view between, std::string_view last);

// The names of a table of formats (rows with a name member) joined as
// BankFormatNames joins them.
template <typename Row, size_t N>
std::string JoinedFormatNames(const Row (&rows)[N], std::string_view between,
                              std::string_view last) {
  std::string names;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) names += i + 1 == N ? last : between;
    names += rows[i].name;
  }
  return names;
}

// One question as read: the question text and its options, the right one
// first.
struct ReadQuestion {
  size_t line = 0;  // where the question starts (1-based)
  Text question;
  TextList options;
};

// A question left out, with the reason.
struct SkippedQuestion {
  size_t line = 0;
  std::string reason;
};

struct ReadBank {
  // The first line the grammar cannot read, 0 when it read the whole text.
  size_t bad_line = 0;
  std::string problem;  // what is wrong with bad_line
  std::vector<ReadQuestion> questions;
  std::vector<SkippedQuestion> skipped;

  // Marks the text unreadable at line for problem: no question of it is
  // taken. Gives the result as it now stands, for a reader to return.
  ReadBank Fail(size_t line, std::string problem) {
    bad_line = line;
    this->problem = std::move(problem);
    questions.clear();
    skipped.clear();
    return *this;
  }
};

// A bank file's bytes brought into GBK as ToGbk brings them, except that a
// character GBK cannot hold costs only the question that holds it: it
// stands in the text as a mark naming its line and code point (exact is then
// false), and every reader here skips the question whose text holds one.
// A text that is not well-formed is given as ToGbk gives it.
GbkText ToBankGbk(std::string_view bytes, EncodingChoice choice);

// A character that GBK cannot hold, as its mark names it.
struct UnheldCharacter {
  size_t line = 0;  // 1-based; 0 when the mark is damaged
  char32_t code = 0;
};
// The GBK form of one character, or its mark when GBK cannot hold it (line:
// where it stands).
Text GbkOfCharacter(char32_t code, size_t line);
// The first mark in a GBK text, if any.
std::optional<UnheldCharacter> FirstUnheld(std::string_view gbk);
// "line 7 holds U+00DF (ß), which GBK cannot hold" (UTF-8).
std::string UnheldReason(const UnheldCharacter& c);
// Moves every question of bank whose text holds a mark to its skipped ones,
// naming the character; the skipped ones stay in line order.
void SkipUnheld(ReadBank* bank);

// The line format under a separator and label count: every line splits into
// the question and one field per label (fields beyond are not options).
ReadBank ReadLineBank(std::string_view gbk, std::string_view separator, size_t label_count);
ReadBank ReadAiken(std::string_view gbk);
// Whether an Aiken line is an option: a capital letter, then "." or ")".
bool StartsLikeAikenOption(std::string_view line);
ReadBank ReadGift(std::string_view gbk);
ReadBank ReadTextbook(std::string_view gbk);
ReadBank ReadCsvBank(std::string_view gbk);

// The reader of format, with the questions that hold a character GBK
// cannot hold skipped (see SkipUnheld).
ReadBank ReadBankAs(BankFormat format, std::string_view gbk, std::string_view separator,
                    size_t label_count);

// What the content of a file is: a format is taken only when its grammar
// reads all of the text and no other grammar does.
struct FormatGuess {
  std::optional<BankFormat> format;  // set when exactly one grammar reads it
  std::vector<BankFormat> readers;   // every grammar that reads it whole
  std::vector<ReadBank> attempts;    // one per format, in enum order
};
FormatGuess GuessBankFormat(std::string_view gbk, std::string_view separator, size_t label_count);

// A bank file's text read in the format asked for, or in the one format
// whose grammar reads all of it. problem (English) says why nothing was
// read: the first failing line under each format, or the formats that all
// read it when more than one does.
struct BankReading {
  std::optional<BankFormat> format;
  ReadBank bank;
  std::string problem;
};
BankReading ReadBankText(std::string_view gbk, std::optional<BankFormat> from,
                         std::string_view separator, size_t label_count);

// The questions of read that can be marked under settings, as bank lines
// (GBK, each ended by CR LF, joined by the separator, the right option
// first); the others are added to skipped with the reason.
struct ImportedBank {
  Text text;
  size_t count = 0;
  std::vector<SkippedQuestion> skipped;
};
ImportedBank ToBankLines(const ReadBank& read, const MarkableSettings& settings);

}  // namespace xiti
