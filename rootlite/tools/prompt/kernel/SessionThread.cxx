/*
 * Runs jobs one at a time on a single thread. Start stores a job under the lock and wakes Loop,
 * which runs it and then reports the end through fDone and the eventfd.
 */
#include "SessionThread.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace rootlite {

SessionThread::SessionThread() : fDoneFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  fThread = std::thread([this] { Loop(); });
}

SessionThread::~SessionThread() {
  {
    std::lock_guard<std::mutex> g(fLock);
    fStop = true;
  }
  fWake.notify_all();
  if (fThread.joinable()) fThread.join();
  if (fDoneFd >= 0) ::close(fDoneFd);
}

void SessionThread::Start(std::function<void()> job) {
  uint64_t drained;
  // Resets the eventfd's count, so that the previous job's end is not taken for this one's.
  while (::read(fDoneFd, &drained, sizeof drained) > 0) {
  }
  {
    std::lock_guard<std::mutex> g(fLock);
    fJob = std::move(job);
    fHasJob = true;
    fDone = false;
  }
  fWake.notify_all();
}

bool SessionThread::Done() {
  std::lock_guard<std::mutex> g(fLock);
  return fDone;
}

void SessionThread::Loop() {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  // A new thread inherits its creator's signal mask, in which SIGINT may be blocked.
  pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> g(fLock);
      fWake.wait(g, [this] { return fHasJob || fStop; });
      if (fStop && !fHasJob) return;
      job = std::move(fJob);
      fHasJob = false;
    }
    // Run without the lock, so Done() can answer meanwhile.
    job();
    {
      std::lock_guard<std::mutex> g(fLock);
      fDone = true;
    }
    // Signalled after fDone is set, so whoever the descriptor wakes finds Done() true.
    const uint64_t one = 1;
    if (::write(fDoneFd, &one, sizeof one) < 0) {
    }
  }
}

}  // namespace rootlite
