// SPDX-License-Identifier: Apache-2.0
#include "update/package_download.h"

#include "toolkit/codec.h"
#include "toolkit/dialogs.h"
#include "update/download_address.h"

namespace xiti {

PackageDownload::PackageDownload(Fields& fields, Desktop& desktop, Text folder, Text file_name,
                                 Text version, std::function<void(const DownloadResult&)> finished,
                                 int64_t max_bytes)
    : fields_(fields),
      desktop_(desktop),
      folder_(std::move(folder)),
      file_name_(std::move(file_name)),
      version_(std::move(version)),
      finished_(std::move(finished)),
      response_(max_bytes) {}

// Never closed (the host went away first): the file's destructor removes
// the half package.
PackageDownload::~PackageDownload() = default;

void PackageDownload::OnData(std::string_view bytes) {
  if (ended_ || failed_ || response_.body_complete()) return;
  const std::string_view body = response_.Feed(bytes);
  if (response_.error() != DownloadResponse::Error::kNone) {
    failed_ = true;
    file_.Drop();
    return;
  }
  if (!response_.header_complete()) return;
  if (!file_.is_open() && (!IsPackageFileName(file_name_) || !file_.Create(folder_))) {
    failed_ = true;
    return;
  }
  if (!body.empty() && !file_.Append(body)) {
    failed_ = true;
    file_.Drop();
  }
}

bool PackageDownload::WantsMore() const {
  return !ended_ && !failed_ && !response_.body_complete();
}

void PackageDownload::OnClosed(bool timed_out) {
  static const Text kFinishedStart = "最新版本"_gbk;
  static const Text kFinishedEnd = "压缩包下载完毕！"_gbk;
  static const Text kFailed = "软件升级失败。"_gbk;
  static const Text kTitle = "软件升级"_gbk;

  if (ended_) return;
  ended_ = true;
  const DownloadResponse::Error verdict = response_.Finish();
  // The whole announced body is in, whenever the connection ended; without a
  // length only the server's close says that everything came.
  const bool whole =
      verdict == DownloadResponse::Error::kNone && (response_.body_complete() || !timed_out);
  DownloadResult result;
  if (whole && !failed_ && file_.is_open()) result.path = file_.Keep(file_name_);
  if (!result.path.empty()) {
    result.ok = true;
    fields_.SetFieldText(field::MainWindow, Concat(kFinishedStart, version_, kFinishedEnd));
    if (IsZipFileName(result.path)) desktop_.ShellOpen(result.path);
  } else {
    file_.Drop();
    // Not waited for: the window keeps working (and closing) while it is open.
    desktop_.ShowNotice(kFailed, kStyleTaskModalInfo, kTitle);
  }
  if (finished_) finished_(result);
}

}  // namespace xiti
