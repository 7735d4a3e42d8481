// SPDX-License-Identifier: Apache-2.0
#include "winapp/win_visual_style.h"

#include <commctrl.h>

#include <cwchar>

namespace xiti {
namespace {

// The same id installs the subclass in Restyle and removes it at WM_NCDESTROY, so the pair of
// FlatProc and this id names the one subclass to take off.
constexpr UINT_PTR kSubclassId = 0x5854;  // one id for every styled control
// Marks a control as taken over; Restyle checks it so a control met both by the thread enumeration
// and by the hook is not subclassed twice, and IsFlatStyled reads it.
constexpr wchar_t kStyledProperty[] = L"XitiFlatStyle";

// face and pressed fill push buttons and edge or focus frames them; dark_edge and light_edge draw
// the frames of framed controls.
struct Scheme {
  COLORREF face, pressed, edge, focus, dark_edge, light_edge;
};

// Indexed by scheme number minus one, so scheme 3 reads kSchemes[2].
constexpr Scheme kSchemes[] = {
    {RGB(0xdf, 0xe6, 0xee), RGB(0xc5, 0xd0, 0xdc), RGB(0x7f, 0x8c, 0x99), RGB(0x2f, 0x6f, 0xc4),
     RGB(0x6b, 0x6b, 0x6b), RGB(0xc8, 0xc8, 0xc8)},
    {RGB(0xe9, 0xe4, 0xd8), RGB(0xd3, 0xcc, 0xbb), RGB(0x8f, 0x88, 0x78), RGB(0x2f, 0x6f, 0xc4),
     RGB(0x6b, 0x6b, 0x6b), RGB(0xc8, 0xc8, 0xc8)},
    {RGB(0xec, 0xec, 0xec), RGB(0xd2, 0xd2, 0xd2), RGB(0x7a, 0x7a, 0x7a), RGB(0x2f, 0x6f, 0xc4),
     RGB(0x6b, 0x6b, 0x6b), RGB(0xc8, 0xc8, 0xc8)},
};

// While this is 0, Restyle does nothing. The hook is installed for g_thread alone, which is why
// windows of other threads keep the system's look.
int g_scheme = 0;  // window thread only; 0: off
HHOOK g_hook = nullptr;
DWORD g_thread = 0;

// Class names are compared ignoring case; a name longer than 63 characters is cut off and cannot
// match.
bool ClassIs(HWND hwnd, const wchar_t* name) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  return _wcsicmp(cls, name) == 0;
}

enum class Styled { kNo, kPushButton, kFlatBit, kFramed };

// Push buttons are painted whole, check, radio and group boxes only get BS_FLAT, and framed kinds
// get a new non-client frame. The low two bits of a combo box's style hold its type, so
// CBS_DROPDOWNLIST (3) is framed while CBS_SIMPLE (1) is left alone.
Styled KindOf(HWND hwnd) {
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (ClassIs(hwnd, L"Button")) {
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        return Styled::kPushButton;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
      case BS_GROUPBOX:
        return Styled::kFlatBit;
      default:
        return Styled::kNo;  // owner-drawn and the rest
    }
  }
  if (ClassIs(hwnd, L"Edit")) {
    HWND parent = GetParent(hwnd);
    if (parent && ClassIs(parent, WC_IPADDRESSW)) return Styled::kNo;
    return Styled::kFramed;
  }
  if (ClassIs(hwnd, L"ComboBox")) {
    return (style & 3) == CBS_SIMPLE ? Styled::kNo : Styled::kFramed;
  }
  if (ClassIs(hwnd, L"ComboLBox") || ClassIs(hwnd, UPDOWN_CLASSW)) return Styled::kFramed;
  return Styled::kNo;
}

// A g_scheme outside 1 to 3 falls back to scheme 3, so for example 0 reads kSchemes[2].
const Scheme& Current() { return kSchemes[(g_scheme >= 1 && g_scheme <= 3 ? g_scheme : 3) - 1]; }

// Replaces the button's own painting: BST_PUSHED picks the pressed fill and shifts the text one
// pixel right and down, and focus picks the frame colour. The control's font is selected and then
// restored.
void PaintPushButton(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  const Scheme& s = Current();
  const LRESULT state = SendMessageW(hwnd, BM_GETSTATE, 0, 0);
  const bool pressed = (state & BST_PUSHED) != 0;
  const bool focused = GetFocus() == hwnd;
  HBRUSH face = CreateSolidBrush(pressed ? s.pressed : s.face);
  FillRect(dc, &r, face);
  DeleteObject(face);
  HBRUSH edge = CreateSolidBrush(focused ? s.focus : s.edge);
  FrameRect(dc, &r, edge);
  DeleteObject(edge);
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(hwnd) ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
  if (pressed) OffsetRect(&r, 1, 1);
  DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (old) SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

// A flat frame over the system's sunken one: darker top and left, lighter
// bottom and right, one colour per side, as thick as the system's edge.
void PaintFrame(HWND hwnd) {
  // Rings to redraw: 2 for a client edge, 1 for a static edge, 1 for a border. An edit with only
  // WS_EX_CLIENTEDGE gets 2 rings, and a control with none keeps its own.
  const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  int thickness = 0;
  if (ex & WS_EX_CLIENTEDGE) thickness += 2;
  if (ex & WS_EX_STATICEDGE) thickness += 1;
  if (style & WS_BORDER) thickness += 1;
  if (thickness == 0) return;
  // The window DC covers the non-client area; moving the rectangle to the origin makes its
  // coordinates window-relative.
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  OffsetRect(&r, -r.left, -r.top);
  const Scheme& s = Current();
  HBRUSH dark = CreateSolidBrush(s.dark_edge);
  HBRUSH light = CreateSolidBrush(s.light_edge);
  for (int i = 0; i < thickness; ++i) {
    RECT top{r.left + i, r.top + i, r.right - i, r.top + i + 1};
    RECT left{r.left + i, r.top + i, r.left + i + 1, r.bottom - i};
    RECT bottom{r.left + i, r.bottom - i - 1, r.right - i, r.bottom - i};
    RECT right{r.right - i - 1, r.top + i, r.right - i, r.bottom - i};
    // The outer ring shows the colours; inner rings blend into the face.
    FillRect(dc, &top, i == 0 ? dark : light);
    FillRect(dc, &left, i == 0 ? dark : light);
    FillRect(dc, &bottom, light);
    FillRect(dc, &right, light);
  }
  DeleteObject(dark);
  DeleteObject(light);
  ReleaseDC(hwnd, dc);
}

// kind is the reference data Restyle passed to SetWindowSubclass. Focus and BM_SETSTATE changes
// invalidate the button so its colours follow the new state.
LRESULT CALLBACK FlatProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                          DWORD_PTR kind) {
  switch (message) {
    case WM_PAINT:
      if (static_cast<Styled>(kind) == Styled::kPushButton) {
        PaintPushButton(hwnd);
        return 0;
      }
      break;
    case WM_NCPAINT:
      if (static_cast<Styled>(kind) == Styled::kFramed) {
        // The system frame is drawn first and then overpainted, so the flat frame is what shows.
        const LRESULT result = DefSubclassProc(hwnd, message, wparam, lparam);
        PaintFrame(hwnd);
        return result;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case BM_SETSTATE:
      if (static_cast<Styled>(kind) == Styled::kPushButton) {
        const LRESULT result = DefSubclassProc(hwnd, message, wparam, lparam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, FlatProc, kSubclassId);
      RemovePropW(hwnd, kStyledProperty);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

// The property is set only after the subclass succeeded, so a failed subclass leaves the control
// unmarked.
void Restyle(HWND hwnd) {
  if (g_scheme == 0 || GetPropW(hwnd, kStyledProperty)) return;
  const Styled kind = KindOf(hwnd);
  if (kind == Styled::kNo) return;
  if (kind == Styled::kFlatBit) {
    SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) | BS_FLAT);
  }
  if (!SetWindowSubclass(hwnd, FlatProc, kSubclassId, static_cast<DWORD_PTR>(kind))) return;
  SetPropW(hwnd, kStyledProperty, reinterpret_cast<HANDLE>(1));
  // RDW_FRAME forces WM_NCPAINT, so the flat frame appears at once rather than on the next resize.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_NOCHILDREN);
}

BOOL CALLBACK RestyleChild(HWND hwnd, LPARAM) {
  Restyle(hwnd);
  return TRUE;
}

BOOL CALLBACK RestyleTopLevel(HWND hwnd, LPARAM) {
  Restyle(hwnd);
  // EnumChildWindows reaches every descendant, including children of children.
  EnumChildWindows(hwnd, RestyleChild, 0);  // every level below
  return TRUE;
}

LRESULT CALLBACK CallWndHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
    // WM_CREATE reaches the hook before the control's own procedure.
    if (call->message == WM_CREATE) Restyle(call->hwnd);
  }
  return CallNextHookEx(g_hook, code, wparam, lparam);
}

}  // namespace

// Existing windows are restyled first and the hook is installed afterwards for later ones. A
// number outside 1 to 3 stops further styling, but controls already subclassed keep their look.
void ApplyWinVisualStyle(int scheme) {
  if (g_hook && g_thread == GetCurrentThreadId()) {
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
  g_scheme = scheme >= 1 && scheme <= 3 ? scheme : 0;
  if (g_scheme == 0) return;
  g_thread = GetCurrentThreadId();
  EnumThreadWindows(g_thread, RestyleTopLevel, 0);
  g_hook = SetWindowsHookExW(WH_CALLWNDPROC, CallWndHook, nullptr, g_thread);
}

// True only while Restyle's subclass is in place; WM_NCDESTROY clears the mark.
bool IsFlatStyled(HWND control) { return GetPropW(control, kStyledProperty) != nullptr; }

}  // namespace xiti
