// SPDX-License-Identifier: Apache-2.0
#include "toolkit/html.h"

namespace xiti {

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  // Reserving the input size is a lower bound, since each escaped byte grows by 3 to 5 bytes;
  // "a<b" (3 bytes) becomes "a&lt;b" (6).
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      // Every other byte, including each byte of a multi-byte UTF-8 character, is copied
      // unchanged.
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace xiti
