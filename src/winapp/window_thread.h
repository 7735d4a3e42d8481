// SPDX-License-Identifier: Apache-2.0
// Work handed to the window thread of the Win32 window from any thread.
//
// Controls may only be changed by the thread that created them. Call sends a
// private message to a hidden window of the window thread and waits until the
// function has run there (a sent message is served even while the window
// thread shows a modal dialog); Post queues the function and returns at once.
// Called on the window thread itself, Call runs the function directly.
// Start must run on the window thread before any other function is used.
#pragma once

#include <functional>

namespace xiti::window_thread {

// Makes the calling thread the window thread; false when its hidden window
// could not be created.
bool Start();

// True on the window thread.
bool IsCurrent();

// Runs fn on the window thread and returns when it has run.
void Call(const std::function<void()>& fn);

// Queues fn for the window thread's message loop and returns at once; fns
// run in the order they were queued. Dropped when the queue is gone.
void Post(std::function<void()> fn);

}  // namespace xiti::window_thread
