// SPDX-License-Identifier: Apache-2.0
#include "feedback/text_area_end.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

TEST(TextAreaEndTest, TheLastLineWithTextIsFound) {
  struct Case {
    std::string utf8;
    std::string start_of_last;  // the text from the expected offset on
  };
  const Case cases[] = {
      {"", ""},
      {"\r\n\r\n", "\r\n\r\n"},  // no line with text: from the start
      {"一行", "一行"},
      {"已生成2份习题,保存在文件夹:\r\n/tmp/a/\r\n可打印的习题(双击此行打开):/tmp/a/p.html\r\n",
       "可打印的习题(双击此行打开):/tmp/a/p.html\r\n"},
      {"第一行\r\n第二行\r\n  \r\n\r\n", "第二行\r\n  \r\n\r\n"},
      {"第一行\n第二行", "第二行"},
      {"第一行\r第二行\r", "第二行\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string area = G(c.utf8);
    EXPECT_EQ(area.substr(LastTextLineStart(area)), G(c.start_of_last));
  }
}

}  // namespace
}  // namespace xiti
