// SPDX-License-Identifier: Apache-2.0
// The question index of a loaded bank: for a comparable question text, the
// bank lines that hold that question, in bank order, without scanning the
// bank. Marking uses it so that a sheet costs about its number of questions,
// whatever the size of the bank.
//
// An index belongs to one bank snapshot and one separator and label count
// (the label count decides which lines are valid). It is immutable once
// built, so any number of threads may read it. SharedBankIndex keeps the
// indexes of recent snapshots and settings behind a mutex and hands the same
// index to every run that asks with the same bank and settings; it holds the
// snapshots only weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "bank/bank.h"
#include "toolkit/text.h"

namespace xiti {

// A bank question in the form marking compares: half-width first, then upper
// case, the same form a sheet's question text is brought into.
Text ComparableQuestion(std::string_view question);
// A bank's correct answer in the form of an option text on a sheet: upper
// case, then half-width.
Text ComparableAnswer(std::string_view answer);

// The 32-bit key under which the index files a comparable question. Different
// questions may share a key (in a bank of millions of lines some do), which
// is why every lookup checks its candidates against the bank lines.
uint32_t QuestionKey(std::string_view comparable_question);

class BankIndex {
 public:
  BankIndex(const BankSnapshot& bank, std::string_view separator, size_t label_count);
  BankIndex(const BankIndex&) = delete;
  BankIndex& operator=(const BankIndex&) = delete;

  // The first line (1-based) with fewer than label count + 1 fields, 0 when
  // every line is valid.
  size_t FirstInvalidLine() const { return first_invalid_; }

  // The lines (1-based, in bank order) of bank, the snapshot this index was
  // built from, whose comparable question equals question.
  std::vector<uint32_t> LinesWithQuestion(const BankSnapshot& bank,
                                          std::string_view question) const;

 private:
  // Eight bytes a line: with the bucket table below, the index costs about
  // 8.5 bytes a bank line.
  struct Entry {
    uint32_t key;
    uint32_t line;
  };

  Text separator_;
  size_t first_invalid_ = 0;
  std::vector<Entry> entries_;     // one per bank line, sorted by key, then line
  std::vector<uint32_t> buckets_;  // first entry of each bucket of the key's top bits, plus an end
  int shift_ = 32;
};

// The index of bank under separator and label count, built on first use and
// reused while the same snapshot is loaded and the settings stay the same.
std::shared_ptr<const BankIndex> SharedBankIndex(const BankPtr& bank, std::string_view separator,
                                                 size_t label_count);

}  // namespace xiti
