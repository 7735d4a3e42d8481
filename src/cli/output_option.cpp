// SPDX-License-Identifier: Apache-2.0
#include "cli/output_option.h"

#include "cli/native_paths.h"

namespace xiti::cli {

bool OutputOption(const Invocation& inv, const std::string& option, std::optional<OutputFile>& file,
                  int& status) {
  const std::optional<std::string> value = inv.Option(option);
  if (!value) return true;
  if (value->empty()) {
    status = inv.Usage(option + " needs a file name");
    return false;
  }
  const std::optional<Text> path = GbkPathArgument(*value, *inv.err);
  if (!path) {
    status = kExitFailed;
    return false;
  }
  const size_t slash = value->rfind('/');
  const std::string folder = slash == std::string::npos ? "." : value->substr(0, slash + 1);
  if (LookAtPath(folder).kind != PathKind::kFolder) {
    status = inv.Fail("cannot write " + option + " '" + *value + "': no such folder");
    return false;
  }
  if (*value == "-") {
    status = inv.Usage(option + " writes a file; '-' (standard output) is not one");
    return false;
  }
  if (value->back() == '/' || LookAtPath(*value).kind == PathKind::kFolder) {
    status = inv.Fail("cannot write " + option + " '" + *value + "': it is a folder");
    return false;
  }
  const PathKind kind = LookAtName(*value).kind;
  if (kind != PathKind::kMissing && kind != PathKind::kFile && kind != PathKind::kLink) {
    status = inv.Fail("cannot write " + option + " '" + *value + "': it is not a regular file");
    return false;
  }
  file = OutputFile{option, *value, *path};
  return true;
}

}  // namespace xiti::cli
