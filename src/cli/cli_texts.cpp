// SPDX-License-Identifier: Apache-2.0
#include "cli/cli_texts.h"

#include <atomic>

namespace xiti::cli {
namespace {

// The shown language is held in one atomic, so a thread reading texts sees either the old value or
// the new one, never a torn one. It is English until SetShownLanguage runs.
std::atomic<Language> shown_language{Language::kEnglish};

}  // namespace

void SetShownLanguage(Language language) { shown_language.store(language); }

Language ShownLanguage() { return shown_language.load(); }

// Only the exact lowercase values match, so "ZH", " zh" or an empty value all give nullopt.
std::optional<Language> ParseLanguage(std::string_view value) {
  if (value == "zh") return Language::kChinese;
  if (value == "en") return Language::kEnglish;
  return std::nullopt;
}

std::string_view Say(const CliText& text) {
  return ShownLanguage() == Language::kChinese ? text.chinese : text.english;
}

std::string Say(const CliText& text, std::initializer_list<std::string_view> arguments) {
  return SayIn(ShownLanguage(), text, arguments);
}

std::string SayIn(Language language, const CliText& text,
                  std::initializer_list<std::string_view> arguments) {
  const std::string_view pattern = language == Language::kChinese ? text.chinese : text.english;
  std::string said;
  said.reserve(pattern.size() + 32);
  // For example, pattern "{2} of {1}" with arguments {"3", "5"} gives "5 of 3". "{3}" with two
  // arguments, "{0}" and "{12}" are all copied as written, because only a single digit from 1 to 9
  // is read and it must name a given argument.
  for (size_t i = 0; i < pattern.size(); ++i) {
    // "{1}" to "{9}": the argument of that number; any other brace stays.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
        pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
      if (n < arguments.size()) {
        said += *(arguments.begin() + n);
        // This moves i past the digit to the closing brace, and the loop's ++i then steps beyond
        // the '}'.
        i += 2;
        continue;
      }
    }
    said += pattern[i];
  }
  return said;
}

// Only a count of exactly 1 takes one; 0, negative counts and every other count take many, so
// SayCount(0, kOneSheet, kManySheets) gives "0 sheets".
std::string SayCount(int64_t count, const CliText& one, const CliText& many) {
  return Say(count == 1 ? one : many, {std::to_string(count)});
}

}  // namespace xiti::cli
