#include "io/ImplicitMT.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TError.h"
#include "TROOT.h"

namespace rootlite {

namespace {
// CPUs granted by a quota file's "quota period" pair; 0 when unlimited or unreadable.
unsigned QuotaCPUs(double quota, double period) {
  if (!(quota > 0) || !(period > 0)) return 0;
  return static_cast<unsigned>(std::max(1.0, std::ceil(quota / period)));
}

unsigned CgroupV2CPUs(const std::string& path) {
  // the tightest cpu.max on the way from the process's cgroup to the root
  unsigned best = 0;
  std::string p = path;
  for (;;) {
    std::ifstream in("/sys/fs/cgroup" + p + (p == "/" ? "" : "/") + "cpu.max");
    std::string quota;
    double period = 0;
    if (in >> quota >> period && quota != "max") {
      unsigned n = QuotaCPUs(std::atof(quota.c_str()), period);
      if (n && (!best || n < best)) best = n;
    }
    if (p == "/" || p.empty()) break;
    size_t slash = p.rfind('/');
    p = slash == 0 || slash == std::string::npos ? "/" : p.substr(0, slash);
  }
  return best;
}

unsigned CgroupV1CPUs(const std::string& path) {
  for (const char* mount : {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"}) {
    for (const std::string& p : {path, std::string()}) {
      std::ifstream q(std::string(mount) + p + "/cpu.cfs_quota_us");
      std::ifstream per(std::string(mount) + p + "/cpu.cfs_period_us");
      double quota = 0, period = 0;
      if (q >> quota && per >> period) return QuotaCPUs(quota, period);
    }
  }
  return 0;
}

unsigned CgroupCPUs() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  unsigned n = 0;
  while (std::getline(in, line)) {
    // "hierarchy:controllers:path"
    size_t a = line.find(':');
    size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    unsigned c = 0;
    if (line.compare(0, a, "0") == 0 && controllers.empty())
      c = CgroupV2CPUs(path);
    else if (("," + controllers + ",").find(",cpu,") != std::string::npos)
      c = CgroupV1CPUs(path);
    if (c && (!n || c < n)) n = c;
  }
  return n;
}

// ROOT_MAX_THREADS, or 0 when unset or not a positive number.
unsigned MaxThreadsFromEnv() {
  const char* env = std::getenv("ROOT_MAX_THREADS");
  if (!env || !*env) return 0;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(env, &end, 10);
  if (errno || *end || v <= 0) {
    ::Warning("EnableImplicitMT", "ROOT_MAX_THREADS=%s is not a positive number of threads; ignored", env);
    return 0;
  }
  return static_cast<unsigned>(std::min<long>(v, 1 << 16));
}
}  // namespace

unsigned AvailableCPUs() {
  unsigned n = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
  if (!n) n = std::max(1u, std::thread::hardware_concurrency());
  if (unsigned q = CgroupCPUs(); q && q < n) n = q;
  return n;
}

void ImplicitMT::Enable(unsigned requested) {
  unsigned avail = AvailableCPUs();
  unsigned n = requested == 0 ? avail : std::min(requested, avail);
  if (unsigned cap = MaxThreadsFromEnv(); cap && cap < n) n = cap;
  MutexLock lock(mutex_);
  if (pool_ && pool_->Size() != n) pool_.reset();
  enabled_ = true;
  size_ = n;
}

void ImplicitMT::Disable() {
  MutexLock lock(mutex_);
  enabled_ = false;
}

bool ImplicitMT::Enabled() {
  MutexLock lock(mutex_);
  return enabled_;
}

unsigned ImplicitMT::PoolSize() {
  MutexLock lock(mutex_);
  return enabled_ ? size_ : 0;
}

std::shared_ptr<ThreadPool> ImplicitMT::Pool() {
  MutexLock lock(mutex_);
  if (!enabled_) return nullptr;
  if (!pool_) pool_ = std::make_shared<ThreadPool>(size_);
  return pool_;
}

void ImplicitMT::Shutdown() {
  std::shared_ptr<ThreadPool> last;
  {
    MutexLock lock(mutex_);
    enabled_ = false;
    last = std::move(pool_);
  }
  // joined here unless a tree still holds it (then when that tree lets go)
}

std::shared_ptr<ThreadPool> ImplicitPool() { return gROOT->GetImplicitMT().Pool(); }

}  // namespace rootlite

namespace ROOT {
void EnableImplicitMT(UInt_t numthreads) { gROOT->GetImplicitMT().Enable(numthreads); }
void DisableImplicitMT() { gROOT->GetImplicitMT().Disable(); }
Bool_t IsImplicitMTEnabled() { return gROOT->GetImplicitMT().Enabled(); }
UInt_t GetThreadPoolSize() { return gROOT->GetImplicitMT().PoolSize(); }
}  // namespace ROOT
