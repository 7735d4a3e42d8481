// The exercise sheet writer: shuffled sheets "打乱的习题[n].txt" drawn from the
// loaded bank. Runs on the calling thread; reads settings through Fields.
#pragma once

#include "toolkit/desktop.h"
#include "toolkit/fields.h"

namespace xiti {

// The action of 生成习题: writes the requested number of sheets into the
// current directory and opens each.
void GenerateSheets(Fields& fields, Desktop& desktop);

}  // namespace xiti
