// SPDX-License-Identifier: Apache-2.0
// Text put into the HTML pages and Moodle XML the program writes: the five
// characters that could end a text or an attribute are written as entities.
//
// Pure function; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace xiti {

// utf8 with & < > " ' as entities (they never stand inside a UTF-8
// sequence, so a byte walk is enough).
std::string HtmlEscaped(std::string_view utf8);

}  // namespace xiti
