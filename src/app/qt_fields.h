// SPDX-License-Identifier: Apache-2.0
// The window's fields for the core: GetFieldText, SetFieldText and
// AppendFieldText on the controls of the main window, GBK in and out.
//
// Safe from any thread: on the window thread a call acts directly; from any
// other thread it is carried out by the window thread while the caller waits,
// so each call is one whole step and a reader never sees a mixture. Texts
// written by the program are kept as their exact bytes, so reading a field
// back gives the same bytes even where the widget cannot show them (CR LF in
// the text area, bytes that are not GBK); once the user has edited a field,
// its widget text is converted instead. After every write the text area
// shows its last line. The window must outlive every call.
#pragma once

#include <QString>
#include <map>
#include <string>

#include "toolkit/fields.h"

namespace xiti {

class MainWindow;

class QtFields : public Fields {
 public:
  explicit QtFields(MainWindow& window);

  Text GetFieldText(std::string_view name) override;
  void SetFieldText(std::string_view name, std::string_view text) override;
  void AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) override;

 private:
  // What the program last wrote into a field and what the widget showed then.
  struct Written {
    Text gbk;
    QString shown;
  };

  // Window thread only.
  Text GetHere(std::string_view name);
  void SetHere(std::string_view name, std::string_view text);
  void AppendHere(std::string_view name, std::span<const std::string_view> texts);
  // The widget's current text; false for an unknown name.
  bool Shown(std::string_view name, QString* shown);
  // Scrolls the text area to the end of what was written, or to the start
  // of its last line when that line is longer than the area.
  void ShowLastLine();

  MainWindow& window_;
  std::map<std::string, Written, std::less<>> written_;  // window thread only
};

}  // namespace xiti
