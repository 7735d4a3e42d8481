// SPDX-License-Identifier: Apache-2.0
#include "toolkit/locks.h"

#include <unordered_set>

#include "toolkit/mutex.h"

namespace xiti {

// Holds nothing: only its address and whether it is registered matter.
struct Lock {};

namespace {

struct Registry {
  Mutex mu;
  std::unordered_set<Lock*> live XITI_GUARDED_BY(mu);
};

Registry& Get() {
  static Registry* registry = new Registry;  // outlives every task
  return *registry;
}

}  // namespace

Lock* CreateLock() {
  Lock* lock = new Lock;
  Registry& r = Get();
  MutexLock guard(&r.mu);
  r.live.insert(lock);
  return lock;
}

bool DeleteLock(Lock* lock) {
  Registry& r = Get();
  MutexLock guard(&r.mu);
  if (!r.live.erase(lock)) return false;
  delete lock;
  return true;
}

bool IsRegisteredLock(Lock* lock) {
  Registry& r = Get();
  MutexLock guard(&r.mu);
  return r.live.count(lock) != 0;
}

}  // namespace xiti
