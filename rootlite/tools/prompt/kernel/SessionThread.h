// rootlite::SessionThread: the one thread that runs the notebook's code (the interpreter
// and everything typed into it), while the kernel's thread keeps sending its output.
// It is the only thread of the process with SIGINT unblocked, so that the notebook's
// interrupt (SIGINT to the process) stops the code that runs there.
#ifndef ROOTLITE_KERNEL_SESSIONTHREAD_H
#define ROOTLITE_KERNEL_SESSIONTHREAD_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace rootlite {

class SessionThread {
 public:
  SessionThread();
  SessionThread(const SessionThread&) = delete;
  SessionThread& operator=(const SessionThread&) = delete;
  // Ends the thread after the job it runs.
  ~SessionThread();

  // Hands `job` to the thread and returns at once; Done() turns true, and DoneFd() readable,
  // when it has run. One job at a time.
  void Start(std::function<void()> job);
  bool Done();
  // An eventfd that is readable from the end of a job until the next Start.
  int DoneFd() const { return fDoneFd; }

 private:
  void Loop();
  std::mutex fLock;
  std::condition_variable fWake;
  std::function<void()> fJob;
  bool fHasJob = false, fDone = true, fStop = false;
  int fDoneFd = -1;
  std::thread fThread;
};

}  // namespace rootlite

#endif
