// SPDX-License-Identifier: Apache-2.0
#include "feedback/text_area_end.h"

namespace xiti {

size_t LastTextLineStart(std::string_view area) {
  // Line ends and blanks are single bytes that never stand inside a GBK
  // character, so the scan may run backwards byte by byte.
  size_t end = area.size();
  while (end > 0 && (area[end - 1] == '\n' || area[end - 1] == '\r' || area[end - 1] == ' ' ||
                     area[end - 1] == '\t')) {
    --end;
  }
  size_t start = end;
  while (start > 0 && area[start - 1] != '\n' && area[start - 1] != '\r') --start;
  return start;
}

}  // namespace xiti
