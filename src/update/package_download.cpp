#include "update/package_download.h"

#include "toolkit/codec.h"
#include "toolkit/dialogs.h"
#include "update/download_address.h"

namespace xiti {
namespace {

// Names tried beside an existing file: "pkg(1).zip" up to this number.
constexpr int kMaxNameNumber = 999;

}  // namespace

PackageDownload::PackageDownload(Fields& fields, Desktop& desktop, Text folder, Text file_name,
                                 Text version, std::function<void(const DownloadResult&)> finished)
    : fields_(fields),
      desktop_(desktop),
      folder_(std::move(folder)),
      file_name_(std::move(file_name)),
      version_(std::move(version)),
      finished_(std::move(finished)) {}

PackageDownload::~PackageDownload() {
  // Never closed (the host went away first): no half package is left.
  if (!ended_) DropTarget();
}

bool PackageDownload::CreateTarget() {
  if (!IsUsableFileName(file_name_)) return false;
  for (int number = 0; number <= kMaxNameNumber; ++number) {
    const Text name = number == 0 ? file_name_ : NumberedFileName(file_name_, number);
    const Text path = Concat(folder_, name);
    handle_ = CreateNewDiskFile(path, Share::kNone);
    if (handle_ != 0) {
      path_ = path;
      return true;
    }
    if (!FileExists(path)) return false;  // refused for another reason
  }
  return false;
}

void PackageDownload::DropTarget() {
  if (handle_ != 0) {
    CloseFile(handle_);
    handle_ = 0;
  }
  if (!path_.empty()) {
    RemoveFile(path_);
    path_.clear();
  }
}

void PackageDownload::OnData(std::string_view bytes) {
  if (ended_ || failed_) return;
  const std::string_view body = response_.Feed(bytes);
  if (response_.error() != DownloadResponse::Error::kNone) {
    DropTarget();
    return;
  }
  if (!response_.header_complete()) return;
  if (handle_ == 0 && !CreateTarget()) {
    failed_ = true;
    return;
  }
  if (!body.empty() && !WriteBytes(handle_, {body})) {
    failed_ = true;
    DropTarget();
  }
}

void PackageDownload::OnClosed(bool timed_out) {
  static const Text kFinishedStart = "最新版本"_gbk;
  static const Text kFinishedEnd = "压缩包下载完毕！"_gbk;
  static const Text kFailed = "软件升级失败。"_gbk;
  static const Text kTitle = "软件升级"_gbk;

  if (ended_) return;
  ended_ = true;
  const DownloadResponse::Error verdict = response_.Finish();
  // A silent server after the whole announced body has still sent it all.
  const bool whole = verdict == DownloadResponse::Error::kNone &&
                     (!timed_out || response_.content_length().has_value());
  DownloadResult result;
  if (whole && !failed_ && handle_ != 0) {
    CloseFile(handle_);
    handle_ = 0;
    fields_.SetFieldText(field::MainWindow, Concat(kFinishedStart, version_, kFinishedEnd));
    if (IsZipFileName(path_)) desktop_.ShellOpen(path_);
    result.ok = true;
    result.path = path_;
  } else {
    DropTarget();
    ShowMessage(desktop_, kFailed, kStyleTaskModalInfo, kTitle);
  }
  if (finished_) finished_(result);
}

}  // namespace xiti
