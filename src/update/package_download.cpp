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
  // Once the download has ended, failed, or received its whole announced body, later bytes are
  // ignored, so nothing is written past the announced length.
  if (ended_ || failed_ || response_.body_complete()) return;
  const std::string_view body = response_.Feed(bytes);
  // A refused response drops the file while file_failed_ stays false, so the failure message is
  // later chosen from the parser's verdict.
  if (response_.error() != DownloadResponse::Error::kNone) {
    failed_ = true;
    file_.Drop();
    return;
  }
  if (!response_.header_complete()) return;
  // The file is made on the first call after the header is complete, even when that call carries
  // no body, so an empty body still gets a file to keep; a name that fails IsPackageFileName is
  // treated like a file that cannot be created.
  if (!file_.is_open() && (!IsPackageFileName(file_name_) || !file_.Create(folder_))) {
    failed_ = true;
    file_failed_ = true;
    file_failure_ = LastFileFailure();
    return;
  }
  // A write error ends the download; OnData stops feeding the parser after this, so Finish may
  // later report a short body, but file_failed_ makes the file's reason win in FailureReason.
  if (!body.empty() && !file_.Append(body)) {
    failed_ = true;
    file_failed_ = true;
    file_failure_ = LastFileFailure();
    file_.Drop();
  }
}

bool PackageDownload::WantsMore() const {
  return !ended_ && !failed_ && !response_.body_complete();
}

Text PackageDownload::FailureReason(DownloadResponse::Error verdict, bool timed_out) const {
  using Error = DownloadResponse::Error;
  // File failures come before the verdict: the server's answer may have been fine.
  if (file_failed_) {
    // The file, not the server: the folder and the system's word on it.
    const Text where = folder_.empty() ? CurrentDirectory() : folder_;
    Text text = Concat("升级包无法保存到 "_gbk, where);
    if (!file_failure_.empty()) text = Concat(text, "："_gbk, Utf8ToGbk(file_failure_));
    return Concat(text, "。"_gbk);
  }
  switch (verdict) {
    case Error::kNotOk:
      return Concat("服务器答复 "_gbk, NumberToText(response_.status()), "，未取得升级包。"_gbk);
    case Error::kTooLarge:
      return "升级包超过允许的大小。"_gbk;
    case Error::kNoHeader:
    case Error::kShortBody:
      return timed_out ? "下载超时，升级包不完整。"_gbk : "下载中断，升级包不完整。"_gbk;
    case Error::kHeaderTooLong:
    case Error::kBadStatusLine:
    case Error::kNotPlainBody:
    case Error::kBadLength:
      return "服务器的答复无法识别。"_gbk;
    // kNone reaches the shared ending below, for a body without a length cut off by a timeout,
    // with the same wording as a short body.
    case Error::kNone:
      break;
  }
  return timed_out ? "下载超时，升级包不完整。"_gbk : "下载中断，升级包不完整。"_gbk;
}

void PackageDownload::OnClosed(bool timed_out) {
  static const Text kFinishedStart = "最新版本"_gbk;
  static const Text kFinishedEnd = "压缩包下载完毕！"_gbk;
  static const Text kFailed = "软件升级失败。"_gbk;
  static const Text kTitle = "软件升级"_gbk;

  // ended_ makes this run once, even if the host reports the close more than once.
  if (ended_) return;
  ended_ = true;
  const DownloadResponse::Error verdict = response_.Finish();
  // The whole announced body is in, whenever the connection ended; without a
  // length only the server's close says that everything came.
  const bool whole =
      verdict == DownloadResponse::Error::kNone && (response_.body_complete() || !timed_out);
  DownloadResult result;
  if (whole && !failed_ && file_.is_open()) {
    result.path = file_.Keep(file_name_);
    // A Keep that fails has already removed the temporary file; its system reason is kept for the
    // message.
    if (result.path.empty()) {
      file_failed_ = true;
      file_failure_ = LastFileFailure();
    }
  }
  if (!result.path.empty()) {
    result.ok = true;
    fields_.SetFieldText(field::MainWindow, Concat(kFinishedStart, version_, kFinishedEnd));
    // Only a name that IsZipFileName accepts is opened; any other kept package just stays in the
    // folder.
    if (IsZipFileName(result.path)) desktop_.ShellOpen(result.path);
  } else {
    file_.Drop();
    // Not waited for: the window keeps working (and closing) while it is open.
    desktop_.ShowNotice(Concat(kFailed, FailureReason(verdict, timed_out)), kStyleTaskModalInfo,
                        kTitle);
  }
  // finished_ runs after the title change or the notice, with ok false and an empty path on every
  // failure.
  if (finished_) finished_(result);
}

}  // namespace xiti
