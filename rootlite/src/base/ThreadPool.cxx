#include "base/ThreadPool.h"

#include <algorithm>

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
      t->state_ = Task::kRunning;
    }
    t->Run();
    Finish(*t);
  }
}

void ThreadPool::Submit(Task& t) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    t.state_ = Task::kQueued;
    queue_.push_back(&t);
  }
  if (!workers_.empty()) wake_.notify_one();
}

bool ThreadPool::TakeQueued(Task& t) {
  if (t.state_ != Task::kQueued) return false;
  auto it = std::find(queue_.begin(), queue_.end(), &t);
  if (it != queue_.end()) queue_.erase(it);
  t.state_ = Task::kRunning;
  return true;
}

void ThreadPool::Finish(Task& t) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    t.state_ = Task::kDone;
  }
  done_.notify_all();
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
    other->state_ = Task::kRunning;
    lock.unlock();
    other->Run();
    Finish(*other);
    lock.lock();
  }
  done_.wait(lock, [&] { return t.state_ != Task::kRunning; });
}

bool ThreadPool::Cancel(Task& t) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (t.state_ == Task::kQueued) {
    auto it = std::find(queue_.begin(), queue_.end(), &t);
    if (it != queue_.end()) queue_.erase(it);
    t.state_ = Task::kIdle;
    return true;
  }
  done_.wait(lock, [&] { return t.state_ != Task::kRunning; });
  return false;
}

bool ThreadPool::Done(Task& t) {
  std::lock_guard<std::mutex> lock(mutex_);
  return t.state_ == Task::kDone;
}

void ThreadPool::Work() {
  for (;;) {
    Task* t;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      t = queue_.front();
      queue_.pop_front();
      t->state_ = Task::kRunning;
    }
    t->Run();
    Finish(*t);
  }
}

}  // namespace rootlite
