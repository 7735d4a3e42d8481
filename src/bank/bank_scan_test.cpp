// SPDX-License-Identifier: Apache-2.0
#include "bank/bank_scan.h"

#include <gtest/gtest.h>

#include <random>

#include "test_support.h"
#include "toolkit/text.h"

namespace xiti {
namespace {

TEST(CountFieldsUpTo, Cases) {
  struct Case {
    const char* name;
    Text line, sep;
    size_t limit, want;
  };
  // In "\x81/a/b" the first slash is the second byte of the character that \x81 starts, so only
  // the later slash splits: two fields, "\x81/a" and "b".
  const Case cases[] = {
      {"four options", "q//a//b//c//d", "//", 5, 5},
      {"stops at the limit", "q//a//b//c//d//e//f", "//", 5, 5},
      {"one short", "q//a//b//c", "//", 5, 4},
      {"trailing separator adds no field", "q//a//b//c//", "//", 5, 4},
      {"empty field counts", "q//a////c//d", "//", 5, 5},
      {"empty line has no field", "", "//", 1, 0},
      {"limit zero", "q//a", "//", 0, 0},
      {"empty separator: one field", "q//a//b", "", 5, 1},
      {"second byte '/' is no separator", "\x81/a/b", "/", 5, 2},
      {"separator from a first byte",
       "a\x81\x81"
       "b",
       "\x81", 5, 3},
      {"one-byte first-byte separator at the very end is not matched", "a\x81", "\x81", 5, 1},
      {"three slashes", "a///b", "//", 5, 2},
  };
  // Each row is held to the capped CountSplit too, so a wrong expectation fails on the reference
  // as well.
  for (const Case& c : cases) {
    EXPECT_EQ(CountFieldsUpTo(c.line, c.sep, c.limit), c.want) << c.name;
    EXPECT_EQ(std::min(CountSplit(c.line, c.sep), c.limit), c.want) << c.name << " (reference)";
  }
}

// Random texts over bytes that make the character rule matter, split by
// separators of every kind, give what the plain character walk gives.
TEST(BankScan, AgreesWithTheCharacterWalk) {
  // Bytes of 0x80 and above are frequent, so that long runs of them occur.
  const char alphabet[] = {'a',    '/',    '\r',   '\n',   '\x81', '\xB0', '|',
                           '\x7F', '\xFE', '\x40', '\x81', '\xB0', '\xC4', '\xD6'};
  // Separators starting with a high byte, ending in one, or longer than one byte test both the
  // even-run test and how the anchor moves after a match.
  const Text separators[] = {"\r\n",  "//",    "/",        "|",  "\x81",
                             "\x81/", "a\x81", "\xB0\xB0", "\r", "/a/"};
  // A fixed seed gives every run the same texts, so a failure can be repeated.
  std::mt19937 rng(20240601);
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 39, so empty texts occur.
    const size_t length = rng() % 40;
    Text text;
    for (size_t i = 0; i < length; ++i) text.push_back(alphabet[rng() % sizeof alphabet]);
    for (const Text& sep : separators) {
      const size_t all = CountSplit(text, sep);
      // A 39-byte text gives far fewer than 1000 fields, so this checks the full count.
      ASSERT_EQ(CountFieldsUpTo(text, sep, 1000), all) << testing::U(text) << " / " << sep;
      // Limits 0 to 5 cover zero and stopping before the text ends.
      const size_t limit = rng() % 6;
      ASSERT_EQ(CountFieldsUpTo(text, sep, limit), std::min(all, limit));
    }
  }
}

}  // namespace
}  // namespace xiti
