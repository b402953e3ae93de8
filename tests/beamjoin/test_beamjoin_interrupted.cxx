// beamjoin and rootcp interrupted for real: killed (SIGKILL) at random moments, ended by
// the signals a batch system or a user sends, and run twice on one destination. Whatever
// happens, the destination holds either the output it held before or a complete new one,
// and what a dead run left is named partial and removed by the next run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "BeamjoinTesting.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOldOutput = "the output of an earlier run\n";
constexpr const char* kEpoch = "1700000000";

// A program started in `dir` with SOURCE_DATE_EPOCH set, standard output and error in
// files of `logDir`.
pid_t Spawn(const std::string& dir, const std::vector<std::string>& argv, const std::string& logDir) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    FILE* out = std::freopen((logDir + "/out").c_str(), "w", stdout);
    FILE* err = std::freopen((logDir + "/err").c_str(), "w", stderr);
    if (!out || !err) _exit(126);
    ::setenv("SOURCE_DATE_EPOCH", kEpoch, 1);
    struct rlimit noCore = {0, 0};  // SIGQUIT would leave a core file in the folder
    setrlimit(RLIMIT_CORE, &noCore);
    for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE}) std::signal(sig, SIG_DFL);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// Waits (at most 20 s) until `path` exists and stops the process there; false when the
// process ended first.
bool StopWhenExists(pid_t pid, const std::string& path) {
  for (int i = 0; i < 20000; ++i) {
    if (fs::exists(path)) {
      kill(pid, SIGSTOP);
      if (fs::exists(path)) return true;
      kill(pid, SIGCONT);
      return false;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class Interrupted : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    inputs_ = new testing_rl::ScratchDir("interrupted");
    bjt::MakeRun(inputs_->path(), "--seed 23 --triggers 150000");
    fs::create_directory(*inputs_ / "logs");
    // the complete output, and how long a run takes
    fs::create_directory(*inputs_ / "whole");
    auto start = std::chrono::steady_clock::now();
    pid_t pid = Spawn(*inputs_ / "whole", Join(), Logs());
    int status = Wait(pid);
    runTime_ = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_rl::ReadFile(Logs() + "/err");
    complete_ = testing_rl::ReadFile(*inputs_ / "whole/outputfile.root");
    fs::copy_file(*inputs_ / "whole/outputfile.root", *inputs_ / "joined.root");
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }
  static std::vector<std::string> Join() {
    return {bjt::BeamjoinPath(), "-i", "../dut.root", "-t", "../tp3.root", "-n", "../noise.root"};
  }
  static std::string Logs() { return *inputs_ / "logs"; }
  static std::string Folder(const std::string& sub, bool oldOutput) {
    fs::create_directories(*inputs_ / sub);
    if (oldOutput) testing_rl::WriteFile(*inputs_ / (sub + "/outputfile.root"), kOldOutput);
    return *inputs_ / sub;
  }
  static testing_rl::ScratchDir* inputs_;
  static std::chrono::steady_clock::duration runTime_;
  static std::string complete_;
};
testing_rl::ScratchDir* Interrupted::inputs_ = nullptr;
std::chrono::steady_clock::duration Interrupted::runTime_;
std::string Interrupted::complete_;

TEST_F(Interrupted, KilledAtRandomMomentsTheOldOutputSurvives) {
  std::random_device seedSource;
  const unsigned seed = seedSource();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(runTime_).count();
  std::uniform_int_distribution<long long> when(0, span + span / 10);
  for (int trial = 0; trial < 8; ++trial) {
    const bool old = trial % 2 == 0;
    const long long at = when(rng);
    SCOPED_TRACE("trial " + std::to_string(trial) + (old ? " with" : " without") + " an old output, killed after " +
                 std::to_string(at) + " us");
    const std::string dir = Folder("killed" + std::to_string(trial), old);
    pid_t pid = Spawn(dir, Join(), Logs());
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    kill(pid, SIGKILL);
    Wait(pid);
    // the destination is the old output or the complete new one, never anything between
    if (fs::exists(dir + "/outputfile.root")) {
      const std::string now = testing_rl::ReadFile(dir + "/outputfile.root");
      EXPECT_TRUE((old && now == kOldOutput) || now == complete_) << "a torn output, " << now.size() << " bytes";
    }
    const std::string partial = "outputfile.root.beamjoin-partial-" + std::to_string(pid);
    for (const auto& n : Names(dir)) EXPECT_TRUE(n == "outputfile.root" || n == partial) << n;
    // the next run removes what the killed one left and writes the complete output
    pid_t next = Spawn(dir, Join(), Logs());
    int status = Wait(next);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_rl::ReadFile(Logs() + "/err");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"outputfile.root"});
    EXPECT_TRUE(testing_rl::ReadFile(dir + "/outputfile.root") == complete_);
    fs::remove_all(dir);
  }
}

// beamjoin-mkrun over an earlier run: killed at any moment, each of its files is the earlier
// run's or the complete new one, never a torn one.
TEST_F(Interrupted, KilledGeneratorLeavesEveryEarlierFileWhole) {
  const std::string dir = Folder("mkrun", false);
  const std::vector<std::string> mkrun = {bjt::MkrunPath(), "--dir", "run", "--seed", "5", "--triggers", "150000"};
  const std::vector<std::string> files = {"dut.root", "tp3.root", "noise.root", "truth.txt"};
  // the complete new run, and the earlier one it replaces
  ASSERT_EQ(Wait(Spawn(dir, mkrun, Logs())), 0) << testing_rl::ReadFile(Logs() + "/err");
  std::map<std::string, std::string> complete, earlier;
  for (const auto& f : files) complete[f] = testing_rl::ReadFile(dir + "/run/" + f);
  std::vector<std::string> smaller = mkrun;
  smaller.back() = "2000";
  std::random_device seedSource;
  const unsigned seed = seedSource();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(runTime_).count();
  std::uniform_int_distribution<long long> when(0, span);
  for (int trial = 0; trial < 4; ++trial) {
    ASSERT_EQ(Wait(Spawn(dir, smaller, Logs())), 0) << testing_rl::ReadFile(Logs() + "/err");
    for (const auto& f : files) earlier[f] = testing_rl::ReadFile(dir + "/run/" + f);
    const long long at = when(rng);
    SCOPED_TRACE("killed after " + std::to_string(at) + " us");
    pid_t pid = Spawn(dir, mkrun, Logs());
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    kill(pid, SIGKILL);
    Wait(pid);
    for (const auto& f : files) {
      const std::string now = testing_rl::ReadFile(dir + "/run/" + f);
      EXPECT_TRUE(now == earlier[f] || now == complete[f]) << f << " is torn: " << now.size() << " bytes";
    }
  }
}

// Every signal that ends a process but SIGKILL removes the partial file first; the process
// still ends by that signal.
TEST_F(Interrupted, SignalsRemoveThePartialFile) {
  struct Tool {
    const char* name;
    std::vector<std::string> argv;
    std::string partialName;  // without the process id
  } tools[] = {
      {"beamjoin", Join(), "outputfile.root.beamjoin-partial-"},
      {"rootcp", {ROOTCP_BIN, "-f", "../joined.root", "outputfile.root"}, "outputfile.root.rootcp-partial-"},
  };
  for (const Tool& tool : tools) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXCPU, SIGUSR1}) {
      SCOPED_TRACE(std::string(tool.name) + " " + strsignal(sig));
      const std::string dir = Folder(std::string("signal-") + tool.name, true);
      bool stopped = false;
      pid_t pid = 0;
      for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
        if (pid) Wait(pid);
        pid = Spawn(dir, tool.argv, Logs());
        stopped = StopWhenExists(pid, dir + "/" + tool.partialName + std::to_string(pid));
        if (!stopped) testing_rl::WriteFile(dir + "/outputfile.root", kOldOutput);
      }
      ASSERT_TRUE(stopped) << "the run ended before its partial file could be seen";
      kill(pid, sig);
      kill(pid, SIGCONT);
      int status = Wait(pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      EXPECT_EQ(Names(dir), std::vector<std::string>{"outputfile.root"});
      EXPECT_EQ(testing_rl::ReadFile(dir + "/outputfile.root"), kOldOutput);
    }
  }
}

// A second run on a destination that a first one is writing is refused, and leaves the first
// run's file alone, which then completes.
TEST_F(Interrupted, SecondRunOnTheSameDestinationIsRefused) {
  const std::string dir = Folder("twice", true);
  pid_t first = 0;
  bool stopped = false;
  for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
    if (first) Wait(first);
    testing_rl::WriteFile(dir + "/outputfile.root", kOldOutput);
    first = Spawn(dir, Join(), Logs());
    stopped = StopWhenExists(first, dir + "/outputfile.root.beamjoin-partial-" + std::to_string(first));
  }
  ASSERT_TRUE(stopped);
  const std::string busy = "is being written by process " + std::to_string(first) +
                           " (into outputfile.root.beamjoin-partial-" + std::to_string(first) + ")";
  bjt::Run second = bjt::RunBeamjoin(dir, "-i ../dut.root -t ../tp3.root -n ../noise.root");
  EXPECT_EQ(second.status, 1) << second.err;
  auto own = bjt::LinesStartingWith(second.err, "beamjoin:");
  ASSERT_EQ(own.size(), 1u) << second.err;
  EXPECT_EQ(own[0].rfind("beamjoin: output file outputfile.root: " + busy, 0), 0u) << own[0];
  // rootcp onto it too
  bjt::Run copy = bjt::RunLimited(dir, std::string("'") + ROOTCP_BIN + "' -f ../joined.root outputfile.root", 0);
  EXPECT_EQ(copy.status, 1) << copy.err;
  EXPECT_NE(copy.err.find("rootcp: outputfile.root " + busy), std::string::npos) << copy.err;
  EXPECT_EQ(Names(dir).size(), 2u);
  kill(first, SIGCONT);
  int status = Wait(first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_rl::ReadFile(Logs() + "/err");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"outputfile.root"});
  EXPECT_TRUE(testing_rl::ReadFile(dir + "/outputfile.root") == complete_);
}

// A writer stopped while it holds the folder's lock (between scanning for other writers and
// making its partial file) delays a second run but never hangs it: the second run goes on
// after a bounded wait, and then counts a live process's partial file as busy even where
// that file is not locked.
TEST_F(Interrupted, AFolderLockHeldByAStoppedWriterDoesNotHang) {
  const std::string dir = Folder("folder-locked", true);
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirFd, 0);
  ASSERT_EQ(::flock(dirFd, LOCK_EX), 0);
  // a partial file of a live process (this one) that holds no lock on it yet
  const std::string partial = dir + "/outputfile.root.beamjoin-partial-" + std::to_string(::getpid());
  testing_rl::WriteFile(partial, "");
  bjt::Run busy = bjt::RunBeamjoin(dir, "-i ../dut.root -t ../tp3.root -n ../noise.root");
  EXPECT_EQ(busy.status, 1) << busy.err;
  EXPECT_NE(busy.err.find("is being written by process " + std::to_string(::getpid())), std::string::npos)
      << busy.err;
  EXPECT_EQ(testing_rl::ReadFile(dir + "/outputfile.root"), kOldOutput);
  // without it, the run completes under the held lock
  fs::remove(partial);
  pid_t alone = Spawn(dir, Join(), Logs());
  int status = Wait(alone);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_rl::ReadFile(Logs() + "/err");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"outputfile.root"});
  EXPECT_TRUE(testing_rl::ReadFile(dir + "/outputfile.root") == complete_);
  ::close(dirFd);
}

// Device nodes made by the test (root only): never replaced, never read.
TEST_F(Interrupted, DeviceNodesAreNeitherReplacedNorRead) {
  const std::string dir = Folder("devices", false);
  const std::string full = dir + "/full", null = dir + "/null";
  if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0 ||
      ::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "mknod: " << std::strerror(errno) << " (making device nodes needs root)";
  struct Case {
    std::string command, line;
  } cases[] = {
      {"'" + bjt::BeamjoinPath() + "' -i ../dut.root -t ../tp3.root -n ../noise.root -o full",
       "beamjoin: output file full: exists and is a character device, not a regular file"},
      {"'" + bjt::BeamjoinPath() + "' -i null -t ../tp3.root -n ../noise.root -o out.root",
       "beamjoin: DUT file null: is a character device, not a regular file"},
      {std::string("'") + ROOTCP_BIN + "' -f ../joined.root full",
       "rootcp: full exists and is a character device, not a regular file"},
      {std::string("'") + ROOTCP_BIN + "' null out.root", "rootcp: null is a character device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    bjt::Run r = bjt::RunLimited(dir, c.command, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(bjt::Lines(r.err), std::vector<std::string>{c.line});
    for (const std::string& node : {full, null}) {
      struct stat st;
      ASSERT_EQ(::stat(node.c_str(), &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode)) << node << " was replaced";
    }
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"full", "null"}));
  }
}

// A FIFO given to rootcp as source or destination, or where beamjoin-mkrun writes: refused at
// once, not waited on.
TEST_F(Interrupted, FifosAreRefused) {
  const std::string dir = Folder("fifos", false);
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0) << std::strerror(errno);
  bjt::Run in = bjt::RunLimited(dir, std::string("'") + ROOTCP_BIN + "' pipe out.root", 0);
  EXPECT_EQ(in.status, 1);
  EXPECT_EQ(bjt::Lines(in.err), std::vector<std::string>{"rootcp: pipe is a FIFO, not a regular file"});
  bjt::Run out = bjt::RunLimited(dir, std::string("'") + ROOTCP_BIN + "' -f ../joined.root pipe", 0);
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(bjt::Lines(out.err), std::vector<std::string>{"rootcp: pipe exists and is a FIFO, not a regular file"});
  bjt::Run same = bjt::RunLimited(dir, std::string("'") + ROOTCP_BIN + "' -f ../joined.root ../joined.root", 0);
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(bjt::Lines(same.err), std::vector<std::string>{"rootcp: ../joined.root is also one of the input files"});
  EXPECT_EQ(Names(dir), std::vector<std::string>{"pipe"});
  ASSERT_EQ(::mkfifo((dir + "/tp3.root").c_str(), 0644), 0) << std::strerror(errno);
  bjt::Run run = bjt::RunLimited(dir, "'" + bjt::MkrunPath() + "' --dir . --triggers 100", 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(bjt::Lines(run.err),
            std::vector<std::string>{"beamjoin-mkrun: output ./tp3.root exists and is a FIFO, not a regular file"});
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"pipe", "tp3.root"}));
}

}  // namespace
