// SPDX-License-Identifier: Apache-2.0
#include "update/update.h"

#include <atomic>
#include <cstdlib>
#include <memory>

#include "toolkit/codec.h"
#include "toolkit/dialogs.h"
#include "toolkit/mutex.h"
#include "update/client_connect.h"
#include "update/download_address.h"
#include "update/package_download.h"
#include "update/release_page.h"
#include "update/web_page.h"

namespace xiti {
namespace {

// Whether an update runs: set by the click that starts one, cleared by
// whichever thread ends it.
std::atomic<bool> g_update_running{false};
// The lock object of the latest click. Every click makes one, even a click
// that is ignored because an update runs, and the end of a download deletes
// the latest one: a click during a download leaves the earlier click's
// object behind, as a click always has. Nothing enters it; the exclusion is
// g_update_running.
std::atomic<Lock*> g_update_lock{nullptr};

struct Remembered {
  Mutex mu;
  Text latest_version XITI_GUARDED_BY(mu);
  Text download_host XITI_GUARDED_BY(mu);
  Text download_file_name XITI_GUARDED_BY(mu);
};

Remembered& Memory() {
  static Remembered* memory = new Remembered;  // outlives every task
  return *memory;
}

void Remember(Text Remembered::*member, const Text& value) {
  Remembered& memory = Memory();
  MutexLock lock(&memory.mu);
  memory.*member = value;
}

Text Recall(Text Remembered::*member) {
  Remembered& memory = Memory();
  MutexLock lock(&memory.mu);
  return memory.*member;
}

// What the teacher can do when the server cannot be reached: a line that
// follows the message.
Text WhatToDoLine(const std::string& release_url) {
  return Concat("\n请检查网络连接后再试，或到发布页下载新版本："_gbk, Utf8ToGbk(release_url));
}

void EndUpdate(const UpdateSettings& settings, UpdateOutcome outcome, Text path = Text()) {
  FinishUpdate();
  if (settings.on_end) settings.on_end(UpdateResult{outcome, std::move(path)});
}

const Text& UpgradeTitle() {
  static const Text title = "软件升级"_gbk;
  return title;
}

}  // namespace

UpdateSettings DefaultUpdateSettings() {
  UpdateSettings s;
  const char* url = std::getenv("XITI_RELEASE_URL");
  s.release_url = (url && *url) ? url : XITI_DEFAULT_RELEASE_URL;
  return s;
}

bool BeginUpdateClick() {
  g_update_lock.store(CreateLock());
  bool idle = false;
  return g_update_running.compare_exchange_strong(idle, true);
}

void FinishUpdate() { g_update_running.store(false); }

bool UpdateRunning() { return g_update_running.load(); }

Lock* CurrentUpdateLock() { return g_update_lock.load(); }

Text PackageFolder(Desktop& desktop) {
  for (const Folder which : {Folder::kDesktop, Folder::kDocuments}) {
    const Text folder = desktop.SpecialFolder(which);
    if (!folder.empty() && TypeOfPath(folder) == PathType::kFolder) {
      return folder;
    }
  }
  return Text();
}

Text LatestVersion() { return Recall(&Remembered::latest_version); }
Text DownloadHost() { return Recall(&Remembered::download_host); }
Text DownloadFileName() { return Recall(&Remembered::download_file_name); }

void CheckForUpdate(Fields& fields, Desktop& desktop, ConnectionHost& host,
                    const UpdateSettings& settings) {
  static const Text kNoLink = "获得地址连接失败，可能已经被阻止！"_gbk;
  static const Text kNewest = "您现在用的版本已经是最新的！"_gbk;

  const ReleaseCheck check =
      ParseReleasePage(ReadWebPage(settings.release_url, settings.page_timeout_ms));
  if (check.decision == ReleaseDecision::kNoLink) {
    ShowMessage(desktop, Concat(kNoLink, WhatToDoLine(settings.release_url)), kStyleSystemModalInfo,
                UpgradeTitle());
    EndUpdate(settings, UpdateOutcome::kNoLink);
    return;
  }
  Remember(&Remembered::latest_version, check.version);
  if (check.decision == ReleaseDecision::kUpToDate) {
    ShowMessage(desktop, kNewest, kStyleSystemModalInfo, UpgradeTitle());
    EndUpdate(settings, UpdateOutcome::kUpToDate);
    return;
  }
  StartDownload(fields, desktop, host, settings, check.link);
}

void StartDownload(Fields& fields, Desktop& desktop, ConnectionHost& host,
                   const UpdateSettings& settings, const Text& link) {
  static const Text kConnectFailed = "连接服务器失败，软件升级失败。"_gbk;
  static const Text kFailed = "软件升级失败。"_gbk;

  const DownloadAddress address = ParseDownloadAddress(link);
  Remember(&Remembered::download_host, address.authority);
  Remember(&Remembered::download_file_name, address.file_name);
  // A link that would add lines to the request, or a name that cannot be a
  // file of the target folder, is refused before anything is sent.
  if (!IsSendableLink(address.trimmed) || !IsPackageFileName(address.file_name)) {
    ShowMessage(desktop, Concat(kFailed, "发布页上的下载地址无法使用。"_gbk), kStyleTaskModalInfo,
                UpgradeTitle());
    EndUpdate(settings, UpdateOutcome::kDownloadFailed);
    return;
  }

  const int fd =
      address.port_ok ? ClientConnect(address.host, address.port, settings.connect_timeout_ms) : -1;
  if (fd < 0) {
    ShowMessage(desktop,
                Concat(kConnectFailed, "无法连接 "_gbk, address.authority, "。"_gbk,
                       WhatToDoLine(settings.release_url)),
                kStyleTaskModalInfo, UpgradeTitle());
    EndUpdate(settings, UpdateOutcome::kConnectFailed);
    return;
  }
  if (!ClientSend(fd, BuildDownloadRequest(address))) {
    ClientClose(fd);
    ShowMessage(desktop, Concat(kFailed, "下载请求未能发出。"_gbk), kStyleTaskModalInfo,
                UpgradeTitle());
    EndUpdate(settings, UpdateOutcome::kDownloadFailed);
    return;
  }

  auto download = std::make_shared<PackageDownload>(
      fields, desktop, PackageFolder(desktop), address.file_name, LatestVersion(),
      [settings](const DownloadResult& result) {
        DeleteLock(g_update_lock.exchange(nullptr));
        EndUpdate(settings, result.ok ? UpdateOutcome::kDownloaded : UpdateOutcome::kDownloadFailed,
                  result.path);
      },
      settings.max_package_bytes);
  host.Adopt(fd, std::move(download),
             ConnectionLimits{settings.idle_timeout_ms, settings.download_time_limit_ms});
}

}  // namespace xiti
