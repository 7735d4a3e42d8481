// SPDX-License-Identifier: Apache-2.0
// A recorded question against the bank as it is now: the bank stays the
// authority on which option is right, so a key fixed in the bank fixes the
// marking of sheets written before. A question whose bank line no longer
// carries the recorded texts (the bank was edited since) has no layout.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "records/sheet_records.h"

namespace xiti {

// Where each label's option stands in the bank line now.
struct RecordedLayout {
  // Per label (in label order): the option's position in the bank line,
  // 1 being the right option.
  std::vector<int32_t> positions;
  // The label (0-based) of the right option; the last one when several
  // labels show the right option's text.
  int32_t right_label = -1;
  int32_t option_count = 0;  // options of the bank line in use
};

// The layout of q on the bank line fields (question first, then the
// options; option_count options are in use), or nullopt when the line's
// question text differs or an option behind a label is no longer on it.
std::optional<RecordedLayout> LayoutOn(const RecordedQuestion& q,
                                       std::span<const std::string_view> fields,
                                       size_t option_count);

}  // namespace xiti
