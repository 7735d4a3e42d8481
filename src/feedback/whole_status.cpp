// SPDX-License-Identifier: Apache-2.0
#include "feedback/whole_status.h"

namespace xiti {

void WholeStatusFields::SetFieldText(std::string_view name, std::string_view text) {
  // Only status writes made through these fields are noted, which lets ShowWholeStatus tell
  // whether a later direct write replaced them.
  if (name == field::提示编辑框) written_ = Text(text);
  window_.SetFieldText(name, text);
}

void WholeStatusFields::ShowWholeStatus() {
  // Nothing to do without a written status, without a fits check (every status fits), or when it
  // fits.
  if (!written_ || !fits_ || fits_(*written_)) return;
  if (window_.GetFieldText(field::提示编辑框) != *written_) return;
  const Text area = window_.GetFieldText(field::样本编辑框);
  window_.AppendFieldText(field::样本编辑框,
                          {area.empty() || area.ends_with("\n") ? "" : "\r\n", *written_});
}

}  // namespace xiti
