// SPDX-License-Identifier: Apache-2.0
#include "generate/sheets.h"

#include <algorithm>
#include <vector>

#include "bank/bank.h"
#include "generate/sheet_targets.h"
#include "records/record_store.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"
#include "toolkit/shuffled_draw.h"

namespace xiti {

Text SheetFileName(int32_t n) {
  static const Text kStart = "打乱的习题["_gbk;
  return Concat(kStart, NumberToText(n), "].txt");
}

namespace {

// A sheet that could not be written stops the run: the status says so and
// the text area names the file and why.
void ShowSheetNotWritten(Fields& fields, const Text& path, int32_t n) {
  const size_t slash = path.rfind('/');
  const Text folder = slash == Text::npos ? Text(".") : path.substr(0, slash + 1);
  const Text why =
      !MayWriteInFolder(folder) ? "文件夹不存在或不能写入"_gbk : "写入出错(磁盘可能已满)"_gbk;
  fields.SetFieldText(field::提示编辑框, n == 1 ? NotGeneratedStatus() : "生成未完成"_gbk);
  const Text area = fields.GetFieldText(field::样本编辑框);
  fields.AppendFieldText(field::样本编辑框, {area.empty() || area.ends_with("\r\n") ? "" : "\r\n",
                                             path, ":无法写入,"_gbk, why, ",生成已停止"_gbk});
}

// WriteSheet that also fills record (when given) with what it printed; lines
// holds the bank line of each selected question.
bool WriteSheetRecorded(Fields& fields, Desktop& desktop,
                        std::span<const std::string_view> selection, std::span<const int32_t> lines,
                        int32_t n, const Text& folder, SheetRecord* record) {
  static const Text kDone = "生成完毕"_gbk;
  const TextList labels = SplitText(fields.GetFieldText(field::题标编辑框), ",");
  const int32_t label_count = static_cast<int32_t>(labels.size());
  const Text separator = fields.GetFieldText(field::题库分隔符);
  if (!ValidateBank(fields, desktop, selection)) return false;

  const Text left = fields.GetFieldText(field::左包裹答案符号);
  const Text right = fields.GetFieldText(field::右包裹答案符号);
  const IntList option_source = Sequence(2, label_count + 1);
  Text sheet;
  for (size_t i = 0; i < selection.size(); ++i) {
    const auto fields_of_line = SplitTextViews(selection[i], separator);
    // A question with fewer options than labels shows them behind the
    // first labels.
    const int32_t shown =
        std::min(label_count, std::max(static_cast<int32_t>(fields_of_line.size()) - 1, 2));
    const IntList order = ShuffledDraw(
        shown == label_count ? option_source : Sequence(2, shown + 1), true, desktop.GetClock());
    // Validation guarantees the question and a field per option shown; a
    // field missing all the same (settings changed meanwhile) shows empty.
    auto field_at = [&](size_t p) -> std::string_view {
      return p < fields_of_line.size() ? fields_of_line[p] : std::string_view();
    };
    sheet +=
        Concat(NumberToText(static_cast<int32_t>(i + 1)), ":", field_at(0), left, right, "\r\n");
    RecordedQuestion asked;
    for (int32_t j = 0; j < shown; ++j) {
      const std::string_view option = field_at(static_cast<size_t>(order[j] - 1));
      sheet += Concat(labels[j], option, "  ");
      if (record) asked.options.emplace_back(option);
    }
    sheet += "\r\n";
    if (record) {
      asked.number = static_cast<int32_t>(i + 1);
      asked.bank_line = i < lines.size() ? lines[i] : 0;
      asked.question = Text(field_at(0));
      record->questions.push_back(std::move(asked));
    }
  }

  const Text path = Concat(folder, SheetFileName(n));
  // Counts as written only when this sheet's bytes are on disk; an older
  // sheet of the same name does not.
  if (!ReplaceFileContents(path, {sheet})) {
    ShowSheetNotWritten(fields, path, n);
    return false;
  }
  if (record) {
    record->number = n;
    record->file_name = SheetFileName(n);
  }
  fields.SetFieldText(field::提示编辑框, Concat(kDone, NumberToText(n)));
  desktop.ShellOpen(path);
  return true;
}

}  // namespace

bool WriteSheet(Fields& fields, Desktop& desktop, std::span<const std::string_view> selection,
                int32_t n, const Text& folder) {
  return WriteSheetRecorded(fields, desktop, selection, {}, n, folder, nullptr);
}

Text RecordsUnusableText() { return "未生成习题: 出题记录无法保存: "_gbk; }

RecordingChoice RecordingFromEnvironment() {
  return RecordingChoice{!RecordsOffByEnvironment(), DefaultDataFolder()};
}

int32_t GenerateSheetsIn(Fields& fields, Desktop& desktop, const Text& folder) {
  return GenerateRecordedSheetsIn(fields, desktop, folder, RecordingChoice{false, {}}).written;
}

GenerationResult GenerateRecordedSheetsIn(Fields& fields, Desktop& desktop, const Text& folder,
                                          const RecordingChoice& recording) {
  GenerationResult result;
  const Text requested = fields.GetFieldText(field::生成数编辑框);
  if (requested.empty() || requested == "0") fields.SetFieldText(field::生成数编辑框, "1");

  // One snapshot for the whole run, even if a bank is loaded meanwhile.
  const BankPtr bank = CurrentBank();
  if (bank->empty()) {
    ImportBank(fields, desktop);
    return result;
  }
  const int32_t sheets = TextToInt(fields.GetFieldText(field::生成数编辑框));
  // A sheet with a pupil's answers, a read-only one or something that is no
  // sheet stops the run before anything is written.
  if (const auto blocked =
          FirstBlockedSheet(folder, sheets, fields.GetFieldText(field::左包裹答案符号),
                            fields.GetFieldText(field::右包裹答案符号))) {
    fields.SetFieldText(field::提示编辑框, NotGeneratedStatus());
    fields.AppendFieldText(field::样本编辑框, {"\r\n", BlockedSheetText(*blocked)});
    return result;
  }
  // A record that could not be kept would leave sheets that can only be
  // marked from the pupils' own options: the run stops before the first.
  std::optional<RecordStore> store;
  if (recording.record) {
    if (std::string problem = store.emplace(recording.data_folder).CheckWritable();
        !problem.empty()) {
      fields.SetFieldText(field::提示编辑框, NotGeneratedStatus());
      fields.AppendFieldText(field::样本编辑框,
                             {"\r\n"_gbk, RecordsUnusableText(), Utf8ToGbk(problem)});
      result.record_problem = std::move(problem);
      result.refused = true;
      result.record_faults = store->Faults();
      return result;
    }
  }
  const int32_t bank_count = static_cast<int32_t>(bank->Count());
  RunRecord run;
  // Every code of the run has the same length.
  run.code_width = CodeWidthFor(sheets);
  for (int32_t n = 1; n <= sheets; ++n) {
    const IntList order = ShuffledDraw(Sequence(1, bank_count), false, desktop.GetClock());
    // More questions than the bank holds: the whole bank, in drawn order.
    const int32_t q = std::min(TextToInt(fields.GetFieldText(field::抽提数编辑框)), bank_count);
    std::vector<std::string_view> selection;
    std::vector<int32_t> lines;
    selection.reserve(static_cast<size_t>(std::max(q, 0)));
    for (int32_t k = 0; k < q; ++k) {
      selection.push_back(bank->Line(static_cast<size_t>(order[k])));
      lines.push_back(order[k]);
    }
    const bool described = recording.record || recording.describe;
    SheetRecord sheet;
    if (!WriteSheetRecorded(fields, desktop, selection, lines, n, folder,
                            described ? &sheet : nullptr)) {
      break;
    }
    ++result.written;
    if (described) run.sheets.push_back(std::move(sheet));
  }
  if (store && result.written > 0) {
    result.record_problem = store->Save(run);
    result.record_faults = store->Faults();
    if (!result.record_problem.empty()) run.tag.clear();
  }
  if ((recording.record || recording.describe) && result.written > 0) result.run = std::move(run);
  return result;
}

void GenerateSheets(Fields& fields, Desktop& desktop) {
  // Taken once, so that a dialog of another task moving the current
  // directory cannot split a run over two folders.
  const GenerationResult result =
      GenerateRecordedSheetsIn(fields, desktop, CurrentDirectory(), RecordingFromEnvironment());
  if (!result.record_problem.empty() && !result.refused) {
    // The sheets are written; only marking them against their record is lost.
    fields.AppendFieldText(field::样本编辑框,
                           {"\r\n"_gbk, "未保存出题记录: "_gbk, Utf8ToGbk(result.record_problem)});
  }
}

}  // namespace xiti
