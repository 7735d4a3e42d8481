// SPDX-License-Identifier: Apache-2.0
// The Win32 window as a person meets it: the live controls read back against
// the window's table, the digit filter, the tab stops, the colours and the
// visual style; the fields from a task; the dialogs each click asks for;
// and import, generation, marking, both line tools, the update check and
// the download of a newer package through real button clicks. Needs a
// display. Waits pump the window thread's messages; nothing sleeps.
#include <windows.h>
// commctrl.h, commdlg.h and shlobj.h need windows.h first.
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bank/bank.h"
#include "feedback/outcome_texts.h"
#include "feedback/window_controls.h"
#include "test_http_server.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/codec_os.h"
#include "toolkit/dialogs.h"
#include "update/update.h"
#include "winapp/win_desktop.h"
#include "winapp/win_dialogs.h"
#include "winapp/win_fields.h"
#include "winapp/win_main_window.h"
#include "winapp/win_program.h"
#include "winapp/win_visual_style.h"

namespace xiti {
namespace {

using testing::G;
using testing::Hold;
using testing::HttpResponse;
using testing::PackageBytes;
using testing::ReleasePage;
using testing::ScriptedServer;
using testing::Send;
using testing::U;
using testing::ZipResponse;

constexpr const char* kBank = "一加一等于几?//2//3//4//5\r\n一年有几个月?//12//10//11//13\r\n";

std::wstring W(std::string_view utf8) { return os::WideFromUtf8(utf8); }
std::string U8(std::wstring_view wide) { return os::Utf8FromWide(wide); }

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// Dialogs answered from a script, recording what each was given. Safe from
// any thread: tasks show their dialogs on their own threads.
class FakeWinDialogs : public WinDialogs {
 public:
  struct FileRequest {
    std::wstring filter;  // the entries, each ended by its terminator
    DWORD flags = 0;
    std::wstring title;
    bool has_title = false;
    std::wstring initial_folder;
    std::wstring file_box;  // what the file-name box shows
    DWORD max_file = 0;
    HWND owner = nullptr;
    DWORD thread = 0;
  };
  struct MessageRequest {
    std::wstring text;
    std::wstring title;
    UINT style = 0;
    DWORD thread = 0;
  };

  // The next open-file dialog chooses these files (none: cancelled).
  void QueueChoice(std::vector<std::wstring> paths) {
    std::lock_guard lock(mu_);
    choices_.push_back({std::move(paths), false});
  }
  // The next open-file dialog finds the memory exhausted (std::bad_alloc),
  // as reading a file too large for it would.
  void QueueOutOfMemory() {
    std::lock_guard lock(mu_);
    choices_.push_back({{}, true});
  }
  // Message boxes are recorded and then shown by the system, for a person
  // (or a BoxAnswerer) to answer; otherwise they are answered at once with
  // OK, or No for a question.
  void ShowRealBoxes(bool real) { real_boxes_ = real; }
  void Reset() {
    std::lock_guard lock(mu_);
    choices_.clear();
    files_.clear();
    messages_.clear();
    opened_.clear();
    real_boxes_ = false;
  }
  std::vector<FileRequest> files() {
    std::lock_guard lock(mu_);
    return files_;
  }
  std::vector<MessageRequest> messages() {
    std::lock_guard lock(mu_);
    return messages_;
  }
  std::vector<std::wstring> opened() {
    std::lock_guard lock(mu_);
    return opened_;
  }

  // Answers as the system's dialog does: over the prompt in the buffer it
  // writes one path and one terminator, or with OFN_ALLOWMULTISELECT the
  // folder and the names, each ended by a terminator and the last by two,
  // with nFileOffset at the first name; a choice that does not fit leaves
  // the length it needs in the buffer's first character and is asked again.
  FileDialogEnd OpenFileName(OPENFILENAMEW& ofn) override {
    FileRequest r;
    for (const wchar_t* p = ofn.lpstrFilter; p && *p; p += wcslen(p) + 1) {
      r.filter.append(p);
      r.filter.push_back(L'\0');
    }
    r.flags = ofn.Flags;
    r.has_title = ofn.lpstrTitle != nullptr;
    if (ofn.lpstrTitle) r.title = ofn.lpstrTitle;
    if (ofn.lpstrInitialDir) r.initial_folder = ofn.lpstrInitialDir;
    r.file_box = ofn.lpstrFile;
    r.max_file = ofn.nMaxFile;
    r.owner = ofn.hwndOwner;
    r.thread = GetCurrentThreadId();
    std::lock_guard lock(mu_);
    files_.push_back(r);
    if (choices_.empty()) return FileDialogEnd::kCancelled;
    const Choice& choice = choices_.front();
    if (choice.out_of_memory) {
      choices_.pop_front();
      throw std::bad_alloc();
    }
    const std::vector<std::wstring> paths = choice.paths;
    if (paths.empty()) {
      choices_.pop_front();
      return FileDialogEnd::kCancelled;
    }
    std::wstring answer;
    size_t name_at = 0;
    if (paths.size() == 1) {
      answer = paths[0] + L'\0';
      name_at = paths[0].find_last_of(L'\\') + 1;
      if (ofn.Flags & OFN_ALLOWMULTISELECT) answer.push_back(L'\0');
    } else {
      const size_t slash = paths[0].find_last_of(L'\\');
      answer = paths[0].substr(0, slash) + L'\0';
      name_at = answer.size();
      for (const std::wstring& p : paths) answer += p.substr(p.find_last_of(L'\\') + 1) + L'\0';
      answer.push_back(L'\0');
    }
    if (answer.size() > ofn.nMaxFile) {
      // The choice stays queued for the dialog asked again.
      ofn.lpstrFile[0] = static_cast<wchar_t>(std::min<size_t>(answer.size(), 0xFFFF));
      return FileDialogEnd::kBufferTooSmall;
    }
    choices_.pop_front();
    std::copy(answer.begin(), answer.end(), ofn.lpstrFile);
    ofn.nFileOffset = static_cast<WORD>(name_at);
    return FileDialogEnd::kChosen;
  }

  int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& title,
                     UINT style) override {
    {
      std::lock_guard lock(mu_);
      messages_.push_back({text, title, style, GetCurrentThreadId()});
    }
    if (real_boxes_) return system_.ShowMessageBox(owner, text, title, style);
    return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  }

  void ShellOpen(const std::wstring& path) override {
    std::lock_guard lock(mu_);
    opened_.push_back(path);
  }

 private:
  struct Choice {
    std::vector<std::wstring> paths;
    bool out_of_memory = false;
  };

  SystemWinDialogs system_;
  std::atomic<bool> real_boxes_{false};
  std::mutex mu_;
  std::deque<Choice> choices_;
  std::vector<FileRequest> files_;
  std::vector<MessageRequest> messages_;
  std::vector<std::wstring> opened_;
};

FakeWinDialogs& Dialogs() {
  static auto* dialogs = new FakeWinDialogs;
  return *dialogs;
}

// One window for the whole program, as in the real one: it lives until the
// process ends.
WinProgram& Program() {
  static WinProgram* program = [] {
    SetProcessDPIAware();
    return OpenWinProgram(Dialogs());
  }();
  if (!program) std::abort();
  return *program;
}

HWND Main() { return Program().window.hwnd(); }
HWND Control(std::string_view name) { return Program().window.Control(name); }

// Serves the window thread's messages until done() holds or 30 s pass.
bool PumpUntil(const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + 30000;
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              static_cast<DWORD>(std::min<ULONGLONG>(end - now, 100)), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      if (IsDialogMessageW(Main(), &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

// A message box of this process as the system showed it.
struct SeenBox {
  std::wstring title;
  std::wstring text;
  std::vector<int> buttons;  // the ids of its buttons, in order
  HWND owner = nullptr;
  bool owner_enabled = false;  // the owner took clicks while the box was open
};

// What a dialog window holds, gathered from its children.
struct BoxParts {
  std::wstring text;
  std::vector<int> buttons;
  bool takes_typing = false;  // an edit box: an open-file dialog, not a message box
};

BOOL CALLBACK GatherBoxPart(HWND child, LPARAM data) {
  auto* parts = reinterpret_cast<BoxParts*>(data);
  const std::wstring kind = ClassOf(child);
  if (kind == L"Button") {
    parts->buttons.push_back(GetDlgCtrlID(child));
  } else if (kind == L"Static") {
    const std::wstring text = WindowText(child);
    if (!text.empty()) parts->text += text;
  } else if (kind == L"Edit" || kind == L"ComboBox" || kind == L"ComboBoxEx32") {
    parts->takes_typing = true;
  }
  return TRUE;
}

// Writes what the screen shows of a window to a 24-bit BMP file.
void Photograph(HWND hwnd, const std::wstring& file) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const DWORD row = static_cast<DWORD>((width * 3 + 3) & ~3);
  std::string pixels(static_cast<size_t>(row) * static_cast<size_t>(height), '\0');
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER head{};
  head.bfType = 0x4D42;  // "BM"
  head.bfOffBits = sizeof head + sizeof info;
  head.bfSize = head.bfOffBits + static_cast<DWORD>(pixels.size());
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(h, &head, sizeof head, &written, nullptr);
  ::WriteFile(h, &info, sizeof info, &written, nullptr);
  ::WriteFile(h, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
  CloseHandle(h);
}

// Answers the message boxes this process shows while it lives, as a person
// would: a timer of the window thread (served by PumpUntil, and by the
// modal loop of a box on that thread) finds each visible box of the
// process, lets it paint, photographs it into the folder XITI_BOX_SHOTS
// names (when set), reads its title and text, and clicks the button
// `answer`, or its first button when it has no such one. One at a time, on
// the window thread.
class BoxAnswerer {
 public:
  // The answer that closes the box with its close button instead.
  static constexpr int kCloseBox = 0;

  explicit BoxAnswerer(int answer) : answer_(answer) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 100, Tick);
  }
  ~BoxAnswerer() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // The boxes answered so far, in order.
  const std::vector<SeenBox>& seen() const { return seen_; }
  // Serves the window thread until n boxes were answered.
  bool WaitFor(size_t n) {
    return PumpUntil([&] { return seen_.size() >= n; });
  }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_) EnumWindows(Visit, reinterpret_cast<LPARAM>(current_));
  }
  static BOOL CALLBACK Visit(HWND hwnd, LPARAM self) {
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process == GetCurrentProcessId() && ClassOf(hwnd) == L"#32770" && IsWindowVisible(hwnd)) {
      reinterpret_cast<BoxAnswerer*>(self)->Look(hwnd);
    }
    return TRUE;
  }
  void Look(HWND box) {
    if (answered_.count(box)) return;
    BoxParts parts;
    EnumChildWindows(box, GatherBoxPart, reinterpret_cast<LPARAM>(&parts));
    if (parts.takes_typing || parts.buttons.empty()) return;
    // Seen on three ticks in a row: shown and painted.
    if (++sightings_[box] < 3) return;
    answered_.insert(box);
    HWND owner = GetWindow(box, GW_OWNER);
    seen_.push_back({WindowText(box), parts.text, parts.buttons, owner,
                     owner != nullptr && IsWindowEnabled(owner) != FALSE});
    wchar_t folder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"XITI_BOX_SHOTS", folder, MAX_PATH) > 0) {
      const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
      Photograph(box, std::wstring(folder) + L"\\" + W(test ? test->name() : "box") + L"-" +
                          std::to_wstring(++photographed_) + L".bmp");
    }
    if (answer_ == kCloseBox) {
      PostMessageW(box, WM_CLOSE, 0, 0);
      return;
    }
    const bool has_answer =
        std::find(parts.buttons.begin(), parts.buttons.end(), answer_) != parts.buttons.end();
    const int id = has_answer ? answer_ : parts.buttons.front();
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
  }

  static inline BoxAnswerer* current_ = nullptr;
  static inline int photographed_ = 0;  // numbers the pictures of a test run
  const int answer_;
  UINT_PTR timer_ = 0;
  std::map<HWND, int> sightings_;
  std::set<HWND> answered_;
  std::vector<SeenBox> seen_;
};

class WinWindowTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    Program();
    // A task of an earlier test that is still ending (after its last box)
    // would keep its button busy.
    ASSERT_TRUE(PumpUntil([] { return RunningWinTaskCount() == 0; }));
    Dialogs().Reset();
    ReplaceBank(nullptr);
    for (const FieldDefault& d : FieldDefaults()) {
      Fields().SetFieldText(d.name, InitialFieldText(d.name));
    }
  }

  xiti::Fields& Fields() { return Program().fields; }
  Text Field(std::string_view name) { return Fields().GetFieldText(name); }
  void Click(std::string_view button) {
    HWND b = Control(button);
    ASSERT_NE(b, nullptr) << button;
    SendMessageW(b, BM_CLICK, 0, 0);
  }
  std::wstring WideFolder() const {
    std::wstring folder = W(folder_);
    for (wchar_t& c : folder) {
      if (c == L'/') c = L'\\';
    }
    return folder;
  }
  std::wstring WidePath(const std::string& name) const { return WideFolder() + L"\\" + W(name); }
  int Scale(int length) const { return MulDiv(length, Program().window.dpi(), 96); }
};

TEST_F(WinWindowTest, TheWindowIsFixedCentredAndBlack) {
  const LONG_PTR style = GetWindowLongPtrW(Main(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(GetWindowLongPtrW(Main(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT client;
  GetClientRect(Main(), &client);
  EXPECT_EQ(client.right, Scale(kWindowClientWidth));
  EXPECT_EQ(client.bottom, Scale(kWindowClientHeight));
  RECT outer;
  GetWindowRect(Main(), &outer);
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);
  EXPECT_EQ(U8(WindowText(Main())), "生成打乱习题,自动判断核对习题对错。");
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(GetClassLongPtrW(Main(), GCLP_HBRBACKGROUND)),
            GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(IsWindowVisible(Main()));
}

TEST_F(WinWindowTest, EveryControlStandsAsTheTableSays) {
  // The text font: the stock GUI font at 96 DPI, the message font elsewhere.
  LOGFONTW expected_font{};
  if (Program().window.dpi() == 96) {
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof expected_font, &expected_font);
  } else {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    expected_font = metrics.lfMessageFont;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  for (const WindowControl& row : WindowControls()) {
    SCOPED_TRACE(std::string(row.name));
    HWND h = Control(row.name);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetParent(h), Main());
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, Scale(row.x));
    EXPECT_EQ(r.top, Scale(row.y));
    EXPECT_EQ(r.right - r.left, Scale(row.w));
    EXPECT_EQ(r.bottom - r.top, Scale(row.h));
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(IsWindowEnabled(h));

    const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    const LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
    EXPECT_EQ((style & WS_TABSTOP) != 0, row.tab == TabStop::kTaken);
    std::wstring expected_text = W(ControlText(row));
    EXPECT_EQ(U8(WindowText(h)), U8(expected_text));

    HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
    LOGFONTW got_font{};
    ASSERT_TRUE(GetObjectW(font, sizeof got_font, &got_font));
    EXPECT_EQ(got_font.lfHeight, expected_font.lfHeight);
    EXPECT_EQ(std::wstring(got_font.lfFaceName), std::wstring(expected_font.lfFaceName));

    // The colours the window gives the control's drawing.
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(1, 2, 3));
    const bool read_only = (style & ES_READONLY) != 0;
    const UINT colour_message =
        row.kind == ControlKind::kLabel || read_only ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    if (row.kind != ControlKind::kButton) {
      ASSERT_NE(SendMessageW(Main(), colour_message, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(h)),
                0);
    }

    switch (row.kind) {
      case ControlKind::kLabel:
        EXPECT_EQ(ClassOf(h), L"Static");
        EXPECT_EQ(style & SS_TYPEMASK, SS_CENTER);
        EXPECT_TRUE(style & SS_CENTERIMAGE);
        EXPECT_TRUE(ex & WS_EX_STATICEDGE);
        EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0));
        EXPECT_EQ(GetBkColor(dc), RGB(0, 0, 0));
        EXPECT_FALSE(IsFlatStyled(h));
        break;
      case ControlKind::kEdit:
      case ControlKind::kDigitEdit:
      case ControlKind::kStatusEdit:
        EXPECT_EQ(ClassOf(h), L"Edit");
        EXPECT_TRUE(style & ES_CENTER);
        EXPECT_FALSE(style & ES_MULTILINE);
        EXPECT_TRUE(ex & WS_EX_CLIENTEDGE);
        EXPECT_EQ(read_only, row.kind == ControlKind::kStatusEdit);
        EXPECT_GE(SendMessageW(h, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
        EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 0));
        EXPECT_EQ(GetBkColor(dc), RGB(0, 0, 0));
        EXPECT_TRUE(IsFlatStyled(h));
        break;
      case ControlKind::kTextArea:
        EXPECT_EQ(ClassOf(h), L"Edit");
        EXPECT_TRUE(style & ES_MULTILINE);
        EXPECT_TRUE(read_only);
        EXPECT_FALSE(style & (ES_CENTER | ES_RIGHT));
        EXPECT_FALSE(style & (WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL));
        EXPECT_TRUE(ex & WS_EX_CLIENTEDGE);
        EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
        EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
        EXPECT_TRUE(IsFlatStyled(h));
        break;
      case ControlKind::kButton:
        EXPECT_EQ(ClassOf(h), L"Button");
        EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
        EXPECT_TRUE(IsFlatStyled(h));
        break;
    }
  }
  DeleteDC(dc);
}

// The pixels of a window's client area as 32-bit rows, top row first: as
// the screen shows them, or (draw given) as draw paints them into a bitmap
// of that size.
std::vector<uint32_t> ClientPixels(HWND hwnd, const std::function<void(HDC)>& draw = nullptr) {
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC shown = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(shown);
  HBITMAP bitmap = CreateCompatibleBitmap(shown, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  if (draw) {
    draw(memory);
  } else {
    BitBlt(memory, 0, 0, client.right, client.bottom, shown, 0, 0, SRCCOPY);
  }
  SelectObject(memory, old);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = client.right;
  info.biHeight = -client.bottom;
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(client.right) *
                               static_cast<size_t>(client.bottom));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(client.bottom), pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(hwnd, shown);
  return pixels;
}

// Every status text the window adds fits the status field whole at this
// DPI; a longer one shows its start, as a left-aligned field would.
TEST_F(WinWindowTest, StatusTextsFitOrShowTheirStart) {
  HWND status = Control(field::提示编辑框);
  ASSERT_NE(status, nullptr);
  RECT format{};
  SendMessageW(status, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  auto font = reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0));
  HDC dc = GetDC(status);
  HGDIOBJ old = SelectObject(dc, font);
  for (const Text& text : WidestAddedStatusTexts()) {
    const std::wstring wide = W(U(text));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size));
    EXPECT_LE(size.cx, format.right - format.left)
        << U(text) << " at " << Program().window.dpi() << " DPI";
  }
  SelectObject(dc, old);
  ReleaseDC(status, dc);

  const std::wstring long_text = W("结果数:1713762000");
  Fields().SetFieldText(field::提示编辑框, G("结果数:1713762000"));
  RedrawWindow(status, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  const std::vector<uint32_t> expected = ClientPixels(status, [&](HDC memory) {
    RECT client{};
    GetClientRect(status, &client);
    HBRUSH black = CreateSolidBrush(WinMainWindow::kBackground);
    FillRect(memory, &client, black);
    DeleteObject(black);
    HGDIOBJ before = SelectObject(memory, font);
    SetTextColor(memory, WinMainWindow::kEditText);
    SetBkColor(memory, WinMainWindow::kBackground);
    DrawTextW(memory, long_text.c_str(), static_cast<int>(long_text.size()), &format,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(memory, before);
  });
  EXPECT_TRUE(ClientPixels(status) == expected) << "the status does not show the text's start";
  Fields().SetFieldText(field::提示编辑框, InitialFieldText(field::提示编辑框));
}

TEST_F(WinWindowTest, TabVisitsTheTableOrder) {
  std::vector<std::string_view> expected;
  for (const WindowControl& row : WindowControls()) {
    if (row.tab == TabStop::kTaken) expected.push_back(row.name);
  }
  std::map<HWND, std::string_view> names;
  for (const WindowControl& row : WindowControls()) names[Control(row.name)] = row.name;
  std::vector<std::string_view> visited;
  HWND at = Control(expected.front());
  for (size_t i = 0; i < expected.size(); ++i) {
    visited.push_back(names[at]);
    at = GetNextDlgTabItem(Main(), at, FALSE);
  }
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(at, Control(expected.front())) << "the round closes";
  // The window opened with the caret in the sheet count.
  EXPECT_EQ(GetFocus(), Control(field::生成数编辑框));
}

TEST_F(WinWindowTest, CountFieldsTakeOnlyDigitsAndMinusAsTypedCharacters) {
  for (std::string_view name : {field::生成数编辑框, field::抽提数编辑框}) {
    SCOPED_TRACE(std::string(name));
    HWND h = Control(name);
    SetWindowTextW(h, L"");
    for (wchar_t c : std::wstring(L"a5-x.7 中")) SendMessageW(h, WM_CHAR, c, 0);
    EXPECT_EQ(WindowText(h), L"5-7");
    SendMessageW(h, WM_CHAR, VK_BACK, 0);  // editing keys pass
    EXPECT_EQ(WindowText(h), L"5-");
    // Pasting is not filtered.
    SendMessageW(h, EM_SETSEL, 0, -1);
    SendMessageW(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"1a"));
    EXPECT_EQ(WindowText(h), L"1a");
  }
  HWND labels = Control(field::题标编辑框);
  SetWindowTextW(labels, L"");
  for (wchar_t c : std::wstring(L"A:,B")) SendMessageW(labels, WM_CHAR, c, 0);
  EXPECT_EQ(WindowText(labels), L"A:,B");
  // The status field does not take typing at all.
  HWND status = Control(field::提示编辑框);
  SendMessageW(status, WM_CHAR, L'9', 0);
  EXPECT_EQ(U8(WindowText(status)), "未导入题库");
}

// A count field taking the focus selects its text, so a number typed
// replaces the one shown: 5 typed into 生成数 gives 5, not 51.
TEST_F(WinWindowTest, ACountFieldSelectsItsTextOnFocus) {
  for (std::string_view name : {field::生成数编辑框, field::抽提数编辑框}) {
    SCOPED_TRACE(std::string(name));
    HWND h = Control(name);
    SetWindowTextW(h, L"12");
    SendMessageW(h, EM_SETSEL, 0, 0);
    SetFocus(Control(field::题标编辑框));
    SetFocus(h);
    DWORD start = 9, end = 9;
    SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
    SendMessageW(h, WM_CHAR, L'5', 0);
    EXPECT_EQ(WindowText(h), L"5");
  }
}

TEST_F(WinWindowTest, PastingIntoACountFieldPasses) {
  HWND h = Control(field::生成数编辑框);
  SetWindowTextW(h, L"");
  ASSERT_TRUE(OpenClipboard(Main()));
  EmptyClipboard();
  const std::wstring pasted = L"x9";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
  ASSERT_NE(memory, nullptr);
  std::copy_n(pasted.c_str(), pasted.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  SendMessageW(h, WM_PASTE, 0, 0);
  EXPECT_EQ(WindowText(h), L"x9");
}

TEST_F(WinWindowTest, TheStyleCoversNewControlsOfTheWindowThreadOnly) {
  HWND button = CreateWindowExW(0, L"BUTTON", L"新", WS_CHILD | BS_PUSHBUTTON, 0, 0, 10, 10, Main(),
                                nullptr, nullptr, nullptr);
  HWND check = CreateWindowExW(0, L"BUTTON", L"勾", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10,
                               Main(), nullptr, nullptr, nullptr);
  HWND drawn = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | BS_OWNERDRAW, 0, 0, 10, 10, Main(),
                               nullptr, nullptr, nullptr);
  HWND simple = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_SIMPLE, 0, 0, 10, 10, Main(),
                                nullptr, nullptr, nullptr);
  HWND list = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 10, 10,
                              Main(), nullptr, nullptr, nullptr);
  HWND label =
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, Main(), nullptr, nullptr, nullptr);
  EXPECT_TRUE(IsFlatStyled(button));
  EXPECT_TRUE(IsFlatStyled(check));
  EXPECT_TRUE(GetWindowLongPtrW(check, GWL_STYLE) & BS_FLAT);
  EXPECT_FALSE(IsFlatStyled(drawn));
  EXPECT_FALSE(IsFlatStyled(simple));
  EXPECT_TRUE(IsFlatStyled(list));
  EXPECT_FALSE(IsFlatStyled(label));
  for (HWND h : {button, check, drawn, simple, list, label}) DestroyWindow(h);

  // A window of another thread (a task's dialog) keeps the system's look.
  bool other_styled = true;
  std::thread([&] {
    HWND top = CreateWindowExW(0, L"BUTTON", L"任务", WS_POPUP | BS_PUSHBUTTON, 0, 0, 10, 10,
                               nullptr, nullptr, nullptr, nullptr);
    other_styled = IsFlatStyled(top);
    DestroyWindow(top);
  }).join();
  EXPECT_FALSE(other_styled);
}

TEST_F(WinWindowTest, FieldsFromATaskAreWholeStepsInGbk) {
  // The user has selected the start of the text area; appending ignores it.
  HWND area = Control(field::样本编辑框);
  SendMessageW(area, EM_SETSEL, 0, 4);
  const Text odd_bytes = "\x81\x20\xff";  // no GBK text: kept as written
  std::atomic<bool> done{false};
  Text status_seen;
  Text odd_seen;
  std::thread task([&] {
    Fields().SetFieldText(field::提示编辑框, G("正在处理…"));
    status_seen = Fields().GetFieldText(field::提示编辑框);
    Fields().AppendFieldText(field::样本编辑框, {G("第一行\r\n"), G("第二行")});
    Fields().SetFieldText(field::题库分隔符, odd_bytes);
    odd_seen = Fields().GetFieldText(field::题库分隔符);
    Fields().SetFieldText(field::MainWindow, G("新的标题"));
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  task.join();
  EXPECT_EQ(U(status_seen), "正在处理…");
  EXPECT_EQ(U8(WindowText(Control(field::提示编辑框))), "正在处理…");
  const std::string initial = U(InitialFieldText(field::样本编辑框));
  EXPECT_EQ(U(Field(field::样本编辑框)), initial + "第一行\r\n第二行");
  EXPECT_EQ(U8(WindowText(area)), initial + "第一行\r\n第二行");
  EXPECT_EQ(odd_seen, odd_bytes);
  EXPECT_EQ(U8(WindowText(Main())), "新的标题");
  // Once the user changes a field, its shown text counts.
  SetWindowTextW(Control(field::题库分隔符), L"##");
  EXPECT_EQ(Field(field::题库分隔符), "##");
}

TEST_F(WinWindowTest, TheImportDialogOpensOnTheWindowThreadInTheCurrentFolder) {
  Click(control::导入题库);  // cancelled: the built-in bank
  const auto files = Dialogs().files();
  ASSERT_EQ(files.size(), 1u);
  const auto& r = files[0];
  const wchar_t nul = L'\0';
  EXPECT_EQ(r.filter, std::wstring(L"文本文件(*.txt)") + nul + L"*.txt" + nul +
                          L"题库(*.txt *.csv *.gift *.aiken)" + nul +
                          L"*.txt;*.csv;*.gift;*.aiken" + nul + L"所有文件(*.*)" + nul + L"*.*" +
                          nul);
  EXPECT_EQ(r.flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER),
            DWORD{OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER});
  EXPECT_FALSE(r.flags & OFN_NOCHANGEDIR);
  EXPECT_FALSE(r.flags & OFN_ALLOWMULTISELECT);
  EXPECT_FALSE(r.flags & OFN_CREATEPROMPT);
  EXPECT_EQ(U8(r.title), "导入题库");
  EXPECT_EQ(U8(r.file_box), "生成,核对习题答案使用.取消为默认题库.");
  EXPECT_GE(r.max_file, DWORD{MAX_PATH});
  EXPECT_EQ(_wcsicmp(r.initial_folder.c_str(), WideFolder().c_str()), 0);
  EXPECT_EQ(r.owner, Main());
  EXPECT_EQ(r.thread, GetCurrentThreadId());
  EXPECT_NE(Field(field::提示编辑框), InitialFieldText(field::提示编辑框));
}

TEST_F(WinWindowTest, MarkingAsksOnItsOwnThreadForSeveralSheets) {
  ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
  Click(control::核对答案);  // returns at once; the task asks
  ASSERT_TRUE(PumpUntil([] { return !Dialogs().files().empty(); }));
  const auto r = Dialogs().files()[0];
  EXPECT_NE(r.thread, GetCurrentThreadId());
  EXPECT_EQ(r.owner, Main()) << "in front of the window";
  EXPECT_TRUE(r.flags & OFN_ALLOWMULTISELECT);
  EXPECT_TRUE(r.flags & OFN_EXPLORER);
  EXPECT_EQ(U8(r.title), "选择要批阅的习题");
  EXPECT_EQ(U8(r.file_box), "读入习题");
  const wchar_t nul = L'\0';
  EXPECT_EQ(r.filter, std::wstring(L"文本文件(*.txt)") + nul + L"*.txt" + nul + L"答案(*.csv)" +
                          nul + L"*.csv" + nul + L"所有文件(*.*)" + nul + L"*.*" + nul);
  EXPECT_GT(r.max_file, DWORD{MAX_PATH});
}

// The path as the desktop gives it: GBK, "/" between folders.
Text Given(std::wstring path) {
  std::replace(path.begin(), path.end(), L'\\', L'/');
  return os::GbkFromWide(path).value_or(Text("(unnamable)"));
}

// A path of exactly length characters (8 or more), with Chinese names.
std::wstring PathOfLength(size_t length) {
  std::wstring path = L"D:\\";
  while (path.size() + 4 < length) {
    path.push_back(path.size() % 9 == 0 && path.back() != L'\\' ? L'\\' : L'题');
  }
  if (path.back() == L'\\') path.back() = L'题';
  return path + L".txt";
}

// Each dialog gives exactly the paths chosen, whatever their length against
// the prompt that filled the buffer before.
TEST_F(WinWindowTest, EveryDialogGivesExactlyThePathsChosen) {
  WinDesktop desktop(Dialogs(), Main());
  for (const char* prompt : {"生成,核对习题答案使用.取消为默认题库.", "读入习题",
                             "需删除文中重复文本文件", "需取出文中重复文本文件"}) {
    SCOPED_TRACE(prompt);
    for (size_t length = 8; length < MAX_PATH; ++length) {
      const std::wstring path = length == 15 ? W("D:\\习题\\三年级题库.txt") : PathOfLength(length);
      ASSERT_EQ(path.size(), length);
      Dialogs().QueueChoice({path});
      ASSERT_EQ(U(desktop.ChooseFile(G(prompt)).value_or("(none)")), U(Given(path))) << length;
      Dialogs().QueueChoice({path});
      ASSERT_EQ(desktop.ChooseFiles(G(prompt)), std::vector<Text>{Given(path)}) << length;
    }
    Dialogs().QueueChoice({L"D:\\a.txt", L"D:\\b.txt"});
    EXPECT_EQ(desktop.ChooseFiles(G(prompt)), (std::vector<Text>{G("D:/a.txt"), G("D:/b.txt")}));
  }
}

// Many long Chinese names of one folder: all of them, whole; a choice
// beyond the buffer grows it and asks the dialog again.
TEST_F(WinWindowTest, ManyLongChineseNamesComeWhole) {
  WinDesktop desktop(Dialogs(), Main());
  for (const int count : {40, 200}) {
    SCOPED_TRACE(count);
    Dialogs().Reset();
    std::vector<std::wstring> chosen;
    std::vector<Text> expected;
    for (int i = 0; i < count; ++i) {
      std::wstring name = L"第" + std::to_wstring(i) + L"份";
      while (name.size() < 250) name.push_back(L'卷');
      chosen.push_back(W("C:\\老师\\三年级\\") + name + L".txt");
      expected.push_back(Given(chosen.back()));
    }
    Dialogs().QueueChoice(chosen);
    EXPECT_EQ(desktop.ChooseFiles(G("读入习题")), expected);
    const auto asked = Dialogs().files();
    ASSERT_EQ(asked.size(), count == 40 ? 1u : 2u) << "asked again only when it did not fit";
    EXPECT_EQ(U8(asked.back().file_box), "读入习题") << "the prompt again in the grown buffer";
  }
}

// A short path, shorter than the import's prompt, through the window: the
// bank of that file is imported, and a line tool reads that file.
TEST_F(WinWindowTest, AShortPathIsReadAsChosen) {
  // A file in the root of drive C (Wine's own prefix; the run's alone).
  const std::wstring bank = L"C:\\x" + std::to_wstring(GetCurrentProcessId() % 1000) + L".txt";
  const std::wstring lines = L"C:\\y" + std::to_wstring(GetCurrentProcessId() % 1000) + L".txt";
  ASSERT_LT(bank.size(), W("生成,核对习题答案使用.取消为默认题库.").size());
  WriteFile(U8(bank), G(kBank));
  WriteFile(U8(lines), G("甲\r\n甲\r\n"));
  Dialogs().QueueChoice({bank});
  Click(control::导入题库);
  EXPECT_EQ(U(Field(field::抽提数编辑框)), "2") << U(Field(field::样本编辑框));
  EXPECT_EQ(CurrentBank()->Lines().size(), 2u);
  EXPECT_EQ(U(Field(field::样本编辑框)).find("文件不存在"), std::string::npos)
      << U(Field(field::样本编辑框));

  Dialogs().QueueChoice({lines});
  Click(control::删除文本重复);
  ASSERT_TRUE(PumpUntil([] { return !Dialogs().opened().empty(); })) << U(Field(field::样本编辑框));
  ASSERT_TRUE(PumpUntil([] { return !Program().window.busy(); }));
  EXPECT_EQ(U(Field(field::提示编辑框)), "结果数:1") << U(Field(field::样本编辑框));
  DeleteFileW(Dialogs().opened()[0].c_str());
  DeleteFileW(bank.c_str());
  DeleteFileW(lines.c_str());
}

// A count too wide for the status field shows its start there and is also
// the text area's last line, whole.
TEST_F(WinWindowTest, ALongCountIsAlsoWrittenInTheTextArea) {
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "line" + std::to_string(i) + "\r\n";
  WriteFile(Path("长.txt"), lines);
  const Text count = G("结果数:100000");
  ASSERT_FALSE(Program().window.StatusFits(count));
  Fields().SetFieldText(field::样本编辑框, G("之前的一行"));
  Dialogs().Reset();
  Dialogs().QueueChoice({WidePath("长.txt")});
  Click(control::删除文本重复);
  ASSERT_TRUE(PumpUntil([] { return !Dialogs().opened().empty(); }));
  ASSERT_TRUE(PumpUntil([] { return !Program().window.busy(); }));
  ASSERT_TRUE(PumpUntil([&] { return Field(field::样本编辑框).ends_with(count); }))
      << U(Field(field::样本编辑框));
  EXPECT_EQ(U(Field(field::提示编辑框)), "结果数:100000");
  EXPECT_EQ(U(Field(field::样本编辑框)), "之前的一行\r\n结果数:100000");
  DeleteFileW(Dialogs().opened()[0].c_str());
}

// Fills every answer wrapper "()" of a sheet with the label of the option
// that is right (the first of the bank line).
std::string Answered(const std::string& sheet, const std::map<std::string, std::string>& right) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < sheet.size();) {
    size_t end = sheet.find("\r\n", at);
    if (end == std::string::npos) end = sheet.size();
    lines.push_back(sheet.substr(at, end - at));
    at = end + 2;
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    const size_t wrapper = line.find("()");
    if (wrapper != std::string::npos && i + 1 < lines.size()) {
      for (const auto& [question, answer] : right) {
        if (line.find(question) == std::string::npos) continue;
        // "A:3  B:2  C:4  D:5  ": the label before ":<answer>  ".
        const std::string& options = lines[i + 1];
        const size_t at = options.find(":" + answer + "  ");
        if (at != std::string::npos && at > 0) line.insert(wrapper + 1, options.substr(at - 1, 1));
      }
    }
    out += line + "\r\n";
  }
  return out;
}

// After generation the text area names the printable page; a double-click
// on that line opens it, one on another line opens nothing.
TEST_F(WinWindowTest, DoubleClickOnTheLineNamingThePrintablePageOpensIt) {
  WriteFile(Path("题库.txt"), G(kBank));
  Dialogs().QueueChoice({WidePath("题库.txt")});
  Click(control::导入题库);
  Click(control::生成习题);
  // The sheets are written on a task.
  ASSERT_TRUE(PumpUntil([] { return RunningWinTaskCount() == 0; }));
  ASSERT_EQ(Dialogs().opened().size(), 1u);  // the first sheet
  HWND area = Control(field::样本编辑框);
  const std::wstring text = WindowText(area);
  const size_t line = text.rfind(W("可打印的习题"));
  ASSERT_NE(line, std::wstring::npos) << U8(text);
  // Its paths are written as Windows writes them: the folder of the
  // sheets and the printable page.
  const size_t folder = text.find(W("保存在文件夹:\r\n"));
  ASSERT_NE(folder, std::wstring::npos) << U8(text);
  const std::wstring paths = text.substr(folder);
  EXPECT_EQ(paths.find(L'/'), std::wstring::npos) << U8(text);
  EXPECT_NE(paths.find(L"\\\r\n" + W("可打印的习题(双击此行打开):")), std::wstring::npos)
      << U8(text);
  EXPECT_NE(paths.find(L"\\" + W("可打印的习题.html")), std::wstring::npos) << U8(text);
  auto double_click = [&](size_t index) {
    const LRESULT at = SendMessageW(area, EM_POSFROMCHAR, index, 0);
    const LPARAM where = MAKELPARAM(LOWORD(at), HIWORD(at) + 2);
    SendMessageW(area, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(area, WM_LBUTTONUP, 0, where);
    SendMessageW(area, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    SendMessageW(area, WM_LBUTTONUP, 0, where);
  };
  double_click(line + 2);
  const auto opened = Dialogs().opened();
  ASSERT_EQ(opened.size(), 2u) << U8(text);
  EXPECT_EQ(opened[1], WidePath("可打印的习题.html"));
  EXPECT_TRUE(Exists(Path("可打印的习题.html")));

  // The line above names no file.
  const size_t above = text.rfind(L"\r\n", line - 2);
  ASSERT_NE(above, std::wstring::npos);
  double_click(above - 1);
  EXPECT_EQ(Dialogs().opened().size(), 2u);
}

// The shown lines of the text area: the first and the last.
std::pair<LRESULT, LRESULT> ShownLines(HWND area) {
  RECT r{};
  GetClientRect(area, &r);
  const LRESULT first = SendMessageW(area, EM_GETFIRSTVISIBLELINE, 0, 0);
  const LRESULT at = SendMessageW(area, EM_CHARFROMPOS, 0, MAKELPARAM(1, r.bottom - 2));
  return {first, HIWORD(at)};
}

// Whether the text area shows the start of its last line with text, and
// the text's end unless that line is longer than the area.
bool ShowsLastLineFromItsStart(HWND area) {
  const std::wstring text = WindowText(area);
  size_t end = text.find_last_not_of(L"\r\n ");
  if (end == std::wstring::npos) return false;
  const size_t start = text.find_last_of(L"\r\n", end);
  const LRESULT line =
      SendMessageW(area, EM_LINEFROMCHAR, start == std::wstring::npos ? 0 : start + 1, 0);
  const LRESULT last = SendMessageW(area, EM_LINEFROMCHAR, text.size(), 0);
  const auto [first, bottom] = ShownLines(area);
  if (line < first || line > bottom) return false;
  return last <= bottom || line == first;
}

TEST_F(WinWindowTest, SeveralSheetsOpenNoneAndTheAreaShowsItsLastLine) {
  WriteFile(Path("题库.txt"), G(kBank));
  Dialogs().QueueChoice({WidePath("题库.txt")});
  Click(control::导入题库);
  Fields().SetFieldText(field::生成数编辑框, "5");
  Click(control::生成习题);
  // The sheets are written on a task.
  ASSERT_TRUE(PumpUntil([] { return RunningWinTaskCount() == 0; }));
  EXPECT_EQ(U(Field(field::提示编辑框)), "生成完毕5");
  EXPECT_TRUE(Exists(Path("打乱的习题[5].txt")));
  EXPECT_TRUE(Dialogs().opened().empty());
  HWND area = Control(field::样本编辑框);
  EXPECT_TRUE(ShowsLastLineFromItsStart(area)) << U8(WindowText(area));
  wchar_t shots[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"XITI_BOX_SHOTS", shots, MAX_PATH) > 0) {
    RedrawWindow(Main(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Photograph(Main(), std::wstring(shots) + L"\\window-after-generating-5.bmp");
  }

  // Set or appended, short lines or one longer than the area.
  const std::string long_line = "可打印的习题(双击此行打开):D:\\" + std::string(300, 'x') + ".html";
  const struct {
    const char* name;
    std::string set;
    std::vector<std::string> appended;
  } cases[] = {
      {"short lines", "", {"第一行\r\n第二行\r\n第三行\r\n第四行\r\n第五行\r\n"}},
      {"long last line", "", {"已生成2份习题\r\n", "D:\\\r\n", long_line + "\r\n"}},
      {"long line set", "第一行\r\n" + long_line, {}},
      {"blank lines after", "一\r\n二\r\n三\r\n四\r\n", {"\r\n\r\n\r\n\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fields().SetFieldText(field::样本编辑框, G(c.set));
    for (const std::string& text : c.appended)
      Fields().AppendFieldText(field::样本编辑框, {G(text)});
    EXPECT_TRUE(ShowsLastLineFromItsStart(area)) << U8(WindowText(area));
  }
}

// Bad, then good: nothing of the bad bank stays in the text area.
TEST_F(WinWindowTest, AGoodImportReplacesWhatABadOneLeft) {
  WriteFile(Path("坏.txt"), G("一加一等于几?//2\r\n"));
  WriteFile(Path("题库.txt"), G(kBank));
  Dialogs().QueueChoice({WidePath("坏.txt")});
  Click(control::导入题库);
  EXPECT_EQ(U(Field(field::提示编辑框)), "题库错误");
  EXPECT_NE(U(Field(field::样本编辑框)).find("无法分割"), std::string::npos);
  Dialogs().QueueChoice({WidePath("题库.txt")});
  Click(control::导入题库);
  EXPECT_EQ(U(Field(field::提示编辑框)), "可生成习题");
  EXPECT_EQ(U(Field(field::样本编辑框)), "已导入题库:题库.txt,题数:2\r\n");
  EXPECT_EQ(U8(WindowText(Control(field::样本编辑框))), "已导入题库:题库.txt,题数:2\r\n");
}

TEST_F(WinWindowTest, ImportGenerateAnswerAndMarkThroughTheWindow) {
  WriteFile(Path("题库.txt"), G(kBank));
  Dialogs().QueueChoice({WidePath("题库.txt")});
  Click(control::导入题库);
  EXPECT_EQ(U(Field(field::抽提数编辑框)), "2");

  Click(control::生成习题);
  // The sheets are written on a task.
  ASSERT_TRUE(PumpUntil([] { return RunningWinTaskCount() == 0; }));
  EXPECT_EQ(U(Field(field::提示编辑框)), "生成完毕1");
  const auto opened = Dialogs().opened();
  ASSERT_EQ(opened.size(), 1u);
  const std::wstring sheet = opened[0];
  ASSERT_EQ(sheet.rfind(WideFolder(), 0), 0u) << U8(sheet);
  const std::string sheet_name = U8(sheet.substr(sheet.find_last_of(L'\\') + 1));
  const std::string blank = U(ReadFile(Path(sheet_name)));
  const std::string answered = Answered(blank, {{"一加一等于几?", "2"}, {"一年有几个月?", "12"}});
  ASSERT_NE(answered, blank) << blank;
  WriteFile(Path(sheet_name), G(answered));

  Dialogs().QueueChoice({WidePath(sheet_name)});
  Click(control::核对答案);
  ASSERT_TRUE(PumpUntil([&] { return U(Field(field::提示编辑框)) == "已批阅"; }))
      << U(Field(field::提示编辑框)) << "\n"
      << U(Field(field::样本编辑框)) << "\n"
      << ::testing::PrintToString(ListFolder());
  EXPECT_TRUE(Exists(Path("已批阅" + sheet_name)));
  // The status may show before the text area's line: wait for both.
  EXPECT_TRUE(PumpUntil([&] {
    return U(Field(field::样本编辑框)).find("已改名为:已批阅" + sheet_name) != std::string::npos;
  })) << U(Field(field::样本编辑框));
  ASSERT_TRUE(PumpUntil([] { return !Program().window.busy(); }));
}

TEST_F(WinWindowTest, BothLineToolsThroughTheWindow) {
  WriteFile(Path("行.txt"), G("甲\r\n乙\r\n甲\r\n丙\r\n乙\r\n"));
  struct Case {
    std::string_view button;
    std::map<std::string, int> lines;  // how often each line is in the result
  };
  for (const Case& c : {Case{control::删除文本重复, {{"甲", 1}, {"乙", 1}, {"丙", 1}}},
                        Case{control::取出文本重复, {{"甲", 2}, {"乙", 2}}}}) {
    SCOPED_TRACE(std::string(c.button));
    Dialogs().Reset();
    Dialogs().QueueChoice({WidePath("行.txt")});
    Click(c.button);
    ASSERT_TRUE(PumpUntil([] { return !Dialogs().opened().empty(); }));
    const std::wstring result = Dialogs().opened()[0];
    HANDLE h = CreateFileW(result.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << U8(result);
    char bytes[256];
    DWORD got = 0;
    ::ReadFile(h, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(h);
    DeleteFileW(result.c_str());
    // The order of the lines is the tool's; which lines and how often count.
    const std::string text = U(std::string(bytes, got));
    std::map<std::string, int> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << text;
      ++lines[text.substr(at, end - at)];
      at = end + 2;
    }
    EXPECT_EQ(lines, c.lines) << text;
    ASSERT_TRUE(PumpUntil([] { return !Program().window.busy(); }));
  }
}

TEST_F(WinWindowTest, TheUpdateCheckTellsThatTheVersionIsTheNewest) {
  testing::ScriptedServer server;
  server.Serve({testing::Send(testing::HttpResponse(
      "200 OK", Utf8ToGbk("<li>[河北]互联港湾下载 <a href=\"http://h/pkg_v1.2.zip\">下载</a>"
                          "</li><li>联通/网通</li>")))});
  const std::string url = server.Url("/soft/46461.html");
  _putenv_s("XITI_RELEASE_URL", url.c_str());
  Click(control::下载更新);
  ASSERT_TRUE(PumpUntil([] { return !Dialogs().messages().empty(); }));
  _putenv_s("XITI_RELEASE_URL", "");
  const auto message = Dialogs().messages()[0];
  EXPECT_EQ(U8(message.text), "您现在用的版本已经是最新的！");
  EXPECT_EQ(message.style, UINT{4160}) << "system-modal, no task-modal flag added";
  EXPECT_NE(message.thread, GetCurrentThreadId());
  EXPECT_EQ(server.Requests().size(), 1u);
  ASSERT_TRUE(
      PumpUntil([&] { return Field(field::提示编辑框) == InitialFieldText(field::提示编辑框); }));
  ASSERT_TRUE(PumpUntil([] { return !Program().window.busy(); }));
}

// The user's desktop folder, where the window saves a downloaded package.
std::wstring DesktopFolder() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path)) && path) folder = path;
  CoTaskMemFree(path);
  return folder;
}

// The names in a folder, sorted.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadWholeFile(const std::wstring& path) {
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(missing)";
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

// A package download through the window, saved on the user's desktop (a
// folder of the test run's own under scripts/test-windows-window.sh) under
// a name of this test only; the package goes when the test ends.
class WinUpdateTest : public WinWindowTest {
 protected:
  void SetUp() override {
    WinWindowTest::SetUp();
    desktop_ = DesktopFolder();
    ASSERT_FALSE(desktop_.empty());
    name_ = "xiti" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(GetTickCount64()) + "_v1.3.zip";
    saved_ = desktop_ + L"\\" + W(name_);
    ASSERT_EQ(GetFileAttributesW(saved_.c_str()), INVALID_FILE_ATTRIBUTES) << U8(saved_);
    before_ = NamesIn(desktop_);
  }
  void TearDown() override {
    page_server_.Release();
    package_server_.Release();
    _putenv_s("XITI_RELEASE_URL", "");
    EXPECT_TRUE(PumpUntil([] { return !Program().window.busy() && !UpdateRunning(); }));
    DeleteFileW(saved_.c_str());
    WinWindowTest::TearDown();
  }

  // Clicks 下载更新 with the release page of page_server_, which links to
  // the package on package_server_.
  void ClickUpdate() {
    const std::string url = page_server_.Url("/soft/46461.html");
    _putenv_s("XITI_RELEASE_URL", url.c_str());
    Click(control::下载更新);
    _putenv_s("XITI_RELEASE_URL", "");
  }
  std::string Link() const { return package_server_.Url("/d/" + name_); }
  // The status the window showed before the click.
  bool StatusBack() {
    return Field(field::提示编辑框) == InitialFieldText(field::提示编辑框) &&
           !Program().window.busy();
  }

  std::wstring desktop_;
  std::string name_;  // the package's file name
  std::wstring saved_;
  std::vector<std::wstring> before_;  // on the desktop before the download
  ScriptedServer page_server_;
  ScriptedServer package_server_;
};

TEST_F(WinUpdateTest, ANewerPackageIsDownloadedToTheDesktopWithItsProgressShown) {
  page_server_.Serve({Hold(), Send(ReleasePage(Link()))});
  const std::string package = PackageBytes(300 * 1024);
  const std::string response = ZipResponse(package);
  const size_t half = response.size() / 2;
  package_server_.Serve({Send(response.substr(0, half)), Hold(), Send(response.substr(half))});

  ClickUpdate();
  EXPECT_EQ(U(Field(field::提示编辑框)), U(CheckingUpdateStatus()));
  ASSERT_TRUE(PumpUntil([&] { return page_server_.Requests().size() == 1; }));
  ASSERT_TRUE(PumpUntil([] { return Program().window.busy(); }));
  EXPECT_EQ(U(Field(field::提示编辑框)), U(CheckingUpdateStatus()));
  EXPECT_TRUE(IsWindowEnabled(Control(control::下载更新)));

  // A second click starts nothing and says so.
  Click(control::下载更新);
  EXPECT_TRUE(Field(field::样本编辑框).ends_with(UpdateAlreadyRunningLine()))
      << U(Field(field::样本编辑框));
  EXPECT_EQ(page_server_.Requests().size(), 1u);

  // Half the package in: the count shows, nothing has the package's name.
  page_server_.Release();
  ASSERT_TRUE(PumpUntil([&] { return Field(field::提示编辑框) == DownloadedStatus(half); }))
      << U(Field(field::提示编辑框));
  EXPECT_TRUE(Program().window.busy());
  EXPECT_EQ(GetFileAttributesW(saved_.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(U8(WindowText(Main())), "生成打乱习题,自动判断核对习题对错。");

  package_server_.Release();
  ASSERT_TRUE(PumpUntil([] { return U8(WindowText(Main())) == "最新版本1.3压缩包下载完毕！"; }));
  ASSERT_TRUE(PumpUntil([&] { return StatusBack(); })) << U(Field(field::提示编辑框));
  EXPECT_EQ(ReadWholeFile(saved_), package);
  std::vector<std::wstring> expected = before_;
  expected.push_back(W(name_));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(desktop_), expected) << "the package alone is new; no temporary file is left";
  // The package is opened; nothing needed a message box.
  EXPECT_EQ(Dialogs().opened(), std::vector<std::wstring>{saved_});
  EXPECT_TRUE(Dialogs().messages().empty());
  const auto requests = package_server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET " + Link() + " HTTP/1.0\r\n", 0), 0u) << requests[0];
}

TEST_F(WinUpdateTest, ADownloadBrokenOffHalfwaySavesNothingAndSaysSo) {
  page_server_.Serve({Send(ReleasePage(Link()))});
  const std::string response = ZipResponse(PackageBytes(300 * 1024));
  // The server closes the connection after half the announced package.
  package_server_.Serve({Send(response.substr(0, response.size() / 2))});

  // An earlier download's success does not stay in the caption.
  Fields().SetFieldText(field::MainWindow, G("最新版本1.3压缩包下载完毕！"));
  ClickUpdate();
  ASSERT_TRUE(PumpUntil([&] { return StatusBack() && !UpdateRunning(); }))
      << U(Field(field::提示编辑框));
  EXPECT_EQ(GetFileAttributesW(saved_.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(NamesIn(desktop_), before_) << "no temporary file is left";
  EXPECT_TRUE(Dialogs().opened().empty());
  EXPECT_EQ(U8(WindowText(Main())), "生成打乱习题,自动判断核对习题对错。");
  // The failure is told in a box of its own thread.
  ASSERT_TRUE(PumpUntil([] { return !Dialogs().messages().empty(); }));
  const auto messages = Dialogs().messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(U8(messages[0].text), "软件升级失败。下载中断，升级包不完整。");
  EXPECT_EQ(U8(messages[0].title), "软件升级");
  EXPECT_EQ(messages[0].style, UINT{MB_ICONINFORMATION | MB_TASKMODAL});
  EXPECT_NE(messages[0].thread, GetCurrentThreadId()) << "the window is not held by the box";
  EXPECT_EQ(package_server_.Requests().size(), 1u);
}

// Every box the update can end with, shown by the system and answered with
// its OK; afterwards the window is idle again, so the next click checks
// anew instead of saying that an update is under way.
TEST_F(WinUpdateTest, EveryUpdateBoxShowsAndItsOkEndsTheUpdate) {
  Dialogs().ShowRealBoxes(true);
  BoxAnswerer answerer(IDOK);
  const std::string refused_host = "127.0.0.1:" + std::to_string(ScriptedServer::RefusedPort());
  const std::string refused = "http://" + refused_host + "/d/" + name_;
  const std::string response = ZipResponse(PackageBytes(300 * 1024));
  // What the teacher can do when the server cannot be reached.
  const std::string what_to_do =
      "\n请检查网络连接后再试，或到发布页下载新版本：" + page_server_.Url("/soft/46461.html");
  const struct {
    std::string page;         // the release page's answer
    std::string package;      // the package server's answer (empty: none)
    std::string text, title;  // the box's
  } cases[] = {
      {HttpResponse("200 OK", Utf8ToGbk("<li>[河北]互联港湾下载 <a href=\"http://h/pkg_v1.2.zip\">"
                                        "下载</a></li><li>联通/网通</li>")),
       "", "您现在用的版本已经是最新的！", "软件升级"},
      {HttpResponse("200 OK", "<html><body>moved</body></html>"), "",
       "获得地址连接失败，可能已经被阻止！" + what_to_do, "软件升级"},
      {ReleasePage(refused), "",
       "连接服务器失败，软件升级失败。无法连接 " + refused_host + "。" + what_to_do, "软件升级"},
      {ReleasePage(Link()), response.substr(0, response.size() / 2),
       "软件升级失败。下载中断，升级包不完整。", "软件升级"},
      {ReleasePage(Link()), HttpResponse("404 Not Found", "<h1>Not Found</h1>"),
       "软件升级失败。服务器答复 404，未取得升级包。", "软件升级"},
  };
  size_t answered = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    page_server_.Serve({Send(c.page)});
    if (!c.package.empty()) package_server_.Serve({Send(c.package)});
    ClickUpdate();
    ASSERT_TRUE(answerer.WaitFor(++answered)) << U(Field(field::提示编辑框));
    const SeenBox& box = answerer.seen().back();
    EXPECT_EQ(U8(box.text), c.text);
    EXPECT_EQ(U8(box.title), c.title);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    // The window's, in front of it, and the window takes clicks meanwhile.
    EXPECT_EQ(box.owner, Main());
    EXPECT_TRUE(box.owner_enabled);
    ASSERT_TRUE(PumpUntil([&] { return StatusBack() && !UpdateRunning(); }))
        << U(Field(field::提示编辑框));
    EXPECT_FALSE(Field(field::样本编辑框).ends_with(UpdateAlreadyRunningLine()));
  }
  EXPECT_EQ(page_server_.Requests().size(), std::size(cases));
  EXPECT_EQ(NamesIn(desktop_), before_);
}

// A chosen path that GBK cannot name, from each dialog the window shows:
// the system's box says so, and its OK ends the click with nothing read.
TEST_F(WinWindowTest, AnUnnamablePathIsToldInARealBox) {
  ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
  Dialogs().ShowRealBoxes(true);
  BoxAnswerer answerer(IDOK);
  const std::string expected =
      "所选文件的路径含有GBK编码无法表示的字符,无法打开。请把文件改名或移到其他文件夹后再选。";
  size_t answered = 0;
  for (std::string_view button : {control::导入题库, control::核对答案, control::删除文本重复}) {
    SCOPED_TRACE(std::string(button));
    Dialogs().QueueChoice({WideFolder() + L"\\\uD55C\uAE00.txt"});  // Hangul
    Click(button);
    ASSERT_TRUE(answerer.WaitFor(++answered));
    const SeenBox& box = answerer.seen().back();
    EXPECT_EQ(U8(box.text), expected);
    EXPECT_EQ(U8(box.title), "信息：");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    ASSERT_TRUE(PumpUntil([] { return !Program().window.busy(); }));
  }
  EXPECT_TRUE(Dialogs().opened().empty());
  EXPECT_TRUE(ListFolder().empty()) << ::testing::PrintToString(ListFolder());
}

// Memory that runs out while a click reads its file: the system's box says
// so, and the window goes on (the import with the built-in bank).
TEST_F(WinWindowTest, MemoryRunningOutIsToldInARealBox) {
  ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
  Dialogs().ShowRealBoxes(true);
  BoxAnswerer answerer(IDOK);
  const struct {
    std::string_view button;
    std::wstring text;
  } cases[] = {
      {control::导入题库, W("所选题库文件太大,内存放不下,已改用默认题库。")},
      {control::核对答案, W(U(OutOfMemoryText()))},
      {control::取出文本重复, W(U(OutOfMemoryText()))},
  };
  size_t answered = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button));
    Dialogs().QueueOutOfMemory();
    Click(c.button);
    ASSERT_TRUE(answerer.WaitFor(++answered));
    const SeenBox& box = answerer.seen().back();
    EXPECT_EQ(U8(box.text), U8(c.text));
    EXPECT_EQ(U8(box.title), "信息：");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    ASSERT_TRUE(PumpUntil([] { return !Program().window.busy(); }));
  }
  EXPECT_GT(CurrentBank()->Lines().size(), 900u) << "the built-in bank after the import";
}

// A sheet marked before, chosen again: the system asks with 是, 否 and 取消;
// 是 marks it again, 否 leaves it as it is and says so, 取消 (or the close
// button) marks nothing.
TEST_F(WinWindowTest, TheRemarkQuestionShowsAndEachAnswerCounts) {
  WriteFile(Path("题库.txt"), G(kBank));
  Dialogs().QueueChoice({WidePath("题库.txt")});
  Click(control::导入题库);
  Click(control::生成习题);
  // The sheets are written on a task.
  ASSERT_TRUE(PumpUntil([] { return RunningWinTaskCount() == 0; }));
  ASSERT_EQ(Dialogs().opened().size(), 1u);
  const std::wstring sheet = Dialogs().opened()[0];
  const std::string sheet_name = U8(sheet.substr(sheet.find_last_of(L'\\') + 1));
  WriteFile(Path(sheet_name), G(Answered(U(ReadFile(Path(sheet_name))),
                                         {{"一加一等于几?", "2"}, {"一年有几个月?", "10"}})));
  Dialogs().QueueChoice({WidePath(sheet_name)});
  Click(control::核对答案);
  ASSERT_TRUE(PumpUntil([&] { return U(Field(field::提示编辑框)) == "已批阅"; }))
      << U(Field(field::样本编辑框));
  ASSERT_TRUE(PumpUntil([] { return !Program().window.busy(); }));
  const std::string marked = "已批阅" + sheet_name;
  ASSERT_TRUE(Exists(Path(marked)));

  Dialogs().ShowRealBoxes(true);
  for (const int answer : {IDNO, IDCANCEL, BoxAnswerer::kCloseBox, IDYES}) {
    SCOPED_TRACE(answer);
    BoxAnswerer answerer(answer);
    Fields().SetFieldText(field::提示编辑框, InitialFieldText(field::提示编辑框));
    const std::string before = ReadFile(Path(marked));
    const std::vector<std::string> names = ListFolder();
    Dialogs().QueueChoice({WidePath(marked)});
    Click(control::核对答案);
    ASSERT_TRUE(answerer.WaitFor(1));
    const SeenBox& box = answerer.seen()[0];
    EXPECT_EQ(U8(box.text), "这份习题已经批阅过。\r\n是否重新批阅(替换原来的批阅结果)?");
    EXPECT_EQ(U8(box.title), "重新批阅");
    EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    ASSERT_TRUE(PumpUntil([] { return !Program().window.busy(); }));
    if (answer == IDNO) {
      EXPECT_EQ(ReadFile(Path(marked)), before);
      EXPECT_EQ(ListFolder(), names);
      EXPECT_EQ(U(Field(field::提示编辑框)), "未重新批阅");
      EXPECT_EQ(U(Field(field::样本编辑框)), marked + ":已批阅过,未重新批阅,文件未改动\r\n");
    } else if (answer != IDYES) {
      // Cancel, Esc and the close button mark nothing and say nothing.
      EXPECT_EQ(ReadFile(Path(marked)), before);
      EXPECT_EQ(ListFolder(), names);
      EXPECT_EQ(Field(field::提示编辑框), InitialFieldText(field::提示编辑框));
    } else {
      EXPECT_EQ(U(Field(field::提示编辑框)), "已批阅") << U(Field(field::样本编辑框));
    }
  }
}

// Seen by the timer while the real dialog is open.
struct OpenDialogSeen {
  std::wstring title;
  bool flat_button = false;
  bool cancelled = false;
};
OpenDialogSeen g_seen;

BOOL CALLBACK FindFlatButton(HWND hwnd, LPARAM) {
  if (ClassOf(hwnd) == L"Button" && IsFlatStyled(hwnd)) g_seen.flat_button = true;
  return TRUE;
}

BOOL CALLBACK CancelDialog(HWND hwnd, LPARAM) {
  if (ClassOf(hwnd) != L"#32770" || !IsWindowVisible(hwnd)) return TRUE;
  g_seen.title = WindowText(hwnd);
  EnumChildWindows(hwnd, FindFlatButton, 0);
  g_seen.cancelled = true;
  PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
  return FALSE;
}

void CALLBACK LookForTheDialog(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_seen.cancelled) EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
}

TEST_F(WinWindowTest, TheRealOpenFileDialogOpensAndCancels) {
  SystemWinDialogs system;
  WinDesktop desktop(system, Main());
  g_seen = OpenDialogSeen();
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, LookForTheDialog);
  const std::optional<Text> chosen = desktop.ChooseFile(G("读入习题"));
  KillTimer(nullptr, timer);
  EXPECT_FALSE(chosen.has_value());
  EXPECT_TRUE(g_seen.cancelled);
  EXPECT_EQ(U8(g_seen.title), "选择要批阅的习题");
  EXPECT_TRUE(g_seen.flat_button) << "a dialog of the window thread takes the style";
}

// What the timer types into the real dialog's file-name box before it
// presses 打开.
std::wstring g_typed;
bool g_typed_done = false;

BOOL CALLBACK TypeIntoDialog(HWND hwnd, LPARAM) {
  if (ClassOf(hwnd) != L"#32770" || !IsWindowVisible(hwnd)) return TRUE;
  // cmb13: the file-name box of the explorer-style dialog.
  if (!SetDlgItemTextW(hwnd, cmb13, g_typed.c_str())) return TRUE;
  g_typed_done = true;
  PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDOK)));
  return FALSE;
}

void CALLBACK TypeWhenTheDialogShows(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_typed_done) EnumThreadWindows(GetCurrentThreadId(), TypeIntoDialog, 0);
}

// The system's own dialog, one file and several typed into its box: the
// desktop reads back exactly the files chosen, whatever the prompt left.
TEST_F(WinWindowTest, TheRealOpenFileDialogGivesTheFilesTyped) {
  for (const char* name :
       {"a.txt", "甲.txt", "乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙.txt"}) {
    WriteFile(Path(name), "x\r\n");
  }
  SystemWinDialogs system;
  WinDesktop desktop(system, Main());
  std::string folder = folder_;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  const struct {
    std::wstring typed;
    bool several;
    std::vector<std::string> names;
  } cases[] = {
      {L"a.txt", false, {"a.txt"}},
      {W("甲.txt"), false, {"甲.txt"}},
      {W("\"甲.txt\" \"a.txt\""), true, {"甲.txt", "a.txt"}},
      {W("\"乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙.txt\""),
       true,
       {"乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙乙.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.typed));
    g_typed = c.typed;
    g_typed_done = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, TypeWhenTheDialogShows);
    const Text prompt = G(c.several ? "读入习题" : "生成,核对习题答案使用.取消为默认题库.");
    std::vector<Text> chosen;
    if (c.several) {
      chosen = desktop.ChooseFiles(prompt);
    } else if (std::optional<Text> one = desktop.ChooseFile(prompt)) {
      chosen.push_back(*one);
    }
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_typed_done);
    std::vector<std::string> names;
    for (const Text& path : chosen) {
      const std::string utf8 = U(path);
      names.push_back(utf8.substr(utf8.rfind('/') + 1));
      EXPECT_EQ(_stricmp(utf8.substr(0, utf8.rfind('/')).c_str(), folder.c_str()), 0) << utf8;
    }
    EXPECT_EQ(names, c.names);
  }
}

struct FoundWindow {
  DWORD process;
  HWND hwnd;
};

BOOL CALLBACK FindProgramWindow(HWND hwnd, LPARAM data) {
  auto* found = reinterpret_cast<FoundWindow*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process != found->process || ClassOf(hwnd) != L"XitiMainWindow") return TRUE;
  found->hwnd = hwnd;
  return FALSE;
}

// 习题.exe, and xiti.exe without a command, open the window; closing it ends
// the program at once with status 0, although a task still waits in its
// open-file dialog.
TEST_F(WinWindowTest, ClosingTheWindowEndsTheProgramWithoutWaitingForTasks) {
  for (const char* binary : {XITI_WINDOW_BINARY, XITI_BINARY}) {
    SCOPED_TRACE(binary);
    std::wstring program = W(binary);
    if (!program.empty() && program[0] == L'/') program = L"Z:" + program;  // Wine's root
    for (wchar_t& c : program) {
      if (c == L'/') c = L'\\';
    }
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << GetLastError();
    FoundWindow found{process.dwProcessId, nullptr};
    // The window exists before its controls do: waited for until 核对答案 is
    // there too.
    HWND mark = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      if (!found.hwnd) EnumWindows(FindProgramWindow, reinterpret_cast<LPARAM>(&found));
      if (found.hwnd)
        mark = FindWindowExW(found.hwnd, nullptr, L"Button", W("进行核对答案").c_str());
      return mark != nullptr;
    }));
    EXPECT_EQ(U8(WindowText(found.hwnd)), "生成打乱习题,自动判断核对习题对错。");
    // The caret comes to stand in 生成数 with its text selected, so typing
    // replaces it.
    const int count_id = GetDlgCtrlID(Control(field::生成数编辑框));
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    auto whole_count_selected = [&] {
      if (!GetGUIThreadInfo(process.dwThreadId, &gui) || !gui.hwndFocus) return false;
      if (GetDlgCtrlID(gui.hwndFocus) != count_id) return false;
      const LRESULT length = SendMessageW(gui.hwndFocus, WM_GETTEXTLENGTH, 0, 0);
      const LRESULT selected = SendMessageW(gui.hwndFocus, EM_GETSEL, 0, 0);
      return length > 0 && LOWORD(selected) == 0 && HIWORD(selected) == length;
    };
    EXPECT_TRUE(PumpUntil(whole_count_selected))
        << GetDlgCtrlID(gui.hwndFocus) << " " << SendMessageW(gui.hwndFocus, EM_GETSEL, 0, 0);
    // 核对答案 starts a task that shows its open-file dialog and waits there.
    PostMessageW(mark, BM_CLICK, 0, 0);
    bool dialog_open = false;
    ASSERT_TRUE(PumpUntil([&] {
      HWND dialog = nullptr;
      while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(dialog, &owner);
        if (owner == process.dwProcessId && IsWindowVisible(dialog)) dialog_open = true;
      }
      return dialog_open;
    }));
    PostMessageW(found.hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace
}  // namespace xiti
