// SPDX-License-Identifier: Apache-2.0
#include "bank/question_shape.h"

#include "bank/bank_scan.h"
#include "toolkit/text.h"

namespace xiti {

std::optional<size_t> OptionsShown(std::string_view line, std::string_view separator,
                                   size_t label_count) {
  const size_t needed = label_count + 1;
  const size_t fields = CountFieldsUpTo(line, separator, needed);
  if (fields == needed) return label_count;
  // Fewer options than labels, but at least two: every text must be there,
  // since an empty field between options is left for other question kinds.
  if (fields < 3) return std::nullopt;
  for (const std::string_view field : SplitTextViews(line, separator)) {
    if (TrimBoth(field).empty()) return std::nullopt;
  }
  return fields - 1;
}

void ShortQuestions::Add(size_t options) {
  if (counts.size() <= options) counts.resize(options + 1, 0);
  ++counts[options];
  ++total;
}

}  // namespace xiti
