// SPDX-License-Identifier: Apache-2.0
// Conversions between the GBK texts of the core and the QStrings that the
// widgets show.
//
// Pure functions; safe from any thread.
#pragma once

#include <QString>
#include <string_view>

#include "toolkit/text.h"

namespace xiti {

// GBK bytes as a QString; bytes that are not GBK show as U+FFFD.
QString QStringFromGbk(std::string_view gbk);
// A QString as GBK; a character GBK cannot hold becomes "?".
Text GbkFromQString(const QString& s);

// A text as a multi-line widget shows it: CR LF and a lone CR become one line
// break each. after_cr says that the text shown before this piece ended with a
// CR, so that a line end split across two pieces still counts once.
QString PlainLines(const QString& s, bool after_cr = false);

}  // namespace xiti
