// SPDX-License-Identifier: Apache-2.0
// The Win32 window's fields for the core: GetFieldText, SetFieldText and
// AppendFieldText as window messages to the controls (WM_GETTEXT,
// WM_SETTEXT, EM_SETSEL with EM_REPLACESEL), GBK in and out.
//
// Safe from any thread: each call is handed whole to the window thread,
// which sends the messages while the caller waits, so a reader never sees a
// mixture. Texts written by the program are kept as their exact bytes, so
// reading a field back gives the same bytes even where the control cannot
// show them (bytes that are not GBK); once the user has changed a field, the
// control's text is converted instead. After every write the text area
// shows its last line. The window must outlive every call.
#pragma once

#include <map>
#include <string>

#include "toolkit/fields.h"

namespace xiti {

class WinMainWindow;

class WinFields : public Fields {
 public:
  explicit WinFields(WinMainWindow& window);

  Text GetFieldText(std::string_view name) override;
  void SetFieldText(std::string_view name, std::string_view text) override;
  void AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) override;

 private:
  struct Written {
    Text gbk;
    std::wstring shown;
  };

  // Window thread only.
  bool Shown(std::string_view name, std::wstring* shown);
  Text GetHere(std::string_view name);
  void SetHere(std::string_view name, std::string_view text);
  void AppendHere(std::string_view name, std::span<const std::string_view> texts);

  WinMainWindow& window_;
  std::map<std::string, Written, std::less<>> written_;  // window thread only
};

}  // namespace xiti
