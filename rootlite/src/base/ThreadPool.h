// ThreadPool: the worker threads behind implicit multithreading.
//
// A pool of size n has n - 1 workers; the thread that waits for a task is the
// n-th: Wait() runs a task that no worker has started yet on the calling thread,
// so a pool of size 1 runs everything where it is waited for. Tasks are owned
// by their submitter, which must wait for (or cancel) each one before it goes
// away. The destructor runs what is still queued and joins the workers.
//
// Wake-ups are paid only where they are needed: a submission wakes a sleeping
// worker only when more tasks are queued than workers are awake to take them, a
// worker that runs out of tasks spins briefly before it sleeps, and a finished
// task signals only when a thread waits for one.
#ifndef ROOTLITE_BASE_THREADPOOL_H
#define ROOTLITE_BASE_THREADPOOL_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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
    State state_ = kIdle;
  };

  explicit ThreadPool(unsigned size);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();

  unsigned Size() const { return size_; }
  // Queues t (which must not be queued or running already).
  void Submit(Task& t);
  // Returns once t has run (at once if it was never submitted). While a worker
  // runs t, the caller runs tasks still queued.
  void Wait(Task& t);
  // Takes t off the queue if no thread has started it (true); otherwise waits for it (false).
  bool Cancel(Task& t);
  // True when t has run.
  bool Done(Task& t);

 private:
  void Work();
  bool TakeQueued(Task& t);  // with mutex_ held
  void Finish(Task& t);

  unsigned size_;
  std::mutex mutex_;
  std::condition_variable wake_;  // workers: a task was queued, or the pool stops
  std::condition_variable done_;  // waiters: a task finished
  std::deque<Task*> queue_;
  std::atomic<size_t> queued_{0};  // queue_.size(), for spinning workers
  unsigned sleeping_ = 0;          // workers blocked on wake_
  unsigned waiters_ = 0;           // threads blocked on done_
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace rootlite

#endif
