// SPDX-License-Identifier: Apache-2.0
#include "bank/presets.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace xiti {
namespace {

TEST(Presets, FillTheFourFieldsAndNothingElse) {
  testing::MemoryFields f;
  ApplyStylePreset(f, 3);
  // The labels field is compared as stored, in GBK bytes, while the other fields are read back
  // through Utf8.
  EXPECT_EQ(f.GetFieldText(field::题标编辑框), "\xA2\xD9:,\xA2\xDA:,\xA2\xDB:,\xA2\xDC:");
  EXPECT_EQ(f.Utf8(field::左包裹答案符号), "[");
  EXPECT_EQ(f.Utf8(field::右包裹答案符号), "]");
  EXPECT_EQ(f.Utf8(field::填写格式编辑框), "A,B,C,D");
  ApplyStylePreset(f, 2);
  EXPECT_EQ(f.Utf8(field::题标编辑框), "一:,二:,三:,四:");
  EXPECT_EQ(f.Utf8(field::左包裹答案符号), "{");
  EXPECT_EQ(f.Utf8(field::填写格式编辑框), "1,2,3,4");
  // After preset 1, every default field must read as it does in a fresh MemoryFields, so preset 1
  // equals the defaults.
  ApplyStylePreset(f, 1);
  testing::MemoryFields fresh;
  for (const FieldDefault& d : FieldDefaults()) {
    EXPECT_EQ(f.GetFieldText(d.name), fresh.GetFieldText(d.name)) << d.name;
  }
  // An n outside 1 to 3 changes nothing, so the labels from preset 1 remain.
  ApplyStylePreset(f, 4);
  EXPECT_EQ(f.Utf8(field::题标编辑框), "A:,B:,C:,D:");
}

}  // namespace
}  // namespace xiti
