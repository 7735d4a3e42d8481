// SPDX-License-Identifier: Apache-2.0
// Qt's own Chinese texts for the dialogs and message boxes (buttons, labels,
// the columns of the file dialog), whatever the system's locale: the window
// speaks Chinese, so its dialogs do too.
//
// Main thread only, after the application object exists.
#pragma once

namespace xiti {

// Installs Qt's Simplified Chinese translations (qtbase_zh_CN from Qt's
// translations folder, Debian's qt6-translations-l10n) and makes Chinese
// the default locale of Qt's formatting. False when the translations are not
// installed; the dialogs then keep Qt's English.
bool InstallChineseQtTranslations();

}  // namespace xiti
