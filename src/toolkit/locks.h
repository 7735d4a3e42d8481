// SPDX-License-Identifier: Apache-2.0
// Lock objects with a registry: each is created, looked up and deleted by
// its address, and deleting one that is not registered (never created,
// already deleted, or null) does nothing. The registry is guarded by a
// mutex, so every function is safe from any thread.
//
// The update keeps one per click (see update.cpp): the object marks which
// click's download is the latest and is deleted when that download ends.
// Nothing enters these locks; the update's exclusion is an atomic flag,
// because the click that starts an update and the thread that ends it are
// different threads.
#pragma once

namespace xiti {

struct Lock;  // opaque

Lock* CreateLock();
// Unregisters and frees it; false (and nothing done) when unregistered.
bool DeleteLock(Lock* lock);
// Whether the lock is registered (for tests and diagnostics).
bool IsRegisteredLock(Lock* lock);

}  // namespace xiti
