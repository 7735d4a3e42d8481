// SPDX-License-Identifier: Apache-2.0
#include "bank/presets.h"

#include "toolkit/codec.h"

namespace xiti {

void ApplyStylePreset(Fields& fields, int n) {
  struct Preset {
    const char* labels;
    const char* left;
    const char* right;
    const char* codes;
  };
  static constexpr Preset kPresets[] = {
      {"A:,B:,C:,D:", "(", ")", "A,B,C,D"},
      {"一:,二:,三:,四:", "{", "}", "1,2,3,4"},
      {"①:,②:,③:,④:", "[", "]", "A,B,C,D"},
  };
  // Only n from 1 to 3 picks a preset, as row n - 1, so 1 is the first row.
  if (n < 1 || n > 3) return;
  const Preset& p = kPresets[n - 1];
  // Only the labels are converted from UTF-8 to GBK. The wrappers and codes are ASCII and are
  // stored as written.
  fields.SetFieldText(field::题标编辑框, Utf8ToGbk(p.labels));
  fields.SetFieldText(field::左包裹答案符号, p.left);
  fields.SetFieldText(field::右包裹答案符号, p.right);
  fields.SetFieldText(field::填写格式编辑框, p.codes);
}

}  // namespace xiti
