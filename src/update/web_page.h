// SPDX-License-Identifier: Apache-2.0
// One HTTP GET of a web page, the way the release check needs it: HTTP/1.0,
// a fixed agent string, "Accept: */*", never from a cache, https allowed,
// redirects followed. Linux uses libcurl with the proxies of the environment
// (http_proxy, https_proxy, no_proxy); Windows uses WinHTTP with the
// system's proxy (web_page_posix.cpp, web_page_win32.cpp).
//
// Blocks the caller until the transfer ends. Safe to call from any thread
// (the library's global set-up runs once).
#pragma once

#include <string_view>

#include "toolkit/text.h"

namespace xiti {

// The most a page may hold; the rest of a larger one is not read.
inline constexpr size_t kMaxWebPageBytes = 8 * 1024 * 1024;

// The response body, whatever the status; the url is cut at its first "#".
// Empty when the url is empty or unusable, nothing could be read, or the
// whole transfer did not end within timeout_ms (when above 0). A transfer
// that breaks off part-way gives the bytes read until then.
ByteBuffer ReadWebPage(std::string_view url, int timeout_ms);

}  // namespace xiti
