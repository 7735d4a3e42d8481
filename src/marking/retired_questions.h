// SPDX-License-Identifier: Apache-2.0
// Questions retired from the built-in bank. A new edition of the built-in
// bank replaces or rewords some of its questions while sheets drawn from the
// earlier editions are still in pupils' hands; marking finds those sheets'
// questions among the retired lines, but only while the built-in bank is the
// bank loaded, and only for a question the loaded bank cannot mark (no line
// holds it, or none of its lines' correct options is on the sheet).
//
// Thread-safe: the retired lines are read once into a snapshot that is never
// changed.
#pragma once

#include "bank/bank.h"

namespace xiti {

// True when bank holds exactly the lines of the built-in bank, whether it was
// loaded as the fallback of an import or read from a file of the same text.
bool IsBuiltInBank(const BankSnapshot& bank);

// The retired questions as a bank when bank is the built-in bank, null for any
// other bank. Always the same snapshot, so that its index is built once.
BankPtr RetiredQuestionsFor(const BankSnapshot& bank);

}  // namespace xiti
