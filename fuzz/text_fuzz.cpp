// Drives the text operations with arbitrary bytes and compares them with
// deliberately plain reference versions built on a list of character
// boundaries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

#include "toolkit/text.h"

namespace {

using xiti::Text;

bool At(const std::string& t, size_t i, const std::string& s, bool fold) {
  if (i + s.size() > t.size()) return false;
  for (size_t k = 0; k < s.size(); ++k) {
    unsigned char a = t[i + k], c = s[k];
    if (fold) {
      if (a >= 'a' && a <= 'z') a -= 32;
      if (c >= 'a' && c <= 'z') c -= 32;
    }
    if (a != c) return false;
  }
  return true;
}

// The character walk in its plainest form: from offset i, a byte of 0x80 or
// above steps two bytes; a lone first byte at the end stops the walk.
// visit(i) gives how many bytes it consumed (0: step over the character) or
// -1 to stop.
template <typename Visit>
size_t Walk(const std::string& t, size_t i, Visit visit) {
  while (i < t.size()) {
    const bool lead = static_cast<unsigned char>(t[i]) >= 0x80;
    if (lead && i + 1 == t.size()) return t.size() + 1;  // lone byte reached
    const long used = visit(i);
    if (used < 0) return i;
    i += used > 0 ? static_cast<size_t>(used) : (lead ? 2 : 1);
  }
  return t.size();
}

xiti::TextList RefSplit(const std::string& t, const std::string& sep) {
  xiti::TextList out;
  if (t.empty()) return out;
  if (sep.empty()) return {t};
  size_t start = 0;
  Walk(t, 0, [&](size_t i) -> long {
    if (!At(t, i, sep, false)) return 0;
    out.push_back(t.substr(start, i - start));
    start = i + sep.size();
    return static_cast<long>(sep.size());
  });
  if (start < t.size()) out.push_back(t.substr(start));
  return out;
}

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

Text RefReplace(const std::string& t, const std::string& o, const std::string& n,
                int32_t start, int32_t count) {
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
    if (xiti::FindText(text, sought, start, fold) != RefFind(text, sought, start, fold)) Fail();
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
    const int32_t a = xiti::FindText(text, sought);
    const Text r = xiti::MidText(text, a + static_cast<int32_t>(sought.size()),
                                 static_cast<int32_t>(text.size()));
    if (xiti::TextBetween(text, sought, end) != xiti::MidText(r, 1, xiti::FindText(r, end) - 1)) {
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
