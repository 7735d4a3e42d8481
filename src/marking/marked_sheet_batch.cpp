// SPDX-License-Identifier: Apache-2.0
#include "marking/marked_sheet_batch.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "toolkit/codec.h"

namespace xiti {
namespace {

// Runs flush(0) ... flush(count - 1) on up to kFlushThreads threads (this
// one among them), each taking the next index until none is left. Where no
// thread can be started, this thread does them all.
void FlushTogether(size_t count, const std::function<void(size_t)>& flush) {
  constexpr size_t kFlushThreads = 8;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < count; i = next++) flush(i);
  };
  std::vector<std::thread> helpers;
  const size_t wanted = std::min(kFlushThreads, count) - (count > 0 ? 1 : 0);
  try {
    while (helpers.size() < wanted) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer helpers, or none: the rest is done here.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

MarkedSheetBatch::MarkedSheetBatch(size_t size) : size_(size == 0 ? 1 : size) {
  entries_.reserve(size_);
}

MarkedSheetBatch::~MarkedSheetBatch() = default;

int32_t MarkedSheetBatch::Add(MarkResult result, const Text& path, ClaimedSheet sheet,
                              PendingReplacement replacement, MarkedName naming) {
  entries_.push_back({std::move(result), path, std::move(sheet), std::move(replacement), naming});
  return static_cast<int32_t>(entries_.size() - 1);
}

void MarkedSheetBatch::FinishOne(Entry& entry) {
  MarkResult& result = entry.result;
  result.pending = -1;
  ClaimedSheet& sheet = entry.sheet;
  const Text& path = entry.path;
  ReplaceOptions options;
  options.still_same = [&] { return sheet.claim.StillNamedBy(path); };
  options.claim_new_file = true;
  // Replaced whole: until the new file is complete the old one stays. The
  // new file is claimed before it takes the sheet's name and held until it
  // has its marked name, so no other run takes either file meanwhile.
  ReplaceResult replaced = entry.replacement.Finish(options);
  if (replaced.status != ReplaceStatus::kReplaced) {
    result.outcome = replaced.status == ReplaceStatus::kChanged ? MarkOutcome::kChanged
                                                                : MarkOutcome::kWriteFailed;
    if (result.outcome == MarkOutcome::kWriteFailed) result.failure = LastFileFailure();
    sheet.claim.Release();
    return;
  }
  sheet.claim = std::move(replaced.claim);
  result.ownership = replaced.ownership;
  if (entry.naming == MarkedName::kKept) {
    result.outcome = MarkOutcome::kMarked;
    result.marked_path = path;
  } else if (const Text marked = MarkedNameOf(path); RenameFile(path, marked)) {
    result.outcome = MarkOutcome::kMarked;
    result.marked_path = marked;
  } else {
    result.outcome = MarkOutcome::kRenameFailed;
    result.failure = LastFileFailure();
  }
  sheet.claim.Release();
}

std::vector<MarkResult> MarkedSheetBatch::Finish() {
  // Flushed together first: a flush mostly waits for the disk, and flushes
  // that wait at once share the wait. A failed flush is found again by that
  // sheet's Finish, which then leaves the sheet as it was.
  FlushTogether(entries_.size(), [this](size_t i) { entries_[i].replacement.Flush(); });
  std::vector<MarkResult> results;
  results.reserve(entries_.size());
  if (!entries_.empty() && before_naming_) before_naming_();
  for (Entry& entry : entries_) {
    FinishOne(entry);
    results.push_back(std::move(entry.result));
  }
  entries_.clear();
  return results;
}

void SettleMarkResult(MarkResult& result, const std::vector<MarkResult>& finished) {
  if (result.outcome != MarkOutcome::kPending || result.pending < 0 ||
      static_cast<size_t>(result.pending) >= finished.size()) {
    return;
  }
  result = finished[static_cast<size_t>(result.pending)];
}

namespace {
const Text& MarkedPrefix() {
  static const Text prefix = "已批阅"_gbk;
  return prefix;
}
}  // namespace

Text MarkedNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  return Concat(folder, MarkedPrefix(), FileNamePart(path));
}

bool HasMarkedName(std::string_view path) { return FileNamePart(path).starts_with(MarkedPrefix()); }

Text WithoutMarkedPrefixes(std::string_view name) {
  while (name.starts_with(MarkedPrefix())) name.remove_prefix(MarkedPrefix().size());
  return Text(name);
}

}  // namespace xiti
