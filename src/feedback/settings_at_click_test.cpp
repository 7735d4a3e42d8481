// SPDX-License-Identifier: Apache-2.0
#include "feedback/settings_at_click.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

TEST(SettingsAtClickTest, SettingsStayAsTheyWereAtTheClickOutputsGoThrough) {
  testing::MemoryFields window;
  window.SetUtf8(field::生成数编辑框, "3");
  window.SetUtf8(field::题标编辑框, "A,B");
  window.SetUtf8(field::提示编辑框, "可生成习题");
  SettingsAtClick at_click(window);

  // The teacher edits the settings while the task runs.
  window.SetUtf8(field::生成数编辑框, "500");
  window.SetUtf8(field::题标编辑框, "甲,乙");
  EXPECT_EQ(at_click.GetFieldText(field::生成数编辑框), "3");
  EXPECT_EQ(at_click.GetFieldText(field::题标编辑框), "A,B");

  // The status and the text area are the window's, read and written.
  window.SetUtf8(field::提示编辑框, "已批阅");
  EXPECT_EQ(at_click.GetFieldText(field::提示编辑框), window.GetFieldText(field::提示编辑框));
  at_click.SetFieldText(field::样本编辑框, "a");
  at_click.AppendFieldText(field::样本编辑框, {"b", "c"});
  EXPECT_EQ(window.GetFieldText(field::样本编辑框), "abc");

  // What the task writes into a setting, it reads back; the window shows it.
  at_click.SetFieldText(field::抽提数编辑框, "7");
  at_click.AppendFieldText(field::抽提数编辑框, {"0"});
  EXPECT_EQ(at_click.GetFieldText(field::抽提数编辑框), "70");
  EXPECT_EQ(window.GetFieldText(field::抽提数编辑框), "70");
}

}  // namespace
}  // namespace xiti
