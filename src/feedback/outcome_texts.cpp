// SPDX-License-Identifier: Apache-2.0
#include "feedback/outcome_texts.h"

#include "toolkit/codec.h"

namespace xiti {
namespace {

// text with a CR LF at its end unless it is empty or has one.
Text AsLines(const Text& text) {
  if (text.empty() || text.ends_with("\r\n")) return text;
  if (text.ends_with("\n")) return Concat(text.substr(0, text.size() - 1), "\r\n");
  return Concat(text, "\r\n");
}

}  // namespace

Text ProcessingStatus() { return "正在处理…"_gbk; }

Text CheckingUpdateStatus() { return "正在检查更新…"_gbk; }

Text DownloadedStatus(uint64_t bytes) {
  static const Text kStart = "已下载"_gbk;
  const uint64_t kb = bytes / 1024;
  return Concat(kStart, std::to_string(kb), "KB");
}

Text MarkedStatus() { return "已批阅"_gbk; }

Text OutOfMemoryStatus() { return "内存不足"_gbk; }

Text OutOfMemoryText() { return "所选文件太大,内存放不下,未作任何改动。\r\n"_gbk; }

Text MarkingTextArea(const Text& failure, const Text& lines, const Text& note) {
  return Concat(AsLines(failure), AsLines(lines), AsLines(note));
}

Text MarkedSheetLines(const Text& report, const Text& new_name) {
  static const Text kRenamed = "已改名为:"_gbk;
  return Concat(AsLines(report), kRenamed, new_name, "\r\n");
}

Text GeneratedSheetsText(int32_t count, const Text& folder) {
  static const Text kWritten = "已生成"_gbk;
  static const Text kSheetsIn = "份习题,保存在文件夹:"_gbk;
  return Concat(kWritten, NumberToText(count), kSheetsIn, "\r\n", folder, "\r\n");
}

Text UpdateAlreadyRunningLine() {
  return "更新正在进行中,这次点击未再启动更新,请等待它结束。\r\n"_gbk;
}

}  // namespace xiti
