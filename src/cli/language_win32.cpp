// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include "cli/language.h"

namespace xiti::cli {

Language UserLanguage() {
  // Only the primary language is compared, so every Chinese sublanguage counts as Chinese.
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? Language::kChinese
                                                                   : Language::kEnglish;
}

}  // namespace xiti::cli
