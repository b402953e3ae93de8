#include "Rootls.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ObjectPath.h"
#include "RJsonDump.h"
#include "RNTupleListing.h"
#include "ROptionParser.h"
#include "TBranch.h"
#include "TDirectoryFile.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "TROOT.h"
#include "TTree.h"

namespace rootlite {

namespace {

const char* kSynopsis = "[-1clrt] FILE[:PATH]...\n--json FILE[:PATH] [--entries N]";
const char* kDescription =
    "Lists the contents of ROOT files, as ROOT's rootls. PATH selects objects and directories;\n"
    "each of its levels may be a shell pattern (* ? [...]) or name;cycle: file.root:dir/h*.\n"
    "A file that was not closed is recovered as ROOT recovers it (a warning, status 0); one that\n"
    "is truncated or damaged too, but that is an error (status 1 after listing what was recovered).";
const char* kEpilog =
    "Examples:\n"
    "  rootls run.root                the keys of run.root, in columns\n"
    "  rootls -l run.root             class, date, name;cycle and title of each key\n"
    "  rootls -t run.root:Clusters    the tree Clusters with its branches and clusters\n"
    "  rootls -r 'run.root:noise/h*'  objects of noise/ whose names begin with h, and below\n"
    "  rootls --json run.root:hWidthNoise   the histogram as JSON";

struct Options {
  bool oneColumn = false, longListing = false, treeListing = false, recursive = false, allCycles = false;
  bool json = false;
  long long entries = -1;
  std::string path;  // --path: the object of --json (FILE:PATH does the same)
};

// One key found by a path, with what was found below it.
struct Node {
  TKey* key = nullptr;
  std::string name, cls, path;  // path: in the file, "dir/sub/name"
  int cycle = 0;
  TDirectoryFile* dir = nullptr;  // a directory (read when the listing goes into it)
  std::vector<Node> children;
};


bool IsTreeClass(const std::string& cls) {
  const ClassInfo* info = FindClassInfo(cls.c_str());
  return info && info->InheritsFrom("TTree");
}

// The keys of `dir` by name, the newest cycle first.
std::vector<TKey*> SortedKeys(TDirectoryFile* dir) {
  std::vector<TKey*> keys;
  for (TObject* k : *dir->GetListOfKeys()) keys.push_back(static_cast<TKey*>(k));
  std::stable_sort(keys.begin(), keys.end(), [](TKey* a, TKey* b) {
    int c = std::strcmp(a->GetName(), b->GetName());
    return c != 0 ? c < 0 : a->GetCycle() > b->GetCycle();
  });
  return keys;
}

Node MakeNode(TKey* k, TDirectoryFile* mother, const std::string& motherPath) {
  Node n;
  n.key = k;
  n.name = k->GetName();
  n.path = motherPath.empty() ? n.name : motherPath + "/" + n.name;
  n.cls = k->GetClassName();
  n.cycle = k->GetCycle();
  if (k->IsFolder())
    n.dir = dynamic_cast<TDirectoryFile*>(mother->Get((n.name + ";" + std::to_string(n.cycle)).c_str()));
  return n;
}

// Everything below `n` (a directory), for -r.
void AddAll(Node& n) {
  if (!n.dir) return;
  for (TKey* k : SortedKeys(n.dir)) {
    n.children.push_back(MakeNode(k, n.dir, n.path));
    AddAll(n.children.back());
  }
}

// What FILE:PATH names: the objects at the depth of PATH whose names match it level by
// level (leaves), and the directories there (listed by their contents). Levels that match
// nothing (but "*") go to `missing`.
struct Selection {
  std::vector<Node> leaves, dirs;
  std::vector<std::string> missing;
};

Selection Select(TFile* f, const std::string& path, bool recursive) {
  const std::vector<std::string> pieces = PathLevels(path);
  Selection sel;
  Node top;
  top.dir = f;
  top.cls = "TFile";
  std::vector<Node> level{top};
  for (size_t depth = 0; depth < pieces.size(); ++depth) {
    std::vector<Node> next;
    for (Node& n : level) {
      if (!n.dir) continue;
      for (TKey* k : SortedKeys(n.dir))
        if (MatchesLevel(k, pieces[depth])) next.push_back(MakeNode(k, n.dir, n.path));
    }
    if (next.empty() && pieces[depth] != "*") {
      std::string upTo;
      for (size_t i = 0; i <= depth; ++i) upTo += (i ? "/" : "") + pieces[i];
      sel.missing.push_back(upTo);
    }
    level = std::move(next);
  }
  for (Node& n : level) {
    if (n.dir) {
      for (TKey* k : SortedKeys(n.dir)) {
        n.children.push_back(MakeNode(k, n.dir, n.path));
        if (recursive) AddAll(n.children.back());
      }
      sel.dirs.push_back(std::move(n));
    } else {
      sel.leaves.push_back(std::move(n));
    }
  }
  std::stable_sort(sel.leaves.begin(), sel.leaves.end(), [](const Node& a, const Node& b) {
    return a.name != b.name ? a.name < b.name : a.path != b.path ? a.path < b.path : a.cycle > b.cycle;
  });
  return sel;
}

// Where the output goes: a terminal's width and colours, else 80 columns ($COLUMNS if set).
struct Terminal {
  int width = 80;
  bool colour = false;
};

Terminal TerminalOf(std::ostream& out) {
  Terminal t;
  if (&out == &std::cout && ::isatty(STDOUT_FILENO)) {
    winsize w{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0) t.width = w.ws_col;
    t.colour = true;
  } else if (const char* c = std::getenv("COLUMNS")) {
    int n = std::atoi(c);
    if (n > 0) t.width = n;
  }
  return t;
}

const char* kBold = "\x1B[1m";
const char* kBlue = "\x1B[34m";
const char* kGreen = "\x1B[32m";
const char* kNone = "\x1B[0m";

std::string Pad(const std::string& s, size_t width) { return s.size() >= width ? s : s + std::string(width - s.size(), ' '); }

// A key's date as rootls prints it: "Jun 30 23:59 2018 " (TDatime packing, local time).
std::string KeyDate(UInt_t datime) {
  static const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  unsigned year = (datime >> 26) + 1995, month = (datime >> 22) & 0xF, day = (datime >> 17) & 0x1F;
  unsigned hour = (datime >> 12) & 0x1F, minute = (datime >> 6) & 0x3F;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %02u %02u:%02u %u ", month >= 1 && month <= 12 ? kMonths[month - 1] : "???", day,
                hour, minute, year);
  return buf;
}

class Printer {
 public:
  Printer(const Options& o, std::ostream& out, std::ostream& err) : o_(o), out_(out), err_(err), term_(TerminalOf(out)) {}

  void List(const std::vector<const Node*>& nodes, int indent, size_t minName = 0, size_t minClass = 0) {
    if (o_.longListing || o_.treeListing) Long(nodes, indent, minName, minClass);
    else Columns(nodes, indent);
  }

 private:
  static std::vector<const Node*> Children(const Node& n) {
    std::vector<const Node*> v;
    for (const Node& c : n.children) v.push_back(&c);
    return v;
  }
  std::string Colour(const char* c) const { return term_.colour ? c : ""; }

  // class, date, name;cycle, "title", as `ls -l`
  void Long(const std::vector<const Node*>& nodes, int indent, size_t minName, size_t minClass) {
    size_t nameW = 0, classW = 0;
    for (const Node* n : nodes) {
      nameW = std::max(nameW, n->name.size());
      classW = std::max(classW, n->cls.size());
    }
    nameW = std::max(minName, nameW + 2);
    classW = std::max(minClass, classW + 2);
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Node& n = *nodes[i];
      const char* note = "";
      bool sameAsPrev = i > 0 && nodes[i - 1]->path == n.path;
      bool sameAsNext = i + 1 < nodes.size() && nodes[i + 1]->path == n.path;
      if (sameAsPrev) note = " [backup cycle]";
      else if (sameAsNext) note = " [current cycle]";
      out_ << std::string(indent, ' ') << Colour(kBold) << Pad(n.cls, classW) << Colour(kNone) << KeyDate(n.key->GetDatime())
           << Pad(n.name + ";" + std::to_string(n.cycle), nameW) << " \"" << n.key->GetTitle() << "\"" << note << "\n";
      if (o_.treeListing && IsRNTupleKey(n.key)) {
        if (!ListRNTuple(n.key, n.key->GetMotherDir(), std::string(indent + 2, ' '), out_)) failed_ = true;
      } else if (o_.treeListing && IsTreeClass(n.cls)) {
        if (auto* t = dynamic_cast<TTree*>(n.key->ReadObj())) {
          Branches(*t->GetListOfBranches(), indent + 2);
          Clusters(*t, indent + 2);
        } else {
          err_ << "rootls: cannot read tree " << n.name << ";" << n.cycle << "\n";
          failed_ = true;
        }
      }
      if (o_.recursive && n.dir) Long(Children(n), indent + 2, nameW - 2, classW - 2);
    }
  }

  // name, "title", total bytes; sub-branches below, as rootls -t
  void Branches(const TObjArray& branches, int indent) {
    size_t nameW = 0, titleW = 0;
    for (TObject* o : branches) {
      nameW = std::max(nameW, std::strlen(o->GetName()));
      titleW = std::max(titleW, std::strlen(o->GetTitle()));
    }
    for (TObject* o : branches) {
      auto* b = static_cast<TBranch*>(o);
      out_ << std::string(indent, ' ') << Pad(b->GetName(), nameW + 2)
           << Pad(std::string("\"") + b->GetTitle() + "\"", titleW + 4) << b->GetTotBytes() << "\n";
      Branches(*b->GetListOfBranches(), indent + 2);
    }
  }

  void Clusters(TTree& t, int indent) {
    std::string pad(indent, ' ');
    out_ << pad << Colour(kBold) << "Cluster INCLUSIVE ranges:\n" << Colour(kNone);
    auto it = t.GetClusterIterator(0);
    long long n = 0;
    for (Long64_t start = it(); start < t.GetEntries(); start = it(), ++n)
      out_ << pad << " - # " << n << ": [" << start << ", " << it.GetNextEntry() - 1 << "]\n";
    out_ << pad << Colour(kBold) << "The total number of clusters is " << n << "\n" << Colour(kNone);
  }

  // names in columns, as `ls`: one name per key (per cycle with -c), directories blue and
  // trees green on a terminal; with -r a directory's contents follow it, indented
  void Columns(const std::vector<const Node*>& all, int indent) {
    std::vector<const Node*> nodes;
    for (const Node* n : all)
      if (o_.allCycles || nodes.empty() || nodes.back()->path != n->path) nodes.push_back(n);
    if (nodes.empty()) return;
    auto label = [&](const Node* n) { return o_.allCycles ? n->name + ";" + std::to_string(n->cycle) : n->name; };
    const int width = term_.width - indent, gap = 2;
    size_t minW = SIZE_MAX, maxW = 0;
    for (const Node* n : nodes) {
      minW = std::min(minW, label(n).size() + gap);
      maxW = std::max(maxW, label(n).size() + gap);
    }
    size_t ncol = 1;
    std::vector<size_t> colW{1};
    if (!o_.oneColumn && static_cast<int>(maxW) <= width) {
      ncol = std::min(nodes.size(), static_cast<size_t>(width) / minW);
      for (;; --ncol) {
        colW.assign(ncol, 0);
        for (size_t j = 0; j < nodes.size(); ++j) colW[j % ncol] = std::max(colW[j % ncol], label(nodes[j]).size() + gap);
        size_t total = 0;
        for (size_t w : colW) total += w;
        if (total <= static_cast<size_t>(width) || ncol == 1) break;
      }
    }
    size_t col = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Node* n = nodes[i];
      bool opens = o_.recursive && n->dir && !n->children.empty();
      bool nextOpens = o_.recursive && i + 1 < nodes.size() && nodes[i + 1]->dir && !nodes[i + 1]->children.empty();
      bool last = (col + 1) % ncol == 0 || i + 1 == nodes.size() || opens || nextOpens;
      if (col == 0) out_ << std::string(indent, ' ');
      std::string text = label(n);
      std::string colour = n->dir ? Colour(kBlue) : IsTreeClass(n->cls) ? Colour(kGreen) : "";
      out_ << colour << text << (colour.empty() ? "" : Colour(kNone));
      if (last) {
        out_ << "\n";
        col = 0;
      } else {
        out_ << std::string(colW[col % ncol] - text.size(), ' ');
        ++col;
      }
      if (opens) Columns(Children(*n), indent + 2);
    }
  }

 public:
  bool failed_ = false;

 private:
  const Options& o_;
  std::ostream& out_;
  std::ostream& err_;
  Terminal term_;
};

int Json(const Options& o, const std::string& fname, std::string dpath, std::ostream& out, std::ostream& err) {
  ScopedDiagnostics diag(&err, "rootls");
  std::unique_ptr<TFile> f(TFile::Open(fname.c_str(), "READ"));
  if (!f) {
    if (!diag.HasErrors()) err << "rootls: cannot open " << fname << "\n";
    return 1;
  }
  while (!dpath.empty() && dpath[0] == '/') dpath.erase(0, 1);
  JsonDumpOptions opt;
  opt.entries = o.entries;
  RJsonDump dump(opt);
  if (dpath.empty()) {
    dump.AddDirectory(f.get());
  } else {
    auto slash = dpath.rfind('/');
    std::string dir = slash == std::string::npos ? "" : dpath.substr(0, slash);
    std::string name = slash == std::string::npos ? dpath : dpath.substr(slash + 1);
    Short_t cycle;
    std::string bare;
    TDirectory::DecodeNameCycle(name.c_str(), bare, cycle);
    auto* d = dynamic_cast<TDirectoryFile*>(dir.empty() ? static_cast<TDirectory*>(f.get()) : f->GetDirectory(dir.c_str()));
    TKey* k = d ? d->GetKey(bare.c_str(), cycle) : nullptr;
    if (!k) {
      err << "rootls: " << fname << ": no object " << dpath << "\n";
      return 1;
    }
    dump.AddKey(k, d, dir.empty() ? bare : dir + "/" + bare);
  }
  int status = 0;
  for (const std::string& e : dump.Errors()) err << "rootls: " << fname << ": " << e << "\n";
  for (const std::string& m : diag.Errors()) dump.AddError(m);
  if (!dump.Errors().empty()) status = 1;
  dump.Write(out);
  return status;
}

}  // namespace

int RunRootls(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  Options o;
  ROptionParser p("rootls", kSynopsis, kDescription);
  p.Flag('1', "oneColumn", &o.oneColumn, "one name per line");
  p.Flag('c', "allCycles", &o.allCycles, "every cycle of a name (name;cycle), not the newest only");
  p.Flag('l', "longListing", &o.longListing, "long listing: class, date, name;cycle and title of each key");
  p.Flag('t', "treeListing", &o.treeListing,
         "long listing, with the branches and clusters of each tree and the fields of each RNTuple");
  p.Flag('r', "recursiveListing", &o.recursive, "go into directories, and theirs");
  p.Flag(0, "json", &o.json, "print the contents (trees with their values, histograms) as JSON");
  p.Integer(0, "entries", "N", &o.entries, 0, LLONG_MAX, "with --json: at most N entries of each tree", true);
  p.String(0, "path", "PATH", &o.path, "with --json: the object PATH of the file (as FILE:PATH)");
  p.Epilog(kEpilog);
  std::vector<std::string> args;
  if (int status = p.Parse(argc, argv, args, out, err); status >= 0) return status;
  if (args.empty()) return p.UsageError(err, "give a file");
  if (o.json) {
    if (args.size() != 1) return p.UsageError(err, "--json takes one file");
    auto [fname, dpath] = SplitSource(args[0]);
    return Json(o, fname, o.path.empty() ? dpath : o.path, out, err);
  }

  struct Source {
    std::string file, path;
  };
  std::vector<Source> sources;
  for (const std::string& a : args) {
    auto [file, path] = SplitSource(a);
    sources.push_back({file, path});
  }
  std::stable_sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.file < b.file; });

  ScopedDiagnostics diag(&err, "rootls");
  int status = 0;
  const bool many = sources.size() > 1;
  const int outer = many ? 2 : 0;
  for (const Source& s : sources) {
    diag.Clear();
    std::unique_ptr<TFile> f(TFile::Open(s.file.c_str(), "READ"));
    if (!f) {
      if (!diag.HasErrors()) err << "rootls: cannot open " << s.file << "\n";
      status = 1;
      continue;
    }
    Selection sel = Select(f.get(), s.path, o.recursive);
    for (const std::string& m : sel.missing) {
      err << "rootls: '" << s.file << ":" << m << "' matches no objects\n";
      status = 1;
    }
    if (many) out << s.file << " :\n";
    Printer printer(o, out, err);
    std::vector<const Node*> leaves;
    for (const Node& n : sel.leaves) leaves.push_back(&n);
    printer.List(leaves, outer);
    const bool headed = sel.dirs.size() + sel.leaves.size() > 1;
    for (const Node& d : sel.dirs) {
      if (headed) {
        out << std::string(outer, ' ') << (d.key ? d.path : s.file) << " :\n";
      }
      std::vector<const Node*> children;
      for (const Node& c : d.children) children.push_back(&c);
      printer.List(children, outer + (headed ? 2 : 0));
    }
    if (printer.failed_ || diag.HasErrors()) status = 1;
  }
  return status;
}

}  // namespace rootlite
