// The two byte loops that importing and validating a bank spend their time
// in: cutting a bank text into its CR LF lines, and counting the fields of a
// line up to the number that validation needs.
//
// They give exactly what SplitTextViews and CountSplit give (a separator is
// matched only where a character starts), but jump from one possible match to
// the next with memchr instead of stepping through every character, and the
// field count stops as soon as it reaches its limit. Both are pure functions,
// safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace xiti {

// The lines of a bank text: SplitTextViews(text, "\r\n"), views into text.
std::vector<std::string_view> SplitBankLines(std::string_view text);

// min(CountSplit(line, separator), limit).
size_t CountFieldsUpTo(std::string_view line, std::string_view separator, size_t limit);

}  // namespace xiti
