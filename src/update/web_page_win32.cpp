// SPDX-License-Identifier: Apache-2.0
// The page request on Windows with WinHTTP: the system's proxy, HTTP/1.0,
// the agent string, no cache, and the whole transfer within the time limit.
#include <windows.h>
// windows.h first: winhttp.h needs its types.
#include <winhttp.h>

#include <chrono>
#include <memory>
#include <string>

#include "toolkit/codec_os.h"
#include "update/web_page.h"

namespace xiti {
namespace {

struct InternetDeleter {
  void operator()(void* h) const { WinHttpCloseHandle(h); }
};
using Internet = std::unique_ptr<void, InternetDeleter>;

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until the deadline (at least 1), or 0 without a limit.
int Left(SteadyClock::time_point deadline, bool limited) {
  if (!limited) return 0;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left < 1 ? 1 : static_cast<int>(left);
}

// Every WinHTTP wait gets what is left of the whole transfer's time.
void LimitWaits(HINTERNET h, int ms) {
  WinHttpSetTimeouts(h, ms, ms, ms, ms);
  DWORD value = static_cast<DWORD>(ms);
  // The receive time-out above does not cover the wait for the response.
  WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &value, sizeof value);
}

}  // namespace

ByteBuffer ReadWebPage(std::string_view url, int timeout_ms) {
  std::string cut(url.substr(0, url.find('#')));
  if (cut.empty() || cut.find('\0') != std::string::npos) return ByteBuffer();
  // An address without a scheme is taken as http, as libcurl does.
  if (cut.find("://") == std::string::npos) cut = "http://" + cut;
  std::wstring wide = os::WideFromUtf8(cut);

  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
    return ByteBuffer();
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return ByteBuffer();
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  const bool limited = timeout_ms > 0;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);

  Internet session(WinHttpOpen(L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)",
                               WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return ByteBuffer();
  if (limited) LimitWaits(session.get(), Left(deadline, limited));
  Internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return ByteBuffer();
  const wchar_t* accept[] = {L"*/*", nullptr};
  const DWORD flags =
      WINHTTP_FLAG_REFRESH | (parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  Internet request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), L"HTTP/1.0",
                                      WINHTTP_NO_REFERER, accept, flags));
  if (!request) return ByteBuffer();
  DWORD no_keep_alive = WINHTTP_DISABLE_KEEP_ALIVE;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_keep_alive,
                   sizeof no_keep_alive);
  if (limited) LimitWaits(request.get(), Left(deadline, limited));

  const wchar_t kHeaders[] = L"Cache-Control: no-cache\r\nPragma: no-cache\r\n";
  if (!WinHttpSendRequest(request.get(), kHeaders, static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA,
                          0, 0, 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr)) {
    return ByteBuffer();
  }

  ByteBuffer body;
  char buffer[16384];
  while (body.size() < kMaxWebPageBytes) {
    if (limited) {
      if (SteadyClock::now() >= deadline) return ByteBuffer();
      LimitWaits(request.get(), Left(deadline, limited));
    }
    DWORD got = 0;
    const DWORD want =
        static_cast<DWORD>(std::min<size_t>(sizeof buffer, kMaxWebPageBytes - body.size()));
    if (!WinHttpReadData(request.get(), buffer, want, &got)) {
      if (GetLastError() == ERROR_WINHTTP_TIMEOUT) return ByteBuffer();
      break;  // broken off: what came until then
    }
    if (got == 0) break;
    body.append(buffer, got);
  }
  return body;
}

}  // namespace xiti
