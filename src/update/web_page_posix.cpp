// SPDX-License-Identifier: Apache-2.0
#include "update/web_page.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>

namespace xiti {
namespace {

// libcurl, loaded on the first page request: the commands that never ask for
// a page do not pay for loading it and the libraries it needs.
struct CurlLibrary {
  // Entry points looked up by name in the loaded library. Each one is used only after every lookup
  // and the global set-up have succeeded.
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// Stores dlsym's result in function and reports whether the name was found.
template <typename F>
bool Bind(void* library, const char* name, F*& function) {
  function = reinterpret_cast<F*>(dlsym(library, name));
  return function != nullptr;
}

// The loaded and set-up library, or null when it cannot be loaded; tried once.
const CurlLibrary* Curl() {
  // A function-local static is initialised once, even when several threads call Curl() at the same
  // time. A failure is cached as null, so it is never retried.
  static const CurlLibrary* loaded = []() -> const CurlLibrary* {
    // RTLD_LOCAL keeps libcurl's symbols from being used to resolve other libraries loaded later.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    // Kept for the life of the process.
    auto* curl = new CurlLibrary{};
    if (!Bind(library, "curl_global_init", curl->global_init) ||
        !Bind(library, "curl_easy_init", curl->easy_init) ||
        !Bind(library, "curl_easy_cleanup", curl->easy_cleanup) ||
        !Bind(library, "curl_easy_setopt", curl->easy_setopt) ||
        !Bind(library, "curl_easy_perform", curl->easy_perform) ||
        !Bind(library, "curl_slist_append", curl->slist_append) ||
        !Bind(library, "curl_slist_free_all", curl->slist_free_all) ||
        curl->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      // Any missing entry point or a failed global set-up gives null for the rest of the process.
      delete curl;
      return nullptr;
    }
    return curl;
  }();
  return loaded;
}

struct Body {
  ByteBuffer bytes;
  bool overflowed = false;
};

// Write callback that appends each delivery until the buffer holds kMaxWebPageBytes.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t n = size * count;
  // Cannot wrap around: the buffer never grows past the cap.
  const size_t room = kMaxWebPageBytes - body->bytes.size();
  if (n > room) {
    body->bytes.append(data, room);
    body->overflowed = true;
    // libcurl then ends the transfer with a write error, not a timeout, so ReadWebPage returns the
    // first kMaxWebPageBytes.
    return 0;  // ends the transfer
  }
  body->bytes.append(data, n);
  return n;
}

struct CurlDeleter {
  // Runs only for a non-null handle, which exists only after Curl() has succeeded.
  void operator()(CURL* c) const { Curl()->easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { Curl()->slist_free_all(l); }
};

}  // namespace

ByteBuffer ReadWebPage(std::string_view url, int timeout_ms) {
  const std::string cut(url.substr(0, url.find('#')));
  // A NUL would cut c_str() short and request a different address, so such a url is refused.
  if (cut.empty() || cut.find('\0') != std::string::npos) return ByteBuffer();
  const CurlLibrary* lib = Curl();
  if (!lib) return ByteBuffer();
  std::unique_ptr<CURL, CurlDeleter> curl(lib->easy_init());
  if (!curl) return ByteBuffer();

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const char* line : {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"}) {
    // On failure the old list is still owned by headers and is freed on return.
    curl_slist* grown = lib->slist_append(headers.get(), line);
    if (!grown) return ByteBuffer();
    // Appending returns the same head after the first line, so release must come before reset;
    // otherwise reset would free the list that grown points to.
    headers.release();
    headers.reset(grown);
  }

  Body body;
  CURL* c = curl.get();
  lib->easy_setopt(c, CURLOPT_URL, cut.c_str());
  // Only http and https are allowed, for the first request and for every redirect.
  lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  lib->easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  lib->easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  lib->easy_setopt(c, CURLOPT_HTTPGET, 1L);
  lib->easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  lib->easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  lib->easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  lib->easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  // This is needed for timeouts in a program with threads, because libcurl then avoids signals.
  lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  lib->easy_setopt(c, CURLOPT_WRITEDATA, &body);
  if (timeout_ms > 0) lib->easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms));

  const CURLcode result = lib->easy_perform(c);
  // Only a timeout empties the result; other failures keep the bytes read so far.
  if (result == CURLE_OPERATION_TIMEDOUT) return ByteBuffer();
  return std::move(body.bytes);
}

}  // namespace xiti
