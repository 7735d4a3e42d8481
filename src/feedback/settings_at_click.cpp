// SPDX-License-Identifier: Apache-2.0
#include "feedback/settings_at_click.h"

namespace xiti {

// Copies the current text of every default field except the main window, the status field and the
// text area. Those three never enter settings_, so every later call on them reaches the window.
SettingsAtClick::SettingsAtClick(Fields& window) : window_(window) {
  for (const FieldDefault& f : FieldDefaults()) {
    if (f.name == field::MainWindow || f.name == field::提示编辑框 || f.name == field::样本编辑框) {
      continue;
    }
    settings_.emplace(std::string(f.name), window_.GetFieldText(f.name));
  }
}

// A snapshotted setting answers from its copy; any other name, such as the status, is read live
// from the window.
Text SettingsAtClick::GetFieldText(std::string_view name) {
  const auto it = settings_.find(name);
  return it != settings_.end() ? it->second : window_.GetFieldText(name);
}

// What the task itself writes into a settings box it reads back.
void SettingsAtClick::SetFieldText(std::string_view name, std::string_view text) {
  // The copy changes only for a name already snapshotted; the window always gets the write, so it
  // shows it.
  if (const auto it = settings_.find(name); it != settings_.end()) it->second = Text(text);
  window_.SetFieldText(name, text);
}

// Each piece is appended to the copy in order, then the same pieces go to the window.
void SettingsAtClick::AppendFieldTexts(std::string_view name,
                                       std::span<const std::string_view> texts) {
  if (const auto it = settings_.find(name); it != settings_.end()) {
    for (std::string_view t : texts) it->second.append(t);
  }
  window_.AppendFieldTexts(name, texts);
}

}  // namespace xiti
