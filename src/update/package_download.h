// The receiving half of the package download: the events of the download's
// connection. The response header is read from the start of the response;
// after a 200 the body goes into a new file in the target folder, and when
// the connection ends the file is either complete (the window is retitled
// and a ".zip" package opened) or removed with a failure message.
//
// The events run on the connection host's event thread, one at a time; the
// object keeps no state shared with other threads. Fields and Desktop must
// outlive it.
#pragma once

#include <functional>

#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "toolkit/files.h"
#include "update/connection.h"
#include "update/download_response.h"

namespace xiti {

struct DownloadResult {
  bool ok = false;
  Text path;  // the saved package (empty when nothing was kept)
};

class PackageDownload final : public ConnectionEvents {
 public:
  // folder: where the package goes (ends in "/", or empty for the current
  // directory); version: for the window title. finished runs once, on the
  // event thread, after the ending was shown.
  PackageDownload(Fields& fields, Desktop& desktop, Text folder, Text file_name, Text version,
                  std::function<void(const DownloadResult&)> finished);
  ~PackageDownload() override;

  void OnData(std::string_view bytes) override;
  void OnClosed(bool timed_out) override;

 private:
  bool CreateTarget();
  void DropTarget();

  Fields& fields_;
  Desktop& desktop_;
  const Text folder_;
  const Text file_name_;
  const Text version_;
  std::function<void(const DownloadResult&)> finished_;

  DownloadResponse response_;
  FileHandle handle_ = 0;
  Text path_;            // the file created for the package
  bool failed_ = false;  // the target could not be created or written
  bool ended_ = false;
};

}  // namespace xiti
