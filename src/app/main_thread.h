// SPDX-License-Identifier: Apache-2.0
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
#include <future>
#include <memory>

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

// Asks the window thread for an answer that comes later, such as a dialog
// that does not block the main window, and waits for it (call it from a
// background task, never from the window thread). start runs on the window
// thread and is given a function to call once with the answer; the first
// call counts. When start and every copy of that function are dropped
// without a call (the dialog went away unanswered, or nothing was shown),
// the result is value_if_gone.
template <typename T>
T AskOnWindowThread(std::function<void(std::function<void(T)>)> start, T value_if_gone) {
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> future = promise->get_future();
  Post([start = std::move(start), promise] {
    start([promise](T value) {
      try {
        promise->set_value(std::move(value));
      } catch (const std::future_error&) {
        // Answered before; the first answer stands.
      }
    });
  });
  // Only the window thread's side holds the promise now, so dropping it
  // there breaks the promise instead of leaving this task waiting.
  promise.reset();
  try {
    return future.get();
  } catch (const std::future_error&) {
    return value_if_gone;
  }
}

}  // namespace main_thread

}  // namespace xiti
