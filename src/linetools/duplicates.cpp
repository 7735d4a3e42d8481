// SPDX-License-Identifier: Apache-2.0
#include "linetools/duplicates.h"

#include <new>
#include <string_view>
#include <vector>

#include "linetools/result_file.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"
#include "toolkit/files.h"
#include "toolkit/text_lines.h"

namespace xiti {
namespace {

// Joins the label with the count written as a number.
Text CountStatus(const Text& label, size_t count) {
  return Concat(label, NumberToText(static_cast<int32_t>(count)));
}

void Run(Fields& fields, Desktop& desktop, DuplicateMode mode, const std::optional<Text>& output,
         DuplicateRun& run) {
  static const Text kRemovePrompt = "需删除文中重复文本文件"_gbk;
  static const Text kExtractPrompt = "需取出文中重复文本文件"_gbk;
  static const Text kTotal = "总数:"_gbk;
  static const Text kResults = "结果数:"_gbk;
  static const Text kNoDuplicates = "未发现重复"_gbk;
  static const Text kLineEnd = "\r\n";

  const ChosenText chosen =
      ChooseAndRead(desktop, mode == DuplicateMode::kRemove ? kRemovePrompt : kExtractPrompt);
  // chosen_path is set only when a file was picked; the failure texts name the file from it.
  if (chosen.chosen) run.chosen_path = chosen.path;
  const Text& text = chosen.content;
  // The file is held once; lines are read from it as they are needed.
  run.total = CountLines(text);
  fields.SetFieldText(field::提示编辑框, CountStatus(kTotal, run.total));

  // A named output goes to that path. Otherwise the result goes to the temp folder, and the folder
  // is recorded so a failed write can name it.
  std::optional<ResultFile> file;
  if (output) {
    file.emplace(*output);
  } else {
    run.result_folder = desktop.SpecialFolder(Folder::kTemp);
    file.emplace(desktop.GetClock(), run.result_folder);
  }
  // The result is at least as private as the file it comes from, and at
  // most readable by all.
  if (const std::optional<unsigned> bits = PermissionBits(chosen.path); chosen.chosen && bits) {
    // Masking with 0644 keeps only read and write bits: a source of 0600 stays 0600, and 0755
    // becomes 0644.
    file->set_mode(*bits & 0644);
  }
  // No lines means no scan; only a named output gets a file.
  if (run.total == 0) {
    // A named output still receives the (empty) result.
    if (output && !(file->Create() && file->Finish())) run.write_failed = true;
    if (output && !run.write_failed) run.result_path = file->name();
    return;
  }

  // The first failed Append turns written false, and later lines are not appended.
  bool written = true;
  run.results = ScanTextLines(text, mode, [&](std::string_view line) {
    if (written) written = file->Append(line) && file->Append(kLineEnd);
  });
  // With no named output and no results, no file is created and nothing is opened.
  if (output || run.results > 0) {
    written = written && file->Create() && file->Finish();
    if (written) {
      run.result_path = file->name();
    } else {
      run.write_failed = true;
    }
  }

  fields.SetFieldText(field::提示编辑框, CountStatus(kResults, run.results));
  // Only temp-folder results are opened in the shell.
  if (!output && !run.result_path.empty()) desktop.ShellOpen(run.result_path);
  // Extract with no results replaces the count status with the no-duplicates text.
  if (run.results == 0 && mode == DuplicateMode::kExtract) {
    fields.SetFieldText(field::提示编辑框, kNoDuplicates);
  }
}

}  // namespace

DuplicateRun RunDuplicateTool(Fields& fields, Desktop& desktop, DuplicateMode mode,
                              const std::optional<Text>& output) {
  DuplicateRun run;
  try {
    Run(fields, desktop, mode, output, run);
  } catch (const std::bad_alloc&) {
    // A file too large for the memory at hand: the run ends where it is,
    // and a result file begun is removed on the way out.
    run.out_of_memory = true;
    // No path is reported for a result that was not finished.
    run.result_path.clear();
  }
  return run;
}

Text DuplicateFailedStatus() { return "处理未完成"_gbk; }

// Out of memory is reported ahead of a write failure; nullopt means the run succeeded.
std::optional<Text> DuplicateFailureText(const DuplicateRun& run) {
  if (run.out_of_memory) {
    return Concat(FileNamePart(run.chosen_path), ":文件太大,内存不足,未处理"_gbk);
  }
  if (run.write_failed) {
    return Concat(FileNamePart(run.chosen_path), ":结果无法写入"_gbk,
                  run.result_folder.empty() ? Text() : Concat("临时文件夹"_gbk, run.result_folder),
                  "(磁盘可能已满或不能写入),未生成结果"_gbk);
  }
  return std::nullopt;
}

namespace {

// On failure the status field shows the failed text, and the message is appended to the sample
// field. It is preceded by CR LF unless the field is empty or already ends with one.
void RunAndShow(Fields& fields, Desktop& desktop, DuplicateMode mode) {
  const DuplicateRun run = RunDuplicateTool(fields, desktop, mode);
  if (const std::optional<Text> failure = DuplicateFailureText(run)) {
    fields.SetFieldText(field::提示编辑框, DuplicateFailedStatus());
    const Text area = fields.GetFieldText(field::样本编辑框);
    fields.AppendFieldText(field::样本编辑框,
                           {area.empty() || area.ends_with("\r\n") ? "" : "\r\n", *failure});
  }
}

}  // namespace

void RemoveDuplicateLines(Fields& fields, Desktop& desktop) {
  RunAndShow(fields, desktop, DuplicateMode::kRemove);
}

void ExtractDuplicateLines(Fields& fields, Desktop& desktop) {
  RunAndShow(fields, desktop, DuplicateMode::kExtract);
}

}  // namespace xiti
