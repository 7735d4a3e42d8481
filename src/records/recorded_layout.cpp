// SPDX-License-Identifier: Apache-2.0
#include "records/recorded_layout.h"

namespace xiti {

std::optional<RecordedLayout> LayoutOn(const RecordedQuestion& q,
                                       std::span<const std::string_view> fields,
                                       size_t option_count) {
  if (fields.size() < option_count + 1 || fields[0] != q.question || q.options.empty()) {
    return std::nullopt;
  }
  RecordedLayout layout;
  layout.option_count = static_cast<int32_t>(option_count);
  std::vector<bool> taken(option_count, false);
  for (size_t label = 0; label < q.options.size(); ++label) {
    int32_t position = 0;
    // The first option of that text not yet given to another label, so that
    // two equal options keep two places.
    for (size_t f = 0; f < option_count && position == 0; ++f) {
      if (!taken[f] && fields[f + 1] == q.options[label]) position = static_cast<int32_t>(f + 1);
    }
    if (position == 0) return std::nullopt;
    taken[static_cast<size_t>(position - 1)] = true;
    layout.positions.push_back(position);
    if (q.options[label] == fields[1]) layout.right_label = static_cast<int32_t>(label);
  }
  if (layout.right_label < 0) return std::nullopt;  // the right option is not on the sheet
  return layout;
}

}  // namespace xiti
