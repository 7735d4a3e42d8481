// Locks with a registry: a lock reference that is not registered (never
// created, already deleted, or null) makes every lock operation do nothing.
//
// Each lock is recursive for the thread that holds it; a release by another
// thread does nothing. Deleting a lock that a thread waits for is a caller
// error. The registry is guarded by a mutex,
// so every function is safe from any thread.
#pragma once

namespace xiti {

struct Lock;  // opaque

Lock* CreateLock();
// Takes the lock, waiting while another thread holds it; unregistered: nothing.
void EnterLock(Lock* lock);
// Releases it; unregistered: nothing.
void LeaveLock(Lock* lock);
// Unregisters and frees it; false (and nothing done) when unregistered.
bool DeleteLock(Lock* lock);
// Whether the lock is registered (for tests and diagnostics).
bool IsRegisteredLock(Lock* lock);
int RegisteredLockCount();

}  // namespace xiti
