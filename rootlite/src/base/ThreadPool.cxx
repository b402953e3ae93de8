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
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.SignalAll();
  for (auto& w : workers_) w.join();
  // without workers (size 1) what is queued runs here
  for (;;) {
    Task* t;
    {
      MutexLock lock(mutex_);
      t = PopQueued();
    }
    if (!t) break;
    t->Run();
    Finish(*t);
  }
}

bool ThreadPool::WakeNeeded() {
  // the workers awake, and those being woken, take queued tasks on their own: wake one
  // more only when they cannot keep up
  if (sleeping_ <= waking_ || queue_.size() <= workers_.size() - sleeping_ + waking_) return false;
  ++waking_;
  return true;
}

void ThreadPool::Submit(Task& t, bool wake) {
  {
    MutexLock lock(mutex_);
    t.state_ = Task::kQueued;
    queue_.push_back(&t);
    queued_.store(queue_.size(), std::memory_order_relaxed);
    wake = wake && WakeNeeded();
  }
  if (wake) wake_.Signal();
}

void ThreadPool::Wake() {
  bool wake;
  {
    MutexLock lock(mutex_);
    wake = WakeNeeded();
  }
  if (wake) wake_.Signal();
}

ThreadPool::Task* ThreadPool::PopQueued() {
  if (queue_.empty()) return nullptr;
  Task* t = queue_.front();
  queue_.pop_front();
  queued_.store(queue_.size(), std::memory_order_relaxed);
  t->state_ = Task::kRunning;
  return t;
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
    MutexLock lock(mutex_);
    t.state_ = Task::kDone;
    waited = waiters_ > 0;
  }
  if (waited) done_.SignalAll();
}

void ThreadPool::AwaitDone(Task& t) {
  ++waiters_;
  while (t.state_ == Task::kRunning) done_.Wait(mutex_);
  --waiters_;
}

void ThreadPool::Wait(Task& t) {
  MutexLock lock(mutex_);
  if (TakeQueued(t)) {
    lock.Unlock();
    t.Run();
    Finish(t);
    return;
  }
  // while a worker runs t, this thread takes on what is still queued
  while (t.state_ == Task::kRunning) {
    Task* other = PopQueued();
    if (!other) break;
    lock.Unlock();
    other->Run();
    Finish(*other);
    lock.Lock();
  }
  AwaitDone(t);
}

bool ThreadPool::Cancel(Task& t) {
  MutexLock lock(mutex_);
  if (t.state_ == Task::kQueued) {
    auto it = std::find(queue_.begin(), queue_.end(), &t);
    if (it != queue_.end()) queue_.erase(it);
    queued_.store(queue_.size(), std::memory_order_relaxed);
    t.state_ = Task::kIdle;
    return true;
  }
  AwaitDone(t);
  return false;
}

bool ThreadPool::Done(Task& t) {
  MutexLock lock(mutex_);
  return t.state_ == Task::kDone;
}

void ThreadPool::Work() {
  // how long a worker that ran out of tasks looks for new ones before it sleeps
  constexpr auto kSpin = std::chrono::microseconds(50);
  for (;;) {
    Task* t;
    bool next;
    {
      MutexLock lock(mutex_);
      if (queue_.empty() && !stopping_) {
        lock.Unlock();
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (queued_.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until)
          std::this_thread::yield();
        lock.Lock();
      }
      while (queue_.empty() && !stopping_) {
        ++sleeping_;
        wake_.Wait(mutex_);
        --sleeping_;
        if (waking_ > 0) --waking_;
      }
      t = PopQueued();
      next = WakeNeeded();
    }
    if (next) wake_.Signal();
    if (!t) return;  // stopping, and nothing left to run
    t->Run();
    Finish(*t);
  }
}

}  // namespace rootlite
