// ImplicitMT: the state behind ROOT::EnableImplicitMT, held by gROOT.
//
// The pool is created on first use, with the size fixed when implicit MT was
// enabled. Users keep the shared pointer they got for as long as they have
// tasks in it, so disabling (or resizing) never pulls a pool from under them.
#ifndef ROOTLITE_IO_IMPLICITMT_H
#define ROOTLITE_IO_IMPLICITMT_H

#include <memory>

#include "base/Mutex.h"
#include "base/ThreadPool.h"

namespace rootlite {

class ImplicitMT {
 public:
  void Enable(unsigned requested) ROOTLITE_EXCLUDES(mutex_);
  void Disable() ROOTLITE_EXCLUDES(mutex_);
  bool Enabled() ROOTLITE_EXCLUDES(mutex_);
  unsigned PoolSize() ROOTLITE_EXCLUDES(mutex_);
  // The pool (created now if needed), or null when implicit MT is off.
  std::shared_ptr<ThreadPool> Pool() ROOTLITE_EXCLUDES(mutex_);
  // At the end of the process: implicit MT is off and this object lets go of the pool.
  void Shutdown() ROOTLITE_EXCLUDES(mutex_);

 private:
  Mutex mutex_;
  bool enabled_ ROOTLITE_GUARDED_BY(mutex_) = false;
  unsigned size_ ROOTLITE_GUARDED_BY(mutex_) = 0;
  std::shared_ptr<ThreadPool> pool_ ROOTLITE_GUARDED_BY(mutex_);
};

// The CPUs this process may use: its affinity mask, capped by its cgroup's CPU quota.
unsigned AvailableCPUs();

// The pool of gROOT's implicit MT, or null when it is off.
std::shared_ptr<ThreadPool> ImplicitPool();

}  // namespace rootlite

#endif
