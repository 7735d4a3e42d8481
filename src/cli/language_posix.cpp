// SPDX-License-Identifier: Apache-2.0
#include <stdlib.h>

#include <string_view>

#include "cli/language.h"

namespace xiti::cli {

Language UserLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // Only the first variable that is set and not empty counts; e.g. LC_ALL=C with
    // LANG=zh_CN.UTF-8 gives English.
    return std::string_view(value).starts_with("zh") ? Language::kChinese : Language::kEnglish;
  }
  return Language::kEnglish;
}

}  // namespace xiti::cli
