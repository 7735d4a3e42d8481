// SPDX-License-Identifier: Apache-2.0
// The window's settings as they stood at a click: fields that answer for
// every settings box (each edit box but the status field and the text area)
// with the text it held when they were made, and pass every other call on
// to the window's fields (what the task writes into a settings box it also
// reads back). A task started by a click works with these, so a setting
// changed while the task runs changes nothing of its work.
//
// Made on the window thread (it reads the window's fields), then used by one
// task at a time.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "toolkit/fields.h"

namespace xiti {

class SettingsAtClick final : public Fields {
 public:
  explicit SettingsAtClick(Fields& window);
  SettingsAtClick(const SettingsAtClick&) = delete;
  SettingsAtClick& operator=(const SettingsAtClick&) = delete;

  Text GetFieldText(std::string_view name) override;
  void SetFieldText(std::string_view name, std::string_view text) override;
  void AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) override;

 private:
  Fields& window_;
  std::map<std::string, Text, std::less<>> settings_;
};

}  // namespace xiti
