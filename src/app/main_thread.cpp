// SPDX-License-Identifier: Apache-2.0
#include "app/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <deque>
#include <memory>

#include "toolkit/mutex.h"

namespace xiti {
namespace {

// Guards the queue and every job's done flag.
Mutex g_queue_mu;

struct Job {
  std::function<void()> fn;
  bool done XITI_GUARDED_BY(g_queue_mu) = false;
};

struct JobQueue {
  CondVar finished;
  std::deque<std::shared_ptr<Job>> jobs XITI_GUARDED_BY(g_queue_mu);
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
        MutexLock lock(&g_queue_mu);
        if (q.jobs.empty()) return;
        job = std::move(q.jobs.front());
        q.jobs.pop_front();
      }
      // A job may run a nested event loop (a modal dialog) that drains the
      // queue further; the lock is not held meanwhile.
      if (job->fn) job->fn();
      {
        MutexLock lock(&g_queue_mu);
        job->done = true;
      }
      q.finished.SignalAll();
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
  MutexLock lock(&g_queue_mu);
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
  MutexLock lock(&g_queue_mu);
  while (!job->done) q.finished.Wait(&g_queue_mu);
}

void Post(std::function<void()> fn) {
  Enqueue(std::move(fn));
  QMetaObject::invokeMethod(Dispatcher(), "RunPending", Qt::QueuedConnection);
}

}  // namespace main_thread

}  // namespace xiti

#include "main_thread.moc"
