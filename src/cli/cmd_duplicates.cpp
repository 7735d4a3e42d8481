// SPDX-License-Identifier: Apache-2.0
// `xiti remove-dups FILE` and `xiti extract-dups FILE`: the two duplicate-line
// tools of the window, from a terminal. Each prints the status texts as the
// window shows them, then the path of the result file in the temp folder; or
// writes the result to a new file named with -o ("-o -": the result on
// standard output, the status texts on standard error).
#include <ostream>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/native_paths.h"
#include "cli/output_option.h"
#include "linetools/duplicates.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti::cli {
namespace {

// The terminal's status line: every status text is printed as it is set.
class EchoingFields : public Fields {
 public:
  EchoingFields(Fields& inner, std::ostream& out) : inner_(inner), out_(out) {}
  Text GetFieldText(std::string_view name) override { return inner_.GetFieldText(name); }
  void SetFieldText(std::string_view name, std::string_view text) override {
    inner_.SetFieldText(name, text);
    if (name == field::提示编辑框) {
      PrintGbkLine(out_, text);
      out_.flush();
    }
  }
  void AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) override {
    inner_.AppendFieldTexts(name, texts);
  }

 private:
  Fields& inner_;
  std::ostream& out_;
};

int RunTool(Invocation& inv, DuplicateMode mode) {
  if (inv.arguments.size() != 1) return inv.Usage(std::string(Say(texts::kOneFile)));
  const std::string input = inv.arguments[0];
  const PathInfo info = LookAtPath(input);
  if (info.kind == PathKind::kMissing) {
    return inv.Fail(Say(texts::kCannotRead, {input, info.error}));
  }
  if (info.kind == PathKind::kFolder) {
    return inv.Fail(Say(texts::kIsFolder, {input}));
  }
  // A pipe or a device has no length to read whole; it would read as empty.
  if (info.kind != PathKind::kFile) {
    return inv.Fail(Say(texts::kIsPipe, {input}));
  }
  std::string error;
  if (!CanRead(input, &error)) return inv.Fail(Say(texts::kCannotRead, {input, error}));
  if (info.size > kMaxFileBytes) {
    return inv.Fail(Say(texts::kTooLarge, {input}));
  }
  const auto gbk_input = GbkPathArgument(AbsolutePath(input), *inv.err);
  if (!gbk_input) return kExitFailed;

  int status = kExitOk;
  std::optional<OutputFile> named;
  if (!OutputOption(inv, "-o", named, status)) return status;
  if (named && !OutputsApart(inv, {&*named}, {input})) return kExitFailed;
  const bool to_standard_output = named && named->place == OutputPlace::kStandardOutput;
  std::optional<Text> output;
  if (named && !to_standard_output) {
    if (PathTaken(named->shown)) {
      return inv.Fail(Say(texts::kExists, {named->shown}));
    }
    output = GbkPathArgument(AbsolutePath(named->shown), *inv.err);
    if (!output) return kExitFailed;
  }
  if (to_standard_output) {
    // Written whole to a new file in the temp folder first, then printed.
    const Text temp = inv.desktop->SpecialFolder(Folder::kTemp);
    if (temp.empty()) return inv.Fail(std::string(Say(texts::kNoTempFolder)));
    output = TempFileName(inv.desktop->GetClock(), temp);
  }

  inv.desktop->QueueChoice(*gbk_input);
  EchoingFields fields(*inv.fields, to_standard_output ? *inv.err : *inv.out);
  const DuplicateRun run = RunDuplicateTool(fields, *inv.desktop, mode, output);
  if (run.out_of_memory) return inv.Fail(Say(texts::kSortOutOfMemory, {input}));
  if (run.write_failed) {
    return inv.Fail(named ? Say(texts::kCouldNotWrite, {named->shown})
                          : std::string(Say(texts::kCouldNotWriteTemp)));
  }
  if (to_standard_output) {
    const std::optional<ByteBuffer> result = ReadDiskBytes(*output);
    RemoveFile(*output);
    if (!result) return inv.Fail(std::string(Say(texts::kCouldNotReadBack)));
    WriteData(inv, *result);
  }
  return kExitOk;
}

}  // namespace

int RunRemoveDups(Invocation& inv) { return RunTool(inv, DuplicateMode::kRemove); }

int RunExtractDups(Invocation& inv) { return RunTool(inv, DuplicateMode::kExtract); }

}  // namespace xiti::cli
