// SPDX-License-Identifier: Apache-2.0
#include "update/release_page.h"

#include "toolkit/codec.h"

namespace xiti {

ReleaseCheck ParseReleasePage(std::string_view body) {
  static const Text kEntryStart = "[河北]互联港湾下载"_gbk;
  static const Text kEntryEnd = "联通/网通"_gbk;

  ReleaseCheck check;
  const Text page = BytesToText(body);
  // Bytes from the start marker up to the end marker, then the link as the first quoted href
  // inside them.
  const Text entry = TextBetween(page, kEntryStart, kEntryEnd);
  check.link = TextBetween(entry, "href=\"", "\"");
  // Without a link, the decision stays kNoLink.
  if (check.link.empty()) return check;
  check.version = TextBetween(ToLower(check.link), "v", ".zip");
  // Byte-string comparison: "1.10" against "1.2" compares '1' with '2' at the third byte, so it
  // counts as up to date.
  check.decision = CompareText(check.version, kOwnVersion) <= 0 ? ReleaseDecision::kUpToDate
                                                                : ReleaseDecision::kNewer;
  return check;
}

}  // namespace xiti
