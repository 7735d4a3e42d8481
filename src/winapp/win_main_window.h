// SPDX-License-Identifier: Apache-2.0
// The main window made of the platform's own controls, built from the
// window's table of controls: a fixed black window, red labels and yellow
// edit boxes on black, the read-only text area black on white, the digit
// filter of the two count fields, the table's tab stops. At a screen DPI
// other than 96 the client area and every control scale by DPI/96 and the
// text uses the system's message font for that DPI; at 96 it uses the
// default GUI font. The status field shows a text wider than itself from
// its start.
//
// Window thread only (the thread that called Create).
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "feedback/window_controls.h"

namespace xiti {

class WinMainWindow {
 public:
  static constexpr COLORREF kLabelText = RGB(255, 0, 0);
  static constexpr COLORREF kEditText = RGB(255, 255, 0);
  static constexpr COLORREF kBackground = RGB(0, 0, 0);
  static constexpr COLORREF kTextAreaText = RGB(0, 0, 0);
  static constexpr COLORREF kTextAreaBackground = RGB(255, 255, 255);

  WinMainWindow() = default;
  ~WinMainWindow();
  WinMainWindow(const WinMainWindow&) = delete;
  WinMainWindow& operator=(const WinMainWindow&) = delete;

  // Creates the window (hidden) and its controls; false when it failed.
  bool Create();
  void Show();

  HWND hwnd() const { return hwnd_; }
  // The control of a name of the table; nullptr for another name.
  HWND Control(std::string_view name) const;
  // The screen DPI the window was laid out for, and a length at 96 DPI
  // scaled to it.
  int dpi() const { return dpi_; }
  int Scale(int length) const { return MulDiv(length, dpi_, 96); }

  // Whether a status text (GBK) fits the status field whole (window thread).
  bool StatusFits(std::string_view gbk) const;

  // Called on the window thread with the button's name when one is clicked.
  void SetClickHandler(std::function<void(std::string_view)> handler) {
    on_click_ = std::move(handler);
  }
  // Called on the window thread when the text area is double-clicked, with
  // its whole text (GBK) and the byte offset of a character of the line
  // clicked. The click still selects a word as it always has.
  void SetTextAreaDoubleClickHandler(std::function<void(std::string_view, size_t)> handler) {
    on_text_area_double_click_ = std::move(handler);
  }
  // While busy the cursor over the window is the busy one; the window still
  // takes clicks.
  void SetBusy(bool busy);
  bool busy() const { return busy_; }

  // Runs the message loop until the window is destroyed (Tab moves between
  // the tab stops).
  void RunMessageLoop();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // Whether text fits the edit box's formatting rectangle whole.
  static bool FitsEdit(HWND edit, const std::wstring& text);
  static LRESULT CALLBACK StatusProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK TextAreaProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR self);
  void TextAreaDoubleClicked(LPARAM where);
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();

  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  bool own_font_ = false;
  HBRUSH black_ = nullptr;
  HBRUSH white_ = nullptr;
  bool busy_ = false;
  HWND text_area_ = nullptr;
  std::map<std::string, HWND, std::less<>> controls_;
  std::map<HWND, const WindowControl*> rows_;
  std::function<void(std::string_view)> on_click_;
  std::function<void(std::string_view, size_t)> on_text_area_double_click_;
};

}  // namespace xiti
