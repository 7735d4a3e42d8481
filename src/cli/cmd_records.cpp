// SPDX-License-Identifier: Apache-2.0
// `xiti records list|remove`: the sheet records that generation keeps in the
// user's data folder (or --data-dir DIR), one per run, until the teacher
// removes them.
#include <ctime>
#include <ostream>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/record_options.h"
#include "records/marking_log.h"
#include "records/record_store.h"
#include "toolkit/local_time.h"

namespace xiti::cli {
namespace {

// Divides by 1,000,000 to whole seconds, so 90,500,000 µs becomes 90 s and the fraction is
// dropped; "%Y-%m-%d %H:%M" yields 16 characters, well within the 32-byte buffer.
std::string LocalTime(int64_t microseconds) {
  const std::tm local = LocalTimeOf(microseconds / 1000000);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

// arguments[0] picks the action and the rest are tags; the return value is the exit status,
// kExitOk unless some step fails.
int RunRecords(Invocation& inv) {
  if (inv.arguments.empty()) return inv.Usage(std::string(Say(texts::kRecordsNeedsAction)));
  const RecordingChoice recording = RecordingOptions(inv);
  RecordStore store(recording.data_folder);
  // The folder unusable as a whole is said before anything is done.
  auto unusable = [&] {
    return inv.Fail(RecordsProblemText(store.Open(), recording, WithoutRecords::kImpossible));
  };
  const std::string& action = inv.arguments[0];
  if (action == "list") {
    if (inv.arguments.size() > 1)
      return inv.Usage(std::string(Say(texts::kRecordsListNoArguments)));
    const auto runs = store.List();
    // An empty result from List means the folder as a whole cannot be used, not that there are no
    // runs.
    if (!runs) return unusable();
    // Faults with single files go to the error stream before the runs are listed; the command
    // still exits ok.
    PrintRecordFaults(*inv.err, store.Faults());
    for (const RunSummary& run : *runs) {
      *inv.out << Say(texts::kRecordsRun,
                      {run.tag, LocalTime(run.created),
                       SayCount(run.sheets, texts::kOneSheet, texts::kManySheets),
                       SayCount(run.questions, texts::kOneQuestion, texts::kManyQuestions)})
               << "\n";
    }
    // With no runs, the folder is named so the user sees where the command looked.
    if (runs->empty()) *inv.out << Say(texts::kNoRecords, {ShownPath(store.Folder())}) << "\n";
    return kExitOk;
  }
  if (action != "remove") return inv.Usage(Say(texts::kUnknownRecordsAction, {action}));
  std::vector<std::string> tags(inv.arguments.begin() + 1, inv.arguments.end());
  // --all gets its tags from List, so giving tags as well is a usage error.
  if (inv.Option("--all")) {
    if (!tags.empty()) return inv.Usage(std::string(Say(texts::kTagsOrAll)));
    const auto runs = store.List();
    if (!runs) return unusable();
    for (const RunSummary& run : *runs) tags.push_back(run.tag);
  } else if (tags.empty()) {
    return inv.Usage(std::string(Say(texts::kRemoveNeedsTags)));
  }
  // An empty string from Open means the folder is usable; this check also covers explicit tags,
  // where List was never called.
  if (!store.Open().empty()) return unusable();
  // Every tag is tried even after a failure, and any failure leaves status set to the value
  // inv.Fail returns.
  int status = kExitOk;
  MarkingLog log(recording.data_folder);
  for (const std::string& tag : tags) {
    std::string problem;
    if (store.Remove(tag, &problem)) {
      // What marking kept of the run's sheets goes with it.
      if (!log.RemoveRun(tag)) {
        status = inv.Fail(Say(texts::kLogNotRemoved, {tag}));
      }
      *inv.out << Say(texts::kRemoved, {tag}) << "\n";
    } else {
      status = inv.Fail(Say(texts::kRunNotRemoved, {tag, problem}));
    }
  }
  // Faults met while removing are reported once, after every tag has been tried.
  PrintRecordFaults(*inv.err, store.Faults());
  return status;
}

}  // namespace xiti::cli
