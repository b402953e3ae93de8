#include "Rootcp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ObjectPath.h"
#include "ROptionParser.h"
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

const char* kSynopsis = "[-c SETTING] [--recreate] [--replace] [-r] SOURCE[:PATH]... DEST[:PATH]";
const char* kDescription =
    "Copies objects of ROOT files into another, as ROOT's rootcp. PATH names objects and directories\n"
    "in a file, each level a shell pattern (* ? [...]) or name;cycle: run.root:h* copies every object\n"
    "whose name begins with h; the newest cycle of each is copied, into DEST:PATH when given (an\n"
    "existing directory, or the new name of a single object), else at the path it has in SOURCE.\n"
    "An existing DEST is updated (an object already there gets a new cycle; --replace deletes its\n"
    "cycles first) unless --recreate; the update is written beside DEST and renamed over it once\n"
    "complete, so DEST is either as it was or wholly updated (as it was after any error).\n"
    "rootcp SOURCE DEST with a new DEST (or --recreate) copies the whole file as stored: every\n"
    "directory, cycle and object, RNTuples with their data at the offsets they have in SOURCE (a\n"
    "tree's older cycles that are earlier autosaves of its newest, in the same baskets, excepted).\n"
    "A SOURCE that was not closed, or is truncated or damaged, is recovered as ROOT recovers it;\n"
    "the copy then holds what was recovered (status 1 when SOURCE was damaged).";
const char* kEpilog =
    "Examples:\n"
    "  rootcp run.root copy.root                   the whole file\n"
    "  rootcp run.root:hWidthNoise one.root        one histogram, into one.root (made or updated)\n"
    "  rootcp a.root:h* b.root:h2 sum.root:hists   objects of two files into the directory hists\n"
    "  rootcp -r run.root:noise other.root         a directory with everything below it\n"
    "  rootcp -c 505 run.root small.root           the whole file, recompressed (ZSTD level 5)";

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
    if (k->IsFolder()) {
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

// The destination of the object copy: the file (a copy of DEST beside it, or a new file) and
// where in it the objects go.
struct Destination {
  TFile* file = nullptr;
  std::string name;          // DEST as given
  std::string path;          // DEST:PATH's PATH
  bool newObject = false;    // PATH names no existing directory: the single object's new name
};

struct ObjectCopier {
  std::ostream& err;
  bool recursive, replace;
  bool ok = true;

  void Fail(const std::string& message) {
    err << "rootcp: " << message << "\n";
    ok = false;
  }

  // The directory at `path` of the destination, made (with its parents) where missing.
  TDirectoryFile* MakeDirs(TFile* f, const std::string& path) {
    TDirectoryFile* d = f;
    for (const std::string& level : PathLevels(path)) {
      TKey* k = d->GetKey(level.c_str());
      if (k && !k->IsFolder()) {
        Fail(std::string(f->GetName()) + ": " + level + " is a " + k->GetClassName() + ", not a directory");
        return nullptr;
      }
      auto* sub = dynamic_cast<TDirectoryFile*>(k ? d->Get(level.c_str()) : d->mkdir(level.c_str()));
      if (!sub) {
        Fail("cannot make directory " + path + " in the destination");
        return nullptr;
      }
      d = sub;
    }
    return d;
  }

  // Copies the object of `key` into `to` under `name` (a new cycle there; the old cycles
  // deleted first with --replace). A directory goes with everything below it.
  void Copy(TKey* key, TDirectoryFile* to, const std::string& name, const std::string& where, bool whole) {
    if (to->GetFile()->TestBit(TFile::kWriteError)) {
      ok = false;
      return;
    }
    const std::string cls = key->GetClassName();
    TDirectoryFile* from = dynamic_cast<TDirectoryFile*>(key->GetMotherDir());
    if (key->IsFolder()) {
      if (!recursive && !whole) {
        Fail("directory " + where + " not copied (-r copies directories with their contents)");
        return;
      }
      auto* sub = from ? dynamic_cast<TDirectoryFile*>(from->Get((std::string(key->GetName()) + ";" +
                                                                   std::to_string(key->GetCycle())).c_str()))
                       : nullptr;
      TKey* existing = to->GetKey(name.c_str());
      if (existing && !existing->IsFolder()) {
        Fail("cannot put directory " + where + " over the " + existing->GetClassName() + " " + name);
        return;
      }
      auto* dsub = dynamic_cast<TDirectoryFile*>(existing ? to->Get(name.c_str()) : to->mkdir(name.c_str(), key->GetTitle()));
      if (!sub || !dsub) {
        Fail("cannot copy directory " + where);
        return;
      }
      for (TKey* k : NewestCycles(sub)) Copy(k, dsub, k->GetName(), where + "/" + k->GetName(), whole);
      return;
    }
    if (cls == "ROOT::RNTuple" || cls == "ROOT::Experimental::RNTuple") {
      Fail("RNTuple " + where + ": copied with whole files only (rootcp SOURCE DEST, to a new DEST)");
      return;
    }
    if (replace && to->GetKey(name.c_str())) to->Delete((name + ";*").c_str());
    if (IsTreeClass(cls)) {
      auto* t = dynamic_cast<TTree*>(key->ReadObj());
      if (!t) {
        Fail("cannot read " + where);
        return;
      }
      TDirectory::TContext ctx(to);
      TTree* c = t->CloneTree(-1, "");
      if (!c) {
        Fail("cannot copy tree " + where);
        return;
      }
      if (c->GetEntries() < t->GetEntries())
        Fail(where + ": " + std::to_string(c->GetEntries()) + " of " + std::to_string(t->GetEntries()) + " entries copied");
      if (c->FlushBaskets() < 0 || to->WriteTObject(c, name.c_str()) <= 0) Fail("cannot write tree " + where);
      delete c;
      return;
    }
    if (name == key->GetName()) {
      // as stored, as the whole copy does; an object this library reads is read first, so that
      // a damaged one is reported rather than copied
      if (FindClassInfo(cls.c_str())) {
        std::unique_ptr<TObject> obj(key->ReadObj());
        if (!obj) return Fail("cannot read " + where);
        if (from && from->FindObject(obj.get())) obj.release();  // the directory owns it
      }
      if (!to->CopyKeyAsStored(key)) Fail("cannot copy " + where + " (" + cls + ")");
      return;
    }
    // under another name: the object itself is renamed, as ROOT's rootcp does
    TObject* obj = FindClassInfo(cls.c_str()) ? key->ReadObj() : nullptr;
    if (!obj) return Fail("cannot copy " + where + " under another name (" + cls + ")");
    if (auto* named = dynamic_cast<TNamed*>(obj)) named->SetName(name.c_str());
    if (to->WriteTObject(obj, name.c_str()) <= 0) Fail("cannot write " + where);
    if (!from || !from->FindObject(obj)) delete obj;
  }

  // The newest cycle of each name of `dir`, in the order of the keys list.
  static std::vector<TKey*> NewestCycles(TDirectoryFile* dir) {
    std::vector<TKey*> keys;
    for (TObject* o : *dir->GetListOfKeys()) {
      auto* k = static_cast<TKey*>(o);
      if (dir->GetKey(k->GetName()) == k) keys.push_back(k);
    }
    return keys;
  }
};

// What SOURCE:PATH names: the newest cycle of each match (every level a pattern), with its path.
struct Match {
  TKey* key;
  std::string path;
};

std::vector<Match> Select(TFile* f, const std::string& path, std::string& missing) {
  std::vector<std::pair<TDirectoryFile*, std::string>> level{{f, ""}};
  std::vector<Match> found;
  const std::vector<std::string> levels = PathLevels(path);
  if (levels.empty())  // the whole file: what its top directory holds
    for (TKey* k : ObjectCopier::NewestCycles(f)) found.push_back({k, k->GetName()});
  for (size_t depth = 0; depth < levels.size(); ++depth) {
    std::vector<std::pair<TDirectoryFile*, std::string>> next;
    found.clear();
    for (auto& [dir, at] : level)
      for (TKey* k : ObjectCopier::NewestCycles(dir)) {
        // name;cycle selects that cycle, whatever the newest
        TKey* key = k;
        if (levels[depth].find(';') != std::string::npos) {
          key = nullptr;
          for (TObject* o : *dir->GetListOfKeys())
            if (std::strcmp(o->GetName(), k->GetName()) == 0 && MatchesLevel(static_cast<TKey*>(o), levels[depth]))
              key = static_cast<TKey*>(o);
        }
        if (!key || !MatchesLevel(key, levels[depth])) continue;
        std::string p = at.empty() ? key->GetName() : at + "/" + key->GetName();
        found.push_back({key, p});
        if (key->IsFolder())
          if (auto* sub = dynamic_cast<TDirectoryFile*>(dir->Get((std::string(key->GetName()) + ";" +
                                                                  std::to_string(key->GetCycle())).c_str())))
            next.emplace_back(sub, p);
      }
    if (found.empty()) {
      for (size_t i = 0; i <= depth; ++i) missing += (i ? "/" : "") + levels[i];
      return {};
    }
    level = std::move(next);
  }
  return found;
}

}  // namespace

int RunRootcp(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  ROptionParser p("rootcp", kSynopsis, kDescription);
  long long compress = -1;
  bool recreate = false, force = false, replace = false, recursive = false;
  p.Integer('c', "compress", "SETTING", &compress, 0, 509,
            "the destination's compression, 100*algorithm+level (a new destination only;\n"
            "default: the first source's)");
  p.Flag(0, "recreate", &recreate, "make the destination anew, dropping what it held");
  p.Flag('f', "force", &force, "the same as --recreate");
  p.Flag(0, "replace", &replace, "delete the cycles of an object the destination has before copying");
  p.Flag('r', "recursive", &recursive, "copy directories with everything below them");
  p.Epilog(kEpilog);
  std::vector<std::string> args;
  if (int status = p.Parse(argc, argv, args, out, err); status >= 0) return status;
  if (args.size() < 2) return p.UsageError(err, "give the sources and the destination");
  recreate = recreate || force;
  const auto [destFile, destPath] = SplitSource(args.back());
  std::vector<std::pair<std::string, std::string>> sources;
  for (size_t i = 0; i + 1 < args.size(); ++i) sources.push_back(SplitSource(args[i]));
  struct stat st;
  const bool destExists = ::stat(destFile.c_str(), &st) == 0;
  if (sources.size() == 1 && sources[0].second.empty() && destPath.empty() && (!destExists || recreate))
    return CopyFile(sources[0].first, destFile, true, static_cast<int>(compress), err);

  for (const auto& s : sources) {
    struct stat ss;
    if (recreate && destExists && ::stat(s.first.c_str(), &ss) == 0 && ss.st_dev == st.st_dev && ss.st_ino == st.st_ino) {
      err << "rootcp: cannot recreate " << destFile << ": it is also a source\n";
      return 1;
    }
  }
  const bool update = destExists && !recreate;
  if (update && compress >= 0) {
    err << "rootcp: cannot change the compression of the existing file " << destFile << " (--recreate makes it anew)\n";
    return 1;
  }
  std::vector<std::string> inputNames;
  for (const auto& s : sources) {
    // a FIFO would block the opening, a device is no ROOT file
    if (std::string problem = ROutputFile::InputProblem(s.first); !problem.empty()) {
      err << "rootcp: " << s.first << " " << problem << "\n";
      return 1;
    }
    inputNames.push_back(s.first);
  }
  ScopedDiagnostics diag(&err, "rootcp");
  std::vector<std::unique_ptr<TFile>> inputs;
  for (const auto& s : sources) {
    inputs.emplace_back(TFile::Open(s.first.c_str(), "READ"));
    if (!inputs.back()) return 1;  // reported
  }
  const size_t openErrors = diag.Errors().size();

  // Written beside DEST under a partial name (a copy of DEST when it is updated) and renamed
  // over it once complete: DEST is either as it was or wholly updated.
  ROutputFile output(destFile, "rootcp", inputNames);
  std::string refused;
  TFile* dst = output.Create("", compress >= 0 ? static_cast<int>(compress) : inputs[0]->GetCompressionSettings(),
                             refused);
  if (!dst) {
    err << "rootcp: " << destFile << " " << refused << "\n";
    return 1;
  }
  int status = 0;
  if (update && dst->IsOpen()) {
    delete dst;
    std::error_code ec;
    std::filesystem::copy_file(destFile, output.PartialPath(), std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      err << "rootcp: cannot copy " << destFile << " to update it: " << ec.message() << "\n";
      return 1;
    }
    dst = new TFile(output.PartialPath().c_str(), "UPDATE");
    if (!dst->IsOpen() || !dst->SetRecordedName(destFile.c_str())) status = 1;
  }
  ObjectCopier copier{err, recursive, replace};
  if (!dst->IsOpen() || status != 0) {
    status = 1;
  } else {
    // DEST:PATH: an existing directory receives the objects; otherwise it is the new name of
    // the one object copied
    Destination d{dst, destFile, destPath};
    TDirectoryFile* into = dst;
    std::string newName;
    if (!destPath.empty()) {
      std::vector<std::string> levels = PathLevels(destPath);
      std::string parent;
      for (size_t i = 0; i + 1 < levels.size(); ++i) parent += (i ? "/" : "") + levels[i];
      TDirectoryFile* dir = levels.empty() ? dst : dynamic_cast<TDirectoryFile*>(dst->GetDirectory(destPath.c_str()));
      if (dir) {
        into = dir;
      } else {
        TDirectory* up = parent.empty() ? static_cast<TDirectory*>(dst) : dst->GetDirectory(parent.c_str());
        TKey* k = up ? up->GetKey(levels.back().c_str()) : nullptr;
        if (k && !replace) {
          err << "rootcp: " << destFile << ":" << destPath << " exists (a " << k->GetClassName()
              << "); --replace replaces it\n";
          status = 1;
        }
        d.newObject = true;
        newName = levels.back();
        if (status == 0) into = copier.MakeDirs(dst, parent);
      }
    }
    std::vector<std::vector<Match>> matches;
    size_t total = 0;
    for (size_t i = 0; i < inputs.size() && status == 0; ++i) {
      std::string missing;
      matches.push_back(Select(inputs[i].get(), sources[i].second, missing));
      if (!missing.empty()) {
        err << "rootcp: '" << sources[i].first << ":" << missing << "' matches no objects\n";
        status = 1;
      }
      total += matches.back().size();
    }
    if (status == 0 && d.newObject && total > 1) {
      err << "rootcp: several objects to copy, but " << destFile << ":" << destPath << " is not a directory\n";
      status = 1;
    }
    for (size_t i = 0; i < matches.size() && status == 0 && into; ++i) {
      const bool whole = sources[i].second.empty();
      for (const Match& m : matches[i]) {
        TDirectoryFile* to = into;
        std::string name = d.newObject ? newName : m.key->GetName();
        // without DEST:PATH an object keeps the path it has in its source
        if (destPath.empty()) {
          auto slash = m.path.rfind('/');
          if (slash != std::string::npos) to = copier.MakeDirs(dst, m.path.substr(0, slash));
        }
        if (to) copier.Copy(m.key, to, name, sources[i].first + ":" + m.path, whole);
        else copier.ok = false;
      }
      // the classes of what was copied as stored, as the source describes them
      dst->CopyStreamerInfosFrom(inputs[i].get());
    }
    if (!copier.ok || !into) status = 1;
  }
  dst->Close();
  if (dst->TestBit(TFile::kWriteError)) {
    err << "rootcp: output " << destFile << ": " << std::strerror(dst->GetWriteErrno()) << "\n";
    status = 1;
  }
  delete dst;
  if (diag.Errors().size() > openErrors) status = 1;
  // otherwise the partial file is removed when `output` goes
  if (status == 0 && !output.Commit(refused)) {
    err << "rootcp: " << destFile << " " << refused << "\n";
    status = 1;
  }
  if (status != 0 && update) err << "rootcp: " << destFile << " is left as it was\n";
  if (openErrors > 0) status = 1;  // a damaged source: what was recovered, and an error
  return status;
}

}  // namespace rootlite
