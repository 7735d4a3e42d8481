// SPDX-License-Identifier: Apache-2.0
#include "winapp/win_desktop.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "toolkit/codec.h"
#include "toolkit/codec_os.h"
#include "toolkit/dialogs.h"
#include "winapp/chosen_paths.h"
#include "winapp/win_dialogs.h"
#include "winapp/window_thread.h"

namespace xiti {
namespace {

// Upper bound on the file-name buffer, in characters (1 << 22 = 4,194,304). Once the buffer is
// larger than this, another kBufferTooSmall answer ends Choose as cancelled instead of growing the
// buffer again.
constexpr size_t kLargestBuffer = size_t{1} << 22;

// Open dialogs, counted separately for the window thread and for every other thread.
// TaskDialogOpen and WindowThreadDialogOpen read these counts, so the window's WM_ENABLE handling
// can tell whose dialog disabled it.
std::atomic<int> g_task_dialogs{0};
std::atomic<int> g_window_thread_dialogs{0};

// A dialog open on this thread, counted while the scope lives.
class OpenDialog {
 public:
  // The counter is picked once, on the constructing thread, so the destructor always decrements
  // the same counter it incremented.
  OpenDialog() : count_(window_thread::IsCurrent() ? g_window_thread_dialogs : g_task_dialogs) {
    count_.fetch_add(1);
  }
  ~OpenDialog() { count_.fetch_sub(1); }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

 private:
  std::atomic<int>& count_;
};

// Tries the exact GBK-to-wide conversion first. When that gives nothing, the bytes go through
// GbkToUtf8, so a text that is not valid GBK still gives a shown string.
std::wstring WideOf(const Text& gbk) {
  if (auto exact = os::WideFromGbk(gbk)) return *exact;
  return os::WideFromUtf8(GbkToUtf8(gbk));
}

std::wstring CurrentFolder() {
  // A zero-size call returns the length including the terminating NUL, and the second call returns
  // it without the NUL. For "C:\work" that is 8, then 7, so the resize drops the NUL. A failing
  // first call gives an empty string, and Choose then passes no initial folder.
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::wstring();
  std::wstring folder(size, L'\0');
  const DWORD got = GetCurrentDirectoryW(size, folder.data());
  folder.resize(got);
  return folder;
}

}  // namespace

bool TaskDialogOpen() { return g_task_dialogs.load() > 0; }
bool WindowThreadDialogOpen() { return g_window_thread_dialogs.load() > 0; }

// Builds the list that lpstrFilter needs, ended by a doubled NUL. For ("Text", "*.txt") and
// ("All", "*.*") the result is "Text\0*.txt\0All\0*.*\0\0"; with no filters it is a single NUL.
std::wstring OpenFileFilter(const Text& prompt) {
  std::wstring filter;
  for (const FileFilter& f : FileDialogFilters(prompt)) {
    filter += WideOf(f.label);
    filter += L'\0';
    filter += WideOf(f.patterns);
    filter += L'\0';
  }
  return filter + L'\0';
}

WinDesktop::WinDesktop(WinDialogs& dialogs, void* owner) : dialogs_(dialogs), owner_(owner) {}

std::vector<Text> WinDesktop::Choose(const Text& prompt, bool several) {
  const std::wstring filter = OpenFileFilter(prompt);
  const std::wstring title = WideOf(FileDialogTitle(prompt));
  const std::wstring folder = CurrentFolder();
  // One path fits MAX_PATH; several names of one folder need far more. A
  // choice that does not fit grows the buffer and asks again.
  std::wstring buffer(several ? 32768 : MAX_PATH, L'\0');
  const std::wstring shown = WideOf(prompt);
  OPENFILENAMEW ofn{};
  for (;;) {
    // The dialog writes its answer, or the length it needs, into the buffer, so each round clears
    // the buffer and writes the prompt again. The prompt is cut short to leave at least one NUL at
    // the end.
    std::fill(buffer.begin(), buffer.end(), L'\0');
    buffer.replace(0, std::min(shown.size(), buffer.size() - 1), shown, 0,
                   std::min(shown.size(), buffer.size() - 1));
    // Rebuilt each round because lpstrFile and nMaxFile change when the buffer grows, and the last
    // call may have written into other fields.
    ofn = OPENFILENAMEW{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = static_cast<HWND>(owner_);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    // With OFN_EXPLORER and OFN_ALLOWMULTISELECT, several names come back as the folder followed
    // by NUL-separated names; nFileOffset marks where the first name starts.
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT |
                OFN_EXPLORER;
    if (several) ofn.Flags |= OFN_ALLOWMULTISELECT;
    FileDialogEnd end;
    {
      // The scope counts the dialog only while OpenFileName runs, which is the time when it can
      // disable its owner.
      OpenDialog open;
      end = dialogs_.OpenFileName(ofn);
    }
    if (end == FileDialogEnd::kChosen) break;
    // A dialog that keeps asking for more than any folder's names need
    // counts as cancelled.
    if (end != FileDialogEnd::kBufferTooSmall || buffer.size() > kLargestBuffer) return {};
    buffer.assign(GrownBufferLength(buffer), L'\0');
  }

  std::vector<Text> chosen;
  // Each path is taken by value, so its backslashes can be rewritten in place.
  for (std::wstring path : ChosenPaths(buffer, ofn.nFileOffset)) {
    // The tool writes "/" between folders, as the command line does.
    for (wchar_t& c : path) {
      if (c == L'\\') c = L'/';
    }
    // One path that GBK cannot hold refuses the whole choice, even if earlier paths converted, so
    // a caller never gets part of a multiple choice.
    std::optional<Text> gbk = os::GbkFromWide(path);
    if (!gbk) {
      ShowUnnamablePath(*this);
      return {};
    }
    chosen.push_back(std::move(*gbk));
  }
  return chosen;
}

std::optional<Text> WinDesktop::ChooseFile(const Text& prompt) {
  std::vector<Text> chosen = Choose(prompt, false);
  // An empty result (cancel, failure or a refused path) becomes nullopt; otherwise the first path
  // is returned.
  if (chosen.empty()) return std::nullopt;
  return std::move(chosen.front());
}

std::vector<Text> WinDesktop::ChooseFiles(const Text& prompt) { return Choose(prompt, true); }

int WinDesktop::ShowMessage(const Text& text, int style, const Text& title) {
  UINT flags = static_cast<UINT>(style);
  // A style that asks for MB_SYSTEMMODAL keeps it; any other style gets MB_TASKMODAL added.
  if (!(flags & MB_SYSTEMMODAL)) flags |= MB_TASKMODAL;
  int button;
  {
    OpenDialog open;
    button = dialogs_.ShowMessageBox(static_cast<HWND>(owner_), WideOf(text), WideOf(title), flags);
  }
  // IDCANCEL counts as kButtonCancel only on an MB_YESNOCANCEL box. Every other button gives 0,
  // for example Cancel on MB_OKCANCEL, or IDOK.
  if (button == IDYES) return kButtonYes;
  if (button == IDNO) return kButtonNo;
  if (button == IDCANCEL && (flags & MB_TYPEMASK) == MB_YESNOCANCEL) return kButtonCancel;
  return 0;
}

void WinDesktop::ShowNotice(const Text& text, int style, const Text& title) {
  // Off the window thread, the caller waits on the box as ShowMessage does.
  if (!window_thread::IsCurrent()) {
    ShowMessage(text, style, title);
    return;
  }
  try {
    // The lambda copies text and title, so the caller's strings may go away before the box closes.
    // If no thread can be started, the box is shown here and holds the window thread.
    std::thread([this, text, style, title] { ShowMessage(text, style, title); }).detach();
  } catch (const std::system_error&) {
    ShowMessage(text, style, title);
  }
}

void WinDesktop::ShellOpen(const Text& path) {
  const std::wstring wide = WideOf(path);
  if (wide.empty()) return;
  // Same two-call length pattern as CurrentFolder. An empty name, or a failing GetFullPathNameW,
  // opens nothing.
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), size, full.data(), nullptr));
  dialogs_.ShellOpen(full);
}

Clock& WinDesktop::GetClock() { return SystemClock::Instance(); }

}  // namespace xiti
