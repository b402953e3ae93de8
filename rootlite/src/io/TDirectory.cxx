/*
 * Keeps a tree of named objects in memory and one current directory for the process. Each
 * directory holds its objects, subdirectories included, in fList and points up through fMother;
 * path lookups walk that tree one component at a time. Write makes a directory current and calls
 * Write on its objects, and the hook installed at the end sends an object's write to WriteTObject
 * of the current directory. The WriteTObject here only reports an error, since a plain directory
 * has no file.
 */
#include "TDirectory.h"

#include <cstdio>
#include <cstring>
#include <string>


#include "TFile.h"
#include "TROOT.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TDirectory, TNamed, 5)

TDirectory*& TDirectory::CurrentDirectory() {
  static TDirectory* current = nullptr;
  // A null pointer is replaced on the next access, so callers get the ROOT directory when nothing
  // else is current.
  if (!current) current = ROOT::GetROOT();
  return current;
}

TDirectory::TDirectory() : fList(new TList) {}

TDirectory::TDirectory(const char* name, const char* title, Option_t*, TDirectory* mother)
    : TNamed(name, title), fList(new TList), fMother(mother) {}

TDirectory::~TDirectory() {
  // The current directory moves off this one before anything is destroyed, so it is not left
  // pointing at a dead object. A directory that is its own mother falls back to gROOT.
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
  // Walks the copy, because Remove changes fList during the loop.
  for (TObject* o : items)
    if (!o->IsOnHeap()) {
      fList->Remove(o);
      o->RecursiveRemove(this);
    }
  // The loop has taken out what is not on the heap, so Delete meets only objects made with new.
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
    // The replaced object leaves the list but is not deleted; whoever still holds it must free it.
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

// Splits at the last semicolon: "h;3" gives name "h" and cycle 3. "h", "h;", "h;*", "h;x" and
// "h;40000" all give "h" with kLatestCycle, the last because a cycle must stay below 32768.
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

// Depth first: this directory's own list wins, then each subdirectory is searched in list order.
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
    // Cut from the original string so that the cycle survives: for "a/h;2" the directory is "a"
    // and the rest "h;2". The slash index fits both strings, since decoding only shortens the
    // tail.
    std::string rest = std::string(namecycle).substr(slash + 1);
    return d ? d->Get(rest.c_str()) : nullptr;
  }
  // The cycle plays no part in this lookup: "h;3" finds the same object as "h".
  return FindObject(name.c_str());
}

TObject* TDirectory::GetObjectChecked(const char* namecycle, const char* classname) {
  TObject* o = Get(namecycle);
  if (!o) return nullptr;
  return o->InheritsFrom(classname) ? o : nullptr;
}

// Resolves one step and recurses on the remainder: "a/b" looks up "a" here, then "b" in the
// directory found. An empty path or "." ends at this directory.
TDirectory* TDirectory::GetDirectory(const char* apath, Bool_t printError, const char* funcname) {
  std::string path = apath ? apath : "";
  if (path.empty() || path == ".") return this;
  auto colon = path.find(':');
  if (colon != std::string::npos) {
    // "f.root:/a" splits into file "f.root" and path "/a". This directory's own file is tried
    // first, then the list of open files, then gROOT by name.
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
    // The climb stops below gROOT, at the file's top directory; a directory without a file starts
    // from gROOT instead.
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
    // An object that is not a directory gives null here and is reported like a missing name.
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
  // An existing directory of that name is returned as it is; any other object with the name makes
  // the result null.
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
  // The cast selects the const overload; without it this function would call itself without end.
  return static_cast<const TDirectory*>(this)->Write(name, opt, bufsize);
}

Int_t TDirectory::Write(const char*, Int_t opt, Int_t bufsize) const {
  if (!IsWritable() || !fList) return 0;
  // each object into this directory (objects write into the current one), each
  // subdirectory's into itself; the current directory is restored
  TContext here(const_cast<TDirectory*>(this));
  Int_t nbytes = 0;
  // Copied first, so that an object's Write may change fList without upsetting the loop.
  std::vector<TObject*> objs(fList->begin(), fList->end());
  for (TObject* o : objs) nbytes += o->Write(nullptr, opt, bufsize);
  return nbytes;
}

std::string TDirectory::GetPathString() const {
  // The top of the tree gives "f.root:/", so a directory a in it becomes "f.root:/a" and b below
  // that "f.root:/a/b"; the slash is added only where none ends the parent's path.
  if (!fMother || fMother == this) return std::string(GetName()) + ":/";
  std::string p = fMother->GetPathString();
  if (!p.empty() && p.back() != '/') p += '/';
  return p + GetName();
}

const char* TDirectory::GetPath() const {
  // The returned pointer refers to this member and holds only until the next GetPath on the same
  // directory.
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
  // A null argument leaves the current directory alone, yet the destructor still restores the one
  // saved here.
  if (newCurrent) gDirectory = newCurrent;
}

TDirectory::TContext::~TContext() { gDirectory = fPrevious ? fPrevious : gROOT; }

namespace {
Int_t WriteToCurrentDirectory(const TObject* obj, const char* name, Int_t option, Int_t bufsize) {
  TDirectory* d = gDirectory;
  if (!d) return 0;
  const char* opt = "";
  // Only the kOverwrite bit is passed on; other option bits have no effect.
  if (option & TObject::kOverwrite) opt = "overwrite";
  return d->WriteTObject(obj, name, opt, bufsize);
}
// Constructing the static object below registers the function during static initialisation, with
// no explicit call needed.
struct InstallWriteHook {
  InstallWriteHook() { rootlite::SetWriteHook(WriteToCurrentDirectory); }
} gInstallWriteHook;
}  // namespace
