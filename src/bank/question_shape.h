// SPDX-License-Identifier: Apache-2.0
// How many options a bank line's question shows on a sheet. A line with at
// least as many options as there are labels shows one per label (the right
// option first, later fields unused); a line with k options, 2 <= k < labels,
// shows k, behind the first k labels, when its question and every one of
// its options hold more than blanks. Any other line is no question.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace xiti {

// The options the line shows under the separator and label count; nullopt
// when the line is no question.
std::optional<size_t> OptionsShown(std::string_view line, std::string_view separator,
                                   size_t label_count);

// The bank's questions that show fewer options than there are labels:
// counts[k] lines show k options.
struct ShortQuestions {
  std::vector<size_t> counts;
  size_t total = 0;

  void Add(size_t options);
};

}  // namespace xiti
