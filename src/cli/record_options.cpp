// SPDX-License-Identifier: Apache-2.0
#include "cli/record_options.h"

#include <ostream>

#include "cli/cli_texts.h"

namespace xiti::cli {

RecordingChoice RecordingOptions(const Invocation& inv) {
  // Starts from the recording choice the environment gives, so each option below only overrides
  // the part it names; neither option given leaves the environment's choice as it is.
  RecordingChoice choice = RecordingFromEnvironment();
  if (inv.Option(kNoRecordOption)) choice.record = false;
  if (auto dir = inv.Option(kDataDirOption); dir && !dir->empty()) {
    choice.data_folder = *dir;
    // Trailing slashes are dropped but one character is always kept, so "/data//" becomes "/data"
    // and "/" stays "/".
    while (choice.data_folder.size() > 1 && choice.data_folder.back() == '/') {
      choice.data_folder.pop_back();
    }
  }
  return choice;
}

std::string RecordsProblemText(const std::string& problem, const RecordingChoice& choice,
                               WithoutRecords without) {
  std::string text = problem;
  // The hint to give a data folder is added only when neither the environment nor --data-dir named
  // one.
  if (choice.data_folder.empty()) text += Say(texts::kGiveDataDir);
  if (without == WithoutRecords::kPossible) {
    text += Say(choice.data_folder.empty() ? texts::kOrNoRecord : texts::kNoRecordDoesWithout);
  }
  return text;
}

void PrintRecordFaults(std::ostream& err, const std::vector<std::string>& faults) {
  for (const std::string& fault : faults) {
    err << "xiti: " << Say(texts::kRecordFault, {fault}) << "\n";
  }
}

}  // namespace xiti::cli
