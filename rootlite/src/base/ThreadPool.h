// ThreadPool: the worker threads behind implicit multithreading.
//
// A pool of size n has n - 1 workers; the thread that waits for a task is the
// n-th: Wait() runs a task that no worker has started yet on the calling thread,
// so a pool of size 1 runs everything where it is waited for. Tasks are owned
// by their submitter, which must wait for (or cancel) each one before it goes
// away. The destructor runs what is still queued and joins the workers.
//
// Wake-ups are paid only where they are needed: a submission wakes a sleeping
// worker only when more tasks are queued than workers are awake (or being woken)
// to take them; a woken worker wakes the next one while the queue still needs
// it. Submissions made without a wake-up (a batch) end with one Wake(), and the
// workers wake each other from there. A worker that runs out of
// tasks spins briefly before it sleeps, and a finished task signals only when a
// thread waits for one.
#ifndef ROOTLITE_BASE_THREADPOOL_H
#define ROOTLITE_BASE_THREADPOOL_H

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

#include "base/Mutex.h"

namespace rootlite {

class ThreadPool {
 public:
  class Task {
   public:
    virtual ~Task() = default;
    // Runs on a worker or on the waiting thread; must not throw.
    virtual void Run() = 0;

   private:
    friend class ThreadPool;
    enum State { kIdle, kQueued, kRunning, kDone };
    State state_ = kIdle;  // guarded by the pool's mutex_
  };

  explicit ThreadPool(unsigned size);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();

  unsigned Size() const { return size_; }
  // Queues t (which must not be queued or running already). Without `wake`, no sleeping
  // worker is woken for it (the workers awake still take it): a batch of submissions
  // ends with Wake().
  void Submit(Task& t, bool wake = true) ROOTLITE_EXCLUDES(mutex_);
  // Wakes a sleeping worker if more tasks are queued than workers are awake.
  void Wake() ROOTLITE_EXCLUDES(mutex_);
  // Returns once t has run (at once if it was never submitted). While a worker
  // runs t, the caller runs tasks still queued.
  void Wait(Task& t) ROOTLITE_EXCLUDES(mutex_);
  // Takes t off the queue if no thread has started it (true); otherwise waits for it (false).
  bool Cancel(Task& t) ROOTLITE_EXCLUDES(mutex_);
  // True when t has run.
  bool Done(Task& t) ROOTLITE_EXCLUDES(mutex_);

 private:
  void Work() ROOTLITE_EXCLUDES(mutex_);
  bool TakeQueued(Task& t) ROOTLITE_REQUIRES(mutex_);
  // The oldest queued task, taken off the queue and marked running (null when none is queued).
  Task* PopQueued() ROOTLITE_REQUIRES(mutex_);
  void Finish(Task& t) ROOTLITE_EXCLUDES(mutex_);
  void AwaitDone(Task& t) ROOTLITE_REQUIRES(mutex_);
  // Whether a sleeping worker should be woken now (and then counts the wake-up as on its way).
  bool WakeNeeded() ROOTLITE_REQUIRES(mutex_);

  unsigned size_;
  Mutex mutex_;
  CondVar wake_;  // workers: a task was queued, or the pool stops
  CondVar done_;  // waiters: a task finished
  std::deque<Task*> queue_ ROOTLITE_GUARDED_BY(mutex_);
  std::atomic<size_t> queued_{0};                  // queue_.size(), for spinning workers
  unsigned sleeping_ ROOTLITE_GUARDED_BY(mutex_) = 0;  // workers blocked on wake_
  unsigned waking_ ROOTLITE_GUARDED_BY(mutex_) = 0;    // of those, signalled and not yet running
  unsigned waiters_ ROOTLITE_GUARDED_BY(mutex_) = 0;   // threads blocked on done_
  bool stopping_ ROOTLITE_GUARDED_BY(mutex_) = false;
  std::vector<std::thread> workers_;
};

}  // namespace rootlite

#endif
