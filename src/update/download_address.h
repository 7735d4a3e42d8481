// SPDX-License-Identifier: Apache-2.0
// A package link taken apart for the download: the host and port to connect
// to, the request to send, and the name the package is saved under.
//
// Pure functions; safe to call from any thread.
#pragma once

#include <string_view>

#include "toolkit/text.h"

namespace xiti {

struct DownloadAddress {
  Text trimmed;         // the link without blanks at either end
  Text authority;       // between "http://" (any case) and the next "/", port and all
  Text host;            // the authority without its ":port"
  int port = 80;        // an explicit ":port" after the host, else 80
  bool port_ok = true;  // false when ":port" is not a number up to 65535
  Text file_name;       // after the last "/" of the link as given (not trimmed)
};

DownloadAddress ParseDownloadAddress(std::string_view link);

// The bytes after the last "/"; the whole text when it has none.
Text FileNameFromAddress(std::string_view t);

// The request sent for the package: the whole trimmed link on the request
// line, HTTP/1.0, and the host as Referer (with its port when the link
// names one).
Text BuildDownloadRequest(const DownloadAddress& address);

// A link that can go on a request line: no control bytes (CR and LF would
// let the page add lines of its own to the request).
bool IsSendableLink(std::string_view trimmed);

// A name that can be a file in the target folder: not empty, not "." or
// "..", no "/" and no byte below 0x20.
bool IsUsableFileName(std::string_view name);

// A name a package is saved under: a plain "name.ext" of ASCII letters and
// digits, "-", "_", ".", "(", ")" and Chinese characters, not starting with
// a dot (no hidden or configuration file), its extension letters and digits,
// and short enough to take a number "(999)" within the file-name limit.
bool IsPackageFileName(std::string_view name);

// "pkg.zip", 2 -> "pkg(2).zip"; "pkg", 1 -> "pkg(1)". The number goes in
// front of the last "." unless the name starts with it.
Text NumberedFileName(std::string_view name, int number);

// Ends in ".zip", in any case.
bool IsZipFileName(std::string_view name);

}  // namespace xiti
