// SPDX-License-Identifier: Apache-2.0
#include "bank/bank_formats.h"

#include <algorithm>

#include "bank/question_shape.h"
#include "toolkit/text_lines.h"

namespace xiti {
namespace {

struct FormatName {
  BankFormat format;
  const char* name;
};

// Rows follow the order of BankFormat, so a row's index equals its enum value: GuessBankFormat
// fills attempts in this order, ReadBankText indexes attempts by the enum value, and its error
// list names attempts[k] by kNames[k].name.
constexpr FormatName kNames[] = {{BankFormat::kLine, "line"},
                                 {BankFormat::kAiken, "aiken"},
                                 {BankFormat::kGift, "gift"},
                                 {BankFormat::kTextbook, "textbook"},
                                 {BankFormat::kCsv, "csv"}};

}  // namespace

const char* BankFormatName(BankFormat format) {
  for (const FormatName& n : kNames) {
    if (n.format == format) return n.name;
  }
  // A value with no row gives the empty string rather than null, so callers can always append the
  // result.
  return "";
}

std::string BankFormatNames(std::string_view between, std::string_view last) {
  return JoinedFormatNames(kNames, between, last);
}

std::optional<BankFormat> BankFormatNamed(std::string_view name) {
  for (const FormatName& n : kNames) {
    if (name == n.name) return n.format;
  }
  return std::nullopt;
}

ReadBank ReadLineBank(std::string_view gbk, std::string_view separator, size_t label_count) {
  ReadBank bank;
  // Read line by line: no list of the lines is made.
  LineReader reader(gbk);
  std::string_view raw;
  size_t i = 0;  // the lines read
  for (; reader.Next(&raw); ++i) {
    const std::optional<size_t> options = OptionsShown(raw, separator, label_count);
    if (!options) {
      bank.bad_line = i + 1;
      bank.problem = "neither the question and one option per label nor at least two options";
      bank.questions.clear();
      return bank;
    }
    const TextList fields = SplitText(raw, separator);
    ReadQuestion q;
    q.line = i + 1;
    q.question = fields[0];
    // OptionsShown gives the option count for this same line and separator, so fields past that
    // count are dropped. For example, with four labels, "Q//a//b//c//d//x" keeps a to d.
    q.options.assign(fields.begin() + 1, fields.begin() + 1 + static_cast<long>(*options));
    bank.questions.push_back(std::move(q));
  }
  if (i == 0) {
    bank.bad_line = 1;
    bank.problem = "no question";
  }
  return bank;
}

namespace {

// Reached only for a value outside the enum; it then gives an empty ReadBank with bad_line 0.
ReadBank ReadWith(BankFormat format, std::string_view gbk, std::string_view separator,
                  size_t label_count) {
  switch (format) {
    case BankFormat::kLine:
      return ReadLineBank(gbk, separator, label_count);
    case BankFormat::kAiken:
      return ReadAiken(gbk);
    case BankFormat::kGift:
      return ReadGift(gbk);
    case BankFormat::kTextbook:
      return ReadTextbook(gbk);
    case BankFormat::kCsv:
      return ReadCsvBank(gbk);
  }
  return ReadBank();
}

}  // namespace

ReadBank ReadBankAs(BankFormat format, std::string_view gbk, std::string_view separator,
                    size_t label_count) {
  ReadBank bank = ReadWith(format, gbk, separator, label_count);
  // Skipping is left out for a failed read, so its bad_line and problem stand as the reader gave
  // them.
  if (bank.bad_line == 0) SkipUnheld(&bank);
  return bank;
}

BankReading ReadBankText(std::string_view gbk, std::optional<BankFormat> from,
                         std::string_view separator, size_t label_count) {
  BankReading r;
  if (from) {
    r.bank = ReadBankAs(*from, gbk, separator, label_count);
    if (r.bank.bad_line != 0) {
      r.problem = std::string("not ") + BankFormatName(*from) + ": line " +
                  std::to_string(r.bank.bad_line) + ": " + r.bank.problem;
    } else {
      r.format = from;
    }
    return r;
  }
  FormatGuess guess = GuessBankFormat(gbk, separator, label_count);
  if (guess.format) {
    r.format = guess.format;
    r.bank = std::move(guess.attempts[static_cast<size_t>(*guess.format)]);
    return r;
  }
  // No grammar read it, so each attempt's first failing line is listed under the format's name.
  if (guess.readers.empty()) {
    r.problem = "no format reads all of it:";
    for (size_t k = 0; k < guess.attempts.size(); ++k) {
      r.problem += std::string("\n  ") + kNames[k].name + ": line " +
                   std::to_string(guess.attempts[k].bad_line) + ": " + guess.attempts[k].problem;
    }
  } else {
    // Two or more grammars read it whole; for example, readers {kAiken, kTextbook} gives "it reads
    // whole as more than one format (aiken, textbook); nothing is guessed".
    r.problem = "it reads whole as more than one format (";
    for (size_t k = 0; k < guess.readers.size(); ++k) {
      r.problem += std::string(k ? ", " : "") + BankFormatName(guess.readers[k]);
    }
    r.problem += "); nothing is guessed";
  }
  return r;
}

// Starts from the reader's own skipped questions and adds each unmarkable one after them.
ImportedBank ToBankLines(const ReadBank& read, const MarkableSettings& settings) {
  ImportedBank bank;
  bank.skipped = read.skipped;
  for (const ReadQuestion& q : read.questions) {
    const Unmarkable why = CheckMarkable(q.question, q.options, settings);
    if (why != Unmarkable::kMarkable) {
      bank.skipped.push_back({q.line, UnmarkableReason(why)});
      continue;
    }
    bank.text += q.question;
    for (const Text& option : q.options) {
      bank.text += settings.separator;
      bank.text += option;
    }
    bank.text += "\r\n";
    ++bank.count;
  }
  // The stable sort by line merges both kinds of skipped questions into line order, and entries on
  // the same line keep the order they were added in.
  std::stable_sort(
      bank.skipped.begin(), bank.skipped.end(),
      [](const SkippedQuestion& a, const SkippedQuestion& b) { return a.line < b.line; });
  return bank;
}

// Each grammar reads the whole text through ReadBankAs, so a text is read once per format and
// every attempt is kept for the error message.
FormatGuess GuessBankFormat(std::string_view gbk, std::string_view separator, size_t label_count) {
  FormatGuess guess;
  for (const FormatName& n : kNames) {
    guess.attempts.push_back(ReadBankAs(n.format, gbk, separator, label_count));
    if (guess.attempts.back().bad_line == 0) guess.readers.push_back(n.format);
  }
  if (guess.readers.size() == 1) guess.format = guess.readers.front();
  return guess;
}

}  // namespace xiti
