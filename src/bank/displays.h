// SPDX-License-Identifier: Apache-2.0
// The two format displays of the text area: the bank layout with a shuffled
// sample, and the answer layout that marking recognises.
//
// They write the text area through Fields and draw on the calling thread's
// generator; safe from any thread.
#pragma once

#include "toolkit/desktop.h"
#include "toolkit/fields.h"

namespace xiti {

void ShowSample(Fields& fields, Desktop& desktop);
void ShowRecognisedFormats(Fields& fields);

}  // namespace xiti
