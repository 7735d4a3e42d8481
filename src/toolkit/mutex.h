// SPDX-License-Identifier: Apache-2.0
// A mutex, its scoped lock and a condition variable, annotated so that
// clang's -Wthread-safety checks at compile time that every member marked
// XITI_GUARDED_BY(mu_) is touched only with mu_ held, and that functions
// marked XITI_REQUIRES(mu_) are only called with it held. Under other
// compilers the annotations expand to nothing and the classes are plain
// wrappers of std::mutex and std::condition_variable.
//
// Thread-safety: Mutex and CondVar are safe from any thread, as the standard
// types they wrap; a MutexLock belongs to the thread that made it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define XITI_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define XITI_THREAD_ANNOTATION(x)
#endif

// A class whose objects are locks (Mutex).
#define XITI_CAPABILITY(name) XITI_THREAD_ANNOTATION(capability(name))
// A class whose objects hold a lock for their lifetime (MutexLock).
#define XITI_SCOPED_CAPABILITY XITI_THREAD_ANNOTATION(scoped_lockable)
// A member read or written only with the lock held.
#define XITI_GUARDED_BY(x) XITI_THREAD_ANNOTATION(guarded_by(x))
// A pointer member whose pointee is read or written only with the lock held.
#define XITI_PT_GUARDED_BY(x) XITI_THREAD_ANNOTATION(pt_guarded_by(x))
// A function called only with the locks held.
#define XITI_REQUIRES(...) XITI_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function that takes the locks and returns holding them.
#define XITI_ACQUIRE(...) XITI_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// A function that lets go of the locks.
#define XITI_RELEASE(...) XITI_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A function called only without the locks (it takes them itself).
#define XITI_EXCLUDES(...) XITI_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A function that returns only when the lock is held by the caller.
#define XITI_ASSERT_CAPABILITY(x) XITI_THREAD_ANNOTATION(assert_capability(x))
// A function the analysis leaves alone; say why beside each use.
#define XITI_NO_THREAD_SAFETY_ANALYSIS XITI_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace xiti {

class CondVar;

class XITI_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() XITI_ACQUIRE() { mu_.lock(); }
  void Unlock() XITI_RELEASE() { mu_.unlock(); }
  // Tells the analysis that the caller holds the lock, where it cannot see
  // the lock being taken (a lock handed over in an object). Checks nothing.
  void AssertHeld() XITI_ASSERT_CAPABILITY(this) {}

 private:
  friend class CondVar;
  std::mutex mu_;
};

// Holds a Mutex from its construction to the end of its scope.
class XITI_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mu) XITI_ACQUIRE(mu) : mu_(mu) { mu_->Lock(); }
  ~MutexLock() XITI_RELEASE() { mu_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mu_;
};

// A condition variable, waited on with a Mutex held (always the same one
// for one CondVar). A wait may wake with nothing signalled: callers wait in
// a loop over their condition.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Lets go of mu while waiting and holds it again on return.
  void Wait(Mutex* mu) XITI_REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu->mu_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();
  }
  // As Wait; false once the deadline has passed.
  bool WaitUntil(Mutex* mu, std::chrono::steady_clock::time_point deadline) XITI_REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu->mu_, std::adopt_lock);
    const std::cv_status status = cv_.wait_until(lock, deadline);
    lock.release();
    return status == std::cv_status::no_timeout;
  }
  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace xiti
