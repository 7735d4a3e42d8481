// SPDX-License-Identifier: Apache-2.0
// The desktop as the core sees it: the open-file dialog, message boxes,
// opening a file with its application, special folders and the clock.
//
// The window implements it with real dialogs, the command line with file
// names from its arguments, and tests with a scripted fake. Implementations
// must be safe to call from any thread; a call from a background task waits
// for the user's answer without blocking the window.
#pragma once

#include <optional>
#include <vector>

#include "toolkit/files.h"
#include "toolkit/random.h"
#include "toolkit/text.h"

namespace xiti {

// Message box styles in use: information icon with one OK button,
// system-modal (4160) or task-modal (64).
inline constexpr int kStyleSystemModalInfo = 4160;
inline constexpr int kStyleTaskModalInfo = 64;
// A question with the buttons Yes and No (task-modal), and their codes.
inline constexpr int kStyleYesNoQuestion = 0x24;
inline constexpr int kButtonYes = 6;
inline constexpr int kButtonNo = 7;
// A question with the buttons Yes, No and Cancel (task-modal), Cancel the
// default; Esc and the box's close button answer Cancel.
inline constexpr int kStyleYesNoCancelQuestion = 0x223;
inline constexpr int kButtonCancel = 2;

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Shows the open-file dialog with prompt in its file-name box and the
  // filters "文本文件(*.txt)" and "所有文件(*.*)". Gives the chosen file's
  // full path (GBK), or nullopt when the user cancels.
  virtual std::optional<Text> ChooseFile(const Text& prompt) = 0;

  // The open-file dialog that lets the user choose several files of one
  // folder: their full paths (GBK) in the order chosen, none when the user
  // cancels. A desktop that chooses one file at a time gives ChooseFile's.
  virtual std::vector<Text> ChooseFiles(const Text& prompt) {
    std::optional<Text> path = ChooseFile(prompt);
    if (!path) return {};
    return {std::move(*path)};
  }

  // Shows a modal message box and gives the button code (0 for OK;
  // kButtonYes or kButtonNo for kStyleYesNoQuestion; kButtonYes, kButtonNo
  // or kButtonCancel for kStyleYesNoCancelQuestion). A desktop that cannot
  // ask gives 0.
  virtual int ShowMessage(const Text& text, int style, const Text& title) = 0;

  // Shows a message box with OK and returns without waiting for it where
  // the desktop can: the window shows it as a box that blocks no window, so
  // an event handler of the window thread does not hold the window (nor its
  // close box) while the box is open. By default the same as ShowMessage.
  virtual void ShowNotice(const Text& text, int style, const Text& title) {
    ShowMessage(text, style, title);
  }

  // Asks the desktop to open the file with its application; returns at once.
  virtual void ShellOpen(const Text& path) = 0;

  virtual Clock& GetClock() = 0;

  // The folder's path, ending with "/"; empty when unknown.
  virtual Text SpecialFolder(Folder folder) { return SpecialFolderPath(folder); }
};

}  // namespace xiti
