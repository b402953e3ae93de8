// Mutex, MutexLock and CondVar: std::mutex and std::condition_variable with
// Clang's thread-safety attributes, so that -Wthread-safety checks which data
// a mutex guards and which functions must (or must not) hold it. Other
// compilers see plain wrappers.
#ifndef ROOTLITE_BASE_MUTEX_H
#define ROOTLITE_BASE_MUTEX_H

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ROOTLITE_TSA(x) __attribute__((x))
#else
#define ROOTLITE_TSA(x)
#endif

#define ROOTLITE_CAPABILITY(name) ROOTLITE_TSA(capability(name))
#define ROOTLITE_SCOPED_CAPABILITY ROOTLITE_TSA(scoped_lockable)
#define ROOTLITE_GUARDED_BY(m) ROOTLITE_TSA(guarded_by(m))
#define ROOTLITE_REQUIRES(...) ROOTLITE_TSA(requires_capability(__VA_ARGS__))
#define ROOTLITE_EXCLUDES(...) ROOTLITE_TSA(locks_excluded(__VA_ARGS__))
#define ROOTLITE_ACQUIRE(...) ROOTLITE_TSA(acquire_capability(__VA_ARGS__))
#define ROOTLITE_RELEASE(...) ROOTLITE_TSA(release_capability(__VA_ARGS__))

namespace rootlite {

class ROOTLITE_CAPABILITY("mutex") Mutex {
 public:
  void Lock() ROOTLITE_ACQUIRE() { m_.lock(); }
  void Unlock() ROOTLITE_RELEASE() { m_.unlock(); }

 private:
  friend class CondVar;
  std::mutex m_;
};

// Holds a Mutex for its scope; Unlock/Lock let go of it and take it back inside.
class ROOTLITE_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& m) ROOTLITE_ACQUIRE(m) : m_(m) { m_.Lock(); }
  ~MutexLock() ROOTLITE_RELEASE() {
    if (held_) m_.Unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  void Unlock() ROOTLITE_RELEASE() {
    m_.Unlock();
    held_ = false;
  }
  void Lock() ROOTLITE_ACQUIRE() {
    m_.Lock();
    held_ = true;
  }

 private:
  Mutex& m_;
  bool held_ = true;
};

class CondVar {
 public:
  // Releases m while it waits, and holds it again on return.
  void Wait(Mutex& m) ROOTLITE_REQUIRES(m) {
    std::unique_lock<std::mutex> lock(m.m_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();
  }
  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace rootlite

#endif
