// SPDX-License-Identifier: Apache-2.0
// Reading the release page: the download link of the current package, the
// version in its name, and whether that version is newer than ours.
//
// Pure functions of the page's bytes; safe to call from any thread.
#pragma once

#include <string_view>

#include "toolkit/text.h"

namespace xiti {

// Our own version, compared with the one on the page.
inline constexpr std::string_view kOwnVersion = "1.2";

enum class ReleaseDecision {
  kNoLink,    // no download link on the page
  kUpToDate,  // the package is not newer than ours
  kNewer,     // download it
};

struct ReleaseCheck {
  ReleaseDecision decision = ReleaseDecision::kNoLink;
  Text link;     // the link as written on the page
  Text version;  // the version in the lower-cased link (may be empty)
};

// body: the page's bytes as received; a zero byte ends the page. The link is
// the first href of the mirror entry "[河北]互联港湾下载" … "联通/网通"; the
// version lies between the first "v" of the lower-cased link and the next
// ".zip". Versions compare as byte strings, so "1.10" is not newer than "1.2".
ReleaseCheck ParseReleasePage(std::string_view body);

}  // namespace xiti
