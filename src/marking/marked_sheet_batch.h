// SPDX-License-Identifier: Apache-2.0
// Marked sheets written together. Each marked file must be on disk before it
// takes its sheet's place, and waiting for the disk once per sheet, one
// sheet after another, is what a class costs most. A batch keeps the marked
// files of several sheets begun (written beside their sheets, not yet on
// disk), each with its sheet's claim; finishing it flushes them all at once
// on a few threads (flushes that wait together share the disk's waits), and
// then puts each in its sheet's place one after another, exactly as a sheet
// marked alone: only once its new content is on disk, and only while its
// name still names the claimed file, unchanged (checked just before its
// rename). One sheet's failure is that sheet's result; the others go on. A
// claim is held until its sheet's rename is done.
//
// Each sheet holds two open files while it waits, so a batch is kept small
// (64 sheets by default), well below the usual limit of open files. A batch
// is used by one thread at a time; Finish starts and joins its own threads,
// which touch only the new files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "marking/marking.h"
#include "toolkit/files.h"

namespace xiti {

class MarkedSheetBatch {
 public:
  static constexpr size_t kDefaultSize = 64;

  explicit MarkedSheetBatch(size_t size = kDefaultSize);
  MarkedSheetBatch(const MarkedSheetBatch&) = delete;
  MarkedSheetBatch& operator=(const MarkedSheetBatch&) = delete;
  // Sheets still waiting are left as they were (their new files removed).
  ~MarkedSheetBatch();

  size_t waiting() const { return entries_.size(); }
  bool full() const { return entries_.size() >= size_; }

  // Takes over a sheet whose marked file is begun: result holds its verdict.
  // Gives its place among the results Finish gives.
  int32_t Add(MarkResult result, const Text& path, ClaimedSheet sheet,
              PendingReplacement replacement, MarkedName naming);

  // Called once the waiting files are on disk and before any takes its
  // sheet's place: a log of what was written is kept on disk first.
  void BeforeNaming(std::function<void()> commit) { before_naming_ = std::move(commit); }

  // Writes, checks and renames every waiting sheet as described above, and
  // gives their results in the order they were added (kMarked, kRenameFailed,
  // kChanged or kWriteFailed). The batch is empty afterwards.
  std::vector<MarkResult> Finish();

 private:
  struct Entry {
    MarkResult result;
    Text path;
    ClaimedSheet sheet;
    PendingReplacement replacement;
    MarkedName naming = MarkedName::kPrefixed;
  };
  static void FinishOne(Entry& entry);

  size_t size_;
  std::vector<Entry> entries_;
  std::function<void()> before_naming_;
};

// A result that waited in a batch (kPending) takes what the batch's Finish
// gave for it; any other result stays as it is.
void SettleMarkResult(MarkResult& result, const std::vector<MarkResult>& finished);

// The name a sheet at path takes once marked: "已批阅" before its file name,
// in the same folder.
Text MarkedNameOf(std::string_view path);
// Whether the file name of path starts with "已批阅", as a marked sheet's does.
bool HasMarkedName(std::string_view path);
// A file name without the "已批阅" prefixes marking gave it.
Text WithoutMarkedPrefixes(std::string_view name);

}  // namespace xiti
