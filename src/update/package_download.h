// SPDX-License-Identifier: Apache-2.0
// The receiving half of the package download: the events of the download's
// connection. The response header is read from the start of the response;
// after a 200 with a plain body the body streams into a temporary file in
// the target folder as it arrives. The download ends when the announced
// length is in (at once, without waiting for the server to close) or the
// connection ends: the file then either gets the package's name (the window
// is retitled and a ".zip" package opened) or is removed with a failure
// message. A body beyond the size limit is refused as soon as it shows.
//
// The events run on the connection host's event thread, one at a time; the
// object keeps no state shared with other threads. Fields and Desktop must
// outlive it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "toolkit/files.h"
#include "update/connection.h"
#include "update/download_response.h"
#include "update/package_file.h"

namespace xiti {

// The largest package taken unless the settings say otherwise.
inline constexpr int64_t kDefaultMaxPackageBytes = int64_t{512} * 1024 * 1024;

struct DownloadResult {
  bool ok = false;
  Text path;  // the saved package (empty when nothing was kept)
};

class PackageDownload final : public ConnectionEvents {
 public:
  // folder: where the package goes (ends in "/", or empty for the current
  // directory); version: for the window title. finished runs once, on the
  // event thread, after the ending was shown. max_bytes: the largest
  // package taken.
  PackageDownload(Fields& fields, Desktop& desktop, Text folder, Text file_name, Text version,
                  std::function<void(const DownloadResult&)> finished,
                  int64_t max_bytes = kDefaultMaxPackageBytes);
  ~PackageDownload() override;

  void OnData(std::string_view bytes) override;
  bool WantsMore() const override;
  void OnClosed(bool timed_out) override;

 private:
  Fields& fields_;
  Desktop& desktop_;
  const Text folder_;
  const Text file_name_;
  const Text version_;
  std::function<void(const DownloadResult&)> finished_;

  DownloadResponse response_;
  PackageFile file_;
  // The sentence that follows the failure message: why the package is not
  // there.
  Text FailureReason(DownloadResponse::Error verdict, bool timed_out) const;

  bool failed_ = false;       // refused, or the file could not be created or written
  bool file_failed_ = false;  // the file could not be created, written or named
  std::string file_failure_;  // the system's reason then (UTF-8)
  bool ended_ = false;
};

}  // namespace xiti
