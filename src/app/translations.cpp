// SPDX-License-Identifier: Apache-2.0
#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace xiti {

bool InstallChineseQtTranslations() {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object nothing is changed, not even the default locale.
  if (!app) return false;
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  auto* translator = new QTranslator(app);  // lives as long as the application
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // A failed load drops only the translator; the default locale set above stays Chinese.
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace xiti
