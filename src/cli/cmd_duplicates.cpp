// SPDX-License-Identifier: Apache-2.0
// `xiti remove-dups FILE` and `xiti extract-dups FILE`: the two duplicate-line
// tools of the window, from a terminal. Each prints the status texts as the
// window shows them, then the path of the result file in the temp folder; or
// writes the result to a new file named with -o.
#include <ostream>

#include "cli/cli.h"
#include "cli/native_paths.h"
#include "linetools/duplicates.h"
#include "toolkit/codec.h"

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
  if (inv.arguments.size() != 1) return inv.Usage("give exactly one FILE to read");
  const std::string input = inv.arguments[0];
  const PathInfo info = LookAtPath(input);
  if (info.kind == PathKind::kMissing) {
    return inv.Fail("cannot read '" + input + "': " + info.error);
  }
  if (info.kind == PathKind::kFolder) {
    return inv.Fail("'" + input + "' is a folder, not a text file");
  }
  // A pipe or a device has no length to read whole; it would read as empty.
  if (info.kind != PathKind::kFile) {
    return inv.Fail("'" + input + "' is a named pipe or device, not a text file; save its text " +
                    "to a file first");
  }
  std::string error;
  if (!CanRead(input, &error)) return inv.Fail("cannot read '" + input + "': " + error);
  if (info.size > kMaxFileBytes) {
    return inv.Fail("'" + input + "' is too large: files up to 2 GB can be read");
  }
  const auto gbk_input = GbkPathArgument(AbsolutePath(input), *inv.err);
  if (!gbk_input) return kExitFailed;

  std::optional<Text> output;
  std::string output_native;
  if (auto o = inv.Option("-o")) {
    output_native = *o;
    if (output_native.empty()) return inv.Usage("-o needs a file name");
    if (PathTaken(output_native)) {
      return inv.Fail("'" + output_native +
                      "' already exists; choose a new name (it is never overwritten)");
    }
    output = GbkPathArgument(AbsolutePath(output_native), *inv.err);
    if (!output) return kExitFailed;
  }

  inv.desktop->QueueChoice(*gbk_input);
  EchoingFields fields(*inv.fields, *inv.out);
  const DuplicateRun run = RunDuplicateTool(fields, *inv.desktop, mode, output);
  if (run.out_of_memory) return inv.Fail("not enough memory to sort the lines of '" + input + "'");
  if (run.write_failed) {
    return inv.Fail(output ? "could not write '" + output_native + "'"
                           : std::string("could not write the result file in the temp folder"));
  }
  return kExitOk;
}

}  // namespace

int RunRemoveDups(Invocation& inv) { return RunTool(inv, DuplicateMode::kRemove); }

int RunExtractDups(Invocation& inv) { return RunTool(inv, DuplicateMode::kExtract); }

}  // namespace xiti::cli
