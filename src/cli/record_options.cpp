// SPDX-License-Identifier: Apache-2.0
#include "cli/record_options.h"

namespace xiti::cli {

RecordingChoice RecordingOptions(const Invocation& inv) {
  RecordingChoice choice = RecordingFromEnvironment();
  if (inv.Option(kNoRecordOption)) choice.record = false;
  if (auto dir = inv.Option(kDataDirOption); dir && !dir->empty()) {
    choice.data_folder = *dir;
    while (choice.data_folder.size() > 1 && choice.data_folder.back() == '/') {
      choice.data_folder.pop_back();
    }
  }
  return choice;
}

}  // namespace xiti::cli
