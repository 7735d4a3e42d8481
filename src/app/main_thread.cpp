// SPDX-License-Identifier: Apache-2.0
#include "app/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace xiti {
namespace {

struct Job {
  std::function<void()> fn;
  bool done = false;  // guarded by JobQueue::mu
};

struct JobQueue {
  std::mutex mu;
  std::condition_variable finished;
  std::deque<std::shared_ptr<Job>> jobs;  // guarded by mu
};

JobQueue& Queue() {
  static JobQueue* queue = new JobQueue;  // lives to the end of the process
  return *queue;
}

}  // namespace

// Lives on the window thread; each queued call of RunPending drains the queue.
class MainThreadDispatcher : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void RunPending() {
    JobQueue& q = Queue();
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::lock_guard<std::mutex> lock(q.mu);
        if (q.jobs.empty()) return;
        job = std::move(q.jobs.front());
        q.jobs.pop_front();
      }
      // A job may run a nested event loop (a modal dialog) that drains the
      // queue further; the lock is not held meanwhile.
      if (job->fn) job->fn();
      {
        std::lock_guard<std::mutex> lock(q.mu);
        job->done = true;
      }
      q.finished.notify_all();
    }
  }
};

namespace {

MainThreadDispatcher* Dispatcher() {
  static MainThreadDispatcher* dispatcher = [] {
    auto* d = new MainThreadDispatcher;  // never deleted: callers may still post
    d->moveToThread(QCoreApplication::instance()->thread());
    return d;
  }();
  return dispatcher;
}

std::shared_ptr<Job> Enqueue(std::function<void()> fn) {
  auto job = std::make_shared<Job>();
  job->fn = std::move(fn);
  JobQueue& q = Queue();
  std::lock_guard<std::mutex> lock(q.mu);
  q.jobs.push_back(job);
  return job;
}

}  // namespace

namespace main_thread {

bool IsCurrent() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void Call(const std::function<void()>& fn) {
  if (IsCurrent()) {
    fn();
    return;
  }
  std::shared_ptr<Job> job = Enqueue(fn);
  // The blocking call returns once the window thread has drained the queue;
  // the wait below is what orders our data (and is all that is needed if the
  // queued call is dropped).
  QMetaObject::invokeMethod(Dispatcher(), "RunPending", Qt::BlockingQueuedConnection);
  JobQueue& q = Queue();
  std::unique_lock<std::mutex> lock(q.mu);
  q.finished.wait(lock, [&] { return job->done; });
}

void Post(std::function<void()> fn) {
  Enqueue(std::move(fn));
  QMetaObject::invokeMethod(Dispatcher(), "RunPending", Qt::QueuedConnection);
}

}  // namespace main_thread

}  // namespace xiti

#include "main_thread.moc"
