// TStopwatch: real (wall-clock) and CPU time of a stretch of code, as ROOT's.
// The watch starts when constructed; RealTime() and CpuTime() stop it.
#ifndef ROOTLITE_TSTOPWATCH_H
#define ROOTLITE_TSTOPWATCH_H

#include "RtypesCore.h"

class TStopwatch {
 public:
  TStopwatch() { Start(); }

  // Starts timing; with reset, the accumulated times are zeroed first.
  void Start(Bool_t reset = kTRUE);
  void Stop();
  // Resumes timing without zeroing.
  void Continue();
  void Reset() { ResetCpuTime(); ResetRealTime(); }
  void ResetCpuTime(Double_t time = 0) { Stop(); fTotalCpuTime = time; }
  void ResetRealTime(Double_t time = 0) { Stop(); fTotalRealTime = time; }
  // Seconds accumulated over all Start/Stop intervals (stops a running watch).
  Double_t RealTime();
  Double_t CpuTime();
  Int_t Counter() const { return fCounter; }
  // "Real time 0:00:01, CP time 0.990" (option "m" for milliseconds, "u" for microseconds).
  void Print(Option_t* option = "") const;

 private:
  static Double_t GetRealTime();
  static Double_t GetCPUTime();
  enum EState { kUndefined, kStopped, kRunning };
  Double_t fStartRealTime = 0;
  Double_t fStopRealTime = 0;
  Double_t fStartCpuTime = 0;
  Double_t fStopCpuTime = 0;
  Double_t fTotalCpuTime = 0;
  Double_t fTotalRealTime = 0;
  EState fState = kUndefined;
  Int_t fCounter = 0;
};

#endif
