#include "base/ThreadPool.h"

#include <algorithm>
#include <chrono>

namespace rootlite {

ThreadPool::ThreadPool(unsigned size) : size_(std::max(size, 1u)) {
  workers_.reserve(size_ - 1);
  for (unsigned i = 1; i < size_; ++i) workers_.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& w : workers_) w.join();
  // without workers (size 1) what is queued runs here
  for (;;) {
    Task* t;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) break;
      t = queue_.front();
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_relaxed);
      t->state_ = Task::kRunning;
    }
    t->Run();
    Finish(*t);
  }
}

void ThreadPool::Submit(Task& t) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    t.state_ = Task::kQueued;
    queue_.push_back(&t);
    queued_.store(queue_.size(), std::memory_order_relaxed);
    // the workers awake take queued tasks on their own; wake one more only when they cannot keep up
    wake = sleeping_ > 0 && queue_.size() > workers_.size() - sleeping_;
  }
  if (wake) wake_.notify_one();
}

bool ThreadPool::TakeQueued(Task& t) {
  if (t.state_ != Task::kQueued) return false;
  auto it = std::find(queue_.begin(), queue_.end(), &t);
  if (it != queue_.end()) queue_.erase(it);
  queued_.store(queue_.size(), std::memory_order_relaxed);
  t.state_ = Task::kRunning;
  return true;
}

void ThreadPool::Finish(Task& t) {
  bool waited;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    t.state_ = Task::kDone;
    waited = waiters_ > 0;
  }
  if (waited) done_.notify_all();
}

void ThreadPool::Wait(Task& t) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (TakeQueued(t)) {
    lock.unlock();
    t.Run();
    Finish(t);
    return;
  }
  // while a worker runs t, this thread takes on what is still queued
  while (t.state_ == Task::kRunning && !queue_.empty()) {
    Task* other = queue_.front();
    queue_.pop_front();
    queued_.store(queue_.size(), std::memory_order_relaxed);
    other->state_ = Task::kRunning;
    lock.unlock();
    other->Run();
    Finish(*other);
    lock.lock();
  }
  ++waiters_;
  done_.wait(lock, [&] { return t.state_ != Task::kRunning; });
  --waiters_;
}

bool ThreadPool::Cancel(Task& t) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (t.state_ == Task::kQueued) {
    auto it = std::find(queue_.begin(), queue_.end(), &t);
    if (it != queue_.end()) queue_.erase(it);
    queued_.store(queue_.size(), std::memory_order_relaxed);
    t.state_ = Task::kIdle;
    return true;
  }
  ++waiters_;
  done_.wait(lock, [&] { return t.state_ != Task::kRunning; });
  --waiters_;
  return false;
}

bool ThreadPool::Done(Task& t) {
  std::lock_guard<std::mutex> lock(mutex_);
  return t.state_ == Task::kDone;
}

void ThreadPool::Work() {
  // how long a worker that ran out of tasks looks for new ones before it sleeps
  constexpr auto kSpin = std::chrono::microseconds(50);
  for (;;) {
    Task* t;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (queue_.empty() && !stopping_) {
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (queued_.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until)
          std::this_thread::yield();
        lock.lock();
      }
      while (queue_.empty() && !stopping_) {
        ++sleeping_;
        wake_.wait(lock);
        --sleeping_;
      }
      if (queue_.empty()) return;  // stopping, and nothing left to run
      t = queue_.front();
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_relaxed);
      t->state_ = Task::kRunning;
    }
    t->Run();
    Finish(*t);
  }
}

}  // namespace rootlite
