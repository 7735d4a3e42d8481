// SPDX-License-Identifier: Apache-2.0
#include "feedback/progress.h"

#include <algorithm>

namespace xiti {

bool Progress::IsProgressText(const Text& status) const {
  // The last Show text counts too, so a progress text shown after the last Begin is still replaced
  // when the work ends.
  return status == shown_ || std::find(begun_.begin(), begun_.end(), status) != begun_.end();
}

void Progress::Begin(const Text& status) {
  bool first = false;
  {
    MutexLock lock(&mu_);
    // Only the call that raises the count from zero reads the field and may set before_.
    first = running_++ == 0;
  }
  if (first) {
    const Text current = fields_.GetFieldText(field::提示编辑框);
    MutexLock lock(&mu_);
    // A progress text still showing (of works just ended or begun meanwhile)
    // is never what comes back.
    if (!IsProgressText(current) && current != status) before_ = current;
    // begun_ is cleared only if no other work began meanwhile, so a text added by that work is
    // kept.
    if (running_ == 1) begun_.clear();
  }
  {
    MutexLock lock(&mu_);
    if (std::find(begun_.begin(), begun_.end(), status) == begun_.end()) begun_.push_back(status);
  }
  fields_.SetFieldText(field::提示编辑框, status);
  if (first && changed_) changed_();
}

void Progress::Show(const Text& status) {
  {
    MutexLock lock(&mu_);
    if (running_ == 0) return;
    shown_ = status;
  }
  fields_.SetFieldText(field::提示编辑框, status);
}

void Progress::End() {
  Text before;
  {
    MutexLock lock(&mu_);
    // An End without a running work is ignored; only the one that brings the count to zero goes
    // on.
    if (running_ == 0) return;
    if (--running_ != 0) return;
    before = before_;
  }
  const Text current = fields_.GetFieldText(field::提示编辑框);
  bool restore = false;
  {
    MutexLock lock(&mu_);
    // The old status comes back only while a progress text still shows; a status an operation
    // wrote stays.
    restore = IsProgressText(current);
  }
  if (restore) fields_.SetFieldText(field::提示编辑框, before);
  if (changed_) changed_();
}

bool Progress::Busy() const {
  MutexLock lock(&mu_);
  return running_ > 0;
}

}  // namespace xiti
