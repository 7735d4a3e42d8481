// SPDX-License-Identifier: Apache-2.0
#include "update/web_page.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

namespace xiti {
namespace {

void SetUpCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
  ByteBuffer bytes;
  bool overflowed = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t n = size * count;
  const size_t room = kMaxWebPageBytes - body->bytes.size();
  if (n > room) {
    body->bytes.append(data, room);
    body->overflowed = true;
    return 0;  // ends the transfer
  }
  body->bytes.append(data, n);
  return n;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

ByteBuffer ReadWebPage(std::string_view url, int timeout_ms) {
  const std::string cut(url.substr(0, url.find('#')));
  if (cut.empty() || cut.find('\0') != std::string::npos) return ByteBuffer();
  SetUpCurlOnce();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return ByteBuffer();

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const char* line : {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"}) {
    curl_slist* grown = curl_slist_append(headers.get(), line);
    if (!grown) return ByteBuffer();
    headers.release();
    headers.reset(grown);
  }

  Body body;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, cut.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  if (timeout_ms > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms));

  const CURLcode result = curl_easy_perform(c);
  if (result == CURLE_OPERATION_TIMEDOUT) return ByteBuffer();
  return std::move(body.bytes);
}

}  // namespace xiti
