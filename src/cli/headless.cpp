// SPDX-License-Identifier: Apache-2.0
#include "cli/headless.h"

#include "cli/cli.h"
#include "toolkit/codec.h"

namespace xiti {

// Choices form a queue: each ChooseFile call takes the oldest path that is still queued.
void HeadlessDesktop::QueueChoice(Text path) {
  MutexLock lock(&mu_);
  choices_.push_back(std::move(path));
}

void HeadlessDesktop::FixClock(uint32_t ms) {
  MutexLock lock(&mu_);
  // Calling again replaces the earlier fixed time.
  fixed_clock_.emplace(ms);
}

void HeadlessDesktop::SetSpecialFolder(Folder folder, Text path) {
  MutexLock lock(&mu_);
  folders_[folder] = std::move(path);
}

std::optional<Text> HeadlessDesktop::ChooseFile(const Text&) {
  MutexLock lock(&mu_);
  if (choices_.empty()) return std::nullopt;
  Text path = std::move(choices_.front());
  choices_.pop_front();
  return path;
}

// Title and text are converted from GBK for the terminal; the style is ignored, and 0 is returned
// every time.
int HeadlessDesktop::ShowMessage(const Text& text, int, const Text& title) {
  MutexLock lock(&mu_);
  out_ << GbkToUtf8(title) << " " << GbkToUtf8(text) << "\n";
  out_.flush();
  return 0;
}

void HeadlessDesktop::ShellOpen(const Text& path) {
  MutexLock lock(&mu_);
  cli::PrintGbkPathLine(out_, path);
  out_.flush();
}

Clock& HeadlessDesktop::GetClock() {
  MutexLock lock(&mu_);
  if (fixed_clock_) return *fixed_clock_;
  return SystemClock::Instance();
}

Text HeadlessDesktop::SpecialFolder(Folder folder) {
  MutexLock lock(&mu_);
  auto it = folders_.find(folder);
  // A folder not set through SetSpecialFolder falls back to the base Desktop's answer.
  return it == folders_.end() ? Desktop::SpecialFolder(folder) : it->second;
}

}  // namespace xiti
