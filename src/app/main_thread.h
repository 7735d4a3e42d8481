// Running work on the window thread (the thread of the Qt event loop) from
// any thread.
//
// Widgets may only be touched by the window thread. A background task hands
// a function over through a queue guarded by our own mutex, wakes the window
// thread with a queued call, and (for Call) waits on our own condition
// variable until the function has run; so every value handed across threads
// goes through synchronisation that the thread sanitizer sees. Called on the
// window thread itself, Call runs the function directly. If the event loop
// has ended, queued functions never run and a waiting caller waits until the
// process exits. All functions are safe from any thread once a
// QCoreApplication exists.
#pragma once

#include <functional>

namespace xiti {

namespace main_thread {

// True on the thread that runs the application's event loop.
bool IsCurrent();

// Runs fn on the window thread and returns when it has run; directly when
// called there.
void Call(const std::function<void()>& fn);

// Queues fn to run on the window thread and returns at once, also when called
// there (fn then runs on a later turn of the event loop). Functions run in
// the order they were queued.
void Post(std::function<void()> fn);

}  // namespace main_thread

}  // namespace xiti
