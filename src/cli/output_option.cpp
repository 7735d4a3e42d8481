// SPDX-License-Identifier: Apache-2.0
#include "cli/output_option.h"

#include <ostream>

#include "cli/cli_texts.h"
#include "cli/native_paths.h"

namespace xiti::cli {
namespace {

// The folder part of a native name ("./" without one) and the name in it.
std::string FolderOf(const std::string& native) {
  // The trailing slash is kept, so a/b.csv gives a/ and b.csv gives ./, either of which LookAtPath
  // can look at.
  const size_t slash = native.rfind('/');
  return slash == std::string::npos ? "./" : native.substr(0, slash + 1);
}

std::string NameOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

// Only ASCII letters are folded; every other byte, GBK or UTF-8 included, must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool IsSheetName(std::string_view name) {
  static constexpr std::string_view kMarked = "已批阅";
  static constexpr std::string_view kSheet = "打乱的习题[";
  static constexpr std::string_view kEnd = "].txt";
  if (name.starts_with(kMarked)) return true;
  // The prefixes are compared byte for byte, and only the "].txt" ending ignores ASCII case. The
  // size test demands at least one digit, so 打乱的习题[].txt is not a sheet while 打乱的习题[12].TXT is.
  if (!name.starts_with(kSheet) || name.size() <= kSheet.size() + kEnd.size()) return false;
  const std::string_view number =
      name.substr(kSheet.size(), name.size() - kSheet.size() - kEnd.size());
  return number.find_first_not_of("0123456789") == std::string_view::npos &&
         EqualsIgnoringCase(name.substr(name.size() - kEnd.size()), kEnd);
}

bool OutputOption(const Invocation& inv, const std::string& option, std::optional<OutputFile>& file,
                  int& status) {
  // An absent option leaves both file and status untouched.
  const std::optional<std::string> value = inv.Option(option);
  if (!value) return true;
  if (value->empty()) {
    status = inv.Usage(Say(texts::kOutputNeedsName, {option}));
    return false;
  }
  if (*value == "-") {
    file = OutputFile{option, *value, Text(), OutputPlace::kStandardOutput};
    return true;
  }
  // Messages are shown escaped (see Invocation::Fail).
  auto refused = [&](const CliText& why) {
    return Say(texts::kCannotWriteOutput, {option, *value, Say(why)});
  };
  // GbkPathArgument reports its own error on inv.err, so only the status is set here.
  const std::optional<Text> path = GbkPathArgument(*value, *inv.err);
  if (!path) {
    status = kExitFailed;
    return false;
  }
  const std::string native = WithSlashes(*value);
  // The folder is checked first, so a name in a missing folder is refused as "no such folder"
  // rather than passing as a new name.
  if (LookAtPath(FolderOf(native)).kind != PathKind::kFolder) {
    status = inv.Fail(refused(texts::kNoSuchFolder));
    return false;
  }
  // A trailing slash is refused even when nothing exists at that path yet.
  if (native.back() == '/' || LookAtPath(*value).kind == PathKind::kFolder) {
    status = inv.Fail(refused(texts::kItIsFolder));
    return false;
  }
  // LookAtName does not follow links, so even a link to a regular file is refused as a link.
  switch (LookAtName(*value).kind) {
    case PathKind::kMissing:
    case PathKind::kFile:
      break;
    case PathKind::kLink:
      status = inv.Fail(refused(texts::kItIsLink));
      return false;
    case PathKind::kFolder:
    case PathKind::kOther:
      status = inv.Fail(refused(texts::kItIsDevice));
      return false;
  }
  // Judged on the name alone, so a sheet's name is refused in any folder, whether or not the file
  // exists.
  if (IsSheetName(NameOf(native))) {
    status = inv.Fail(refused(texts::kItIsSheet));
    return false;
  }
  file = OutputFile{option, *value, *path, OutputPlace::kFile};
  return true;
}

bool OutputsApart(const Invocation& inv, const std::vector<const OutputFile*>& outputs,
                  const std::vector<std::string>& inputs) {
  // Each pair is visited once (j starts at i + 1), and the first clash found ends the check with
  // one message.
  for (size_t i = 0; i < outputs.size(); ++i) {
    const OutputFile& file = *outputs[i];
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      const OutputFile& other = *outputs[j];
      // Only outputs with the same place are compared with each other; a file and standard output
      // never clash.
      if (file.place != other.place) continue;
      if (file.place == OutputPlace::kStandardOutput) {
        inv.Fail(Say(texts::kBothStandardOutput, {file.option, other.option}));
        return false;
      }
      if (SameFile(file.shown, other.shown)) {
        inv.Fail(Say(texts::kSameFile, {file.option, other.option}));
        return false;
      }
    }
    if (file.place != OutputPlace::kFile) continue;
    for (const std::string& input : inputs) {
      // Empty input names are skipped.
      if (!input.empty() && SameFile(input, file.shown)) {
        inv.Fail(Say(texts::kCannotWriteOutput, {file.option, file.shown, Say(texts::kItIsInput)}));
        return false;
      }
    }
  }
  return true;
}

bool OutputInFolder(const OutputFile& file, const std::string& folder) {
  if (file.place != OutputPlace::kFile) return false;
  // Both sides are resolved through links and "..", so a/../b/x.csv and b/x.csv compare by the
  // same real folder.
  const std::optional<std::string> inner = RealFolder(FolderOf(WithSlashes(file.shown)));
  // An empty folder stands for the current one.
  const std::optional<std::string> outer = RealFolder(folder.empty() ? "." : folder);
  if (!inner || !outer) return false;
  if (*inner == *outer) return true;
  // Comparing against a trailing slash keeps a sibling that shares a prefix from matching; e.g.
  // /out2/x is not inside /out.
  const std::string prefix = outer->back() == '/' ? *outer : *outer + "/";
  return inner->starts_with(prefix);
}

bool WriteOutput(const Invocation& inv, const OutputFile& file, std::string_view bytes,
                 FileAccess access) {
  if (file.place == OutputPlace::kStandardOutput) {
    // The bytes go out through WriteData, and no "written to" line follows, because standard
    // output carries the data itself.
    if (!WriteData(inv, bytes)) {
      inv.Fail(Say(texts::kCannotWriteStandardOutput, {file.option}));
      return false;
    }
    return true;
  }
  // On success the file is reported under the option's name without its leading dashes; e.g.
  // --summary gives summary and -o gives o.
  if (!ReplaceFileContents(file.path, {bytes}, access)) {
    const std::string reason = LastFileFailure();
    // LastFileFailure may be empty; the message then names the file without giving a reason.
    inv.Fail(reason.empty() ? Say(texts::kCannotWriteNamed, {file.option, file.shown})
                            : Say(texts::kCannotWriteOutput, {file.option, file.shown, reason}));
    return false;
  }
  *inv.out << Say(texts::kWrittenTo, {file.option.substr(file.option.starts_with("--") ? 2 : 1),
                                      ShownPath(file.shown)})
           << "\n";
  return true;
}

}  // namespace xiti::cli
