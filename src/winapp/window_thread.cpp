// SPDX-License-Identifier: Apache-2.0
#include "winapp/window_thread.h"

#include <windows.h>

#include <atomic>

namespace xiti::window_thread {
namespace {

// The sender keeps the function alive, because SendMessageW does not return until HiddenProc has
// run it.
constexpr UINT kRun = WM_APP + 1;       // lParam: a std::function to run, not owned
constexpr UINT kRunOwned = WM_APP + 2;  // lParam: a std::function to run and delete

std::atomic<HWND> g_hidden{nullptr};
std::atomic<DWORD> g_thread{0};

LRESULT CALLBACK HiddenProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRun) {
    (*reinterpret_cast<const std::function<void()>*>(lparam))();
    return 0;
  }
  if (message == kRunOwned) {
    auto* fn = reinterpret_cast<std::function<void()>*>(lparam);
    (*fn)();
    delete fn;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

bool Start() {
  // A second Start succeeds only on the thread that made the hidden window, and it creates no
  // second window.
  if (g_hidden.load()) return g_thread.load() == GetCurrentThreadId();
  WNDCLASSW wc{};
  wc.lpfnWndProc = HiddenProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"XitiWindowThread";
  RegisterClassW(&wc);
  // HWND_MESSAGE gives a hidden, message-only window that serves kRun and kRunOwned on this
  // thread.
  HWND hidden = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
  if (!hidden) return false;
  // The thread id is stored before the window handle, so any thread that sees the handle also sees
  // the id.
  g_thread.store(GetCurrentThreadId());
  g_hidden.store(hidden);
  return true;
}

bool IsCurrent() { return g_thread.load() == GetCurrentThreadId(); }

void Call(const std::function<void()>& fn) {
  if (IsCurrent()) {
    fn();
    return;
  }
  // Passing the address of fn works because SendMessageW blocks until HiddenProc has run it.
  SendMessageW(g_hidden.load(), kRun, 0, reinterpret_cast<LPARAM>(&fn));
}

void Post(std::function<void()> fn) {
  auto* owned = new std::function<void()>(std::move(fn));
  // If posting fails, nothing will run or free the copy, so it is deleted here; otherwise
  // HiddenProc deletes it after the call.
  if (!PostMessageW(g_hidden.load(), kRunOwned, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
}

}  // namespace xiti::window_thread
