// SPDX-License-Identifier: Apache-2.0
// `xiti records list|remove`: the sheet records that generation keeps in the
// user's data folder (or --data-dir DIR), one per run, until the teacher
// removes them.
#include <ctime>
#include <ostream>

#include "cli/cli.h"
#include "cli/record_options.h"
#include "records/marking_log.h"
#include "records/record_store.h"
#include "toolkit/local_time.h"

namespace xiti::cli {
namespace {

std::string LocalTime(int64_t microseconds) {
  const std::tm local = LocalTimeOf(microseconds / 1000000);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

int RunRecords(Invocation& inv) {
  if (inv.arguments.empty()) return inv.Usage("records needs 'list' or 'remove'");
  const RecordingChoice recording = RecordingOptions(inv);
  RecordStore store(recording.data_folder);
  // The folder unusable as a whole is said before anything is done.
  auto unusable = [&] {
    return inv.Fail(RecordsProblemText(store.Open(), recording, WithoutRecords::kImpossible));
  };
  const std::string& action = inv.arguments[0];
  if (action == "list") {
    if (inv.arguments.size() > 1) return inv.Usage("records list takes no arguments");
    const auto runs = store.List();
    if (!runs) return unusable();
    PrintRecordFaults(*inv.err, store.Faults());
    for (const RunSummary& run : *runs) {
      *inv.out << run.tag << "  " << LocalTime(run.created) << "  " << run.sheets
               << (run.sheets == 1 ? " sheet" : " sheets") << ", " << run.questions
               << (run.questions == 1 ? " question" : " questions") << "\n";
    }
    if (runs->empty()) *inv.out << "no records in " << store.Folder() << "\n";
    return kExitOk;
  }
  if (action != "remove") return inv.Usage("unknown records action '" + action + "'");
  std::vector<std::string> tags(inv.arguments.begin() + 1, inv.arguments.end());
  if (inv.Option("--all")) {
    if (!tags.empty()) return inv.Usage("records remove takes tags or --all, not both");
    const auto runs = store.List();
    if (!runs) return unusable();
    for (const RunSummary& run : *runs) tags.push_back(run.tag);
  } else if (tags.empty()) {
    return inv.Usage("records remove needs the tags of runs (see 'xiti records list') or --all");
  }
  if (!store.Open().empty()) return unusable();
  int status = kExitOk;
  MarkingLog log(recording.data_folder);
  for (const std::string& tag : tags) {
    std::string problem;
    if (store.Remove(tag, &problem)) {
      // What marking kept of the run's sheets goes with it.
      if (!log.RemoveRun(tag)) {
        status = inv.Fail("cannot remove the marking log's entries of '" + tag + "'");
      }
      *inv.out << "removed " << tag << "\n";
    } else {
      status = inv.Fail("run '" + tag + "' not removed: " + problem);
    }
  }
  PrintRecordFaults(*inv.err, store.Faults());
  return status;
}

}  // namespace xiti::cli
