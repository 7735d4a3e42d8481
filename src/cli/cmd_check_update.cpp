// SPDX-License-Identifier: Apache-2.0
// `xiti check-update [--url URL] [--download DIR]`: the update of the window
// from a terminal. Reads the release page and prints what the window would
// tell; a newer package is downloaded into DIR (else the desktop folder) and
// the window's closing title and the package's path are printed.
#include <future>
#include <ostream>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/native_paths.h"
#include "toolkit/codec.h"
#include "update/download_address.h"
#include "update/thread_connection_host.h"
#include "update/update.h"

namespace xiti::cli {

int RunCheckUpdate(Invocation& inv) {
  if (!inv.arguments.empty()) return inv.Usage(std::string(Say(texts::kCheckUpdateNoArguments)));
  UpdateSettings settings = DefaultUpdateSettings();
  if (auto url = inv.Option("--url")) {
    if (url->empty()) return inv.Usage(std::string(Say(texts::kUrlNeedsAddress)));
    settings.release_url = *url;
  }
  if (auto dir = inv.Option("--download")) {
    std::string folder = *dir;
    if (folder.empty()) return inv.Usage(std::string(Say(texts::kDownloadNeedsFolder)));
    folder = AbsolutePath(folder);
    const PathInfo info = LookAtPath(folder);
    if (info.kind == PathKind::kMissing) {
      return inv.Fail(Say(texts::kCannotUse, {*dir, info.error}));
    }
    if (info.kind != PathKind::kFolder) return inv.Fail(Say(texts::kNotAFolder, {*dir}));
    const auto gbk = GbkPathArgument(folder, *inv.err);
    if (!gbk) return kExitFailed;
    inv.desktop->SetSpecialFolder(Folder::kDesktop, gbk->back() == '/' ? *gbk : *gbk + "/");
  }

  if (!BeginUpdateClick()) return inv.Fail(std::string(Say(texts::kUpdateRunning)));
  std::promise<UpdateResult> ended;
  std::future<UpdateResult> result = ended.get_future();
  settings.on_end = [&ended](const UpdateResult& r) { ended.set_value(r); };
  ThreadConnectionHost host;
  CheckForUpdate(*inv.fields, *inv.desktop, host, settings);
  // Every way of the update ends within its time limits.
  const UpdateResult r = result.get();

  switch (r.outcome) {
    case UpdateOutcome::kUpToDate:
      return kExitOk;
    case UpdateOutcome::kDownloaded:
      PrintField(*inv.out, *inv.fields, field::MainWindow);
      // A ".zip" package was handed to the desktop, which printed its path.
      if (!IsZipFileName(r.saved_path)) PrintGbkPathLine(*inv.out, r.saved_path);
      return kExitOk;
    default:
      return kExitFailed;
  }
}

}  // namespace xiti::cli
