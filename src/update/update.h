// SPDX-License-Identifier: Apache-2.0
// The update: the click of 下载更新, the release page check on a background
// task, and the start of the package download, whose data then arrives
// through a ConnectionHost (see package_download.h).
//
// One update runs at a time: the click claims an atomic "update running"
// flag and every ending of the update (either message of the check, a failed
// connection, a finished or failed download) frees it again, on whichever
// thread the ending happens. The remembered texts (LatestVersion,
// DownloadHost, DownloadFileName) sit behind a mutex; every function here is
// safe to call from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "toolkit/locks.h"
#include "update/connection.h"

namespace xiti {

enum class UpdateOutcome {
  kNoLink,          // "获得地址连接失败，可能已经被阻止！"
  kUpToDate,        // "您现在用的版本已经是最新的！"
  kConnectFailed,   // "连接服务器失败，软件升级失败。"
  kDownloadFailed,  // "软件升级失败。"
  kDownloaded,      // the window retitled, the package saved
};

struct UpdateResult {
  UpdateOutcome outcome = UpdateOutcome::kNoLink;
  Text saved_path;  // the package, for kDownloaded
};

struct UpdateSettings {
  std::string release_url;                      // XITI_RELEASE_URL, else the build's default
  int page_timeout_ms = 30000;                  // reading the release page
  int connect_timeout_ms = 15000;               // connecting for the download
  int idle_timeout_ms = 60000;                  // a download that receives nothing
  int download_time_limit_ms = 30 * 60 * 1000;  // a whole download
  int64_t max_package_bytes = int64_t{512} * 1024 * 1024;  // a larger package is refused
  // Runs once at the end of the update, after the user was told, on the
  // thread where it ended (the check's task or the connection's event
  // thread). The update is free again when it runs.
  std::function<void(const UpdateResult&)> on_end;
};

UpdateSettings DefaultUpdateSettings();

// The click of 下载更新 (window thread): creates a new update lock object
// (the reference to the old one is replaced) and gives true when no update
// was running; the update now runs and the caller starts CheckForUpdate as a
// task. False: an update is running and the click is to be ignored.
bool BeginUpdateClick();

// Frees the update: for a caller whose task could not be started after
// BeginUpdateClick gave true. Every ending of an update calls it itself.
void FinishUpdate();
bool UpdateRunning();

// The background task of an update (after BeginUpdateClick gave true): reads
// the release page and tells the user, or starts the download.
void CheckForUpdate(Fields& fields, Desktop& desktop, ConnectionHost& host,
                    const UpdateSettings& settings);

// The download of a newer package found at link (on the update's task):
// connects to the link's host (port 80 unless the link names one), sends the
// request and hands the connection to host. The package goes to the desktop
// folder, else the documents folder, else the current directory (see
// PackageFolder). Fields and desktop must outlive the download.
void StartDownload(Fields& fields, Desktop& desktop, ConnectionHost& host,
                   const UpdateSettings& settings, const Text& link);

// Where a package is saved: the desktop folder when it is an existing
// folder, else the documents folder when it is, else the current directory
// (empty).
Text PackageFolder(Desktop& desktop);

// What the last check and download remembered.
Text LatestVersion();
Text DownloadHost();
Text DownloadFileName();
// The lock object of the latest click (deleted when a download ends).
Lock* CurrentUpdateLock();

}  // namespace xiti
