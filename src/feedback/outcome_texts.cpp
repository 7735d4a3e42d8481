// SPDX-License-Identifier: Apache-2.0
#include "feedback/outcome_texts.h"

#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

// text with a CR LF at its end unless it is empty or has one.
Text AsLines(const Text& text) {
  // An empty text stays empty, so an empty part adds no blank line, and a text already ending in
  // CR LF comes back unchanged; a lone LF end is swapped, e.g. "x\n" loses its LF and becomes
  // "x\r\n".
  if (text.empty() || text.ends_with("\r\n")) return text;
  if (text.ends_with("\n")) return Concat(text.substr(0, text.size() - 1), "\r\n");
  return Concat(text, "\r\n");
}

// Up to three digits the total fits beside the count; beyond, the count
// alone.
Text CountedStatus(const Text& doing, int32_t done, int32_t total) {
  // The choice rests on total, not on done: (120, 500) gives "生成120/500", while (1200, 5000) and
  // (1200, 1000) show the count alone.
  if (total >= 1000) return Concat(doing, NumberToText(done));
  return Concat(doing, NumberToText(done), "/", NumberToText(total));
}

}  // namespace

Text ProcessingStatus() { return "正在处理…"_gbk; }

Text CheckingUpdateStatus() { return "检查更新…"_gbk; }

Text DownloadedStatus(uint64_t bytes) {
  static const Text kStart = "下载"_gbk;
  constexpr uint64_t kMb = 1024 * 1024;
  // Whole kilobytes, truncated: 1023 KiB plus 1023 bytes is still below kMb and shows "下载1023KB".
  if (bytes < kMb) return Concat(kStart, std::to_string(bytes / 1024), "KB");
  // Short enough for the status field up to the largest package.
  if (bytes < 100 * kMb) {
    // Tenths are truncated, not rounded: 1536 KiB plus 1023 bytes gives 15 tenths, so "1.5MB"; 99
    // MiB plus 1023 KiB gives 999 tenths, so "99.9MB".
    const uint64_t tenths = bytes * 10 / kMb;
    return Concat(kStart, std::to_string(tenths / 10), ".", std::to_string(tenths % 10), "MB");
  }
  // From 100 MiB on, only whole megabytes, truncated.
  return Concat(kStart, std::to_string(bytes / kMb), "MB");
}

Text GenerationProgressStatus(int32_t done, int32_t total) {
  return CountedStatus("生成"_gbk, done, total);
}

Text MarkingProgressStatus(int32_t done, int32_t total) {
  return CountedStatus("批阅"_gbk, done, total);
}

Text MarkedStatus() { return "已批阅"_gbk; }

Text OutOfMemoryStatus() { return "内存不足"_gbk; }

Text OutOfMemoryText() { return "所选文件太大,内存放不下,未作任何改动。\r\n"_gbk; }

Text MarkingTextArea(const Text& failure, const Text& lines, const Text& note) {
  // Each part passes through AsLines, so an empty part vanishes and a part without a line end gets
  // CR LF.
  return Concat(AsLines(failure), AsLines(lines), AsLines(note));
}

Text MarkedSheetLines(const Text& report, const Text& new_name) {
  static const Text kRenamed = "已改名为:"_gbk;
  // The report gets a line end if it lacks one, so the rename line always starts a line of its
  // own.
  return Concat(AsLines(report), kRenamed, new_name, "\r\n");
}

Text MarkedAgainLines(const Text& report, const Text& name) {
  static const Text kKept = "已重新批阅,文件名不变:"_gbk;
  return Concat(AsLines(report), kKept, name, "\r\n");
}

namespace {

// Why a sheet of a class was not marked, to follow its name; nullopt when
// it was.
std::optional<Text> SheetFailure(const RecordedMarkResult& r) { return NotMarkedReason(r); }

// The line of a typed row that was not marked, or was marked from fewer
// answers than its sheet has questions; nullopt for a row marked whole.
std::optional<Text> TypedRowLine(const Text& file, const TypedAnswerRow& row,
                                 const TypedRowMarking& marking) {
  // The where-text is built only when TypedRowWhy gives a reason, e.g. "答案.csv 第3行(张三)" followed
  // by that reason.
  const std::optional<Text> why = TypedRowWhy(row, marking);
  if (!why) return std::nullopt;
  Text where = Concat(FileNamePart(file), " 第"_gbk, NumberToText(row.line), "行"_gbk);
  if (!row.name.empty()) where = Concat(where, "(", row.name, ")");
  return Concat(where, *why);
}

// Why a file of typed answers was not read, to follow its name; nullopt
// when it was.
std::optional<Text> TypedFileFailure(TypedFileStatus status) {
  // Each enumerator has its own case; the return after the switch is reached only for a value
  // outside them.
  switch (status) {
    case TypedFileStatus::kRead:
      return std::nullopt;
    case TypedFileStatus::kUnreadable:
      return ":无法读取(不是文本,或有引号未配对),未批阅"_gbk;
    case TypedFileStatus::kNoRows:
      return ":没有学生的答案行,未批阅"_gbk;
    case TypedFileStatus::kRecordsOff:
      return ":出题记录已关闭,无法按习题代码批阅,未批阅"_gbk;
  }
  return std::nullopt;
}

}  // namespace

Text FlagLine(const Text& name, const std::vector<SheetFlagNote>& flags) {
  // With no flags the line is empty, so ClassMarkingTextArea adds nothing for that pupil.
  if (flags.empty()) return Text();
  return Concat("标记:"_gbk, name, ":", Utf8ToGbk(FlagsText(flags, Language::kChinese)), "\r\n");
}

Text ClassMarkingTextArea(const ClassMarking& marking) {
  Text failures;
  // sheets and paths are read side by side, so paths[i] must name sheets[i] and paths must be at
  // least as long as sheets.
  for (size_t i = 0; i < marking.sheets.size(); ++i) {
    if (const std::optional<Text> why = SheetFailure(marking.sheets[i])) {
      failures += Concat(FileNamePart(marking.paths[i]), *why, "\r\n");
    }
  }
  for (const TypedFileMarking& file : marking.typed) {
    if (const std::optional<Text> why = TypedFileFailure(file.status)) {
      failures += Concat(FileNamePart(file.path), *why, "\r\n");
    }
    // rows and marked are parallel: marked[k] is the marking of rows[k].
    for (size_t k = 0; k < file.rows.size(); ++k) {
      if (const std::optional<Text> line = TypedRowLine(file.path, file.rows[k], file.marked[k])) {
        failures += Concat(*line, "\r\n");
      }
    }
  }
  // Flag lines follow every sheet and typed-file failure line; pupils without flags add nothing.
  for (const PupilResult& pupil : marking.figures.results.pupils) {
    failures += FlagLine(Utf8ToGbk(pupil.sheet), pupil.flags);
  }
  Text brief = Utf8ToGbk(ClassBriefLines(marking.figures.responses, marking.figures.analysis));
  // The brief's LF line ends become CR LF, like the rest of the area.
  brief = ReplaceSubtext(brief, "\n", "\r\n", 1, -1, Case::kExact);
  Text files;
  Text written;
  for (const ClassFileOutcome& file : marking.files) {
    // A non-empty passed_over name means the plain name was not used; its line comes before the
    // file's own outcome.
    if (!file.passed_over.empty()) {
      // What kept the plain name; the file went under a suffix instead.
      if (const std::optional<Text> why = ClassFileFailureText(file.passed_over_status)) {
        files += Concat(FileNamePart(file.passed_over), *why);
        if (file.status == ClassFileStatus::kWritten) {
          files += Concat(",改为写入:"_gbk, FileNamePart(file.path));
        }
        files += "\r\n";
      }
    }
    // A file without a failure text is only gathered into the single space-separated written line.
    if (const std::optional<Text> why = ClassFileFailureText(file)) {
      files += Concat(FileNamePart(file.path), *why, "\r\n");
    } else {
      written += Concat(written.empty() ? "" : " ", FileNamePart(file.path));
    }
  }
  // The written line goes in front of the per-file lines, e.g. "已写入:成绩(1).csv 题目分析(1).csv
  // 班级报告(1).html" and then the line of the passed-over 成绩.csv.
  if (!written.empty()) files = Concat("已写入:"_gbk, written, "\r\n", files);
  // Order of the area: failures and flags, then the brief figures, then the class files.
  return Concat(failures, AsLines(brief), files);
}

Text ClassMarkingStatus(const ClassMarking& marking) {
  for (const RecordedMarkResult& r : marking.sheets) {
    // A sheet counts as failed if it lacks its old report even when its outcome is kMarked; the
    // first failure found decides.
    if (r.no_old_report || r.mark.outcome != MarkOutcome::kMarked) return MarkFailedStatus();
  }
  for (const TypedFileMarking& file : marking.typed) {
    if (file.status != TypedFileStatus::kRead) return MarkFailedStatus();
    for (const TypedRowMarking& row : file.marked) {
      if (row.status != TypedRowStatus::kMarked) return MarkFailedStatus();
    }
  }
  for (const ClassFileOutcome& file : marking.files) {
    // Only the final status counts, so a file written under a suffix is still a success.
    if (file.status != ClassFileStatus::kWritten) return MarkFailedStatus();
  }
  return MarkedStatus();
}

Text LeftAsMarkedLines(const std::vector<Text>& paths) {
  static const Text kLeft = ":已批阅过,未重新批阅,文件未改动\r\n"_gbk;
  Text lines;
  // One line per path, with the file's name only; no paths gives an empty text.
  for (const Text& path : paths) lines += Concat(FileNamePart(path), kLeft);
  return lines;
}

Text LeftAsMarkedStatus() { return "未重新批阅"_gbk; }

Text ImportedBankLine(const Text& name, int32_t count) {
  static const Text kChosen = "已导入题库:"_gbk;
  static const Text kBuiltIn = "已导入默认题库"_gbk;
  static const Text kCount = ",题数:"_gbk;
  // An empty name stands for the built-in bank.
  return Concat(name.empty() ? kBuiltIn : Concat(kChosen, name), kCount, NumberToText(count),
                "\r\n");
}

Text ShownPathText(const Text& path, PathSeparator separator) {
  if (separator == PathSeparator::kSlash) return path;
  // "/" is never a byte of a two-byte GBK character.
  Text shown = path;
  // Only '/' bytes are replaced, so a GBK character whose second byte equals '\' stays as it is.
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
}

Text GeneratedSheetsText(int32_t count, const Text& folder, PathSeparator separator) {
  static const Text kWritten = "已生成"_gbk;
  static const Text kSheetsIn = "份习题,保存在文件夹:"_gbk;
  // The folder gets a line of its own under the count line.
  return Concat(kWritten, NumberToText(count), kSheetsIn, "\r\n", ShownPathText(folder, separator),
                "\r\n");
}

Text PrintableSheetsLine(const PrintableFileOutcome& outcome, PathSeparator separator) {
  // Only kWritten yields the labelled full-path line that FileNamedOnLine later recognizes; every
  // other line names the file alone, so separator does not change it.
  switch (outcome.status) {
    case PrintableFileStatus::kWritten:
      return Concat("可打印的习题(双击此行打开):"_gbk, ShownPathText(outcome.path, separator),
                    "\r\n");
    case PrintableFileStatus::kForeign:
      return Concat(FileNamePart(outcome.path), ":同名文件不是本程序生成的,未覆盖\r\n"_gbk);
    case PrintableFileStatus::kNotRegular:
      return Concat(FileNamePart(outcome.path),
                    ":同名的不是普通文件(链接、文件夹或设备),未覆盖\r\n"_gbk);
    case PrintableFileStatus::kFailed:
      // kFailed, and any value outside the cases, gets the line after the switch.
      break;
  }
  return Concat(FileNamePart(outcome.path), ":无法写入,未生成\r\n"_gbk);
}

Text UpdateAlreadyRunningLine() {
  return "更新正在进行中,这次点击未再启动更新,请等待它结束。\r\n"_gbk;
}

}  // namespace xiti
