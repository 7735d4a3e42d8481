// SPDX-License-Identifier: Apache-2.0
#include "marking/bank_index.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

BankPtr MakeBank(std::string_view utf8) { return std::make_shared<const BankSnapshot>(G(utf8)); }

TEST(BankIndex, ComparableForms) {
  // Questions: half-width first, then upper case, so a full-width lower-case
  // letter ends up upper case. Answers: the other way round, as option texts.
  EXPECT_EQ(ComparableQuestion(G("ｈ２ｏ是什么")), G("H2O是什么"));
  EXPECT_EQ(ComparableQuestion(G("f(x)：")), G("F(X):"));
  EXPECT_EQ(ComparableAnswer(G("ｈ２ｏ")), G("h2o"));
  EXPECT_EQ(ComparableAnswer(G("ＣＯ２ and x")), G("CO2 AND X"));
}

TEST(BankIndex, LinesInBankOrderForEveryFormOfTheQuestion) {
  const BankPtr bank = MakeBank(
      "谁//a//b\r\n"          // 1
      "f(x)是//a//b\r\n"      // 2
      "谁//c//d\r\n"          // 3
      "F(X)是//e//f\r\n"      // 4
      "ｆ（ｘ）是//g//h\r\n"  // 5: full-width, lower case
      "//空题//x\r\n"         // 6: an empty question
      "谁//e//f\r\n");        // 7
  const BankIndex index(*bank, "//", 2);
  EXPECT_EQ(index.FirstInvalidLine(), 0u);
  EXPECT_EQ(index.LinesWithQuestion(*bank, G("谁")), (std::vector<uint32_t>{1, 3, 7}));
  EXPECT_EQ(index.LinesWithQuestion(*bank, G("F(X)是")), (std::vector<uint32_t>{2, 4, 5}));
  EXPECT_EQ(index.LinesWithQuestion(*bank, G("")), (std::vector<uint32_t>{6}));
  EXPECT_TRUE(index.LinesWithQuestion(*bank, G("f(x)是")).empty());  // not comparable form
  EXPECT_TRUE(index.LinesWithQuestion(*bank, G("何")).empty());
}

TEST(BankIndex, ValidityFollowsSeparatorAndLabelCount) {
  const BankPtr bank = MakeBank("q//a//b//c//d\r\nq//a\r\n");
  EXPECT_EQ(BankIndex(*bank, "//", 4).FirstInvalidLine(), 2u);
  EXPECT_EQ(BankIndex(*bank, "//", 1).FirstInvalidLine(), 0u);
  EXPECT_EQ(BankIndex(*bank, "", 1).FirstInvalidLine(), 1u);
  // With another separator the whole line is the question.
  const BankIndex by_hash(*bank, "#", 0);
  EXPECT_EQ(by_hash.LinesWithQuestion(*bank, G("Q//A")), (std::vector<uint32_t>{2}));
  const BankPtr empty = std::make_shared<const BankSnapshot>();
  EXPECT_TRUE(BankIndex(*empty, "//", 4).LinesWithQuestion(*empty, "Q").empty());
}

TEST(BankIndex, SharedPerSnapshotAndSettings) {
  const BankPtr bank = MakeBank("q//a//b//c//d\r\n");
  const auto first = SharedBankIndex(bank, "//", 4);
  EXPECT_EQ(SharedBankIndex(bank, "//", 4), first);
  EXPECT_NE(SharedBankIndex(bank, "/", 4), first);
  const auto three = SharedBankIndex(bank, "//", 3);
  EXPECT_NE(three, first);
  EXPECT_EQ(SharedBankIndex(bank, "//", 3), three);
  EXPECT_EQ(SharedBankIndex(bank, "//", 4), first);
  // The same lines in a new snapshot get their own index.
  const BankPtr reloaded = MakeBank("q//a//b//c//d\r\n");
  EXPECT_NE(SharedBankIndex(reloaded, "//", 4), first);
}

TEST(BankIndex, ManyLinesWithRepeatsFindExactlyTheirLines) {
  // Enough lines for many buckets; every fifth question repeats an earlier one.
  Text text;
  const int kLines = 5000;
  for (int i = 1; i <= kLines; ++i) {
    const int q = i % 5 == 0 ? i / 5 : i;
    text += "q" + std::to_string(q) + "//a//b\r\n";
  }
  const auto bank = std::make_shared<const BankSnapshot>(text);
  const BankIndex index(*bank, "//", 2);
  for (int q = 1; q <= kLines; q += 37) {
    std::vector<uint32_t> want;
    for (int i = 1; i <= kLines; ++i) {
      if ((i % 5 == 0 ? i / 5 : i) == q) want.push_back(static_cast<uint32_t>(i));
    }
    EXPECT_EQ(index.LinesWithQuestion(*bank, "Q" + std::to_string(q)), want) << q;
  }
}

TEST(BankIndex, QuestionsSharingAKeyFindOnlyTheirOwnLines) {
  // Two different questions with the same key, found among numbered ones.
  std::unordered_map<uint32_t, int> seen;
  Text a, b;
  for (int i = 0; i < 4'000'000 && a.empty(); ++i) {
    const auto [it, added] = seen.try_emplace(QuestionKey("Q" + std::to_string(i)), i);
    if (!added) {
      a = "Q" + std::to_string(it->second);
      b = "Q" + std::to_string(i);
    }
  }
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(QuestionKey(a), QuestionKey(b));
  // Their lines interleave in the index; each question gets exactly its own,
  // in bank order, whether the bank is small or spreads over many buckets.
  for (const int filler : {0, 3000}) {
    Text text;
    std::vector<uint32_t> want_a, want_b;
    uint32_t line = 0;
    auto add = [&](const Text& q, std::vector<uint32_t>* want) {
      text += q + "//x//y\r\n";
      ++line;
      if (want) want->push_back(line);
    };
    for (int i = 0; i < filler; ++i) add("F" + std::to_string(i), nullptr);
    for (const char c : std::string("babbaab")) add(c == 'a' ? a : b, c == 'a' ? &want_a : &want_b);
    add(a + "X", nullptr);
    const auto bank = std::make_shared<const BankSnapshot>(text);
    const BankIndex index(*bank, "//", 2);
    EXPECT_EQ(index.LinesWithQuestion(*bank, a), want_a) << filler;
    EXPECT_EQ(index.LinesWithQuestion(*bank, b), want_b) << filler;
  }
}

}  // namespace
}  // namespace xiti
