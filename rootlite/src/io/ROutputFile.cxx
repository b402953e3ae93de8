#include "ROutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "TError.h"
#include "TFile.h"

namespace rootlite {

namespace {

// The partial files being written, for the signal handler: a fixed table, since a handler
// may neither allocate nor lock. A slot's path is written before its state becomes kLive.
constexpr int kSlots = 16;
constexpr size_t kPathMax = 4096;
enum SlotState : int { kFree = 0, kTaken = 1, kLive = 2 };
struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathMax];
};
Slot* Slots() {
  static Slot slots[kSlots];  // constant-initialised: no guard the handler could meet half-done
  return slots;
}

extern "C" void RemovePartialFilesAndDie(int sig) {
  Slot* slots = Slots();
  for (int i = 0; i < kSlots; ++i)
    if (slots[i].state.load(std::memory_order_acquire) == kLive) ::unlink(slots[i].path);
  // SA_RESETHAND restored the default action: the signal, raised again, is delivered when
  // the handler returns and ends the process as it would have
  ::raise(sig);
}

// Catches the signals that end a process, where the program left their default action.
void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
                    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGPWR}) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
        continue;
      struct sigaction sa {};
      sa.sa_handler = RemovePartialFilesAndDie;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESETHAND;
      ::sigaction(sig, &sa, nullptr);
    }
  });
}

int TakeSlot(const std::string& path) {
  if (path.size() >= kPathMax) return -1;
  Slot* slots = Slots();
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kTaken)) {
      std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
      slots[i].state.store(kLive, std::memory_order_release);
      return i;
    }
  }
  return -1;  // more partial files at once than the table holds: these are not cleaned on a signal
}

void FreeSlot(int i) {
  if (i >= 0) Slots()[i].state.store(kFree, std::memory_order_release);
}

const char* Kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string Folder(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

// The process id in NAME when NAME is "BASE.TOOL-partial-PID" (TOOL letters, digits and
// '-'); 0 otherwise.
pid_t PartialOf(const std::string& name, const std::string& base) {
  if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.')
    return 0;
  const std::string rest = name.substr(base.size() + 1);
  const size_t mark = rest.rfind("-partial-");
  if (mark == std::string::npos || mark == 0) return 0;
  for (size_t i = 0; i < mark; ++i)
    if (!std::isalnum(static_cast<unsigned char>(rest[i])) && rest[i] != '-') return 0;
  const std::string digits = rest.substr(mark + 9);
  if (digits.empty() || digits.size() > 9) return 0;
  for (char c : digits)
    if (c < '0' || c > '9') return 0;
  return static_cast<pid_t>(std::stol(digits));
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string ROutputFile::InputProblem(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  return std::string("is ") + Kind(st.st_mode) + ", not a regular file";
}

std::string ROutputFile::OutputProblem(const std::string& path, const std::vector<std::string>& inputs,
                                       bool keepRootFiles) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "";  // absent; creating it says what else is wrong
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return std::string("exists and is ") + Kind(st.st_mode) + ", not a regular file";
  for (const std::string& in : inputs) {
    struct stat si;
    if (::stat(in.c_str(), &si) == 0 && si.st_dev == st.st_dev && si.st_ino == st.st_ino)
      return "is also one of the input files";
  }
  if (keepRootFiles) {
    char magic[4] = {0, 0, 0, 0};
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool root = fd >= 0 && ::read(fd, magic, 4) == 4 && std::memcmp(magic, "root", 4) == 0;
    if (fd >= 0) ::close(fd);
    if (root) return "is a ROOT file, which this output would replace";
  }
  return "";
}

ROutputFile::ROutputFile(std::string destination, std::string tool, std::vector<std::string> inputs)
    : fDestination(std::move(destination)), fTool(std::move(tool)), fInputs(std::move(inputs)) {}

ROutputFile::~ROutputFile() {
  if (!fCommitted) Discard();
}

TFile* ROutputFile::Create(const char* title, Int_t compress, std::string& error) {
  error = OutputProblem(fDestination, fInputs);
  if (!error.empty()) return nullptr;
  if (!fPartial.empty()) {
    error = "is written already";
    return nullptr;
  }
  InstallHandlers();
  const std::string dir = Folder(fDestination);
  const std::string base = std::filesystem::path(fDestination).filename().string();

  // Looking for other writers and creating the partial file happen under a lock of the
  // folder, one process at a time. Where folders cannot be locked, an unlocked partial file
  // counts as stale only when its process is gone.
  // The lock is held only while the folder is scanned and the partial file made and locked.
  // A writer stopped inside that moment (SIGSTOP, a debugger) must not hang every later run:
  // after a bounded wait the scan goes on without the folder lock, and then counts every
  // partial file of a live process as busy.
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool folderLocked = false, folderBusy = false;
  if (dirFd >= 0) {
    for (int attempt = 0;; ++attempt) {
      if (::flock(dirFd, LOCK_EX | LOCK_NB) == 0) {
        folderLocked = true;
        break;
      }
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK || attempt == 200) {
        folderBusy = errno == EWOULDBLOCK;
        break;
      }
      ::usleep(10000);
    }
  }
  struct FolderLock {
    int fd;
    void Release() {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    ~FolderLock() { Release(); }
  } folderLock{dirFd};

  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    const pid_t pid = PartialOf(name, base);
    if (pid == 0) continue;
    const std::string path = entry.path().string();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      continue;
    }
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (locked || (folderBusy && pid != ::getpid() && Alive(pid))) {
      ::close(fd);
      error = "is being written by process " + std::to_string(pid) + " (into " + name + "); try again when it ended";
      return nullptr;
    }
    if (folderLocked || pid == ::getpid() || !Alive(pid)) {
      if (::unlink(path.c_str()) == 0)
        Info("ROutputFile", "removed %s, left by a run that did not finish (process %d)", path.c_str(),
             static_cast<int>(pid));
    }
    ::close(fd);
  }

  fPartial = fDestination + "." + fTool + "-partial-" + std::to_string(::getpid());
  fSlot = TakeSlot(fPartial);
  // made and locked before the folder is released; the file opened next truncates this inode
  // (where it cannot be made, the file's opening below fails and says why, as a `new TFile`)
  fLockFd = ::open(fPartial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fLockFd >= 0) ::flock(fLockFd, LOCK_EX | LOCK_NB);
  folderLock.Release();
  TFile* file = TFile::RecreateAs(fPartial.c_str(), fDestination.c_str(), title, compress);
  return file;
}

bool ROutputFile::Commit(std::string& error) {
  if (fPartial.empty() || fCommitted) {
    error = "has no partial file to rename";
    return false;
  }
  if (::rename(fPartial.c_str(), fDestination.c_str()) != 0) {
    error = std::string("cannot be renamed into place: ") + std::strerror(errno);
    Discard();
    return false;
  }
  fCommitted = true;
  // the rename itself reaches the device, as the file's bytes did at Close
  int dirFd = ::open(Folder(fDestination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  Release();
  return true;
}

void ROutputFile::Discard() {
  if (!fPartial.empty() && !fCommitted) ::unlink(fPartial.c_str());
  Release();
}

void ROutputFile::Release() {
  FreeSlot(fSlot);
  fSlot = -1;
  if (fLockFd >= 0) ::close(fLockFd);
  fLockFd = -1;
}

}  // namespace rootlite
