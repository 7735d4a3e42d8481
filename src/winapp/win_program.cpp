// SPDX-License-Identifier: Apache-2.0
#include "winapp/win_program.h"

// The socket host brings winsock2.h, which must come before windows.h.
#include "winapp/socket_host_win32.h"
// windows.h after winsock2.h.
#include <windows.h>
// shlobj.h needs windows.h first.
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <thread>

#include "bank/bank.h"
#include "feedback/named_files.h"
#include "feedback/progress.h"
#include "feedback/start_folder.h"
#include "feedback/window_controls.h"
#include "toolkit/codec_os.h"
#include "toolkit/dialogs.h"
#include "toolkit/temporary_files.h"
#include "winapp/win_desktop.h"
#include "winapp/win_dialogs.h"
#include "winapp/win_fields.h"
#include "winapp/win_main_window.h"
#include "winapp/win_visual_style.h"
#include "winapp/window_thread.h"

namespace xiti {
namespace {

std::wstring ProgramFolder() {
  std::wstring path(32768, L'\0');
  const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(got);
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring KnownFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  return path;
}

std::wstring TempFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD got = GetTempPathW(MAX_PATH + 1, path);
  return got == 0 || got > MAX_PATH ? std::wstring() : std::wstring(path, got);
}

}  // namespace

bool IsWritableWinFolder(const std::wstring& folder) {
  if (folder.empty()) return false;
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  // Whether a file may be created there is only known by trying: a probe
  // that vanishes when closed.
  std::wstring probe = folder;
  if (probe.back() != L'\\' && probe.back() != L'/') probe.push_back(L'\\');
  probe += L"xiti-write-probe-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool EnterWinStartFolder() {
  StartFolderCandidates candidates{
      os::Utf8FromWide(ProgramFolder()), os::Utf8FromWide(KnownFolder(CSIDL_PERSONAL)),
      os::Utf8FromWide(KnownFolder(CSIDL_PROFILE)), os::Utf8FromWide(TempFolder())};
  const std::string chosen = ChooseStartFolder(
      candidates,
      [](const std::string& folder) { return IsWritableWinFolder(os::WideFromUtf8(folder)); },
      PathCase::kIgnoreAsciiCase);
  return !chosen.empty() && SetCurrentDirectoryW(os::WideFromUtf8(chosen).c_str());
}

namespace {

std::atomic<int> g_running_tasks{0};

}  // namespace

bool StartWinTask(std::function<void()> routine) {
  g_running_tasks.fetch_add(1);
  try {
    std::thread([routine = std::move(routine)] {
      routine();
      g_running_tasks.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    g_running_tasks.fetch_sub(1);
    return false;
  }
  return true;
}

int RunningWinTaskCount() { return g_running_tasks.load(); }

WinProgram* OpenWinProgram(WinDialogs& dialogs) {
  if (!window_thread::Start()) return nullptr;
  auto* window = new WinMainWindow;
  if (!window->Create()) {
    delete window;
    return nullptr;
  }
  // The window's "created": the style covers its controls before it takes
  // input.
  ApplyWinVisualStyle();
  auto* fields = new WinFields(*window);
  auto* desktop = new WinDesktop(dialogs, window->hwnd());
  // The download's data and close arrive as messages of this thread.
  auto* host = new WindowSocketHost;
  auto* progress = new Progress(*fields);
  progress->SetBusyListener([window, progress] {
    window_thread::Post([window, progress] { window->SetBusy(progress->Busy()); });
  });
  auto* context = new ClickContext{*fields, *desktop, *host, *progress, StartWinTask};
  context->status_fits = [window](const Text& status) {
    bool fits = true;
    window_thread::Call([&] { fits = window->StatusFits(status); });
    return fits;
  };
  // A double-click on a text-area line that names a file opens the file.
  window->SetTextAreaDoubleClickHandler(
      [desktop](std::string_view area, size_t offset) { OpenFileNamedAt(*desktop, area, offset); });
  window->SetClickHandler([context](std::string_view button) {
    if (const ButtonClick* click = FindButtonClick(button)) PerformClick(click->action, *context);
  });
  window->Show();
  return new WinProgram{*window, *fields, *desktop};
}

void RunWinWindowProgram(std::unique_ptr<WinDialogs> dialogs,
                         const std::function<void(WinProgram&)>& on_shown) {
  // The window lays itself out for the screen's real DPI.
  SetProcessDPIAware();
  EnterWinStartFolder();
  ReplaceBank(nullptr);  // no bank until the first import
  WinProgram* program = OpenWinProgram(*dialogs.release());
  if (!program) {
    MessageBoxW(nullptr, L"无法创建主窗口。", L"xiti", MB_ICONERROR | MB_OK);
    std::_Exit(1);
  }
  if (on_shown) on_shown(*program);
  program->window.RunMessageLoop();

  // Tasks may still run, or wait in a field call or a dialog: they are not
  // waited for, and nothing is destroyed under them; they end with the
  // process, here.
  ReplaceBank(nullptr);
  SetLastOpenedPath(Text());
  RemoveTemporaryFiles();  // a download still under way: its half file goes
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(0);
}

void RunWinWindow() { RunWinWindowProgram(std::make_unique<SystemWinDialogs>(), nullptr); }

}  // namespace xiti
