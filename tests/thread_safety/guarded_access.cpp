// SPDX-License-Identifier: Apache-2.0
// Compiled by the tests with clang -Wthread-safety -Werror, never linked: as
// it stands it compiles; with XITI_WRONG_WAY it reads a guarded member and
// calls a function that needs the lock without holding it, and must not.
#include "toolkit/mutex.h"

namespace {

class Counter {
 public:
  void Add() XITI_EXCLUDES(mu_) {
    xiti::MutexLock lock(&mu_);
    AddLocked();
  }

  int Get() XITI_EXCLUDES(mu_) {
    xiti::MutexLock lock(&mu_);
    return count_;
  }

  void WaitForAny() XITI_EXCLUDES(mu_) {
    xiti::MutexLock lock(&mu_);
    while (count_ == 0) added_.Wait(&mu_);
  }

  void AddByHand() XITI_EXCLUDES(mu_) {
    mu_.Lock();
    AddLocked();
    mu_.Unlock();
  }

#ifdef XITI_WRONG_WAY
  int Peek() { return count_; }
  void AddUnlocked() { AddLocked(); }
#endif

 private:
  void AddLocked() XITI_REQUIRES(mu_) {
    ++count_;
    added_.SignalAll();
  }

  xiti::Mutex mu_;
  xiti::CondVar added_;
  int count_ XITI_GUARDED_BY(mu_) = 0;
};

}  // namespace

int main() {
  Counter counter;
  counter.Add();
  counter.AddByHand();
  counter.WaitForAny();
  return counter.Get() == 2 ? 0 : 1;
}
