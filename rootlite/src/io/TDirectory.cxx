#include "TDirectory.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <unistd.h>

#include "TFile.h"
#include "TROOT.h"
#include "io/ImplicitMT.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TDirectory, TNamed, 5)

TDirectory*& TDirectory::CurrentDirectory() {
  static TDirectory* current = nullptr;
  if (!current) current = ROOT::GetROOT();
  return current;
}

TDirectory::TDirectory() : fList(new TList) {}

TDirectory::TDirectory(const char* name, const char* title, Option_t*, TDirectory* mother)
    : TNamed(name, title), fList(new TList), fMother(mother) {}

TDirectory::~TDirectory() {
  if (gDirectory == this) gDirectory = fMother && fMother != this ? fMother : gROOT;
  if (fMother && fMother != this) fMother->Remove(this);
  if (fList) {
    DeleteOwned();
    delete fList;
    fList = nullptr;
  }
}

void TDirectory::DeleteOwned() {
  if (!fList) return;
  // Objects that `new` did not make are only released: they forget this directory
  // (what a histogram or tree does in RecursiveRemove) and stay valid until their
  // scope ends.
  std::vector<TObject*> items(fList->begin(), fList->end());
  for (TObject* o : items)
    if (!o->IsOnHeap()) {
      fList->Remove(o);
      o->RecursiveRemove(this);
    }
  fList->Delete();
}

Bool_t TDirectory::cd(const char* path) {
  if (!path || !*path) {
    gDirectory = this;
    return kTRUE;
  }
  TDirectory* d = GetDirectory(path, kTRUE, "cd");
  if (!d) return kFALSE;
  gDirectory = d;
  return kTRUE;
}

void TDirectory::Append(TObject* obj, Bool_t replace) {
  if (!obj || !fList) return;
  if (replace) {
    TObject* old = fList->FindObject(obj->GetName());
    if (old && old != obj) {
      Warning("Append", "Replacing existing %s: %s (Potential memory leak).", obj->ClassName(), obj->GetName());
      fList->Remove(old);
    }
  }
  if (!fList->FindObject(obj)) fList->Add(obj);
  // it leaves the list when destroyed first
  obj->SetBit(kMustCleanup);
}

TObject* TDirectory::Remove(TObject* obj) { return fList ? fList->Remove(obj) : nullptr; }

void TDirectory::Clear(Option_t*) {
  if (fList) fList->Clear();
}

void TDirectory::Delete(const char*) { DeleteOwned(); }

void TDirectory::DecodeNameCycle(const char* namecycle, std::string& name, Short_t& cycle) {
  cycle = rootlite::kLatestCycle;
  name = namecycle ? namecycle : "";
  auto semi = name.rfind(';');
  if (semi == std::string::npos) return;
  std::string c = name.substr(semi + 1);
  name.resize(semi);
  if (c.empty() || c == "*") return;
  char* end = nullptr;
  long v = std::strtol(c.c_str(), &end, 10);
  if (end && *end == 0 && v >= 0 && v < 32768) cycle = static_cast<Short_t>(v);
}

TObject* TDirectory::FindObject(const char* name) const { return fList ? fList->FindObject(name) : nullptr; }
TObject* TDirectory::FindObject(const TObject* obj) const { return fList ? fList->FindObject(obj) : nullptr; }

TObject* TDirectory::FindObjectAny(const char* name) const {
  if (TObject* o = FindObject(name)) return o;
  if (!fList) return nullptr;
  for (TObject* o : *fList)
    if (auto* d = dynamic_cast<TDirectory*>(o))
      if (TObject* r = d->FindObjectAny(name)) return r;
  return nullptr;
}

TObject* TDirectory::Get(const char* namecycle) {
  std::string name;
  Short_t cycle;
  DecodeNameCycle(namecycle, name, cycle);
  auto slash = name.rfind('/');
  if (slash != std::string::npos) {
    TDirectory* d = GetDirectory(name.substr(0, slash).c_str());
    std::string rest = std::string(namecycle).substr(slash + 1);
    return d ? d->Get(rest.c_str()) : nullptr;
  }
  return FindObject(name.c_str());
}

TObject* TDirectory::GetObjectChecked(const char* namecycle, const char* classname) {
  TObject* o = Get(namecycle);
  if (!o) return nullptr;
  return o->InheritsFrom(classname) ? o : nullptr;
}

TDirectory* TDirectory::GetDirectory(const char* apath, Bool_t printError, const char* funcname) {
  std::string path = apath ? apath : "";
  if (path.empty() || path == ".") return this;
  auto colon = path.find(':');
  if (colon != std::string::npos) {
    std::string fname = path.substr(0, colon);
    std::string rest = path.substr(colon + 1);
    TDirectory* f = nullptr;
    TFile* own = GetFile();
    if (own && fname == own->GetName()) f = own;
    if (!f) f = static_cast<TDirectory*>(gROOT->GetListOfFiles()->FindObject(fname.c_str()));
    if (!f && fname == gROOT->GetName()) f = gROOT;
    if (!f) {
      if (printError) Error(funcname, "No such file %s", fname.c_str());
      return nullptr;
    }
    return rest.empty() ? f : f->GetDirectory(rest.c_str(), printError, funcname);
  }
  if (path[0] == '/') {
    TDirectory* top = this;
    while (top->GetMother() && top->GetMother() != top && top->GetMother() != gROOT) top = top->GetMother();
    if (!GetFile()) top = gROOT;
    std::string rest = path.substr(1);
    return rest.empty() ? top : top->GetDirectory(rest.c_str(), printError, funcname);
  }
  auto slash = path.find('/');
  std::string first = path.substr(0, slash);
  std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
  TDirectory* next = nullptr;
  if (first == "..") {
    next = fMother ? fMother : this;
  } else {
    TObject* o = Get(first.c_str());
    next = dynamic_cast<TDirectory*>(o);
  }
  if (!next) {
    if (printError) Error(funcname, "Unknown directory %s", first.c_str());
    return nullptr;
  }
  return rest.empty() ? next : next->GetDirectory(rest.c_str(), printError, funcname);
}

TDirectory* TDirectory::mkdir(const char* name, const char* title) {
  if (!name || !*name) return nullptr;
  if (TObject* o = FindObject(name)) return dynamic_cast<TDirectory*>(o);
  auto* d = new TDirectory(name, title && *title ? title : name, "", this);
  Append(d);
  return d;
}

void TDirectory::Close(Option_t*) {
  if (gDirectory == this) gDirectory = fMother ? fMother : gROOT;
  DeleteOwned();
}

Int_t TDirectory::WriteTObject(const TObject* obj, const char*, Option_t*, Int_t) {
  Error("WriteTObject",
        "The current directory (%s) is not associated with a file. The object (%s) has not been written.",
        GetName(), obj ? obj->GetName() : "");
  return 0;
}

Int_t TDirectory::Write(const char* name, Int_t opt, Int_t bufsize) {
  return static_cast<const TDirectory*>(this)->Write(name, opt, bufsize);
}

Int_t TDirectory::Write(const char*, Int_t opt, Int_t bufsize) const {
  if (!IsWritable() || !fList) return 0;
  // each object into this directory (objects write into the current one), each
  // subdirectory's into itself; the current directory is restored
  TContext here(const_cast<TDirectory*>(this));
  Int_t nbytes = 0;
  std::vector<TObject*> objs(fList->begin(), fList->end());
  for (TObject* o : objs) nbytes += o->Write(nullptr, opt, bufsize);
  return nbytes;
}

std::string TDirectory::GetPathString() const {
  if (!fMother || fMother == this) return std::string(GetName()) + ":/";
  std::string p = fMother->GetPathString();
  if (!p.empty() && p.back() != '/') p += '/';
  return p + GetName();
}

const char* TDirectory::GetPath() const {
  fPathBuffer = GetPathString();
  return fPathBuffer.c_str();
}

void TDirectory::ls(Option_t* option) const {
  std::printf("%s*\t\t%s\t%s\n", ClassName(), GetName(), GetTitle());
  if (fList)
    for (TObject* o : *fList) o->ls(option);
}

void TDirectory::RecursiveRemove(TObject* obj) {
  if (!fList || obj == this) return;
  fList->Remove(obj);
  for (TObject* o : *fList)
    if (auto* d = dynamic_cast<TDirectory*>(o)) d->RecursiveRemove(obj);
}

TDirectory::TContext::TContext(TDirectory* newCurrent) : fPrevious(gDirectory) {
  if (newCurrent) gDirectory = newCurrent;
}

TDirectory::TContext::~TContext() { gDirectory = fPrevious ? fPrevious : gROOT; }

// TROOT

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
  Error("ProcessLine", "cannot interpret \"%s\": no command shell is loaded", s.c_str());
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

Int_t WriteToCurrentDirectory(const TObject* obj, const char* name, Int_t option, Int_t bufsize) {
  TDirectory* d = gDirectory;
  if (!d) return 0;
  const char* opt = "";
  if (option & TObject::kOverwrite) opt = "overwrite";
  return d->WriteTObject(obj, name, opt, bufsize);
}
struct InstallWriteHook {
  InstallWriteHook() { rootlite::SetWriteHook(WriteToCurrentDirectory); }
} gInstallWriteHook;
}  // namespace
