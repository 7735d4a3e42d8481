// SPDX-License-Identifier: Apache-2.0
// From what marking found on each sheet (ClassResults) to the input of the
// class statistics and outputs (ClassResponses). Sheets that were not judged
// (not recognised, not readable) are left out, and so are questions that no
// bank line could be found for, since every figure is per bank question.
//
// A pure function; safe from any thread.
#pragma once

#include "marking/class_results.h"
#include "marking/item_analysis.h"

namespace xiti {

ClassResponses ResponsesOf(const ClassResults& results, const ScoringSettings& scoring);

}  // namespace xiti
