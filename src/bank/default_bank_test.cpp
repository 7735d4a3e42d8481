// SPDX-License-Identifier: Apache-2.0
// The built-in bank: its exact shape, and what every line must satisfy so
// that a sheet drawn from it can be marked. Marking finds a question and its
// correct option again by their text, upper-cased and converted to half-width,
// and finds an option on the sheet between its label and the next two blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "bank/bank.h"
#include "bank/presets.h"
#include "test_support.h"

namespace xiti {
namespace {

using testing::U;

constexpr std::string_view kSeparator = "//";

std::vector<std::string_view> DefaultLines() { return SplitTextViews(DefaultBankBytes(), "\r\n"); }

// The question and the four options of a line; the line's one trailing
// separator is left out.
std::vector<std::string_view> FieldsOf(std::string_view line) {
  if (line.ends_with(kSeparator)) line.remove_suffix(kSeparator.size());
  return SplitTextViews(line, kSeparator);
}

// The form in which marking compares texts.
Text Comparable(std::string_view t) { return ToHalfWidth(ToUpper(t)); }

// Labels and wrappers of the three presets.
struct Style {
  TextList labels;
  Text left, right;
};

std::vector<Style> PresetStyles() {
  std::vector<Style> styles;
  for (int n : {1, 2, 3}) {
    testing::MemoryFields fields;
    ApplyStylePreset(fields, n);
    styles.push_back({SplitText(fields.GetFieldText(field::题标编辑框), ","),
                      fields.GetFieldText(field::左包裹答案符号),
                      fields.GetFieldText(field::右包裹答案符号)});
  }
  return styles;
}

TEST(DefaultBankTest, ExactShape) {
  const std::string_view bytes = DefaultBankBytes();
  EXPECT_EQ(bytes.size(), 64933u);
  EXPECT_TRUE(bytes.ends_with("\r\n"));
  EXPECT_EQ(bytes.find('\0'), std::string_view::npos);
  EXPECT_EQ(bytes.find('\x1a'), std::string_view::npos);
  const std::vector<std::string_view> lines = DefaultLines();
  ASSERT_EQ(lines.size(), 933u);
  size_t total = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    EXPECT_GE(line.size(), 30u) << "line " << i + 1 << ": " << U(line);
    EXPECT_LE(line.size(), 280u) << "line " << i + 1 << ": " << U(line);
    // A lone CR or LF would be a line break that the bank does not see.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string_view::npos) << "line " << i + 1;
    total += line.size();
  }
  EXPECT_EQ(total, 63067u);
}

TEST(DefaultBankTest, QuestionAndFourOptionsWithOneTrailingSeparator) {
  size_t trailing = 0;
  for (std::string_view line : DefaultLines()) {
    trailing += line.ends_with(kSeparator) ? 1 : 0;
    const std::vector<std::string_view> fields = FieldsOf(line);
    ASSERT_EQ(fields.size(), 5u) << U(line);
    // Non-empty fields that neither start nor end with a slash: exactly four
    // separators, none of them hidden in a run of slashes.
    for (std::string_view f : fields) {
      EXPECT_FALSE(f.empty() || f.front() == '/' || f.back() == '/') << U(line);
    }
    // The trailing separator adds no field.
    EXPECT_EQ(CountSplit(line, kSeparator), 5u) << U(line);
  }
  EXPECT_EQ(trailing, 1u);
}

TEST(DefaultBankTest, ValidUnderTheInitialSettings) {
  testing::MemoryFields fields;
  testing::FakeDesktop desktop;
  const std::vector<std::string_view> lines = DefaultLines();
  EXPECT_TRUE(ValidateBank(fields, desktop, lines));
  EXPECT_EQ(fields.GetFieldText(field::提示编辑框), InitialFieldText(field::提示编辑框));
  EXPECT_EQ(fields.GetFieldText(field::样本编辑框), InitialFieldText(field::样本编辑框));
}

TEST(DefaultBankTest, EveryQuestionOnceAndFourDifferentOptions) {
  std::map<Text, std::string_view> questions;
  for (std::string_view line : DefaultLines()) {
    const std::vector<std::string_view> fields = FieldsOf(line);
    ASSERT_EQ(fields.size(), 5u) << U(line);
    const auto [seen, added] = questions.emplace(Comparable(fields[0]), line);
    EXPECT_TRUE(added) << U(line) << " repeats the question of " << U(seen->second);
    std::set<Text> options;
    for (size_t i = 1; i < fields.size(); ++i) options.insert(Comparable(fields[i]));
    EXPECT_EQ(options.size(), 4u) << U(line);
  }
}

TEST(DefaultBankTest, NoStrayBlanks) {
  // An option ending in a blank, or holding two in a row, would be cut short
  // on the options line; the half-width form also turns ideographic spaces
  // into blanks.
  for (std::string_view line : DefaultLines()) {
    for (std::string_view f : FieldsOf(line)) {
      const Text h = ToHalfWidth(f);
      EXPECT_EQ(h.find("  "), Text::npos) << U(line);
      EXPECT_FALSE(h.starts_with(' ') || h.ends_with(' ')) << U(line);
    }
  }
}

TEST(DefaultBankTest, NoOptionLooksLikeALabel) {
  const std::vector<Style> styles = PresetStyles();
  for (std::string_view line : DefaultLines()) {
    const std::vector<std::string_view> fields = FieldsOf(line);
    for (size_t i = 1; i < fields.size(); ++i) {
      const Text option = Comparable(fields[i]);
      // A full-width colon becomes ":" on the sheet and so could complete a label.
      EXPECT_EQ(option.find(':'), Text::npos) << U(line);
      for (const Style& style : styles) {
        for (const Text& label : style.labels) {
          EXPECT_EQ(FindSubtext(option, label), -1) << U(line) << " holds " << U(label);
        }
      }
    }
  }
}

TEST(DefaultBankTest, NoQuestionEndsWithAWrapper) {
  const std::vector<Style> styles = PresetStyles();
  for (std::string_view line : DefaultLines()) {
    const Text question = ToHalfWidth(FieldsOf(line)[0]);
    for (const Style& style : styles) {
      EXPECT_FALSE(question.ends_with(style.left) || question.ends_with(style.right))
          << U(line) << " with the wrappers " << style.left << style.right;
    }
  }
}

// Characters of a GBK text: a byte of 0x80 or above starts a two-byte one.
size_t CharCount(std::string_view gbk) {
  size_t n = 0;
  for (size_t i = 0; i < gbk.size(); i += static_cast<unsigned char>(gbk[i]) >= 0x80 ? 2 : 1) ++n;
  return n;
}

// What a pupil who always picks the longest option scores on a line: 1 when
// the correct option alone is the longest, 1/k when it ties with k - 1 others.
double LongestOptionScore(std::string_view line) {
  const std::vector<std::string_view> fields = FieldsOf(line);
  size_t longest = 0, ties = 0;
  for (size_t i = 1; i < fields.size(); ++i) longest = std::max(longest, CharCount(fields[i]));
  for (size_t i = 1; i < fields.size(); ++i) ties += CharCount(fields[i]) == longest ? 1 : 0;
  return CharCount(fields[1]) == longest ? 1.0 / static_cast<double>(ties) : 0.0;
}

TEST(DefaultBankTest, TheLongestOptionIsNoBetterThanAGuess) {
  const std::vector<std::string_view> lines = DefaultLines();
  double whole = 0;
  for (std::string_view line : lines) whole += LongestOptionScore(line);
  EXPECT_LE(whole / static_cast<double>(lines.size()), 0.25);

  // Blocks of descriptive options, where a long right answer is most tempting
  // to write; line numbers as in data/default_bank.txt.
  struct Block {
    const char* name;
    std::vector<std::pair<size_t, size_t>> ranges;
  };
  const Block blocks[] = {
      {"idiom and word meanings", {{134, 148}, {172, 174}, {239, 240}}},
      {"customs", {{896, 906}}},
      {"safety", {{806, 806}, {881, 888}}},
  };
  for (const Block& block : blocks) {
    double score = 0;
    size_t count = 0;
    for (const auto& [first, last] : block.ranges) {
      for (size_t n = first; n <= last; ++n, ++count) score += LongestOptionScore(lines[n - 1]);
    }
    EXPECT_LE(score / static_cast<double>(count), 0.30) << block.name;
  }
}

TEST(DefaultBankTest, RetiredLinesStillMarkTheirSheets) {
  // A sheet drawn from a retired line is marked with that line, unless the
  // current bank holds its question with a correct option that is on the
  // sheet: then that option must be the one the retired line calls correct.
  std::map<Text, std::string_view> current;
  for (std::string_view line : DefaultLines()) current.emplace(Comparable(FieldsOf(line)[0]), line);
  const std::vector<std::string_view> retired = SplitTextViews(RetiredBankBytes(), "\r\n");
  ASSERT_FALSE(retired.empty());
  std::set<std::string_view> seen;
  for (std::string_view line : retired) {
    EXPECT_TRUE(seen.insert(line).second) << "retired twice: " << U(line);
    const std::vector<std::string_view> old = FieldsOf(line);
    ASSERT_EQ(old.size(), 5u) << U(line);
    const auto now = current.find(Comparable(old[0]));
    if (now == current.end()) continue;
    EXPECT_TRUE(now->second != line) << "still in the bank: " << U(line);
    const Text right_now = Comparable(FieldsOf(now->second)[1]);
    for (size_t i = 2; i < old.size(); ++i) {
      EXPECT_TRUE(Comparable(old[i]) != right_now) << U(line) << " against " << U(now->second);
    }
  }
}

}  // namespace
}  // namespace xiti
