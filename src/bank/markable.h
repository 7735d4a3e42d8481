// SPDX-License-Identifier: Apache-2.0
// Whether a question can stand in the bank and be marked on a sheet under
// the current settings: the checks that every bank line, the built-in one
// included, must pass so that generation writes it whole and marking finds
// it and its right option again.
//
// Pure functions; safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "toolkit/fields.h"
#include "toolkit/text.h"

namespace xiti {

struct MarkableSettings {
  Text separator;
  TextList labels;
  Text left, right;
};

MarkableSettings ReadMarkableSettings(Fields& fields);

enum class Unmarkable {
  kMarkable,
  kEmptyText,     // the question or an option is empty
  kSeparator,     // a text holds the bank separator
  kLineBreak,     // a text holds CR or LF
  kLabelLike,     // an option holds a label or a colon
  kWrapperAtEnd,  // the question ends with an answer wrapper
  kStrayBlanks,   // an option with two blanks in a row or one at an end
  kSameOptions,   // two options read the same on a sheet
  kOptionCount,   // not as many options as there are labels
};

// The first check that question and options (right one first) fail.
Unmarkable CheckMarkable(std::string_view question, std::span<const Text> options,
                         const MarkableSettings& settings);

// A short English reason ("two options read the same", ...).
const char* UnmarkableReason(Unmarkable why);

}  // namespace xiti
