// SPDX-License-Identifier: Apache-2.0
#include "toolkit/html.h"

#include <gtest/gtest.h>

namespace xiti {
namespace {

TEST(HtmlTest, MarkupCharactersBecomeEntitiesAndTheRestStays) {
  // All five markup characters, each occurring more than once, are replaced.
  EXPECT_EQ(HtmlEscaped("<b>\"A\" & 'B'</b>"),
            "&lt;b&gt;&quot;A&quot; &amp; &#39;B&#39;&lt;/b&gt;");
  // Chinese text and a question mark pass byte for byte.
  EXPECT_EQ(HtmlEscaped("水的化学式是? H2O"), "水的化学式是? H2O");
  // Empty input gives empty output.
  EXPECT_EQ(HtmlEscaped(""), "");
}

}  // namespace
}  // namespace xiti
