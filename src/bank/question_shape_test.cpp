// SPDX-License-Identifier: Apache-2.0
#include "bank/question_shape.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

TEST(OptionsShownTest, EachShapeAndItsInvalidNeighbours) {
  const struct {
    const char* line;
    size_t labels;
    std::optional<size_t> shown;
  } cases[] = {
      {"q//a//b//c//d", 4, 4},
      {"q//a//b//c//d//e", 4, 4},  // later fields unused
      {"q//a////c//d", 4, 4},      // as many fields as labels: taken as always
      {"//a//b//c//d", 4, 4},
      {"q//a//b//c", 4, 3},
      {"q//a//b", 4, 2},
      {"q//a//b//", 4, 2},  // a separator at the end adds no field
      {"地球绕太阳公转//对//错", 4, 2},
      {"q//a//b//c", 3, 3},
      {"q//a", 4, std::nullopt},  // one option is no choice
      {"q", 4, std::nullopt},
      {"", 4, std::nullopt},
      {"q//a////c", 4, std::nullopt},  // an empty field between fewer options
      {"q//a//b////", 4, std::nullopt},
      {"//a//b", 4, std::nullopt},  // no question
      {"q//a// //c", 4, std::nullopt},
      {"q//a//b", 2, 2},
      {"q//a", 2, std::nullopt},
      {"q", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OptionsShown(G(c.line), "//", c.labels), c.shown) << c.line << " / " << c.labels;
  }
}

TEST(OptionsShownTest, CountsShortQuestions) {
  ShortQuestions shorter;
  for (const size_t k : {3, 2, 3}) shorter.Add(k);
  EXPECT_EQ(shorter.total, 3u);
  EXPECT_EQ(shorter.counts, (std::vector<size_t>{0, 0, 1, 2}));
}

}  // namespace
}  // namespace xiti
