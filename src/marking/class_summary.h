// SPDX-License-Identifier: Apache-2.0
// What a class's marked sheets come to together: a sheet's score in percent
// and, over every sheet whose questions were all recognised, how often each
// bank question was asked and how often it was answered wrongly. Questions
// are counted by their comparable question text, since the same question
// has a different number on every sheet.
//
// PercentText is a pure function. An ItemTally is a plain value with no
// locking: fill it on one thread, or guard it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "marking/marking.h"
#include "toolkit/text.h"

namespace xiti {

// part of whole in percent, rounded half up to one decimal place, without a
// trailing ".0" ("66.7" for 2 of 3, "100" for 3 of 3); empty when whole is
// 0 or less, so that a sheet without a question has no score.
Text PercentText(int32_t part, int32_t whole);

struct ItemStat {
  Text question;  // the comparable question text
  int32_t asked = 0;
  int32_t wrong = 0;

  bool operator==(const ItemStat&) const = default;
};

class ItemTally {
 public:
  // Counts the questions of one sheet's verdict; a sheet whose run stopped
  // at an unrecognised question adds nothing.
  void Add(const SheetVerdict& verdict);

  // Most missed first; ties go to the most asked, then to the question text
  // in byte order.
  std::vector<ItemStat> MostMissedFirst() const;

 private:
  std::map<Text, ItemStat> items_;
};

}  // namespace xiti
