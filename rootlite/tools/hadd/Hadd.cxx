/*
 * Merges several source files into one target. RunHadd parses the options, vets the target, opens
 * the sources and hands their top directories to a Merger, which walks them recursively and picks
 * for each name a directory merge, a tree merge, a histogram sum or a plain key copy. The vector
 * of directories keeps one slot per opened source, in command-line order. A false result from the
 * walk, a write error or a recorded diagnostic sets the status to 1, and the output is committed
 * only when the status is 0.
 */
#include "Hadd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ROutputFile.h"
#include "TDirectoryFile.h"
#include "TError.h"
#include "TFile.h"
#include "TH1.h"
#include "TKey.h"
#include "TList.h"
#include "TROOT.h"
#include "ROptionParser.h"
#include "TTree.h"

namespace rootlite {

namespace {

const char* kDescription =
    "Writes into TARGET the sum of the SOURCE files: the entries of each tree, one file after\n"
    "the other (every source's tree must have the first one's branches); histograms added bin\n"
    "by bin; directories merged; any other object from the first source that holds it. Only\n"
    "the newest cycle of each name is merged. TARGET is written whole or not at all.";

struct Options {
  bool force = false;
  bool skipBad = false;
  bool noTrees = false;
  // -1 means not given, since 0 is a valid setting of its own; RunHadd then takes the setting of
  // the first opened source.
  int compress = -1;
  // 0 means that -j was not given; the option itself accepts 1 to 1024.
  int threads = 0;
};

class Merger {
 public:
  Merger(const Options& o, std::ostream& err) : opt_(o), err_(err) {}

  // Merges the directories `from` (one per source, null where a source lacks it) into to.
  bool Directory(const std::vector<TDirectory*>& from, TDirectory* to, const std::string& path);

 private:
  bool Tree(const std::vector<TDirectory*>& from, const std::string& name, TDirectory* to, const std::string& where);
  bool Histogram(const std::vector<TDirectory*>& from, const std::string& name, TDirectory* to,
                 const std::string& where);
  bool Failed(const std::string& what) {
    err_ << "hadd: " << what << "\n";
    return false;
  }

  const Options& opt_;
  std::ostream& err_;
};

// A class without a ClassInfo counts as neither tree nor histogram, so Directory copies its key as
// stored.
bool InheritsFrom(const std::string& cls, const char* base) {
  const ClassInfo* info = FindClassInfo(cls.c_str());
  return info && info->InheritsFrom(base);
}

bool Merger::Directory(const std::vector<TDirectory*>& from, TDirectory* to, const std::string& path) {
  // the names of every source, in the order they first appear, with the class the first gives
  struct Name {
    std::string name, cls;
    bool folder;
  };
  std::vector<Name> names;
  for (TDirectory* d : from) {
    if (!d || !d->GetListOfKeys()) continue;
    for (TObject* o : *d->GetListOfKeys()) {
      auto* k = static_cast<TKey*>(o);
      bool seen = false;
      // A name is listed once however many cycles or sources hold it: h;2 and h;1 in one file and
      // h;1 in another give a single h, with the class of the first key met.
      for (auto& n : names) seen = seen || n.name == k->GetName();
      if (!seen) names.push_back({k->GetName(), k->GetClassName(), k->IsFolder()});
    }
  }
  bool ok = true;
  for (const auto& [name, cls, folder] : names) {
    if (to->GetFile()->TestBit(TFile::kWriteError)) return false;  // reported once
    const std::string where = path + name;
    if (folder) {
      std::vector<TDirectory*> subs;
      // One slot per source, null where it has no directory of that name, so subs.front() still
      // stands for the first source.
      for (TDirectory* d : from) subs.push_back(d ? dynamic_cast<TDirectory*>(d->Get(name.c_str())) : nullptr);
      TDirectory* made = to->mkdir(name.c_str(), subs.front() ? subs.front()->GetTitle() : "");
      if (!made) return Failed("cannot create directory " + where);
      // The call stands before && ok so that an earlier failure does not skip it: the remaining
      // objects are still tried and their errors printed.
      ok = Directory(subs, made, where + "/") && ok;
    } else if (InheritsFrom(cls, "TTree")) {
      if (!opt_.noTrees) ok = Tree(from, name, to, where) && ok;
    } else if (InheritsFrom(cls, "TH1")) {
      ok = Histogram(from, name, to, where) && ok;
    } else {
      // The first key found is kept: with sources A, B and C, where only B and C hold the name,
      // B's object is copied.
      TKey* key = nullptr;
      for (TDirectory* d : from)
        if (!key && d) key = d->GetKey(name.c_str());
      auto* dir = dynamic_cast<TDirectoryFile*>(to);
      if (!dir || !key || !dir->CopyKeyAsStored(key)) ok = Failed("cannot copy " + where + " (" + cls + ")");
    }
  }
  return ok;
}

bool Merger::Tree(const std::vector<TDirectory*>& from, const std::string& name, TDirectory* to,
                  const std::string& where) {
  std::vector<TTree*> trees;
  for (TDirectory* d : from) {
    // A source without the key is passed over, but a key that does not read as a tree fails the
    // merge instead of silently losing entries.
    if (!d || !d->GetKey(name.c_str())) continue;
    auto* t = dynamic_cast<TTree*>(d->Get(name.c_str()));
    if (!t) return Failed("cannot read tree " + where + " of " + d->GetFile()->GetName());
    trees.push_back(t);
  }
  // CloneTree attaches the new tree to the current directory, so that must be the target's before
  // the call.
  TDirectory::TContext ctx(to);
  // CloneTree(0) copies the branch structure and no entries; the loop below fills it from every
  // tree, the first included.
  std::unique_ptr<TTree> out(trees.front()->CloneTree(0));
  if (!out) return Failed("cannot create tree " + where);
  out->SetAutoFlush(trees.front()->GetAutoFlush());  // clusters of the first source's size
  for (TTree* t : trees)
    if (out->CopyEntries(t) < 0)
      return Failed("tree " + where + " of " + t->GetCurrentFile()->GetName() + " cannot be merged");
  // Baskets still in memory go out first, so that the tree record written next can refer to them.
  if (out->FlushBaskets() < 0 || to->WriteTObject(out.get(), name.c_str()) <= 0)
    return Failed("cannot write tree " + where);
  return true;
}

bool Merger::Histogram(const std::vector<TDirectory*>& from, const std::string& name, TDirectory* to,
                       const std::string& where) {
  // read without attaching to any directory: these copies are ours
  TDirectory::TContext ctx(nullptr);
  std::unique_ptr<TH1> sum;
  for (TDirectory* d : from) {
    TKey* k = d ? d->GetKey(name.c_str()) : nullptr;
    if (!k) continue;
    std::unique_ptr<TObject> obj(k->ReadObj());
    auto* h = dynamic_cast<TH1*>(obj.get());
    if (!h) return Failed("cannot read histogram " + where + " of " + d->GetFile()->GetName());
    // No directory may own the histogram as well, or it could be deleted twice.
    h->SetDirectory(nullptr);
    if (!sum) {
      // Ownership passes from obj to sum; without the release both pointers would delete the same
      // histogram.
      obj.release();
      sum.reset(h);
      continue;
    }
    TList more;
    // Sources are added one at a time, so only the sum and one more histogram are held here: a bin
    // with 2, 5 and 1 goes 2, 7, 8.
    more.Add(h);
    if (sum->Merge(&more) < 0)
      return Failed("histogram " + where + " of " + d->GetFile()->GetName() + " cannot be added");
  }
  if (!sum || to->WriteTObject(sum.get(), name.c_str()) <= 0) return Failed("cannot write histogram " + where);
  return true;
}

// Reads the command line; a status when hadd ends here.
int ParseArgs(int argc, char* const* argv, Options& o, std::vector<std::string>& files, std::ostream& out,
              std::ostream& err) {
  ROptionParser p("hadd", "[-f[N]] [-k] [-T] [-j N] TARGET SOURCE...", kDescription);
  p.OptionsFirst();  // as ROOT's hadd: options, then the target, then the sources
  p.OptionalValue('f', "force", "N",
                  [&o](const char* v) -> std::string {
                    o.force = true;
                    // -fk and -ff: ROOT's "keep" and "first source's" settings, which are the default here
                    if (!v || !std::strcmp(v, "k") || !std::strcmp(v, "f")) return "";
                    long long level = 0;
                    std::string error;
                    // -f505 stores 505, algorithm 5 at level 5; a non-empty return value is the
                    // error text.
                    if (!ROptionParser::ToInteger(v, 0, 999, false, level, error)) return error;
                    o.compress = static_cast<int>(level);
                    return "";
                  },
                  "replace an existing TARGET; with N, write it with compression\n"
                  "setting N (100*algorithm+level; default: the first source's)");
  p.Flag('k', "skip-errors", &o.skipBad, "skip sources that cannot be opened (otherwise hadd stops)");
  p.Flag('T', "no-trees", &o.noTrees, "leave the trees out");
  long long threads = 0;
  p.Integer('j', "", "N", &threads, 1, 1024, "compress and decompress baskets on N threads (default: every CPU)");
  // A negative status means carry on, as does this function's own -1.
  if (int st = p.Parse(argc, argv, files, out, err); st >= 0) return st;
  o.threads = static_cast<int>(threads);
  if (files.size() < 2) return p.UsageError(err, "give a target and at least one source");
  return -1;
}

}  // namespace

int RunHadd(int argc, char* const* argv, std::ostream& out, std::ostream& err) {
  Options o;
  std::vector<std::string> files;
  if (int st = ParseArgs(argc, argv, o, files, out, err); st >= 0) return st;
  if (o.threads > 0) ROOT::EnableImplicitMT(o.threads);
  else ROOT::EnableImplicitMT();
  const std::string target = files.front();
  files.erase(files.begin());
  // a target that is a source, a device or a FIFO is refused (ROutputFile holds the rules)
  if (std::string problem = ROutputFile::OutputProblem(target, files); !problem.empty()) {
    err << "hadd: target " << target << " " << problem << "\n";
    return 1;
  }
  if (::access(target.c_str(), F_OK) == 0 && !o.force) {
    err << "hadd: target " << target << " exists already (use -f to replace it)\n";
    return 1;
  }

  // In place before the first source is opened, so that errors raised while opening and reading
  // count in HasErrors below.
  ScopedDiagnostics diag(&err, "hadd");
  out << "hadd Target file: " << target << "\n";
  std::vector<std::unique_ptr<TFile>> sources;
  for (size_t i = 0; i < files.size(); ++i) {
    std::unique_ptr<TFile> f;
    std::string problem = ROutputFile::InputProblem(files[i]);
    if (problem.empty() && ::access(files[i].c_str(), F_OK) != 0) problem = "does not exist";
    if (problem.empty())
      f.reset(TFile::Open(files[i].c_str(), "READ"));
    else
      err << "hadd: source " << files[i] << " " << problem << "\n";
    if (!f) {
      if (!o.skipBad) return 1;
      err << "hadd: skipping " << files[i] << "\n";
      continue;
    }
    // Numbered by position on the command line: if the second of three sources is skipped, the
    // third is still number 3.
    out << "hadd Source file " << i + 1 << ": " << files[i] << "\n";
    sources.push_back(std::move(f));
  }
  if (sources.empty()) {
    err << "hadd: no source could be opened\n";
    return 1;
  }

  // written beside TARGET as TARGET.hadd-partial-PID and renamed once complete: TARGET is the old
  // file or the whole new one; a second hadd onto TARGET meanwhile is refused
  ROutputFile output(target, "hadd", files);
  int status = 0;
  {
    std::string refused;
    TFile* dst = output.Create("", o.compress >= 0 ? o.compress : sources.front()->GetCompressionSettings(), refused);
    if (!dst) {
      err << "hadd: target " << target << " " << refused << "\n";
      return 1;
    }
    std::vector<TDirectory*> tops;
    for (auto& f : sources) tops.push_back(f.get());
    Merger m(o, err);
    if (!dst->IsOpen() || !m.Directory(tops, dst, "")) status = 1;
    if (dst->IsOpen())
      for (auto& f : sources) dst->CopyStreamerInfosFrom(f.get());
    // Closing a file still writes to it, so the error bit is tested only afterwards.
    dst->Close();
    if (dst->TestBit(TFile::kWriteError)) {
      err << "hadd: target " << target << ": " << std::strerror(dst->GetWriteErrno()) << "\n";
      status = 1;
    }
    // The file object is owned here and is gone before Commit renames the file.
    delete dst;
  }
  sources.clear();
  // Recorded errors fail the run even where the merge itself returned true.
  if (diag.HasErrors()) status = 1;
  std::string notRenamed;
  if (status == 0 && !output.Commit(notRenamed)) {
    err << "hadd: target " << target << " " << notRenamed << "\n";
    status = 1;
  }
  return status;  // a partial file not committed is removed with `output`
}

}  // namespace rootlite
