// The thread pool behind implicit multithreading, ROOT's API to it, and
// reproducible files (SOURCE_DATE_EPOCH).
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TFile.h"
#include "TH1.h"
#include "TKey.h"
#include "TROOT.h"
#include "TTree.h"
#include "Testing.h"
#include "base/ThreadPool.h"
#include "io/FileImpl.h"
#include "io/ImplicitMT.h"

namespace {

// Exercises the thread pool directly and through ROOT's implicit multithreading calls, then checks
// that files written under a fixed epoch are byte-identical. The tasks of a pool test share one
// atomic counter, and each task records the thread that ran it last. Environment, CPU affinity and
// the implicit pool belong to the process rather than to a test, so scope guards restore the first
// two and the size test ends with implicit MT disabled. One test starts this binary again under
// taskset and searches the output for the line another test prints.
struct CountTask : rootlite::ThreadPool::Task {
  std::atomic<int>* runs;
  std::thread::id where;
  explicit CountTask(std::atomic<int>* r) : runs(r) {}
  void Run() override {
    where = std::this_thread::get_id();
    ++*runs;
  }
};

// Sets an environment variable for the scope of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer from getenv; had_ tells an
    // unset variable from one set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Restricts the process to its first n allowed CPUs (as taskset does) for the scope of a test.
class ScopedAffinity {
 public:
  explicit ScopedAffinity(int n) {
    // Pid 0 means the calling thread; threads it creates later inherit the mask.
    sched_getaffinity(0, sizeof old_, &old_);
    cpu_set_t set;
    CPU_ZERO(&set);
    // k advances only on allowed CPUs: with {2, 5, 7} allowed and n = 2 the new set is {2, 5}. If
    // fewer than n are allowed, it takes them all.
    for (int c = 0, k = 0; c < CPU_SETSIZE && k < n; ++c)
      if (CPU_ISSET(c, &old_)) CPU_SET(c, &set), ++k;
    ok_ = sched_setaffinity(0, sizeof set, &set) == 0;
  }
  ~ScopedAffinity() { sched_setaffinity(0, sizeof old_, &old_); }
  bool ok() const { return ok_; }

 private:
  cpu_set_t old_;
  bool ok_ = false;
};

}  // namespace

TEST(ThreadPool, EveryTaskRunsOnceWhateverTheSize) {
  for (unsigned size : {1u, 2u, 8u}) {
    std::atomic<int> runs{0};
    rootlite::ThreadPool pool(size);
    EXPECT_EQ(pool.Size(), size);
    // Held by pointer so that a task keeps its address when the vector grows, since earlier ones
    // may still be queued or running.
    std::vector<std::unique_ptr<CountTask>> tasks;
    for (int i = 0; i < 200; ++i) {
      tasks.push_back(std::make_unique<CountTask>(&runs));
      pool.Submit(*tasks.back());
    }
    for (auto& t : tasks) pool.Wait(*t);
    EXPECT_EQ(runs.load(), 200) << "size " << size;
    for (auto& t : tasks) EXPECT_TRUE(pool.Done(*t));
    // resubmitting a finished task runs it again
    pool.Submit(*tasks[0]);
    pool.Wait(*tasks[0]);
    EXPECT_EQ(runs.load(), 201);
  }
}

// Bursts separated by pauses longer than a worker spins: workers fall asleep between
// them and must be woken when a burst outgrows the workers awake; tasks waited for
// out of order, and cancelled ones, must not be lost.
TEST(ThreadPool, BurstsAfterWorkersSleepAllRun) {
  struct SlowTask : rootlite::ThreadPool::Task {
    std::atomic<int>* runs;
    void Run() override {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      runs->fetch_add(1);
    }
  };
  for (unsigned size : {2u, 4u, 8u}) {
    std::atomic<int> runs{0};
    int expected = 0;
    rootlite::ThreadPool pool(size);
    for (int burst = 0; burst < 30; ++burst) {
      std::vector<std::unique_ptr<SlowTask>> tasks(1 + burst % 11);
      for (auto& t : tasks) {
        t = std::make_unique<SlowTask>();
        t->runs = &runs;
        pool.Submit(*t);
      }
      int cancelled = 0;
      if (burst % 3 == 0 && pool.Cancel(*tasks.back())) cancelled = 1;
      for (size_t i = tasks.size(); i-- > 0;) pool.Wait(*tasks[i]);
      expected += static_cast<int>(tasks.size()) - cancelled;
      EXPECT_EQ(runs.load(), expected) << "size " << size << " burst " << burst;
      std::this_thread::sleep_for(std::chrono::microseconds(burst % 2 ? 300 : 5));
    }
  }
}

// Tasks submitted as a batch (no wake-up each) after the workers fell asleep: with the
// batch's Wake(), and without it (the waiting thread then runs what no worker took),
// every task runs once and every wait returns.
TEST(ThreadPool, BatchesWithAndWithoutTheirWakeAllRun) {
  for (unsigned size : {2u, 8u}) {
    std::atomic<int> runs{0};
    int expected = 0;
    rootlite::ThreadPool pool(size);
    for (int batch = 0; batch < 12; ++batch) {
      std::this_thread::sleep_for(std::chrono::microseconds(300));  // past the workers' spin
      std::vector<std::unique_ptr<CountTask>> tasks(1 + batch % 7);
      for (auto& t : tasks) {
        t = std::make_unique<CountTask>(&runs);
        pool.Submit(*t, false);
      }
      if (batch % 2 == 0) pool.Wake();
      for (auto& t : tasks) pool.Wait(*t);
      expected += static_cast<int>(tasks.size());
      EXPECT_EQ(runs.load(), expected) << "size " << size << " batch " << batch;
    }
  }
}

TEST(ThreadPool, SizeOneRunsTasksWhereTheyAreWaitedFor) {
  std::atomic<int> runs{0};
  rootlite::ThreadPool pool(1);
  // These are destroyed before the pool, being declared after it, so none may still be queued when
  // the test ends.
  CountTask a(&runs), b(&runs), never(&runs);
  pool.Submit(a);
  pool.Submit(b);
  pool.Submit(never);
  EXPECT_EQ(runs.load(), 0);
  // Runs b alone, on this thread, although a was queued first: the count goes to 1, not 2.
  pool.Wait(b);  // out of order
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(b.where, std::this_thread::get_id());
  EXPECT_TRUE(pool.Cancel(never));  // not started: taken off the queue
  EXPECT_FALSE(pool.Cancel(b));     // already run
  pool.Wait(never);                 // cancelled: returns at once
  EXPECT_EQ(runs.load(), 1);
  pool.Wait(a);
  EXPECT_EQ(runs.load(), 2);
  // what is still queued at destruction runs there
  {
    // The inner scope destroys p2 while a is still alive; its destructor runs a once more, taking
    // the count from 2 to 3.
    rootlite::ThreadPool p2(1);
    p2.Submit(a);
  }
  EXPECT_EQ(runs.load(), 3);
}

TEST(ImplicitMT, PoolSizeFollowsRequestAffinityAndMaxThreads) {
  // Removes a cap inherited from the caller's environment, which could push the sizes below avail.
  ScopedEnv noCap("ROOT_MAX_THREADS", nullptr);
  unsigned avail = rootlite::AvailableCPUs();
  ASSERT_GE(avail, 1u);

  ROOT::DisableImplicitMT();
  EXPECT_FALSE(ROOT::IsImplicitMTEnabled());
  EXPECT_EQ(ROOT::GetThreadPoolSize(), 0u);
  EXPECT_EQ(rootlite::ImplicitPool(), nullptr);

  ROOT::EnableImplicitMT();
  EXPECT_TRUE(ROOT::IsImplicitMTEnabled());
  EXPECT_EQ(ROOT::GetThreadPoolSize(), avail);
  auto pool = rootlite::ImplicitPool();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->Size(), avail);
  EXPECT_EQ(rootlite::ImplicitPool(), pool);  // one pool, created once

  ROOT::EnableImplicitMT(1);
  EXPECT_EQ(ROOT::GetThreadPoolSize(), 1u);
  EXPECT_EQ(rootlite::ImplicitPool()->Size(), 1u);
  EXPECT_EQ(pool->Size(), avail);  // whoever holds the old pool keeps it
  pool.reset();

  ROOT::EnableImplicitMT(avail + 100);  // capped at what the process may use
  EXPECT_EQ(ROOT::GetThreadPoolSize(), avail);

  // The expected size is the smallest of request (0 asks for all CPUs), cap and avail: cap 3 with
  // request 1 gives 1, and cap 2 on a one-CPU machine gives 1.
  struct Case {
    const char* maxThreads;
    unsigned request;
    unsigned want;
  };
  for (const Case& c : {Case{"1", 0, 1}, Case{"2", 0, std::min(2u, avail)}, Case{"3", 1, 1},
                        Case{"100000", 0, avail}}) {
    ScopedEnv cap("ROOT_MAX_THREADS", c.maxThreads);
    ROOT::EnableImplicitMT(c.request);
    EXPECT_EQ(ROOT::GetThreadPoolSize(), c.want) << "ROOT_MAX_THREADS=" << c.maxThreads << " request " << c.request;
  }
  {
    ScopedEnv cap("ROOT_MAX_THREADS", "lots");
    testing_rl::CaptureDiagnostics diag;
    ROOT::EnableImplicitMT();
    EXPECT_EQ(ROOT::GetThreadPoolSize(), avail);
    ASSERT_EQ(diag.messages().size(), 1u) << diag.joined();
    EXPECT_NE(diag.joined().find("ROOT_MAX_THREADS=lots"), std::string::npos) << diag.joined();
  }

  // The guard lives until the end of the if statement, so the narrowed mask covers both checks and
  // is then restored. avail still holds the count taken before narrowing.
  if (ScopedAffinity two(2); avail >= 2 && two.ok()) {  // (a container may forbid changing it)
    EXPECT_EQ(rootlite::AvailableCPUs(), 2u);
    ROOT::EnableImplicitMT();
    EXPECT_EQ(ROOT::GetThreadPoolSize(), 2u);
    ROOT::EnableImplicitMT(8);
    EXPECT_EQ(ROOT::GetThreadPoolSize(), 2u);
  }
  ROOT::DisableImplicitMT();
  EXPECT_EQ(ROOT::GetThreadPoolSize(), 0u);
}

TEST(ImplicitMT, PoolSizeUnderTaskset) {
  // the same check from outside: a child process started under taskset
  if (testing_rl::RunCommand("command -v taskset >/dev/null") != 0) GTEST_SKIP() << "taskset not installed";
  // On one CPU the child would report size 1 even if it ignored its affinity.
  if (rootlite::AvailableCPUs() < 2) GTEST_SKIP() << "needs 2 CPUs";
  std::string self = testing_rl::BinaryDir() + "/bin/test_implicit_mt";
  std::string out;
  // The sed script keeps the first CPU of the shell's own allowed list ("0-7" gives 0, "3,5" gives
  // 3), as a fixed number might not be allowed here.
  int rc = testing_rl::RunCommand("cpu=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//'); ROOTLITE_PRINT_POOL=1 "
                                  "taskset -c $cpu " + self + " --gtest_filter=ImplicitMT.PrintPoolSize",
                                  &out);
  EXPECT_EQ(rc, 0) << out;
  // The newline is part of the match, so "pool size 16" does not pass for 1.
  EXPECT_NE(out.find("pool size 1\n"), std::string::npos) << out;
}

TEST(ImplicitMT, PrintPoolSize) {
  if (!std::getenv("ROOTLITE_PRINT_POOL")) GTEST_SKIP() << "run by PoolSizeUnderTaskset";
  ROOT::EnableImplicitMT();
  std::printf("pool size %u\n", ROOT::GetThreadPoolSize());
}

namespace {
// A file with a subdirectory, a histogram and a tree of several baskets.
void WriteSample(const std::string& path) {
  TFile f(path.c_str(), "recreate");
  // Makes sub the current directory, so the histogram and the tree both land there and not at the
  // top of the file.
  f.mkdir("sub")->cd();
  TH1F h("h", "h", 10, 0, 10);
  h.Fill(3);
  h.Write();
  auto* t = new TTree("t", "t");
  // Static because the branch keeps this address and the tree lives until f closes, after
  // later-declared locals are gone.
  static double x;
  t->Branch("x", &x, "x/D");
  for (int i = 0; i < 20000; ++i) {
    x = i * 0.5;
    t->Fill();
  }
  t->Write();
}
}  // namespace

TEST(ReproducibleFiles, SourceDateEpochMakesRunsByteIdentical) {
  testing_rl::ScratchDir dir("repro");
  std::string path = dir / "r.root";
  std::string first, second;
  {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", "1766275200");  // 2025-12-21 00:00:00 UTC
    ScopedEnv tz("TZ", "Pacific/Kiritimati");            // UTC+14: the date must not follow it
    WriteSample(path);
    first = testing_rl::ReadFile(path);
    // Crosses a second boundary, so a timestamp taken from the clock would differ between the two
    // runs.
    sleep(1);
    WriteSample(path);
    second = testing_rl::ReadFile(path);
    EXPECT_EQ(first, second) << "two runs under SOURCE_DATE_EPOCH differ";
    std::string other = dir / "other.root";
    WriteSample(other);
    TFile a(path.c_str()), b(other.c_str());
    EXPECT_NE(a.Impl().Header().fUUID, b.Impl().Header().fUUID) << "the UUID ignores the file's name";
    TKey* k = a.GetDirectory("sub")->GetKey("t");
    ASSERT_TRUE(k);
    // Year less 1995, month and day sit above 17 bits of time, which are zero at midnight UTC;
    // local time at UTC+14 would add 14 << 12.
    UInt_t want = (30u << 26) | (12u << 22) | (21u << 17);  // TDatime of the epoch, midnight
    EXPECT_EQ(k->GetDatime(), want);
  }
  {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", nullptr);
    WriteSample(path);
    std::string third = testing_rl::ReadFile(path);
    EXPECT_EQ(third.size(), first.size());
    EXPECT_NE(third, first) << "without SOURCE_DATE_EPOCH the file carries its own date and a random UUID";
  }
}
