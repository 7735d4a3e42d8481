// Marking an answered sheet against the loaded bank: the report in front of
// the sheet and the rename to "已批阅" + its name.
#pragma once

#include "toolkit/desktop.h"
#include "toolkit/fields.h"

namespace xiti {

// The action of 核对答案 (run as a background task).
void MarkAnsweredSheet(Fields& fields, Desktop& desktop);

}  // namespace xiti
