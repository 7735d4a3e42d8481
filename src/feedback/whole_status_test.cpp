// SPDX-License-Identifier: Apache-2.0
#include "feedback/whole_status.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

// A field that takes eight bytes whole.
bool FitsEight(const Text& status) { return status.size() <= 8; }

TEST(WholeStatusTest, AStatusTooWideFollowsWholeInTheTextArea) {
  struct Case {
    const char* name;
    const char* area;      // the text area before the click (UTF-8)
    const char* written;   // the status the click wrote, or none
    const char* overlaid;  // a status written past these fields later, or none
    const char* after;     // the text area once the click is done (UTF-8)
  } cases[] = {
      {"fits", "已有\r\n", "总数:12", nullptr, "已有\r\n"},
      {"too wide, area empty", "", "结果数:1713762", nullptr, "结果数:1713762"},
      {"too wide, after a line end", "已有\r\n", "结果数:1713762", nullptr,
       "已有\r\n结果数:1713762"},
      {"too wide, after an open line", "已有", "结果数:1713762", nullptr, "已有\r\n结果数:1713762"},
      {"no status written", "已有", nullptr, nullptr, "已有"},
      {"replaced since", "", "结果数:1713762", "正在处理…", ""},
  };
  for (const Case& c : cases) {
    testing::MemoryFields window;
    window.SetUtf8(field::样本编辑框, c.area);
    WholeStatusFields fields(window, FitsEight);
    if (c.written) fields.SetFieldText(field::提示编辑框, testing::G(c.written));
    if (c.overlaid) window.SetUtf8(field::提示编辑框, c.overlaid);
    fields.ShowWholeStatus();
    EXPECT_EQ(window.Utf8(field::样本编辑框), c.after) << c.name;
    if (c.written && !c.overlaid) {
      EXPECT_EQ(window.Utf8(field::提示编辑框), c.written) << c.name;
    }
  }
}

}  // namespace
}  // namespace xiti
