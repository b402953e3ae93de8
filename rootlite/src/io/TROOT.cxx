// TROOT: the top directory gROOT, with the lists of files, canvases and cleanups,
// the class lookup, the line processor and the implicit-MT state.
#include "TROOT.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "TList.h"
#include "io/ImplicitMT.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TROOT, TDirectory, 0)

namespace rootlite {
// Installed by the class table (meta module), so that files do not depend on it.
TClass* (*gClassLookup)(const char* name) = nullptr;
}

namespace {
void ForgetDeletedObject(TObject* obj) { gROOT->RecursiveRemove(obj); }
}  // namespace

TROOT::TROOT(const char* name, const char* title)
    : TDirectory(name, title), fFiles(new TList), fCleanups(new TList), fCanvases(new TList),
      fImplicitMT(std::make_unique<rootlite::ImplicitMT>()) {
  fFiles->SetName("Files");
  fCleanups->SetName("Cleanups");
  fCanvases->SetName("Canvases");
  rootlite::SetObjectDeletedHook(ForgetDeletedObject);
}

struct TROOT::Kept {
  TList *list, *files, *cleanups, *canvases;
  LineProcessor lineProcessor;
  std::unique_ptr<rootlite::ImplicitMT> implicitMT;
  std::string name, title;
};

TROOT::TROOT(Kept&& kept)
    : TDirectory(kept.name.c_str(), kept.title.c_str()), fFiles(kept.files), fCleanups(kept.cleanups),
      fCanvases(kept.canvases), fLineProcessor(std::move(kept.lineProcessor)),
      fImplicitMT(std::move(kept.implicitMT)) {
  delete fList;
  fList = kept.list;
}

TROOT::Kept*& TROOT::PendingKept() {
  static Kept* kept = nullptr;
  return kept;
}

void TROOT::operator delete(void* p) {
  if (Kept* kept = PendingKept(); kept && p == ROOT::GetROOT()) {
    // the same storage holds gROOT again, with everything it held: every pointer to it
    // (gROOT, gDirectory, the directories' mothers) names it as before
    PendingKept() = nullptr;
    new (p) TROOT(std::move(*kept));
    delete kept;
    return;
  }
  ::operator delete(p);
}

TROOT::~TROOT() {
  if (this == ROOT::GetROOT()) {
    // a deletion of gROOT: its members are handed to the TROOT that operator delete puts back
    Error("~TROOT", "gROOT cannot be deleted: it lives as long as the process (nothing was deleted)");
    PendingKept() = new Kept{fList,
                             fFiles,
                             fCleanups,
                             fCanvases,
                             std::move(fLineProcessor),
                             std::move(fImplicitMT),
                             GetName(),
                             GetTitle()};
    fList = fFiles = fCleanups = fCanvases = nullptr;
    return;
  }
  rootlite::SetObjectDeletedHook(nullptr);
  // Canvases first: they leave the list of cleanups when deleted.
  while (fCanvases->GetSize() > 0) {
    TObject* c = fCanvases->Last();
    fCanvases->Remove(c);
    if (c->IsOnHeap()) delete c;
  }
  delete fCanvases;
  fCanvases = nullptr;
  CloseFiles();
  delete fFiles;
  fFiles = nullptr;
  delete fCleanups;
  fCleanups = nullptr;
}

TClass* TROOT::GetClass(const char* name, Bool_t, Bool_t) const {
  return rootlite::gClassLookup ? rootlite::gClassLookup(name) : nullptr;
}

// As ROOT: gROOT's own objects, its files and canvases, then gDirectory's
// objects, keys of the current file included.
TObject* TROOT::FindObject(const char* name) const {
  if (TObject* o = TDirectory::FindObject(name)) return o;
  if (TObject* o = fFiles->FindObject(name)) return o;
  if (TObject* o = fCanvases->FindObject(name)) return o;
  if (gDirectory && gDirectory != this) return gDirectory->Get(name);
  return nullptr;
}

Bool_t TROOT::cd(const char* path) { return TDirectory::cd(path); }

void TROOT::CloseFiles() {
  // Files still open are closed (completed when writable), as ROOT does at exit; those
  // made by `new` are deleted, the others (globals, on the stack) only closed.
  while (fFiles && fFiles->GetSize() > 0) {
    TObject* f = fFiles->Last();
    fFiles->Remove(f);
    if (f->IsOnHeap())
      delete f;
    else
      static_cast<TDirectory*>(f)->Close();
  }
}

void TROOT::RecursiveRemove(TObject* obj) {
  if (!obj || obj == this) return;
  TDirectory::RecursiveRemove(obj);
  if (fFiles) {
    fFiles->Remove(obj);
    for (TObject* f : *fFiles) f->RecursiveRemove(obj);
  }
  if (fCanvases) fCanvases->Remove(obj);
  NotifyDeleted(obj);
}

void TROOT::NotifyDeleted(TObject* obj) {
  if (!fCleanups) return;
  std::vector<TObject*> cl(fCleanups->begin(), fCleanups->end());
  for (TObject* c : cl)
    if (c != obj) c->RecursiveRemove(obj);
}

Int_t TROOT::LoadMacro(const char* filename, Int_t* error, Bool_t check) {
  std::string name = filename ? filename : "";
  if (check) {
    std::string file = name.substr(0, name.find_last_not_of('+') + 1);
    return access(file.c_str(), R_OK) == 0 ? 0 : -1;
  }
  Int_t err = 0;
  ProcessLine((".L " + name).c_str(), &err);
  if (error) *error = err;
  return err ? -1 : 0;
}

Long_t TROOT::Macro(const char* filename, Int_t* error, Bool_t) {
  return ProcessLine((std::string(".x ") + (filename ? filename : "")).c_str(), error);
}

Long_t TROOT::ProcessLine(const char* line, Int_t* error) {
  if (error) *error = 0;
  std::string s = line ? line : "";
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return 0;
  s = s.substr(b);
  if (fLineProcessor) return fLineProcessor(s.c_str(), error);
  if (s.rfind("#include", 0) == 0) return 0;  // a compiled program has its headers
  Error("ProcessLine", "cannot interpret \"%s\": no C++ prompt is loaded", s.c_str());
  if (error) *error = 1;
  return 0;
}

namespace ROOT {
TROOT* GetROOT() {
  static TROOT* root = new TROOT("Rint", "The ROOT of EVERYTHING");
  return root;
}
}  // namespace ROOT

namespace {
// Files still open at the end of the process are closed, completing the writable ones.
struct CloseFilesAtExit {
  ~CloseFilesAtExit() {
    gROOT->CloseFiles();
    // the files' last baskets are written: the pool's threads are joined now, while
    // the process is whole (later users run without it)
    gROOT->GetImplicitMT().Shutdown();
  }
} gCloseFilesAtExit;
}  // namespace
