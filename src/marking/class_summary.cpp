// SPDX-License-Identifier: Apache-2.0
#include "marking/class_summary.h"

#include <algorithm>

namespace xiti {

Text PercentText(int32_t part, int32_t whole) {
  if (whole <= 0) return Text();
  // Tenths of a percent, rounded half up, in 64 bits so nothing overflows.
  const int64_t tenths = (int64_t{part} * 2000 + whole) / (int64_t{whole} * 2);
  Text out = std::to_string(tenths / 10);
  if (tenths % 10 != 0) out += "." + std::to_string(tenths % 10);
  return out;
}

void ItemTally::Add(const SheetVerdict& verdict) {
  if (verdict.unrecognised != 0) return;
  for (const QuestionOutcome& q : verdict.questions) {
    ItemStat& item = items_[q.question];
    item.question = q.question;
    ++item.asked;
    if (!q.right) ++item.wrong;
  }
}

std::vector<ItemStat> ItemTally::MostMissedFirst() const {
  std::vector<ItemStat> out;
  out.reserve(items_.size());
  for (const auto& entry : items_) out.push_back(entry.second);
  // The map already orders by question text; a stable sort keeps that order
  // among equal counts.
  std::stable_sort(out.begin(), out.end(), [](const ItemStat& a, const ItemStat& b) {
    if (a.wrong != b.wrong) return a.wrong > b.wrong;
    return a.asked > b.asked;
  });
  return out;
}

}  // namespace xiti
