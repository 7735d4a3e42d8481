// The update: the release page check and the package download.
#pragma once

#include <string>

#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "update/connection.h"

namespace xiti {

struct UpdateSettings {
  std::string release_url;        // XITI_RELEASE_URL, else the build's default
  int page_timeout_ms = 30000;    // reading the release page
  int connect_timeout_ms = 15000; // connecting for the download
  int idle_timeout_ms = 60000;    // a download that receives nothing
};

UpdateSettings DefaultUpdateSettings();

// The click of 下载更新: creates the update lock object; gives true when no
// update is running and the caller should start CheckForUpdate as a task,
// false when the click is to be ignored.
bool BeginUpdateClick();

// The background task of an update (after BeginUpdateClick gave true).
void CheckForUpdate(Fields& fields, Desktop& desktop, ConnectionHost& host,
                    const UpdateSettings& settings);

}  // namespace xiti
