// SPDX-License-Identifier: Apache-2.0
#include "winapp/win_main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>

#include "toolkit/codec.h"
#include "toolkit/codec_os.h"
#include "toolkit/fields.h"
#include "winapp/win_desktop.h"

namespace xiti {
namespace {

constexpr wchar_t kClassName[] = L"XitiMainWindow";
// Control ids start here and grow by one per WindowControls entry, in table order. Messages find
// their control by HWND through rows_.
constexpr int kFirstControlId = 100;
// Posted to itself: the window enables itself again (see WM_ENABLE).
constexpr UINT kEnableAgain = WM_APP + 10;
// No WS_THICKFRAME or WS_MAXIMIZEBOX, so the window has a fixed size. Create uses this same style
// when it turns the client size into the outer size.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

std::wstring Wide(std::string_view utf8) { return os::WideFromUtf8(utf8); }

// The count fields take digits and "-" as typed characters; control
// characters (editing keys, Ctrl+V and the other shortcuts) and pasting pass.
// Taking the focus they select their whole text, as Windows' own number
// boxes do, so that a number typed replaces the one shown (a click then
// places the caret where it falls).
LRESULT CALLBACK DigitFilter(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                             DWORD_PTR) {
  // A printable character other than a digit or "-" is dropped by returning 0 before the edit
  // control sees it. Characters below 0x20, 0x7f and anything typed with Ctrl held pass. For
  // example "a" is dropped, while "7" and Ctrl+V (0x16) pass.
  if (message == WM_CHAR) {
    const wchar_t c = static_cast<wchar_t>(wparam);
    const bool printable = c >= 0x20 && c != 0x7f;
    const bool wanted = (c >= L'0' && c <= L'9') || c == L'-';
    if (printable && !wanted && !(GetKeyState(VK_CONTROL) & 0x8000)) return 0;
  }
  if (message == WM_SETFOCUS) {
    // The default handler runs first, so the control already has the focus when the selection
    // covers its whole text.
    const LRESULT result = DefSubclassProc(hwnd, message, wparam, lparam);
    SendMessageW(hwnd, EM_SETSEL, 0, -1);
    return result;
  }
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

// Vertical pixels per logical inch; 96 when there is no screen DC or the device reports a value
// that is not positive.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

WinMainWindow::~WinMainWindow() {
  // The window goes first, so no control paints with a brush or font after it is deleted. A stock
  // font is never deleted, because own_font_ is set only for a created one.
  if (hwnd_) DestroyWindow(hwnd_);
  if (own_font_ && font_) DeleteObject(font_);
  if (black_) DeleteObject(black_);
  if (white_) DeleteObject(white_);
}

bool WinMainWindow::Create() {
  // Order: font and brushes, class, window, then controls. The controls need hwnd_ as their
  // parent, and they need the font and brushes for painting.
  dpi_ = ScreenDpi();
  if (dpi_ == 96) {
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  } else {
    // The stock GUI font keeps its 96-DPI size; the message font follows the
    // system's DPI.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      font_ = CreateFontIndirectW(&metrics.lfMessageFont);
      own_font_ = font_ != nullptr;
    }
    if (!font_) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  black_ = CreateSolidBrush(kBackground);
  white_ = CreateSolidBrush(kTextAreaBackground);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  // The program's icon, when the program carries one.
  wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                           LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  // Only the large icon gets a fallback. With hIconSm null, the system takes a small icon from
  // hIcon.
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  RegisterClassExW(&wc);

  // Scale turns the layout's sizes into pixels at dpi_. AdjustWindowRectEx adds the frame and
  // caption, and the window is centred on the primary screen. For example, a 640-wide window on a
  // 1920-wide screen gets left 640.
  RECT outer{0, 0, Scale(kWindowClientWidth), Scale(kWindowClientHeight)};
  AdjustWindowRectEx(&outer, kWindowStyle, FALSE, 0);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  const std::wstring caption = Wide(GbkToUtf8(InitialFieldText(field::MainWindow)));
  // Passing this as the creation parameter lets Proc attach the object at WM_NCCREATE, before
  // CreateWindowExW returns.
  hwnd_ = CreateWindowExW(0, kClassName, caption.c_str(), kWindowStyle, left, top, width, height,
                          nullptr, nullptr, instance, this);
  if (!hwnd_) return false;
  CreateControls();
  return true;
}

void WinMainWindow::CreateControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  int id = kFirstControlId;
  for (const WindowControl& c : WindowControls()) {
    // The default is a bordered EDIT; labels and buttons change the class and the extended style
    // below.
    const wchar_t* cls = L"EDIT";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD ex_style = WS_EX_CLIENTEDGE;
    switch (c.kind) {
      case ControlKind::kLabel:
        cls = L"STATIC";
        style |= SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX;
        ex_style = WS_EX_STATICEDGE;
        break;
      case ControlKind::kEdit:
      case ControlKind::kDigitEdit:
        style |= ES_CENTER | ES_AUTOHSCROLL;
        break;
      case ControlKind::kStatusEdit:
        style |= ES_CENTER | ES_AUTOHSCROLL | ES_READONLY;
        break;
      case ControlKind::kTextArea:
        style |= ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
        break;
      case ControlKind::kButton:
        cls = L"BUTTON";
        style |= BS_PUSHBUTTON | BS_CENTER | BS_VCENTER;
        ex_style = 0;
        break;
    }
    // WS_TABSTOP together with IsDialogMessageW in the message loop gives Tab navigation among the
    // marked controls.
    if (c.tab == TabStop::kTaken) style |= WS_TABSTOP;
    std::wstring text = Wide(ControlText(c));
    HWND h = CreateWindowExW(ex_style, cls, text.c_str(), style, Scale(c.x), Scale(c.y), Scale(c.w),
                             Scale(c.h), hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)),
                             instance, nullptr);
    // A control that fails to be created is left out of controls_ and rows_, and Control returns
    // nullptr for it. Its id is still used up.
    if (!h) continue;
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (c.kind != ControlKind::kLabel && c.kind != ControlKind::kButton) {
      // A zero limit sets the edit control's largest limit, so long texts from the core are not
      // cut.
      SendMessageW(h, EM_SETLIMITTEXT, 0, 0);  // no length limit
    }
    if (c.kind == ControlKind::kDigitEdit) SetWindowSubclass(h, DigitFilter, 1, 0);
    if (c.kind == ControlKind::kStatusEdit) SetWindowSubclass(h, StatusProc, 3, 0);
    if (c.kind == ControlKind::kTextArea) {
      text_area_ = h;
      // The text area gets this as its subclass data, so TextAreaProc can reach the object.
      SetWindowSubclass(h, TextAreaProc, 2, reinterpret_cast<DWORD_PTR>(this));
    }
    controls_.emplace(std::string(c.name), h);
    // rows_ maps each control back to its table row; colouring and clicks look the row up from the
    // HWND.
    rows_.emplace(h, &c);
  }
  // The window opens ready for typing in its first editable field.
  if (HWND first = Control(field::生成数编辑框)) SetFocus(first);
}

void WinMainWindow::Show() {
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  // The caret in the sheet count with its text selected, so that a number
  // typed replaces it (the focus may have come before the text).
  if (HWND first = Control(field::生成数编辑框)) {
    SetFocus(first);
    SendMessageW(first, EM_SETSEL, 0, -1);
  }
}

HWND WinMainWindow::Control(std::string_view name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

void WinMainWindow::SetBusy(bool busy) {
  busy_ = busy;
  POINT p;
  // The cursor changes at once only when the pointer is over the window or one of its children.
  // Elsewhere, WM_SETCURSOR picks up busy_ when the pointer comes over the window.
  if (GetCursorPos(&p) && WindowFromPoint(p) &&
      (WindowFromPoint(p) == hwnd_ || IsChild(hwnd_, WindowFromPoint(p)))) {
    SetCursor(LoadCursorW(nullptr, busy ? IDC_APPSTARTING : IDC_ARROW));
  }
}

// Measures the text in the edit control's own font against the width of its formatting rectangle.
// Without a DC the size stays zero, and the text counts as fitting.
bool WinMainWindow::FitsEdit(HWND edit, const std::wstring& text) {
  RECT format{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
  SIZE size{};
  if (HDC probe = GetDC(edit)) {
    HGDIOBJ before = SelectObject(probe, font);
    GetTextExtentPoint32W(probe, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(probe, before);
    ReleaseDC(edit, probe);
  }
  return size.cx <= format.right - format.left;
}

bool WinMainWindow::StatusFits(std::string_view gbk) const {
  HWND status = Control(field::提示编辑框);
  if (!status) return true;
  std::optional<std::wstring> wide = os::WideFromGbk(gbk);
  return FitsEdit(status, wide ? *wide : os::WideFromUtf8(GbkToUtf8(gbk)));
}

LRESULT CALLBACK WinMainWindow::StatusProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                           UINT_PTR, DWORD_PTR) {
  // Every message but WM_PAINT goes to the edit control unchanged.
  if (message != WM_PAINT) return DefSubclassProc(hwnd, message, wparam, lparam);
  // A centred edit box cuts a text wider than itself at both ends; the
  // status field shows such a text from its start instead.
  RECT format{};
  SendMessageW(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  if (FitsEdit(hwnd, text)) return DefSubclassProc(hwnd, message, wparam, lparam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  if (!dc) return 0;
  // The colours the window gives its read-only edit boxes.
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd), WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(hwnd)));
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ before = SelectObject(dc, font);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &format,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, before);
  EndPaint(hwnd, &paint);
  return 0;
}

LRESULT CALLBACK WinMainWindow::TextAreaProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                             UINT_PTR, DWORD_PTR self) {
  // The edit control handles the double click first, and the callback runs after it.
  const LRESULT result = DefSubclassProc(hwnd, message, wparam, lparam);
  if (message == WM_LBUTTONDBLCLK) {
    reinterpret_cast<WinMainWindow*>(self)->TextAreaDoubleClicked(lparam);
  }
  return result;
}

void WinMainWindow::TextAreaDoubleClicked(LPARAM where) {
  if (!on_text_area_double_click_) return;
  // The shown line under the pointer (its number is exact however long the
  // text is), and the first character of it: a character of the line clicked.
  const LRESULT at = SendMessageW(text_area_, EM_CHARFROMPOS, 0, where);
  // EM_LINEINDEX gives the first character of that shown line, or -1 for a line past the end,
  // which ends the handler.
  const LRESULT first = SendMessageW(text_area_, EM_LINEINDEX, HIWORD(at), 0);
  if (first < 0) return;
  const int length = GetWindowTextLengthW(text_area_);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(text_area_, text.data(), length + 1)));
  const size_t index = std::min(static_cast<size_t>(first), text.size());
  const std::optional<Text> area = os::GbkFromWide(text);
  // The offset passed on is in GBK bytes. For example, with the text "中文\r\nx", a click on the
  // second line gives first 4, and the four characters before it are six GBK bytes.
  const std::optional<Text> before = os::GbkFromWide(std::wstring_view(text).substr(0, index));
  if (!area || !before) return;  // a text GBK cannot hold names no file of ours
  on_text_area_double_click_(*area, before->size());
}

void WinMainWindow::RunMessageLoop() {
  MSG msg;
  // GetMessageW returns 0 on WM_QUIT and -1 on error; the loop ends on both.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Messages IsDialogMessageW handled, such as Tab between controls, are not dispatched again.
    // After WM_DESTROY, hwnd_ is null and the check is skipped.
    if (hwnd_ && IsDialogMessageW(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT CALLBACK WinMainWindow::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages before WM_NCCREATE find no pointer in GWLP_USERDATA and go to DefWindowProcW. Setting
  // hwnd_ here makes it valid during creation.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<WinMainWindow*>(create->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<WinMainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->Handle(hwnd, message, wparam, lparam);
}

LRESULT WinMainWindow::Handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      // Read-only edit boxes ask with WM_CTLCOLORSTATIC like the labels.
      HDC dc = reinterpret_cast<HDC>(wparam);
      HWND control = reinterpret_cast<HWND>(lparam);
      auto row = rows_.find(control);
      // Only controls listed in rows_ get the window's colours; any other control gets the default
      // handling.
      if (row == rows_.end()) break;
      if (control == text_area_) {
        SetTextColor(dc, kTextAreaText);
        SetBkColor(dc, kTextAreaBackground);
        return reinterpret_cast<LRESULT>(white_);
      }
      SetTextColor(dc, row->second->kind == ControlKind::kLabel ? kLabelText : kEditText);
      SetBkColor(dc, kBackground);
      return reinterpret_cast<LRESULT>(black_);
    }
    case WM_COMMAND:
      // A nonzero lparam means the notice came from a control rather than a menu or accelerator.
      // Only button rows reach on_click_, with the row's name.
      if (HIWORD(wparam) == BN_CLICKED && lparam) {
        auto row = rows_.find(reinterpret_cast<HWND>(lparam));
        if (row != rows_.end() && row->second->kind == ControlKind::kButton && on_click_) {
          on_click_(row->second->name);
        }
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // Only over the client area, so the frame and caption keep their own cursors.
      if (busy_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
        return TRUE;
      }
      break;
    case WM_ENABLE:
      // A task's dialog belongs to the window, which the dialog disables
      // as its owner; the window keeps taking clicks all the same.
      if (!wparam && TaskDialogOpen() && !WindowThreadDialogOpen()) {
        PostMessageW(hwnd, kEnableAgain, 0, 0);
      }
      break;
    case kEnableAgain:
      if (!IsWindowEnabled(hwnd) && TaskDialogOpen() && !WindowThreadDialogOpen()) {
        EnableWindow(hwnd, TRUE);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // Clearing hwnd_ stops the destructor from destroying the window a second time, and
      // PostQuitMessage ends RunMessageLoop.
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace xiti
