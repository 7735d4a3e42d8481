// SPDX-License-Identifier: Apache-2.0
// Drives the text operations with arbitrary bytes and compares them with
// deliberately plain reference versions built on a list of character
// boundaries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "reference.h"
#include "toolkit/text.h"

namespace {

using xiti::Text;
using xiti::fuzz::At;
using xiti::fuzz::RefSplit;
using xiti::fuzz::Walk;

int32_t RefFind(const std::string& t, const std::string& s, int32_t start, bool fold) {
  const size_t off = start > 1 ? static_cast<size_t>(start) - 1 : 0;
  if (off >= t.size()) return -1;
  if (s.empty()) return 1;
  int32_t found = -1;
  Walk(t, off, [&](size_t i) -> long {
    if (!At(t, i, s, fold)) return 0;
    found = static_cast<int32_t>(i + 1);
    return -1;
  });
  return found;
}

Text RefReplace(const std::string& t, const std::string& o, const std::string& n, int32_t start,
                int32_t count) {
  const size_t off = start > 1 ? static_cast<size_t>(start) - 1 : 0;
  if (t.empty() || o.empty() || off >= t.size() || count == 0) return t;
  std::string out = t.substr(0, off);
  int32_t done = 0;
  size_t stop = t.size();
  Walk(t, off, [&](size_t i) -> long {
    if (At(t, i, o, true)) {
      out += n;
      if (count > 0 && ++done >= count) {  // stop right after the last one
        stop = i + o.size();
        return -1;
      }
      return static_cast<long>(o.size());
    }
    out += t.substr(i, static_cast<unsigned char>(t[i]) >= 0x80 ? 2 : 1);
    return 0;
  });
  if (stop < t.size()) out += t.substr(stop);  // scanning stopped early
  return out;
}

[[noreturn]] void Fail() { abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // First byte: lengths of the sought text; second: start; rest: text.
  const size_t m = data[0] % 5;
  const int32_t start = static_cast<int32_t>(data[1] % 16) - 3;
  std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  for (char& c : rest) {
    if (c == '\0') c = ' ';  // texts hold no zero byte
  }
  const std::string sought = rest.substr(0, std::min(m, rest.size()));
  const std::string text = rest.substr(sought.size());

  if (xiti::SplitText(text, sought) != RefSplit(text, sought)) Fail();
  if (xiti::CountSplit(text, sought) != RefSplit(text, sought).size()) Fail();
  for (bool fold : {false, true}) {
    const xiti::Case letter_case = fold ? xiti::Case::kIgnore : xiti::Case::kExact;
    if (xiti::FindSubtext(text, sought, start, letter_case) != RefFind(text, sought, start, fold)) {
      Fail();
    }
  }
  for (int32_t count : {-1, 1, 2}) {
    if (xiti::ReplaceSubtext(text, sought, "<>", start, count) !=
        RefReplace(text, sought, "<>", start, count)) {
      Fail();
    }
  }
  // TextBetween by its definition.
  const std::string end = text.substr(0, std::min<size_t>(2, text.size()));
  {
    const int32_t a = xiti::FindSubtext(text, sought);
    const Text r = xiti::MidText(text, a + static_cast<int32_t>(sought.size()),
                                 static_cast<int32_t>(text.size()));
    if (xiti::TextBetween(text, sought, end) !=
        xiti::MidText(r, 1, xiti::FindSubtext(r, end) - 1)) {
      Fail();
    }
  }
  // Width folding never grows a text and is idempotent.
  const Text half = xiti::ToHalfWidth(text);
  if (half.size() > text.size() || xiti::ToHalfWidth(half) != half) Fail();
  if (xiti::ToUpper(xiti::ToLower(text)).size() != text.size()) Fail();
  const Text trimmed = xiti::TrimBoth(text);
  if (trimmed.size() > text.size()) Fail();
  // A number's text reads back as the number.
  const int32_t v = xiti::TextToInt(text);
  if (xiti::TextToInt(xiti::NumberToText(v)) != v) Fail();
  return 0;
}
