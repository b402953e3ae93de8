#include "Rootcp.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ROutputFile.h"
#include "TBranch.h"
#include "TDirectoryFile.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "TROOT.h"
#include "TTree.h"

namespace rootlite {

namespace {

const char* kUsage =
    "usage: rootcp [-c SETTING] [-f] SRC DST\n"
    "  Copies every directory, tree and histogram (and every other object, as stored) of SRC\n"
    "  into a new file DST; RNTuples whole, their data at the offsets it has in SRC.\n"
    "  A tree's older cycles that are earlier autosaves of its newest (whose entries are the\n"
    "  newest's first ones, in the same baskets) are not copied; other cycles are.\n"
    "  -c sets DST's compression (100*algorithm+level; default: SRC's; RNTuples keep theirs).\n"
    "  -f replaces an existing DST.\n"
    "  A SRC that was not closed, or is truncated or damaged, is recovered as ROOT recovers it, and\n"
    "  DST is a clean file of what was recovered (the status is 1 when SRC was damaged).\n";

bool IsTreeClass(const std::string& cls) {
  const rootlite::ClassInfo* info = rootlite::FindClassInfo(cls.c_str());
  return info && info->InheritsFrom("TTree");
}

// Whether the branches `a` of one tree name, at every level, the baskets that the branches `b`
// of another name first: the same branches, and each basket of `a` is the one `b` has there.
bool SameFirstBaskets(TObjArray* a, TObjArray* b) {
  if (a->GetEntriesFast() != b->GetEntriesFast()) return false;
  for (Int_t i = 0; i < a->GetEntriesFast(); ++i) {
    auto* x = static_cast<TBranch*>(a->UncheckedAt(i));
    auto* y = static_cast<TBranch*>(b->UncheckedAt(i));
    if (std::strcmp(x->GetName(), y->GetName()) != 0 || x->GetWriteBasket() > y->GetWriteBasket()) return false;
    for (Int_t j = 0; j < x->GetWriteBasket(); ++j)
      if (x->GetBasketSeek()[j] != y->GetBasketSeek()[j] || x->GetBasketEntry()[j] != y->GetBasketEntry()[j])
        return false;
    if (!SameFirstBaskets(x->GetListOfBranches(), y->GetListOfBranches())) return false;
  }
  return true;
}

// The older cycles of trees in `keys` that are earlier autosaves of the newest cycle of their
// name: their baskets are its first ones, so their entries are its first entries. They are
// not copied (copied, they would write those baskets again).
std::set<TKey*> EarlierAutosaves(TDirectoryFile* from, const std::vector<TKey*>& keys) {
  std::map<std::string, TKey*> newest;
  for (TKey* k : keys)
    if (IsTreeClass(k->GetClassName())) {
      TKey*& n = newest[k->GetName()];
      if (!n || k->GetCycle() > n->GetCycle()) n = k;
    }
  std::set<TKey*> earlier;
  ScopedDiagnostics quiet(nullptr, "rootcp");  // a tree that cannot be read is reported when copied
  for (TKey* k : keys) {
    auto it = newest.find(k->GetName());
    if (it == newest.end() || it->second == k || !IsTreeClass(k->GetClassName())) continue;
    auto* older = dynamic_cast<TTree*>(from->Get((std::string(k->GetName()) + ";" + std::to_string(k->GetCycle())).c_str()));
    auto* latest = dynamic_cast<TTree*>(
        from->Get((std::string(k->GetName()) + ";" + std::to_string(it->second->GetCycle())).c_str()));
    if (older && latest && older->GetEntries() <= latest->GetEntries() &&
        SameFirstBaskets(older->GetListOfBranches(), latest->GetListOfBranches()))
      earlier.insert(k);
  }
  return earlier;
}

bool CopyDirectory(TDirectoryFile* from, TDirectoryFile* to, TFile* src, std::ostream& err, const std::string& path) {
  bool ok = true;
  // older cycles first, so that cycle numbers come out as in the source
  std::vector<TKey*> keys;
  for (TObject* k : *from->GetListOfKeys()) keys.push_back(static_cast<TKey*>(k));
  std::stable_sort(keys.begin(), keys.end(), [](TKey* a, TKey* b) {
    return std::strcmp(a->GetName(), b->GetName()) == 0 && a->GetCycle() < b->GetCycle();
  });
  const std::set<TKey*> earlier = EarlierAutosaves(from, keys);
  for (TKey* k : keys) {
    if (earlier.count(k)) continue;
    // after a write error nothing more reaches the copy; the error was reported once
    if (to->GetFile()->TestBit(TFile::kWriteError)) return false;
    std::string cls = k->GetClassName();
    std::string where = path + k->GetName();
    if (cls == "TDirectory" || cls == "TDirectoryFile") {
      auto* sub = dynamic_cast<TDirectoryFile*>(from->Get((std::string(k->GetName()) + ";" + std::to_string(k->GetCycle())).c_str()));
      TDirectory* made = to->mkdir(k->GetName(), k->GetTitle());
      auto* dsub = dynamic_cast<TDirectoryFile*>(made);
      if (!sub || !dsub) {
        err << "rootcp: cannot copy directory " << where << "\n";
        ok = false;
        continue;
      }
      // keep the class the source lists it under (ROOT 5.28 lists TDirectoryFile); the key length
      // stays that of the record, as there
      if (TKey* nk = to->GetKey(k->GetName()); nk && cls != nk->GetClassName()) nk->SetClassName(cls.c_str());
      ok = CopyDirectory(sub, dsub, src, err, where + "/") && ok;
      continue;
    }
    if (!IsTreeClass(cls)) {
      // Everything but trees and directories holds no file offsets (but RNTuple anchors, whose
      // data CopyRNTupleDataFrom put at the offsets they name): copied as stored, it reads the
      // same whatever this library can rewrite. Objects it can read are read first, so that a
      // damaged one is reported rather than copied.
      if (rootlite::FindClassInfo(cls.c_str())) {
        std::unique_ptr<TObject> obj(k->ReadObj());
        if (!obj) {
          err << "rootcp: cannot read " << where << "\n";
          ok = false;
          continue;
        }
        if (from->FindObject(obj.get())) obj.release();  // the directory owns it
      }
      if (!to->CopyKeyAsStored(k)) {
        if (!to->GetFile()->TestBit(TFile::kWriteError))
          err << "rootcp: cannot copy " << where << " (" << cls << ")\n";
        ok = false;
      }
      continue;
    }
    TObject* obj = k->ReadObj();
    auto* t = dynamic_cast<TTree*>(obj);
    if (!t) {
      err << "rootcp: cannot read " << where << "\n";
      ok = false;
      if (obj && !from->FindObject(obj)) delete obj;
      continue;
    }
    TDirectory::TContext ctx(to);
    // every entry the branches hold: CloneTree stops, with a diagnostic, at one it cannot read
    // or copy, and at the end of what the branches hold
    TTree* c = t->CloneTree(-1, "");
    if (!c) {
      err << "rootcp: cannot copy tree " << where << "\n";
      ok = false;
      continue;
    }
    if (c->GetEntries() < t->GetEntries() && !to->GetFile()->TestBit(TFile::kWriteError)) {
      err << "rootcp: " << where << ": " << c->GetEntries() << " of " << t->GetEntries() << " entries copied\n";
      ok = false;
    }
    if (c->FlushBaskets() < 0 || to->WriteTObject(c, k->GetName()) <= 0) {
      if (!to->GetFile()->TestBit(TFile::kWriteError)) err << "rootcp: cannot write tree " << where << "\n";
      ok = false;
    }
    delete c;
  }
  return ok;
}

// Copies SRC into a new DST (replacing one only with `force`); the exit status.
int CopyFile(const std::string& from, const std::string& to, bool force, int compress, std::ostream& err) {
  // a FIFO would block the opening, a device is no ROOT file
  if (std::string problem = ROutputFile::InputProblem(from); !problem.empty()) {
    err << "rootcp: " << from << " " << problem << "\n";
    return 1;
  }
  ScopedDiagnostics diag(&err, "rootcp");
  int status = 0;
  // The copy is written beside DST under a partial name and renamed to DST once complete, so
  // that DST is never a partial copy and an existing one stays until a complete copy replaces
  // it. The file records DST's name, as if written there.
  ROutputFile output(to, "rootcp", {from});
  TFile* src = TFile::Open(from.c_str(), "READ");
  // A source that had to be recovered (see TFile::kRecovered) is copied as recovered: the copy is
  // a clean file of every object recovered. Recovering one that was only not closed is no error;
  // a damaged or truncated one was reported as an error, and the status stays 1 after the copy.
  const size_t openErrors = diag.Errors().size();
  std::string refused;
  if (!src) {
    status = 1;
  } else if (!force && ::access(to.c_str(), F_OK) == 0) {
    err << "rootcp: " << to << " exists already (use -f to replace it)\n";
    status = 1;
  } else if (TFile* dst = output.Create(src->GetTitle(), compress >= 0 ? compress : src->GetCompressionSettings(),
                                        refused);
             !dst) {
    err << "rootcp: " << to << " " << refused << "\n";
    status = 1;
  } else {
    // An RNTuple's data lies outside any key, at offsets its anchor and footer name: it goes
    // to the same offsets here, before anything else takes up room.
    if (!dst->IsOpen() || dst->CopyRNTupleDataFrom(src) < 0 || !CopyDirectory(src, dst, src, err, ""))
      status = 1;
    // Objects and branches copied as stored, and objects nested in them (the stats box in a
    // histogram's functions, the elements of a collection), use the source's classes: the copy
    // describes every class the source describes, keeping its own descriptions of the classes
    // it rewrites.
    if (dst->IsOpen()) dst->CopyStreamerInfosFrom(src);
    dst->Close();
    // the library's diagnostic said what failed; this line says what it means for the copy
    if (dst->TestBit(TFile::kWriteError)) {
      err << "rootcp: output " << to << ": " << std::strerror(dst->GetWriteErrno()) << "\n";
      status = 1;
    }
    delete dst;
    if (diag.Errors().size() > openErrors) status = 1;  // an error on the way: the copy is not faithful
    // otherwise the partial file is removed when `output` goes
    if (status == 0 && !output.Commit(refused)) {
      err << "rootcp: " << to << " " << refused << "\n";
      status = 1;
    }
    if (status == 0 && openErrors > 0)
      err << "rootcp: " << from << " is damaged; " << to << " holds what was recovered from it\n";
  }
  delete src;
  if (diag.HasErrors()) status = 1;
  return status;
}

}  // namespace

int RunRootcp(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  int compress = -1;
  bool force = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      out << kUsage;
      return 0;
    } else if (a == "-f") {
      force = true;
    } else if (a == "-c" || a == "--compress") {
      char* end = nullptr;
      if (i + 1 < argc) compress = static_cast<int>(std::strtol(argv[++i], &end, 10));
      if (!end || *end || compress < 0) {
        err << "rootcp: " << a << " needs a compression setting\n" << kUsage;
        return 2;
      }
    } else if (!a.empty() && a[0] == '-') {
      err << "rootcp: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    err << "rootcp: give a source and a destination file\n" << kUsage;
    return 2;
  }
  return CopyFile(files[0], files[1], force, compress, err);
}

}  // namespace rootlite
