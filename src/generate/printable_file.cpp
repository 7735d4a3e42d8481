// SPDX-License-Identifier: Apache-2.0
#include "generate/printable_file.h"

#include <optional>
#include <string>

#include "toolkit/codec.h"
#include "toolkit/files.h"
#include "toolkit/sheet_claim.h"

namespace xiti {
namespace {

// What a name is, without following a link at its end; for a regular file
// which one it is.
struct NameState {
  PathType type = PathType::kMissing;
  std::optional<FileIdentity> file;

  bool operator==(const NameState&) const = default;
};

NameState StateOf(const Text& path) {
  NameState state;
  state.type = TypeOfName(path);
  if (state.type == PathType::kFile) {
    state.file = IdentityOfName(path);
    // Gone or changed in between: not a regular file now.
    if (!state.file) state.type = PathType::kOther;
  }
  return state;
}

}  // namespace

Text PrintableSheetsFileName() { return "可打印的习题.html"_gbk; }

PrintableFileOutcome WritePrintableSheetsIn(const Text& folder, const RunRecord& run,
                                            const TextList& labels) {
  PrintableFileOutcome outcome;
  outcome.path = Concat(folder, PrintableSheetsFileName());
  if (!NativeName(outcome.path)) return outcome;
  const NameState before = StateOf(outcome.path);
  if (before.type != PathType::kMissing) {
    if (before.type != PathType::kFile) {
      outcome.status = PrintableFileStatus::kNotRegular;
      return outcome;
    }
    const std::optional<std::string> head = ReadHeadOf(outcome.path, *before.file, 256);
    if (!head) return outcome;
    if (!IsOurPrintableSheets(*head)) {
      outcome.status = PrintableFileStatus::kForeign;
      return outcome;
    }
  }
  const std::string bytes = PrintableSheets(run, labels);
  ReplaceOptions options;
  // Only over the file looked at (or into a name still free).
  options.still_same = [&] { return StateOf(outcome.path) == before; };
  // Read by all who may, written by the teacher alone, whatever the umask.
  options.access = FileAccess::kShared;
  const ReplaceResult replaced = ReplaceFileGuarded(outcome.path, {bytes}, options);
  switch (replaced.status) {
    case ReplaceStatus::kReplaced:
      outcome.status = PrintableFileStatus::kWritten;
      break;
    case ReplaceStatus::kChanged: {
      // Something took the name meanwhile: say what it is.
      const NameState now = StateOf(outcome.path);
      outcome.status = now.type == PathType::kFile || now.type == PathType::kMissing
                           ? PrintableFileStatus::kForeign
                           : PrintableFileStatus::kNotRegular;
      break;
    }
    case ReplaceStatus::kFailed:
      break;
  }
  return outcome;
}

}  // namespace xiti
