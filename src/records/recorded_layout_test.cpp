// SPDX-License-Identifier: Apache-2.0
#include "records/recorded_layout.h"

#include <gtest/gtest.h>

namespace xiti {
namespace {

TEST(RecordedLayoutTest, PositionsFollowTheBankAsItIsNow) {
  // Printed as B D A C: label 3 shows the right option.
  const RecordedQuestion q{1, 4, "q", {"b", "d", "a", "c"}};
  const struct {
    std::vector<std::string_view> fields;
    std::optional<std::vector<int32_t>> positions;
    int32_t right_label;
  } cases[] = {
      {{"q", "a", "b", "c", "d"}, std::vector<int32_t>{2, 4, 1, 3}, 2},
      // The key fixed in the bank: "b" is now right, so label 1 is.
      {{"q", "b", "a", "c", "d"}, std::vector<int32_t>{1, 4, 2, 3}, 0},
      // An option text edited, the question edited, an option missing.
      {{"q", "a", "b", "c", "e"}, std::nullopt, -1},
      {{"q2", "a", "b", "c", "d"}, std::nullopt, -1},
      {{"q", "a", "b", "c"}, std::nullopt, -1},
  };
  for (const auto& c : cases) {
    const auto layout = LayoutOn(q, c.fields, 4);
    ASSERT_EQ(layout.has_value(), c.positions.has_value()) << c.fields[1];
    if (!layout) continue;
    EXPECT_EQ(layout->positions, *c.positions);
    EXPECT_EQ(layout->right_label, c.right_label);
    EXPECT_EQ(layout->option_count, 4);
  }
}

TEST(RecordedLayoutTest, EqualOptionsKeepTheirOwnPlaces) {
  const RecordedQuestion q{1, 1, "q", {"x", "r", "x"}};
  const std::vector<std::string_view> fields{"q", "r", "x", "x"};
  const auto layout = LayoutOn(q, fields, 3);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->positions, (std::vector<int32_t>{2, 1, 3}));
}

}  // namespace
}  // namespace xiti
