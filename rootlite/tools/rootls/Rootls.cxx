#include "Rootls.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TBranchElement.h"
#include "TDirectoryFile.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "TLeaf.h"
#include "TROOT.h"
#include "TTree.h"
#include "RJsonDump.h"
#include "RNTupleListing.h"

namespace rootlite {

namespace {

const char* kUsage =
    "usage: rootls [-l] [-r] [-t] FILE[:PATH]...\n"
    "       rootls --json FILE [--entries N] [--path PATH]\n"
    "  (default) list the keys of the file (or of directory PATH): class, name;cycle, title\n"
    "  -r        recurse into directories\n"
    "  -t        show trees (entries, branches with their leaf types) and RNTuples (entries, fields with their types)\n"
    "  --json    print the contents (trees with their values, histograms, RNTuples) as JSON\n"
    "  A file that was not closed is recovered as ROOT recovers it (a warning, status 0); one that\n"
    "  is truncated or damaged too, but that is an error (status 1 after listing what was recovered).\n";

struct Args {
  bool json = false, recurse = false, trees = false, help = false;
  long long entries = -1;
  std::string path;
  std::vector<std::string> files;
  std::string error;
};

Args Parse(int argc, const char* const* argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    if (s == "--json") a.json = true;
    else if (s == "-r" || s == "--recursive") a.recurse = true;
    else if (s == "-t" || s == "--tree") a.trees = true;
    else if (s == "-l" || s == "--long") continue;
    else if (s == "-h" || s == "--help") a.help = true;
    else if (s == "--entries" || s == "--path") {
      if (i + 1 >= argc) {
        a.error = s + " needs a value";
        return a;
      }
      std::string v = argv[++i];
      if (s == "--path") {
        a.path = v;
      } else {
        char* end = nullptr;
        a.entries = std::strtoll(v.c_str(), &end, 10);
        if (!end || *end || a.entries < 0) a.error = "--entries needs a number >= 0, not '" + v + "'";
      }
    } else if (!s.empty() && s[0] == '-') {
      a.error = "unknown option " + s;
      return a;
    } else {
      a.files.push_back(s);
    }
  }
  return a;
}

void ListTree(TTree* t, const std::string& indent, std::ostream& out) {
  out << indent << "TTree " << t->GetName() << " \"" << t->GetTitle() << "\": " << t->GetEntries() << " entries\n";
  std::function<void(TObjArray*, std::string)> walk = [&](TObjArray* bs, std::string ind) {
    for (TObject* o : *bs) {
      auto* b = static_cast<TBranch*>(o);
      out << ind << b->GetName();
      for (TObject* l : *b->GetListOfLeaves()) {
        auto* lf = static_cast<TLeaf*>(l);
        std::string type = lf->GetTypeName();
        if (auto* be = dynamic_cast<TBranchElement*>(b)) type = be->GetTypeName();
        out << "  " << lf->GetTitle() << " (" << type << ")";
      }
      out << "  [" << b->ClassName() << ", " << b->GetEntries() << " entries]\n";
      walk(b->GetListOfBranches(), ind + "  ");
    }
  };
  walk(t->GetListOfBranches(), indent + "  ");
}

void ListDir(TDirectoryFile* d, const Args& a, const std::string& indent, std::ostream& out) {
  std::vector<TKey*> keys;
  for (TObject* k : *d->GetListOfKeys()) keys.push_back(static_cast<TKey*>(k));
  for (TKey* k : keys) {
    std::string cls = k->GetClassName();
    bool isDir = cls == "TDirectory" || cls == "TDirectoryFile";
    if (a.trees && IsRNTupleKey(k)) {
      ListRNTuple(k, d, indent, out);
      continue;
    }
    if (a.trees && !isDir) {
      TObject* o = k->ReadObj();
      if (auto* t = dynamic_cast<TTree*>(o)) {
        ListTree(t, indent, out);
        continue;
      }
    }
    out << indent << cls << "  " << k->GetName() << ";" << k->GetCycle() << "  \"" << k->GetTitle() << "\"\n";
    if (isDir && a.recurse) {
      if (auto* sub = dynamic_cast<TDirectoryFile*>(d->Get(k->GetName()))) ListDir(sub, a, indent + "  ", out);
    }
  }
}

}  // namespace

int RunRootls(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  Args a = Parse(argc, argv);
  if (a.help) {
    out << kUsage;
    return 0;
  }
  if (!a.error.empty() || a.files.empty() || (a.json && a.files.size() != 1)) {
    err << "rootls: " << (a.error.empty() ? "give one file" : a.error) << "\n" << kUsage;
    return 2;
  }
  // diagnostics from the library go to `err` instead of stderr
  rootlite::ScopedDiagnostics diag(&err, "rootls");
  int status = 0;
  for (const std::string& spec : a.files) {
    std::string fname = spec, dpath = a.path;
    auto colon = spec.find(':');
    if (colon != std::string::npos && dpath.empty()) {
      fname = spec.substr(0, colon);
      dpath = spec.substr(colon + 1);
      while (!dpath.empty() && dpath[0] == '/') dpath.erase(0, 1);
    }
    diag.Clear();
    TFile* f = TFile::Open(fname.c_str(), "READ");
    if (!f) {
      if (!diag.HasErrors()) err << "rootls: cannot open " << fname << "\n";
      status = 1;
      continue;
    }
    if (a.json) {
      JsonDumpOptions opt;
      opt.entries = a.entries;
      RJsonDump dump(opt);
      if (dpath.empty()) {
        dump.AddDirectory(f);
      } else {
        std::string name, dir;
        auto slash = dpath.rfind('/');
        dir = slash == std::string::npos ? "" : dpath.substr(0, slash);
        name = slash == std::string::npos ? dpath : dpath.substr(slash + 1);
        Short_t cycle;
        std::string bare;
        TDirectory::DecodeNameCycle(name.c_str(), bare, cycle);
        auto* d = dynamic_cast<TDirectoryFile*>(dir.empty() ? static_cast<TDirectory*>(f) : f->GetDirectory(dir.c_str()));
        TKey* k = d ? d->GetKey(bare.c_str(), cycle) : nullptr;
        if (!k) {
          err << "rootls: " << fname << ": no object " << dpath << "\n";
          delete f;
          status = 1;
          continue;
        }
        std::string p = dir.empty() ? bare : dir + "/" + bare;
        dump.AddKey(k, d, p);
      }
      for (const std::string& e : dump.Errors()) err << "rootls: " << fname << ": " << e << "\n";
      for (const std::string& m : diag.Errors()) dump.AddError(m);
      if (!dump.Errors().empty()) status = 1;
      dump.Write(out);
    } else {
      TDirectoryFile* d = f;
      if (!dpath.empty()) {
        d = dynamic_cast<TDirectoryFile*>(f->GetDirectory(dpath.c_str()));
        if (!d) {
          err << "rootls: " << fname << ": no directory " << dpath << "\n";
          delete f;
          status = 1;
          continue;
        }
      }
      if (a.files.size() > 1) out << fname << ":\n";
      ListDir(d, a, a.files.size() > 1 ? "  " : "", out);
      if (diag.HasErrors()) status = 1;
    }
    delete f;
  }
  return status;
}

}  // namespace rootlite
