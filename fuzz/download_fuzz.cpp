// SPDX-License-Identifier: Apache-2.0
// The download's receiving side on arbitrary responses cut into arbitrary
// chunks:
// - the parser's body and verdict do not depend on how the bytes were cut;
//   with a good header the body is exactly the bytes after the blank line,
//   never more than the announced Content-Length;
// - the package download saves exactly that body and calls it a success
//   only when it is whole, and otherwise leaves no file behind;
// - a link from the input never adds lines of its own to the request.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "toolkit/codec.h"
#include "update/download_address.h"
#include "update/download_response.h"
#include "update/package_download.h"

namespace {

using namespace xiti;
using namespace xiti::fuzz;

struct Parsed {
  std::string body;
  DownloadResponse::Error verdict;
  int status;
  std::optional<int64_t> length;
};

Parsed Parse(const std::vector<std::string_view>& chunks) {
  DownloadResponse r(INT64_MAX);
  Parsed p;
  for (const std::string_view c : chunks) {
    const std::string_view body = r.Feed(c);
    Check(body.size() <= c.size(), "body bytes come from this chunk");
    p.body.append(body);
    Check(r.body_bytes() == static_cast<int64_t>(p.body.size()), "body bytes counted");
    if (r.content_length())
      Check(r.body_bytes() <= *r.content_length(), "never past Content-Length");
  }
  p.verdict = r.Finish();
  p.status = r.status();
  p.length = r.content_length();
  return p;
}

void CheckLink(std::string_view link) {
  const DownloadAddress a = ParseDownloadAddress(link);
  if (!IsSendableLink(a.trimmed)) return;
  const Text request = BuildDownloadRequest(a);
  // Four lines and the blank line: five CR LF, and no other CR or LF.
  size_t crlf = 0, cr = 0, lf = 0;
  for (size_t i = 0; i < request.size(); ++i) {
    if (request[i] == '\r') ++cr;
    if (request[i] == '\n') ++lf;
    if (request.compare(i, 2, "\r\n") == 0) ++crlf;
  }
  Check(crlf == 5 && cr == 5 && lf == 5, "request lines");
  Check(request.size() >= 4 && request.compare(request.size() - 4, 4, "\r\n\r\n") == 0,
        "request ends with the blank line");
  if (IsPackageFileName(a.file_name)) {
    Check(a.file_name.find('/') == Text::npos && a.file_name[0] != '.',
          "a package name stays in its folder and is not hidden");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Text kFolder = ScratchFolder() + "/";
  static const Text kFinished = "最新版本1.3压缩包下载完毕！"_gbk;

  Input in(data, size);
  const uint8_t flags = in.Byte();
  const bool timed_out = flags & 1;
  std::vector<size_t> cuts(in.Byte() % 16);
  for (size_t& c : cuts) c = static_cast<size_t>(in.Byte()) + 1;
  std::string link(in.Byte() % 64, '\0');
  for (char& c : link) c = static_cast<char>(in.Byte());
  CheckLink(AsText(link));
  const uint8_t pad_byte = in.Byte();
  std::string_view response = in.Rest();
  // Now and then a header that ends close to the most the parser takes, on
  // either side, which inputs of a few kilobytes never reach by themselves.
  std::string padded;
  size_t filler = 0;  // bytes of filling, which arrive as one chunk
  if (flags & 2) {
    const size_t pad = DownloadResponse::kMaxHeaderBytes - 80 + pad_byte % 96;
    padded = "HTTP/1.0 200 OK\r\nX-Filler: " + std::string(pad, 'a') + std::string(response);
    response = padded;
    filler = pad;
  }

  // The response in chunks of the given sizes, taken in turn; whole without.
  std::vector<std::string_view> chunks;
  if (filler > 0) chunks.push_back(response.substr(0, filler));
  for (size_t at = filler, k = 0; at < response.size(); ++k) {
    const size_t n =
        cuts.empty() ? response.size() : std::min(cuts[k % cuts.size()], response.size() - at);
    chunks.push_back(response.substr(at, n));
    at += n;
  }
  const Parsed whole = Parse({response});
  const Parsed cut = Parse(chunks);
  Check(cut.body == whole.body && cut.verdict == whole.verdict && cut.status == whole.status &&
            cut.length == whole.length,
        "the cut of the chunks changes nothing");

  // What the body must be.
  const size_t blank = response.find("\r\n\r\n");
  const bool header_read = blank != std::string_view::npos &&
                           blank + 4 <= DownloadResponse::kMaxHeaderBytes && whole.status != 0;
  std::string expected;
  const bool refused_header = whole.verdict == DownloadResponse::Error::kNotPlainBody ||
                              whole.verdict == DownloadResponse::Error::kBadLength;
  if (header_read && whole.status == 200 && !refused_header) {
    expected = std::string(response.substr(blank + 4));
    if (whole.length && static_cast<int64_t>(expected.size()) > *whole.length) {
      expected.resize(static_cast<size_t>(*whole.length));
    }
  }
  Check(whole.body == expected, "body is the bytes after the blank line");
  if (whole.verdict == DownloadResponse::Error::kNone) {
    Check(header_read && whole.status == 200, "success needs a good header");
    Check(!whole.length || static_cast<int64_t>(whole.body.size()) == *whole.length,
          "success needs the whole body");
  }
  if (blank == std::string_view::npos)
    Check(whole.verdict != DownloadResponse::Error::kNone, "no header, no success");

  // The package download on the same chunks.
  ClearScratch();
  InMemoryFields fields;
  FuzzDesktop desktop;
  int finished = 0;
  DownloadResult result;
  {
    PackageDownload download(fields, desktop, kFolder, "p.zip", "1.3",
                             [&](const DownloadResult& r) {
                               ++finished;
                               result = r;
                             });
    for (const std::string_view c : chunks) download.OnData(c);
    download.OnClosed(timed_out);
  }
  Check(finished == 1, "the end is reported once");
  const bool whole_body =
      whole.verdict == DownloadResponse::Error::kNone && (!timed_out || whole.length);
  Check(result.ok == whole_body, "success exactly when the body is whole");
  const std::vector<std::string> names = ScratchNames();
  if (result.ok) {
    Check(result.path == kFolder + "p.zip", "saved under its name");
    Check(names == std::vector<std::string>{"p.zip"}, "only the package is saved");
    Check(ReadNative(result.path) == whole.body, "saved bytes are the body");
    Check(fields.GetFieldText(field::MainWindow) == kFinished, "title after the download");
    Check(desktop.opened == std::vector<Text>{result.path}, "the package is opened");
  } else {
    Check(names.empty(), "a failed download leaves no file");
    Check(desktop.opened.empty(), "nothing is opened after a failure");
    Check(desktop.messages.size() == 1, "a failure is told");
  }
  return 0;
}
