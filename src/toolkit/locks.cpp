#include "toolkit/locks.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace xiti {

// Recursive for its owner; a release by a thread that does not hold it does
// nothing, where a plain mutex would be undefined.
struct Lock {
  std::mutex mu;
  std::condition_variable free;
  std::thread::id owner;
  int depth = 0;

  void Enter() {
    std::unique_lock<std::mutex> guard(mu);
    const auto me = std::this_thread::get_id();
    free.wait(guard, [&] { return depth == 0 || owner == me; });
    owner = me;
    ++depth;
  }

  void Leave() {
    std::lock_guard<std::mutex> guard(mu);
    if (depth == 0 || owner != std::this_thread::get_id()) return;
    if (--depth == 0) {
      owner = std::thread::id();
      free.notify_one();
    }
  }
};

namespace {

struct Registry {
  std::mutex mu;
  std::unordered_set<Lock*> live;
};

Registry& Get() {
  static Registry* registry = new Registry;  // outlives every task
  return *registry;
}

}  // namespace

Lock* CreateLock() {
  Lock* lock = new Lock;
  Registry& r = Get();
  std::lock_guard<std::mutex> guard(r.mu);
  r.live.insert(lock);
  return lock;
}

void EnterLock(Lock* lock) {
  {
    Registry& r = Get();
    std::lock_guard<std::mutex> guard(r.mu);
    if (!r.live.count(lock)) return;
  }
  lock->Enter();
}

void LeaveLock(Lock* lock) {
  {
    Registry& r = Get();
    std::lock_guard<std::mutex> guard(r.mu);
    if (!r.live.count(lock)) return;
  }
  lock->Leave();
}

bool DeleteLock(Lock* lock) {
  Registry& r = Get();
  std::lock_guard<std::mutex> guard(r.mu);
  if (!r.live.erase(lock)) return false;
  delete lock;
  return true;
}

bool IsRegisteredLock(Lock* lock) {
  Registry& r = Get();
  std::lock_guard<std::mutex> guard(r.mu);
  return r.live.count(lock) != 0;
}

int RegisteredLockCount() {
  Registry& r = Get();
  std::lock_guard<std::mutex> guard(r.mu);
  return static_cast<int>(r.live.size());
}

}  // namespace xiti
