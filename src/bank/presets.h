// SPDX-License-Identifier: Apache-2.0
// The three format presets: option labels, answer wrappers and answer codes
// that go together. Writes fields only; safe from any thread that may use the
// fields.
#pragma once

#include "toolkit/fields.h"

namespace xiti {

// Fills the labels, the two wrappers and the codes with preset n (1, 2 or 3),
// in that order; any other n does nothing.
void ApplyStylePreset(Fields& fields, int n);

}  // namespace xiti
