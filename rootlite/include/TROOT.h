// TROOT: the process's top directory and its lists (open files, cleanups).
#ifndef ROOTLITE_TROOT_H
#define ROOTLITE_TROOT_H

#include <functional>
#include <memory>
#include <string>

#include "TDirectory.h"

class TClass;
namespace rootlite {
class ImplicitMT;
}

class TROOT : public TDirectory {
  RL_CLASS_DECL(TROOT)
 public:
  TROOT(const char* name, const char* title);
  ~TROOT() override;
  // gROOT lives as long as the process: deleting it (`delete gROOT`, or `delete gDirectory`
  // while gROOT is the current directory) is refused with an error, and gROOT stays as it
  // was, with its files, objects and settings. Other TROOT objects are deleted as usual.
  static void operator delete(void* p);

  // Files open in this process, in opening order.
  TSeqCollection* GetListOfFiles() const { return fFiles; }
  // Objects told (RecursiveRemove) when a file, tree or histogram is deleted.
  TSeqCollection* GetListOfCleanups() const { return fCleanups; }
  // Canvases alive in this process (TCanvas adds and removes itself); they own what
  // the default canvas of TH1::Draw would otherwise leave unowned.
  TSeqCollection* GetListOfCanvases() const { return fCanvases; }
  TClass* GetClass(const char* name, Bool_t load = kTRUE, Bool_t silent = kFALSE) const;
  TObject* FindObject(const char* name) const;

  // Interprets one line with the installed line processor (the prompt
  // installs its interpreter). Without one, "#include <...>" is accepted and
  // does nothing; other lines are an error. Returns the line's value (0 when it
  // has none); *error is 0 on success.
  Long_t ProcessLine(const char* line, Int_t* error = nullptr);
  // ".L filename" (with + or ++: compiled by ACLiC) through ProcessLine: 0, or
  // -1 when it failed; with check, only whether the file exists.
  Int_t LoadMacro(const char* filename, Int_t* error = nullptr, Bool_t check = kFALSE);
  // ".x filename(args)" through ProcessLine: the macro's value.
  Long_t Macro(const char* filename, Int_t* error = nullptr, Bool_t padUpdate = kTRUE);
  using LineProcessor = std::function<Long_t(const char* line, Int_t* error)>;
  void SetLineProcessor(LineProcessor p) { fLineProcessor = std::move(p); }

  Bool_t cd(const char* path = nullptr) override;
  // rootlite has no windows: every session is batch, whatever SetBatch was told.
  Bool_t IsBatch() const { return kTRUE; }
  void SetBatch(Bool_t = kTRUE) {}
  // The ROOT release whose file layouts rootlite writes (the version files record).
  const char* GetVersion() const { return "5.34/36"; }
  Int_t GetVersionInt() const { return 53436; }
  Int_t GetVersionCode() const { return (5 << 16) + (34 << 8) + 36; }
  // Informs the cleanup list that obj is about to go away.
  void NotifyDeleted(TObject* obj);
  // obj is going away: it leaves gROOT's lists and every directory in memory, and the
  // cleanups are told. ~TObject calls it for objects with kMustCleanup set.
  void RecursiveRemove(TObject* obj) override;
  // Closes every open file; deletes those made by `new` (what happens at exit).
  void CloseFiles();
  // rootlite internals: the state behind ROOT::EnableImplicitMT.
  rootlite::ImplicitMT& GetImplicitMT() { return *fImplicitMT; }

 private:
  // What a refused deletion of gROOT keeps, to be put back where it was.
  struct Kept;
  explicit TROOT(Kept&& kept);
  static Kept*& PendingKept();

  TList* fFiles;
  TList* fCleanups;
  TList* fCanvases;
  LineProcessor fLineProcessor;
  std::unique_ptr<rootlite::ImplicitMT> fImplicitMT;
};

namespace ROOT {
TROOT* GetROOT();
// Implicit multithreading: the library decompresses and compresses baskets on a
// pool of threads while the program's own logic stays on its thread; files and
// results are the same as without it. numthreads 0 means every CPU the process
// may use (its affinity mask and cgroup CPU quota); larger requests are capped
// there, and the environment variable ROOT_MAX_THREADS caps it further. The pool
// is created on first use; one per process.
void EnableImplicitMT(UInt_t numthreads = 0);
void DisableImplicitMT();
Bool_t IsImplicitMTEnabled();
// The pool's size (threads in all, the caller's included); 0 when implicit MT is off.
UInt_t GetThreadPoolSize();
}
#define gROOT (ROOT::GetROOT())

#endif
