// SPDX-License-Identifier: Apache-2.0
// `xiti remove-dups FILE` and `xiti extract-dups FILE`: the two duplicate-line
// tools of the window, from a terminal. Each prints the status texts as the
// window shows them, then the path of the result file in the temp folder; or
// writes the result to a new file named with -o.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ostream>

#include "cli/cli.h"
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

// The path made absolute against the current directory: reading the chosen
// file moves the current directory to its folder.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

int RunTool(Invocation& inv, DuplicateMode mode) {
  if (inv.arguments.size() != 1) return inv.Usage("give exactly one FILE to read");
  const std::string input = inv.arguments[0];
  struct stat st {};
  if (stat(input.c_str(), &st) != 0) {
    return inv.Fail("cannot read '" + input + "': " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) return inv.Fail("'" + input + "' is a folder, not a text file");
  // A pipe or a device has no length to read whole; it would read as empty.
  if (!S_ISREG(st.st_mode)) {
    return inv.Fail("'" + input + "' is a named pipe or device, not a text file; save its text " +
                    "to a file first");
  }
  if (access(input.c_str(), R_OK) != 0) {
    return inv.Fail("cannot read '" + input + "': " + std::strerror(errno));
  }
  if (st.st_size > kMaxFileBytes) {
    return inv.Fail("'" + input + "' is too large: files up to 2 GB can be read");
  }
  const auto gbk_input = GbkPathArgument(Absolute(input), *inv.err);
  if (!gbk_input) return kExitFailed;

  std::optional<Text> output;
  std::string output_native;
  if (auto o = inv.Option("-o")) {
    output_native = *o;
    if (output_native.empty()) return inv.Usage("-o needs a file name");
    struct stat existing {};
    if (lstat(output_native.c_str(), &existing) == 0) {
      return inv.Fail("'" + output_native +
                      "' already exists; choose a new name (it is never overwritten)");
    }
    output = GbkPathArgument(Absolute(output_native), *inv.err);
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
