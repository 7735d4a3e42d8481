// The duplicate-line tools: remove or extract duplicated lines of any text
// file; the result goes to a new file in the temp folder.
#pragma once

#include "toolkit/desktop.h"
#include "toolkit/fields.h"

namespace xiti {

// The actions of 删除文本重复 and 取出文本重复 (run as background tasks).
void RemoveDuplicateLines(Fields& fields, Desktop& desktop);
void ExtractDuplicateLines(Fields& fields, Desktop& desktop);

}  // namespace xiti
