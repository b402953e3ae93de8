/*
 * Measures elapsed time and the CPU time of the process, and adds up the totals over several
 * intervals. Start notes both clocks, Stop adds the time since then, and fState decides whether a
 * call counts. RealTime and CpuTime stop a running watch before they answer, whereas Print shows
 * the totals as they stand.
 */
#include "TStopwatch.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

Double_t TStopwatch::GetRealTime() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Double_t TStopwatch::GetCPUTime() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void TStopwatch::Start(Bool_t reset) {
  if (reset) {
    fState = kUndefined;
    fTotalCpuTime = 0;
    fTotalRealTime = 0;
    fCounter = 0;
  }
  // Starting a running watch without reset keeps the earlier start times, so no time is lost.
  if (fState != kRunning) {
    fStartRealTime = GetRealTime();
    fStartCpuTime = GetCPUTime();
  }
  fState = kRunning;
  ++fCounter;
}

void TStopwatch::Stop() {
  fStopRealTime = GetRealTime();
  fStopCpuTime = GetCPUTime();
  if (fState == kRunning) {
    fTotalCpuTime += fStopCpuTime - fStartCpuTime;
    fTotalRealTime += fStopRealTime - fStartRealTime;
  }
  fState = kStopped;
}

void TStopwatch::Continue() {
  if (fState == kUndefined) return;  // as ROOT: never started
  // Takes the last interval back out, since the next Stop adds it again from the old start.
  // Started at 10 and stopped at 13, then continued and stopped at 20, the total is 10, pause
  // included.
  if (fState == kStopped) {
    fTotalCpuTime -= fStopCpuTime - fStartCpuTime;
    fTotalRealTime -= fStopRealTime - fStartRealTime;
  }
  fState = kRunning;
}

Double_t TStopwatch::RealTime() {
  if (fState != kUndefined && fState == kRunning) Stop();
  return fTotalRealTime;
}

Double_t TStopwatch::CpuTime() {
  if (fState != kUndefined && fState == kRunning) Stop();
  return fTotalCpuTime;
}

void TStopwatch::Print(Option_t* option) const {
  Double_t realt = fTotalRealTime;
  Double_t cput = fTotalCpuTime;
  Int_t hours = Int_t(realt / 3600);
  realt -= hours * 3600;
  Int_t min = Int_t(realt / 60);
  realt -= min * 60;
  Int_t sec = Int_t(realt);
  if (realt < 0) realt = 0;
  if (cput < 0) cput = 0;
  const char* opt = option ? option : "";
  if (opt[0] == 'm') {
    std::printf("Real time %d:%02d:%06.3f, CP time %.3f\n", hours, min, realt, cput);
  } else if (opt[0] == 'u') {
    std::printf("Real time %d:%02d:%09.6f, CP time %.3f\n", hours, min, realt, cput);
  } else {
    std::printf("Real time %d:%02d:%02d, CP time %.3f\n", hours, min, sec, cput);
  }
}
