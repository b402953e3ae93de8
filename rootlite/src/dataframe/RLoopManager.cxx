// The event loop of RDataFrame: the data source, the slots' readers of its columns,
// the tasks (entry ranges) and their run on one thread or on the implicit-MT pool.
#include "ROOT/RDF/RLoopManager.hxx"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "ROOT/RDF/RCutFlowReport.hxx"
#include "TBranch.h"
#include "TChain.h"
#include "TChainElement.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TLeaf.h"
#include "TROOT.h"
#include "TTree.h"
#include "TTreeReaderValue.h"
#include "base/ThreadPool.h"
#include "io/ImplicitMT.h"
#include "tree/ReaderColumn.h"

namespace ROOT {
namespace Detail {
namespace RDF {

// __cxa_demangle returns a malloc'ed buffer, so it is copied into the string and then freed. If it
// fails, the mangled name is returned, and free() accepts the null pointer.
std::string DemangledTypeName(const std::type_info& t) {
  int status = 0;
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : t.name();
  std::free(d);
  return out;
}

// A column type without a type_info matches nothing. The comparison is exact: a float column does
// not match double.
bool SameType(const RColumnType& t, const std::type_info& u) { return t.type && *t.type == u; }

namespace {

// Files are opened and closed (gROOT's list of files, gDirectory) by one slot at a time.
std::mutex& FileMutex() {
  // Built on first use. It is not recursive, so code holding it must not call SlotSource::SetEntry
  // or another function that locks it.
  static std::mutex m;
  return m;
}

using ReaderBase = ROOT::Internal::TTreeReaderValueBase;

struct SlotSource;

// A branch as one slot reads it, through the reader's branch set-up and checks.
class BranchReader : public RColumnReaderBase, public ReaderBase {
 public:
  // No tree is bound yet: SetEntry calls Attach when the slot loads its first tree. The reader
  // keeps a reference to the SlotSource that owns it.
  BranchReader(const std::string& name, const Want& want, SlotSource& src)
      : ReaderBase(nullptr, name.c_str(), want), fSource(src) {}
  // The slot moved to another tree: find the branch there again.
  void Attach(TTree* tree) {
    // The cached entry was read from the previous tree, so Get must load again.
    fEntry = -1;
    if (!Setup(tree))
      throw std::runtime_error(std::string("RDataFrame: cannot read column \"") + GetBranchName() + "\" of tree " +
                               (tree ? tree->GetName() : "(none)"));
  }

 protected:
  void Fetch(Long64_t entry);
  // Global number of the entry now loaded; -1 matches none, since entries count from 0.
  Long64_t fEntry = -1;
  SlotSource& fSource;
};

// E is the element type. With Vec set, Get returns the address of an RVec<E>, otherwise the
// address of the value itself, so callers must cast to the type that GetColumnType reports.
template <typename E, bool Vec>
class TypedBranchReader final : public BranchReader {
 public:
  using BranchReader::BranchReader;
  // The entry is loaded on the first call for it. Further calls by other nodes of the same slot
  // reuse the loaded data.
  void* Get(Long64_t entry) override {
    if (fEntry != entry) {
      Fetch(entry);
      // The number of elements can differ from entry to entry, so the vector is set again after
      // each load.
      if constexpr (Vec) fVec.Adopt(static_cast<E*>(Data()), Size());
      // Marked only after the load worked: if Fetch throws, the entry does not pass for a loaded
      // one.
      fEntry = entry;
    }
    if constexpr (Vec) return &fVec;
    else return Data();
  }
  // Points at the elements, not at the RVec, with a count of 1 for a single value.
  RColumnView View(Long64_t entry) override {
    Get(entry);
    return {Data(), Vec ? static_cast<Long64_t>(Size()) : 1};
  }

 private:
  ROOT::RVec<E> fVec;
};

// Gives the global entry number, not the one within the current tree: with two trees of 100
// entries, the second tree starts at 100.
class EntryReader final : public RColumnReaderBase {
 public:
  void* Get(Long64_t entry) override {
    fValue = static_cast<ULong64_t>(entry);
    return &fValue;
  }
  RColumnView View(Long64_t entry) override { return {Get(entry), 1}; }

 private:
  ULong64_t fValue = 0;
};

class SlotReader final : public RColumnReaderBase {
 public:
  explicit SlotReader(unsigned slot) : fSlot(slot) {}
  void* Get(Long64_t) override { return &fSlot; }
  RColumnView View(Long64_t) override { return {&fSlot, 1}; }

 private:
  unsigned int fSlot;
};

// Holds a plain pointer, so the define must outlive the slot's readers, which Run drops at its
// end.
class DefineReader final : public RColumnReaderBase {
 public:
  DefineReader(RDefineBase* d, unsigned slot) : fDefine(d), fSlot(slot) {}
  void* Get(Long64_t entry) override { return fDefine->Get(fSlot, entry); }
  RColumnView View(Long64_t entry) override {
    // The value must be computed for this entry before the view of the slot's result is taken.
    fDefine->Get(fSlot, entry);
    return fDefine->View(fSlot);
  }

 private:
  RDefineBase* fDefine;
  unsigned fSlot;
};

// What one slot reads from: its tree or chain, positioned at the current entry.
struct SlotSource {
  TTree* tree = nullptr;  // null for RDataFrame(n)
  // Set only when several slots run. It is declared before the readers, so it is destroyed after
  // them.
  std::unique_ptr<TChain> owned;
  // Entry number within the current tree, which BranchReader::Fetch loads.
  Long64_t local = -1;
  // Global range [treeBegin, treeEnd) of the current tree. It starts empty, so the first SetEntry
  // goes through LoadTree.
  Long64_t treeBegin = 0, treeEnd = 0;
  int treeNumber = -1;
  std::map<std::string, std::unique_ptr<BranchReader>> branches;
  // Keyed by address: the define object, or a static key in GetReader for the loop's own columns.
  std::map<const void*, std::unique_ptr<RColumnReaderBase>> others;

  void SetEntry(Long64_t entry) {
    if (!tree) return;
    // Within the current tree only the local number changes, so the file mutex is not taken for
    // every entry.
    if (entry >= treeBegin && entry < treeEnd) {
      local = entry - treeBegin;
      return;
    }
    std::lock_guard<std::mutex> lock(FileMutex());
    // Opening a file changes gDirectory; the context puts the old one back on leaving.
    TDirectory::TContext keep(nullptr);
    const Long64_t l = tree->LoadTree(entry);
    if (l < 0)
      throw std::runtime_error("RDataFrame: cannot load entry " + std::to_string(entry) + " of tree " +
                               tree->GetName() + (l == -3 ? " (its file cannot be opened)" : ""));
    TTree* cur = tree->GetTree();
    // Global entry 250 at local 50 puts the tree's start at 200; with 100 entries it covers [200,
    // 300).
    treeBegin = entry - l;
    treeEnd = treeBegin + cur->GetEntries();
    local = l;
    // Readers look up their branches once per tree, not once per entry.
    if (tree->GetTreeNumber() != treeNumber) {
      treeNumber = tree->GetTreeNumber();
      for (auto& b : branches) b.second->Attach(cur);
    }
  }
};

// Loads the tree-local number that SetEntry stored; the global one serves only the message. It is
// defined here because it needs the full SlotSource.
void BranchReader::Fetch(Long64_t entry) {
  if (!Load(fSource.local))
    throw std::runtime_error(std::string("RDataFrame: cannot read entry ") + std::to_string(entry) + " of column \"" +
                             GetBranchName() + "\"");
}

// The reader of a column of EDataType `code` (and how it is read).
template <typename E>
std::unique_ptr<BranchReader> MakeTyped(const std::string& name, bool array, SlotSource& src) {
  ReaderBase::Want w = rootlite::ReaderWant<E>(array);
  if (array) return std::make_unique<TypedBranchReader<E, true>>(name, w, src);
  return std::make_unique<TypedBranchReader<E, false>>(name, w, src);
}
// Turns a type code known at run time into a compile-time type: f gets a value whose type alone
// matters, so kFloat_t calls f(0.f) and decltype(v) is float. f must return the same type for each
// case.
template <typename F>
auto WithCode(int code, F&& f) {
  switch (code) {
    case kChar_t: return f(char());
    case kUChar_t: return f((unsigned char)0);
    case kShort_t: return f(short());
    case kUShort_t: return f((unsigned short)0);
    case kInt_t: return f(int());
    case kUInt_t: return f(0u);
    case kLong_t: return f(0l);
    case kULong_t: return f(0ul);
    case kLong64_t: return f(0ll);
    case kULong64_t: return f(0ull);
    case kFloat_t: return f(0.f);
    case kBool_t: return f(false);
    case kDouble_t:
    // Codes without a case of their own are handled as double.
    default: return f(0.);
  }
}

// A half-open range of global entries, run by one slot from start to end.
struct Task {
  Long64_t begin, end;
};

}  // namespace

struct RLoopManager::Impl {
  enum class Kind { kFiles, kTree, kEmpty };
  Kind kind = Kind::kEmpty;
  std::string treeName;
  std::unique_ptr<TChain> schema;  // kFiles: the chain of the files
  // Not owned: the tree must outlive the loop manager.
  TTree* userTree = nullptr;       // kTree
  ULong64_t nEmpty = 0;
  unsigned nSlots = 1;
  unsigned nRuns = 0;
  // Keeps Book and Run from being entered while a loop is under way.
  bool running = false;
  ColumnNames_t defaultColumns;

  // Actions waiting for the next Run, which moves them to `actions`.
  std::vector<std::shared_ptr<RActionBase>> booked;
  // Nodes are not owned here. They enter these lists when constructed and leave them when
  // destroyed.
  std::vector<RFilterBase*> filters;
  std::vector<RRange*> ranges;
  std::vector<RDefineBase*> defines;

  // the loop's state
  std::vector<Task> tasks;
  bool planned = false;
  // Held by pointer because the branch readers keep references to their SlotSource, which must not
  // move when the vector grows.
  std::vector<std::unique_ptr<SlotSource>> slots;
  std::vector<std::shared_ptr<RActionBase>> actions;
  // Index of the next task nobody has taken; it can pass tasks.size().
  std::atomic<unsigned> nextTask{0};
  std::atomic<bool> stop{false};

  TTree* Source() const { return kind == Kind::kFiles ? static_cast<TTree*>(schema.get()) : userTree; }
  // For a chain this is the tree of the file now loaded, whose branches describe the columns.
  // Before a file is loaded the source itself is returned.
  TTree* SchemaTree() const {
    TTree* t = Source();
    if (!t) return nullptr;
    return t->GetTree() ? t->GetTree() : t;
  }

  void Plan();
  void PrepareSlots(unsigned n);
  void RunSlot(unsigned slot);
  void RunTask(unsigned slot, unsigned t);
};

namespace {

// Tasks over [0, n) entries of clusters [starts..), none longer than kTaskEntries.
void AddTasks(std::vector<Task>& tasks, Long64_t offset, Long64_t begin, Long64_t end) {
  // With K = kTaskEntries, a range of 2.5 K gives tasks of K, K and K/2. The offset turns
  // tree-local entries into global ones, and an empty range adds nothing.
  for (Long64_t b = begin; b < end; b += RLoopManager::kTaskEntries)
    tasks.push_back({offset + b, offset + std::min(end, b + RLoopManager::kTaskEntries)});
}
void AddTreeTasks(std::vector<Task>& tasks, TTree* t, Long64_t offset) {
  const Long64_t n = t->GetEntries();
  auto it = t->GetClusterIterator(0);
  // Next() returns a cluster's start and steps on, after which GetNextEntry() is that cluster's
  // end. The end is cut at n so that no task runs past the tree.
  for (Long64_t start; (start = it.Next()) < n;) AddTasks(tasks, offset, start, std::min(it.GetNextEntry(), n));
}

}  // namespace

void RLoopManager::Impl::Plan() {
  // The plan is kept for later runs, so the files are scanned for clusters once.
  if (planned) return;
  tasks.clear();
  if (kind == Kind::kEmpty) {
    AddTasks(tasks, 0, 0, static_cast<Long64_t>(nEmpty));
  } else if (auto* chain = dynamic_cast<TChain*>(Source())) {
    std::lock_guard<std::mutex> lock(FileMutex());
    TDirectory::TContext keep(nullptr);
    chain->GetEntries();  // opens each file once to count its entries
    for (int i = 0; i < chain->GetNtrees(); ++i) {
      // Trees of 100, 0 and 50 entries have offsets 0, 100, 100 and 150: the second is skipped and
      // the third covers [100, 150).
      const Long64_t off = chain->GetTreeOffset(i), next = chain->GetTreeOffset(i + 1);
      if (next <= off) continue;
      if (chain->LoadTree(off) < 0)
        throw std::runtime_error("RDataFrame: cannot read the tree of file " + std::to_string(i) + " of the chain");
      AddTreeTasks(tasks, chain->GetTree(), off);
    }
    // Back to the first tree, since SchemaTree() looks columns up in whichever tree is loaded.
    chain->LoadTree(0);
  } else {
    TTree* t = Source();
    if (t->LoadTree(0) >= 0 || t->GetEntries() == 0) AddTreeTasks(tasks, t, 0);
  }
  // Set last, so a plan that throws halfway is made anew by the next Run.
  planned = true;
}

void RLoopManager::Impl::PrepareSlots(unsigned n) {
  slots.clear();
  for (unsigned s = 0; s < n; ++s) {
    auto src = std::make_unique<SlotSource>();
    if (kind != Kind::kEmpty) {
      TTree* base = Source();
      // A single slot can read the source directly, without opening the files again.
      if (n == 1) {
        src->tree = base;
      } else {
        // each slot reads through a chain of its own over the same files
        auto* chain = dynamic_cast<TChain*>(base);
        src->owned = std::make_unique<TChain>(chain ? chain->GetName() : base->GetName());
        if (chain) {
          for (int i = 0; i < chain->GetNtrees(); ++i) {
            auto* el = static_cast<TChainElement*>(chain->GetListOfFiles()->At(i));
            // An element's title is the file and its name is the tree. The entry count is known
            // from the offsets Plan had computed, so Plan must come before this.
            src->owned->AddFile(el->GetTitle(), chain->GetTreeOffset(i + 1) - chain->GetTreeOffset(i),
                                el->GetName());
          }
        } else {
          TFile* f = base->GetCurrentFile();
          std::string path = base->GetName();
          // A tree in a subdirectory needs its path within the file: "out.root:/dir" and tree "t"
          // give "dir/t". A tree at the top keeps its bare name.
          if (TDirectory* d = base->GetDirectory(); d && d != f) {
            std::string full = d->GetPath();
            auto colon = full.find(":/");
            if (colon != std::string::npos) path = full.substr(colon + 2) + "/" + path;
          }
          src->owned->AddFile(f->GetName(), base->GetEntries(), path.c_str());
        }
        src->tree = src->owned.get();
      }
    }
    slots.push_back(std::move(src));
  }
}

void RLoopManager::Impl::RunTask(unsigned slot, unsigned t) {
  SlotSource& src = *slots[slot];
  // TaskBegin and TaskEnd enclose the entries of each task, also when the loop stops early. An
  // exception skips TaskEnd.
  for (auto& a : actions) a->TaskBegin(slot, t);
  const bool ranged = !ranges.empty();
  // The flag is tested at each entry so that a failure in one slot soon halts the others. Relaxed
  // order is enough, as the flag carries no other data.
  for (Long64_t e = tasks[t].begin; e < tasks[t].end && !stop.load(std::memory_order_relaxed); ++e) {
    // The slot must be positioned first: the readers load only when an action asks, and they use
    // the local entry set here.
    src.SetEntry(e);
    for (auto& a : actions) a->Run(slot, e);
    // The loop ends early only when every action is past its range; one action that still needs
    // entries keeps it going.
    if (ranged && std::all_of(actions.begin(), actions.end(), [](auto& a) { return a->Exhausted(); })) {
      stop = true;  // Range runs on one slot: nothing later can pass
      break;
    }
  }
  for (auto& a : actions) a->TaskEnd(slot, t);
}

void RLoopManager::Impl::RunSlot(unsigned slot) {
  while (!stop.load(std::memory_order_relaxed)) {
    // The atomic step gives each task to one slot. Faster slots simply take more tasks.
    const unsigned t = nextTask.fetch_add(1);
    if (t >= tasks.size()) break;
    RunTask(slot, t);
  }
}

RLoopManager::RLoopManager(std::string_view treeName, const ColumnNames_t& files)
    : RNodeBase(this), fImpl(std::make_unique<Impl>()) {
  fImpl->kind = Impl::Kind::kFiles;
  fImpl->treeName = std::string(treeName);
  // The slot count is fixed here, so turning implicit MT on later does not change this loop.
  fImpl->nSlots = ROOT::IsImplicitMTEnabled() ? std::max(1u, ROOT::GetThreadPoolSize()) : 1;
  {
    TDirectory::TContext keep(nullptr);
    fImpl->schema = std::make_unique<TChain>(fImpl->treeName.c_str());
    for (const auto& f : files)
      if (fImpl->schema->Add(f.c_str()) <= 0)
        throw std::runtime_error("RDataFrame: no file matches \"" + f + "\"");
    if (files.empty()) throw std::runtime_error("RDataFrame: no file given");
    // A negative result is an error only if there are entries to load; a chain without entries is
    // accepted.
    if (fImpl->schema->LoadTree(0) < 0 && fImpl->schema->GetEntries() > 0)
      throw std::runtime_error("RDataFrame: cannot read tree \"" + fImpl->treeName + "\" of " + files.front());
    if (!fImpl->schema->GetTree()) {
      // an empty first file: its tree gives the columns
      TFile* f = TFile::Open(fImpl->schema->GetListOfFiles()->GetEntriesFast()
                                 ? static_cast<TChainElement*>(fImpl->schema->GetListOfFiles()->At(0))->GetTitle()
                                 : files.front().c_str());
      TTree* t = nullptr;
      if (f) f->GetObject(fImpl->treeName.c_str(), t);
      // Deleting the file also deletes the tree read from it, so t afterwards only tells whether a
      // tree was found.
      delete f;
      if (!t) throw std::runtime_error("RDataFrame: there is no tree \"" + fImpl->treeName + "\" in " + files.front());
      fImpl->schema->LoadTree(0);
    }
  }
}

RLoopManager::RLoopManager(TTree* tree) : RNodeBase(this), fImpl(std::make_unique<Impl>()) {
  if (!tree) throw std::runtime_error("RDataFrame: null tree");
  fImpl->kind = Impl::Kind::kTree;
  fImpl->userTree = tree;
  fImpl->treeName = tree->GetName();
  // Several slots each reopen the tree through its file, so a tree held only in memory gets one
  // slot.
  const bool onFile = dynamic_cast<TChain*>(tree) || tree->GetCurrentFile();
  fImpl->nSlots = ROOT::IsImplicitMTEnabled() && onFile ? std::max(1u, ROOT::GetThreadPoolSize()) : 1;
  if (auto* chain = dynamic_cast<TChain*>(tree)) {
    TDirectory::TContext keep(nullptr);
    // Loads the first file so that its tree can answer column lookups before any run.
    chain->LoadTree(0);
  }
}

RLoopManager::RLoopManager(ULong64_t nEntries) : RNodeBase(this), fImpl(std::make_unique<Impl>()) {
  fImpl->kind = Impl::Kind::kEmpty;
  fImpl->nEmpty = nEntries;
  fImpl->nSlots = ROOT::IsImplicitMTEnabled() ? std::max(1u, ROOT::GetThreadPoolSize()) : 1;
}

RLoopManager::~RLoopManager() {
  // Dropping actions can release the last reference to nodes, whose destructors call Deregister.
  // This must happen while the lists in fImpl still exist.
  fImpl->booked.clear();
  fImpl->actions.clear();
  fImpl->slots.clear();
  if (fImpl->schema) {
    std::lock_guard<std::mutex> lock(FileMutex());
    TDirectory::TContext keep(nullptr);
    fImpl->schema.reset();
  }
}

unsigned RLoopManager::GetNSlots() const { return fImpl->nSlots; }
unsigned RLoopManager::GetNRuns() const { return fImpl->nRuns; }
bool RLoopManager::IsRunning() const { return fImpl->running; }
const ColumnNames_t& RLoopManager::GetDefaultColumns() const { return fImpl->defaultColumns; }
void RLoopManager::SetDefaultColumns(ColumnNames_t c) { fImpl->defaultColumns = std::move(c); }
ULong64_t RLoopManager::GetNEmptyEntries() const { return fImpl->nEmpty; }
TTree* RLoopManager::GetTree() const { return fImpl->Source(); }
std::string RLoopManager::GetTreeName() const { return fImpl->treeName; }
std::string RLoopManager::GetDataSourceLabel() const {
  switch (fImpl->kind) {
    case Impl::Kind::kEmpty: return "EmptyDS";
    case Impl::Kind::kFiles: return "TChain";
    default: return dynamic_cast<TChain*>(fImpl->userTree) ? "TChain" : "TTree";
  }
}

void RLoopManager::Book(std::shared_ptr<RActionBase> action) {
  // The running loop has already initialized its actions, so a new one would miss entries.
  if (fImpl->running) throw std::runtime_error("RDataFrame: cannot book an action while the event loop runs");
  fImpl->booked.push_back(std::move(action));
}

void RLoopManager::Register(RFilterBase* f) { fImpl->filters.push_back(f); }
void RLoopManager::Deregister(RFilterBase* f) {
  auto& v = fImpl->filters;
  v.erase(std::remove(v.begin(), v.end(), f), v.end());
}
void RLoopManager::Register(RRange* r) {
  // A range counts entries in order, which needs a single slot going through the tasks one after
  // another.
  if (fImpl->nSlots > 1)
    throw std::runtime_error("Range was called with ImplicitMT enabled. Multi-thread ranges are not supported.");
  fImpl->ranges.push_back(r);
}
void RLoopManager::Deregister(RRange* r) {
  auto& v = fImpl->ranges;
  v.erase(std::remove(v.begin(), v.end(), r), v.end());
}
void RLoopManager::Register(RDefineBase* d) { fImpl->defines.push_back(d); }
void RLoopManager::Deregister(RDefineBase* d) {
  auto& v = fImpl->defines;
  v.erase(std::remove(v.begin(), v.end(), d), v.end());
}

// Lists named filters in the order they were registered. The total is what reached the filter: 70
// accepted and 30 rejected are reported as 70 of 100.
void RLoopManager::AddFilterReport(ROOT::RDF::RCutFlowReport& report) const {
  for (RFilterBase* f : fImpl->filters)
    if (f->HasName()) report.AddCut({f->GetName(), f->GetAccepted(), f->GetAccepted() + f->GetRejected()});
}

namespace {

// Walks the branches depth first. A branch "p" with leaves x and y gives p, p.x and p.y; a branch
// with one leaf gives only its own name.
void CollectBranches(TObjArray* list, const std::string& prefix, ColumnNames_t& out) {
  if (!list) return;
  for (int i = 0; i < list->GetEntriesFast(); ++i) {
    auto* b = static_cast<TBranch*>(list->At(i));
    std::string name = b->GetName();
    out.push_back(name);
    TObjArray* leaves = b->GetListOfLeaves();
    if (b->GetListOfBranches() && b->GetListOfBranches()->GetEntriesFast()) {
      CollectBranches(b->GetListOfBranches(), name, out);
    } else if (leaves && leaves->GetEntriesFast() > 1) {
      for (int k = 0; k < leaves->GetEntriesFast(); ++k)
        out.push_back(name + "." + static_cast<TLeaf*>(leaves->At(k))->GetName());
    }
  }
}

}  // namespace

ColumnNames_t RLoopManager::GetBranchNames() const {
  ColumnNames_t out;
  if (TTree* t = fImpl->SchemaTree()) CollectBranches(t->GetListOfBranches(), "", out);
  // Repeated names are dropped, keeping the first, so the branch order is preserved.
  ColumnNames_t unique;
  for (auto& n : out)
    if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
  return unique;
}

bool RLoopManager::HasBranch(const std::string& name) const {
  rootlite::ReaderColumn c;
  return rootlite::FindReaderColumn(fImpl->SchemaTree(), name, c);
}

// Looks for an alias, then a define, then the loop's columns, then a branch, so a define hides a
// branch of the same name. GetReader follows the same order and must stay in step with it.
RColumnType RLoopManager::GetColumnType(const std::string& column, const RColumnRegister& reg) const {
  const std::string name = reg.ResolveAlias(column);
  if (RDefineBase* d = reg.FindDefine(name)) return d->GetType();
  if (name == "rdfentry_") return ColumnTypeOf<ULong64_t>();
  if (name == "rdfslot_") return ColumnTypeOf<unsigned int>();
  rootlite::ReaderColumn c;
  if (!rootlite::FindReaderColumn(fImpl->SchemaTree(), name, c)) {
    TTree* t = fImpl->SchemaTree();
    // Tells a column that exists but has an unsupported type from one that is not there.
    if (t && (t->GetBranch(name.c_str()) || t->GetLeaf(name.c_str())))
      throw std::runtime_error("RDataFrame: column \"" + name + "\" holds a type RDataFrame cannot read");
    throw std::runtime_error("Unknown column: \"" + column + "\"");
  }
  // An array of kInt_t is advertised as RVec<int>, a single one as int.
  return WithCode(c.dataType, [&](auto v) {
    using E = decltype(v);
    return c.array ? ColumnTypeOf<ROOT::RVec<E>>() : ColumnTypeOf<E>();
  });
}

void RLoopManager::CheckColumns(const ColumnNames_t& columns, const RColumnRegister& reg) const {
  // Only the exception matters. Nodes call this when built, so an unknown column fails there and
  // not in the middle of a loop.
  for (const auto& c : columns) GetColumnType(c, reg);
}

void RLoopManager::CheckTypes(const ColumnNames_t& columns, const RColumnRegister& reg,
                              const std::vector<const std::type_info*>& wanted,
                              const std::vector<std::string>& wantedNames) const {
  if (columns.size() != wanted.size())
    throw std::runtime_error("RDataFrame: the callable takes " + std::to_string(wanted.size()) + " columns but " +
                             std::to_string(columns.size()) + " were given");
  for (size_t i = 0; i < columns.size(); ++i) {
    const RColumnType t = GetColumnType(columns[i], reg);
    // Types must agree exactly because the readers hand out untyped addresses, with no conversion.
    if (SameType(t, *wanted[i])) continue;
    const std::string name = reg.ResolveAlias(columns[i]);
    if (reg.FindDefine(name) || name == "rdfentry_" || name == "rdfslot_")
      throw std::runtime_error("RDataFrame: type mismatch: column \"" + columns[i] + "\" is being used as " +
                               wantedNames[i] + " but the Define or Vary node advertises it as " + t.name);
    throw std::runtime_error("The branch " + name + " contains data of type " + t.name +
                             ". It cannot be accessed by a TTreeReaderValue<" + wantedNames[i] + ">");
  }
}

// Makes a reader on first request and keeps it, so nodes of a slot that use the same column share
// one load per entry. The slot owns the reader, and the pointer is valid only until the slots are
// cleared.
RColumnReaderBase* RLoopManager::GetReader(unsigned slot, const std::string& column, const RColumnRegister& reg) {
  SlotSource& src = *fImpl->slots.at(slot);
  const std::string name = reg.ResolveAlias(column);
  if (RDefineBase* d = reg.FindDefine(name)) {
    // Keyed by the object, since nodes with different registers can see different defines under
    // one name.
    auto& r = src.others[d];
    if (!r) r = std::make_unique<DefineReader>(d, slot);
    return r.get();
  }
  // Only the addresses count: they cannot equal that of a define.
  static const char entryKey = 0, slotKey = 0;
  if (name == "rdfentry_") {
    auto& r = src.others[&entryKey];
    if (!r) r = std::make_unique<EntryReader>();
    return r.get();
  }
  if (name == "rdfslot_") {
    auto& r = src.others[&slotKey];
    if (!r) r = std::make_unique<SlotReader>(slot);
    return r.get();
  }
  // A new branch reader is attached when the slot next changes tree, so readers must be made
  // before the first SetEntry. Run sees to this by calling InitSlot before RunSlot.
  auto& b = src.branches[name];
  if (!b) {
    rootlite::ReaderColumn c;
    if (!rootlite::FindReaderColumn(fImpl->SchemaTree(), name, c))
      throw std::runtime_error("Unknown column: \"" + column + "\"");
    b = WithCode(c.dataType, [&](auto v) { return MakeTyped<decltype(v)>(name, c.array, src); });
  }
  return b.get();
}

void RLoopManager::Run() {
  Impl& im = *fImpl;
  if (im.running) throw std::runtime_error("RDataFrame: the event loop is already running (a result was read inside it)");
  // With nothing booked there is no loop, and the run count stays as it is.
  if (im.booked.empty()) return;
  im.running = true;
  im.actions = std::move(im.booked);
  im.booked.clear();
  // Runs on return and on an exception alike, so a failed loop also leaves the manager ready for
  // another. Its actions are dropped, not booked again.
  struct Cleanup {
    Impl& im;
    ~Cleanup() {
      for (auto* f : im.filters) f->FinishLoop();
      for (auto* d : im.defines) d->FinishLoop();
      for (auto& a : im.actions) a->FinishLoop();
      im.actions.clear();
      std::lock_guard<std::mutex> lock(FileMutex());
      TDirectory::TContext keep(nullptr);
      im.slots.clear();
      im.running = false;
    }
  } cleanup{im};

  im.Plan();
  std::shared_ptr<rootlite::ThreadPool> pool;
  unsigned n = 1;
  // Threads are used only when there is more than one task to share out and no range.
  if (im.nSlots > 1 && im.ranges.empty() && im.tasks.size() > 1) {
    pool = rootlite::ImplicitPool();
    // With 8 slots and 3 tasks, 3 slots run. Without a pool the loop stays on one.
    if (pool) n = std::min<unsigned>(im.nSlots, static_cast<unsigned>(im.tasks.size()));
  }
  // Must come before InitSlot, which takes its readers from these slots.
  im.PrepareSlots(std::max(n, 1u));
  // nodes see GetNSlots() slots; only the first n run
  const unsigned nslots = std::max(im.nSlots, 1u);
  for (auto* r : im.ranges) r->InitLoop();
  for (auto* f : im.filters) f->InitSlots(nslots);
  for (auto* d : im.defines) d->InitSlots(nslots);
  for (auto& a : im.actions) a->Initialize(nslots, static_cast<unsigned>(im.tasks.size()));
  // Readers are created on the calling thread before any worker starts, so the slots' maps need no
  // lock.
  for (unsigned s = 0; s < n; ++s) {
    for (auto* f : im.filters) f->InitSlot(s);
    for (auto* d : im.defines) d->InitSlot(s);
    for (auto& a : im.actions) a->InitSlot(s);
  }
  im.nextTask = 0;
  im.stop = false;
  if (n <= 1) {
    im.RunSlot(0);
  } else {
    // An exception must not leave the pool's thread, so it is stored and stop is set to end the
    // other slots.
    struct Runner final : rootlite::ThreadPool::Task {
      Impl* im = nullptr;
      unsigned slot = 0;
      std::exception_ptr error;
      void Run() override {
        try {
          im->RunSlot(slot);
        } catch (...) {
          error = std::current_exception();
          im->stop = true;
        }
      }
    };
    // Sized once, since the pool works on these objects and they must not move.
    std::vector<Runner> runners(n);
    for (unsigned s = 0; s < n; ++s) {
      runners[s].im = &im;
      runners[s].slot = s;
    }
    for (unsigned s = 1; s < n; ++s) pool->Submit(runners[s]);
    // The calling thread serves as slot 0 while the pool runs the others.
    runners[0].Run();
    // All workers must be done before anything is thrown, because they still use the runners and
    // the slots. If several failed, the error of the lowest slot is the one rethrown.
    for (unsigned s = 1; s < n; ++s) pool->Wait(runners[s]);
    for (auto& r : runners)
      if (r.error) std::rethrow_exception(r.error);
  }
  {
    // the slots' chains close their files here
    std::lock_guard<std::mutex> lock(FileMutex());
    TDirectory::TContext keep(nullptr);
    im.slots.clear();
  }
  // The readers are gone by now, so an action must not touch column data in Finalize.
  for (auto& a : im.actions) a->Finalize();
  ++im.nRuns;
}

}  // namespace RDF
}  // namespace Detail
}  // namespace ROOT
