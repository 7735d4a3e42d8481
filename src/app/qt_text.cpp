// SPDX-License-Identifier: Apache-2.0
#include "app/qt_text.h"

#include "toolkit/codec.h"

namespace xiti {

QString QStringFromGbk(std::string_view gbk) {
  const std::string utf8 = GbkToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

Text GbkFromQString(const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString PlainLines(const QString& s, bool after_cr) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c == u'\r') {
      out.append(u'\n');
      if (i + 1 < s.size() && s.at(i + 1) == u'\n') ++i;
    } else if (c == u'\n' && i == 0 && after_cr) {
      // The CR at the end of the previous piece already broke the line.
    } else {
      out.append(c);
    }
  }
  return out;
}

}  // namespace xiti
