// SPDX-License-Identifier: Apache-2.0
#include "winapp/win_fields.h"

#include <windows.h>

#include "feedback/text_area_end.h"
#include "toolkit/codec.h"
#include "toolkit/codec_os.h"
#include "winapp/win_main_window.h"
#include "winapp/window_thread.h"

namespace xiti {
namespace {

// Same fallback as the desktop uses: exact GBK first, otherwise through UTF-8, so bytes that are
// not GBK still give a shown text.
std::wstring WideFromGbkText(std::string_view gbk) {
  if (auto exact = os::WideFromGbk(gbk)) return *exact;
  return os::WideFromUtf8(GbkToUtf8(gbk));
}

// When os::GbkFromWide gives nothing for some character, the text goes through UTF-8 and Utf8ToGbk
// instead.
Text GbkFromWideText(const std::wstring& wide) {
  if (auto exact = os::GbkFromWide(wide)) return *exact;
  return Utf8ToGbk(os::Utf8FromWide(wide));
}

std::wstring TextOf(HWND hwnd) {
  const LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // WM_GETTEXT's size counts the terminating NUL, hence the extra character. Its result excludes
  // the NUL, and the resize trims to it.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got =
      SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return text;
}

// Scrolls the text area to the end of gbk, what it holds, or to the start of
// its last line when that line is longer than the area.
void ShowLastLine(HWND hwnd, const Text& gbk) {
  const LRESULT end = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // Putting the caret at the end and scrolling to it brings the end into view first.
  SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
  // The control scrolls by shown lines: a wrapped line counts each of its rows.
  const size_t at = WideFromGbkText(std::string_view(gbk).substr(0, LastTextLineStart(gbk))).size();
  const LRESULT line = SendMessageW(hwnd, EM_LINEFROMCHAR, at, 0);
  const LRESULT first = SendMessageW(hwnd, EM_GETFIRSTVISIBLELINE, 0, 0);
  if (line < first) SendMessageW(hwnd, EM_LINESCROLL, 0, line - first);
}

}  // namespace

WinFields::WinFields(WinMainWindow& window) : window_(window) {
  // Records each default field's initial bytes with what its control shows, so a read before any
  // write returns InitialFieldText exactly. Fields without a control are skipped.
  window_thread::Call([this] {
    for (const FieldDefault& d : FieldDefaults()) {
      std::wstring shown;
      if (Shown(d.name, &shown)) written_[std::string(d.name)] = {InitialFieldText(d.name), shown};
    }
  });
}

Text WinFields::GetFieldText(std::string_view name) {
  Text result;
  // window_thread::Call returns only after the lambda has run, so the references to result and
  // name stay valid while it runs.
  window_thread::Call([&] { result = GetHere(name); });
  return result;
}

void WinFields::SetFieldText(std::string_view name, std::string_view text) {
  window_thread::Call([&] { SetHere(name, text); });
}

void WinFields::AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) {
  window_thread::Call([&] { AppendHere(name, texts); });
}

bool WinFields::Shown(std::string_view name, std::wstring* shown) {
  HWND hwnd = name == field::MainWindow ? window_.hwnd() : window_.Control(name);
  if (!hwnd) return false;
  *shown = TextOf(hwnd);
  return true;
}

Text WinFields::GetHere(std::string_view name) {
  std::wstring shown;
  if (!Shown(name, &shown)) return Text();
  auto it = written_.find(name);
  // The stored bytes are returned only while the control shows exactly what it showed after the
  // last write. Any change, such as an edit by the user, makes the control's converted text the
  // answer.
  if (it != written_.end() && it->second.shown == shown) return it->second.gbk;
  return GbkFromWideText(shown);
}

void WinFields::SetHere(std::string_view name, std::string_view text) {
  HWND hwnd = name == field::MainWindow ? window_.hwnd() : window_.Control(name);
  if (!hwnd) return;
  const std::wstring wide = WideFromGbkText(text);
  SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  // What the control shows is read back instead of taking wide, so GetHere compares against the
  // control's own text.
  written_[std::string(name)] = {Text(text), TextOf(hwnd)};
  if (name == field::样本编辑框) ShowLastLine(hwnd, Text(text));
}

void WinFields::AppendHere(std::string_view name, std::span<const std::string_view> texts) {
  HWND hwnd = window_.Control(name);
  if (!hwnd) return;
  auto it = written_.find(name);
  std::wstring shown = TextOf(hwnd);
  // The starting bytes follow GetHere's rule, so appending to a field the user edited builds on
  // the converted text.
  Text gbk =
      it != written_.end() && it->second.shown == shown ? it->second.gbk : GbkFromWideText(shown);
  for (std::string_view t : texts) {
    // The caret goes to the end whatever the user selected, the end is
    // scrolled into view and the text goes in there.
    const std::wstring wide = WideFromGbkText(t);
    const LRESULT end = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    // The caret goes to the end before each text, so EM_REPLACESEL inserts there and replaces no
    // selection.
    SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
    SendMessageW(hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
    SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
    gbk.append(t);
  }
  // The record is refreshed once, after all the texts are in.
  written_[std::string(name)] = {gbk, TextOf(hwnd)};
  if (name == field::样本编辑框) ShowLastLine(hwnd, gbk);
}

}  // namespace xiti
