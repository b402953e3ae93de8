// Snapshot: the entries reaching a node, written as a new tree through ROutputFile
// (beside the destination, renamed over it once closed). Each task's rows are kept
// until every earlier task was written, so the tree holds the entries in their order
// whatever the threads; whichever slot finds the next task complete writes it.
#include <atomic>
#include <mutex>
#include <regex>
#include <stdexcept>

#include "ROOT/RDF/RInterface.hxx"
#include "ROutputFile.h"
#include "TChain.h"
#include "TChainElement.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TTree.h"

namespace ROOT {
namespace Internal {
namespace RDF {

namespace {

// Type-erased store for one column's rows within one task. The task's slot fills it through
// Append; later the thread that writes the tree reads it back through ColumnWriter::Next.
struct ColumnBuffer {
  virtual ~ColumnBuffer() = default;
  virtual void Append(const RColumnView& v) = 0;
};

// The rows of one task, with buffers in the same order as fWriters. `rows` is counted apart
// because the number of stored values does not give it for vector columns. With zero rows, Write
// does nothing, so Finalize can use a default one as a placeholder that has no buffers.
struct TaskRows {
  std::vector<std::unique_ptr<ColumnBuffer>> columns;
  Long64_t rows = 0;
};

// One output column: the branch's memory and the rows kept for it.
struct ColumnWriter {
  virtual ~ColumnWriter() = default;
  virtual std::unique_ptr<ColumnBuffer> NewBuffer() const = 0;
  // The tree keeps the address of this writer's members, so a writer has to stay at its place
  // until the last Fill.
  virtual void Branch(TTree& tree, const std::string& name) = 0;
  // Puts the next row of `b` in the branch's memory.
  virtual void Next(ColumnBuffer& b) = 0;
};

// E is the element type and Vec tells a vector column from a scalar one. A buffer keeps values
// flat: the vector rows {1,2}, {}, {3} become values 1,2,3 with counts 2,0,1, and Next cuts them
// apart again with `pos` and `row`.
template <typename E, bool Vec>
struct TypedWriter final : ColumnWriter {
  struct Buffer final : ColumnBuffer {
    std::vector<E> values;
    std::vector<uint32_t> counts;
    size_t pos = 0, row = 0;
    void Append(const RColumnView& v) override {
      const E* p = static_cast<const E*>(v.data);
      values.insert(values.end(), p, p + v.size);
      // Scalars store no count, since Next takes exactly one value per row; their views therefore
      // have to hold one value each.
      if (Vec) counts.push_back(static_cast<uint32_t>(v.size));
    }
  };
  explicit TypedWriter(char code) : fCode(code) {}
  std::unique_ptr<ColumnBuffer> NewBuffer() const override { return std::make_unique<Buffer>(); }
  void Branch(TTree& tree, const std::string& name) override {
    // For a vector the tree is given the address of the pointer, which must therefore be a member
    // and not a local. A scalar gets a leaf list made of name and code, such as "x/D".
    if constexpr (Vec) tree.Branch(name.c_str(), &fVecPtr);
    else tree.Branch(name.c_str(), &fScalar, (name + "/" + fCode).c_str());
  }
  void Next(ColumnBuffer& cb) override {
    // The cast holds because buffer k of a task was made by NewBuffer of writer k, and Write pairs
    // them by the same index.
    auto& b = static_cast<Buffer&>(cb);
    if constexpr (Vec) {
      const size_t n = b.counts[b.row++];
      // Assigns into the same vector object, so fVecPtr, which the branch refers to, stays valid.
      fVec.assign(b.values.begin() + b.pos, b.values.begin() + b.pos + n);
      b.pos += n;
    } else {
      fScalar = b.values[b.pos++];
    }
  }
  char fCode;
  E fScalar{};
  std::vector<E> fVec;
  std::vector<E>* fVecPtr = &fVec;
};

// Pairs each element type with its ROOT leaf letter, lower case for the unsigned integers. The C++
// type and the letter must agree in size, because the branch reads fScalar's memory by the letter.
// A null result makes the constructor reject the column.
template <bool Vec>
std::unique_ptr<ColumnWriter> MakeWriter(ENumeric t) {
  switch (t) {
    case ENumeric::kF64: return std::make_unique<TypedWriter<double, Vec>>('D');
    case ENumeric::kF32: return std::make_unique<TypedWriter<float, Vec>>('F');
    case ENumeric::kI8: return std::make_unique<TypedWriter<char, Vec>>('B');
    case ENumeric::kU8: return std::make_unique<TypedWriter<unsigned char, Vec>>('b');
    case ENumeric::kI16: return std::make_unique<TypedWriter<short, Vec>>('S');
    case ENumeric::kU16: return std::make_unique<TypedWriter<unsigned short, Vec>>('s');
    case ENumeric::kI32: return std::make_unique<TypedWriter<int, Vec>>('I');
    case ENumeric::kU32: return std::make_unique<TypedWriter<unsigned int, Vec>>('i');
    case ENumeric::kI64: return std::make_unique<TypedWriter<long long, Vec>>('L');
    case ENumeric::kU64: return std::make_unique<TypedWriter<unsigned long long, Vec>>('l');
    case ENumeric::kBool: return std::make_unique<TypedWriter<bool, Vec>>('O');
    default: return nullptr;
  }
}

// The files the loop reads (an output may not be one of them).
std::vector<std::string> InputFiles(const RLoopManager& lm) {
  std::vector<std::string> out;
  TTree* t = lm.GetTree();
  if (auto* chain = dynamic_cast<TChain*>(t)) {
    // A chain element carries the tree's name as its name and the file's name as its title, hence
    // GetTitle.
    for (int i = 0; i < chain->GetNtrees(); ++i)
      out.push_back(static_cast<TChainElement*>(chain->GetListOfFiles()->At(i))->GetTitle());
  } else if (t && t->GetCurrentFile()) {
    out.push_back(t->GetCurrentFile()->GetName());
  }
  return out;
}

// The loop calls Initialize, then TaskBegin, Exec for the entries and TaskEnd for each task, and
// Finalize last. Exec touches just its slot's rows, so it needs no lock; the tree and the writers
// are used by whichever thread holds fWriting.
class RSnapshot final : public RActionBase {
 public:
  RSnapshot(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, const std::string& treename,
            const std::string& filename, const ColumnNames_t& columns, const ROOT::RDF::RSnapshotOptions& options,
            RColumnRegister reg, std::shared_ptr<bool> ready,
            std::shared_ptr<ROOT::RDF::RInterface<RLoopManager, void>> out)
      : RActionBase(lm, std::move(prev), columns, reg), fTreeName(treename), fFileName(filename),
        fOptions(options), fReady(std::move(ready)), fOut(std::move(out)) {
    // The checks in this constructor run when the action is created, so a bad mode, tree name,
    // column or output path is reported before any entry is processed.
    if (fOptions.fMode != "RECREATE" && fOptions.fMode != "recreate")
      throw std::runtime_error("RDataFrame::Snapshot: mode \"" + fOptions.fMode +
                               "\" is not supported; Snapshot writes a new file (\"RECREATE\")");
    if (treename.empty() || treename.find('/') != std::string::npos)
      throw std::runtime_error("RDataFrame::Snapshot: \"" + treename + "\" is no tree name");
    for (const auto& c : columns) {
      auto t = lm->GetColumnType(c, reg);
      auto w = t.vec ? MakeWriter<true>(t.element) : MakeWriter<false>(t.element);
      if (!w)
        throw std::runtime_error("RDataFrame::Snapshot: column \"" + c + "\" of type " + t.name +
                                 " cannot be written");
      fWriters.push_back(std::move(w));
    }
    fInputs = InputFiles(*lm);
    const std::string problem = rootlite::ROutputFile::OutputProblem(filename, fInputs);
    if (!problem.empty()) throw std::runtime_error("RDataFrame::Snapshot: " + filename + " " + problem);
  }
  ~RSnapshot() override {
    // The destructor body runs before the members are destroyed, so the file is closed while
    // fOutput still exists. After Finalize the pointer is null and this does nothing.
    delete fFile;  // a loop that failed: the partial file goes with fOutput
  }
  void Initialize(unsigned nslots, unsigned ntasks) override {
    RActionBase::Initialize(nslots, ntasks);
    fOutput = std::make_unique<rootlite::ROutputFile>(fFileName, "snapshot", fInputs);
    std::string error;
    // Restores the caller's current directory on leaving, which the cd() below would otherwise
    // change.
    TDirectory::TContext keep(nullptr);
    // ROOT packs both settings in one number: algorithm 5 with level 4 gives 504.
    fFile = fOutput->Create("", fOptions.fCompressionAlgorithm * 100 + fOptions.fCompressionLevel, error);
    if (!fFile) throw std::runtime_error("RDataFrame::Snapshot: " + fFileName + " " + error);
    if (fFile->IsZombie()) throw std::runtime_error("RDataFrame::Snapshot: cannot create " + fFileName);
    // A new TTree attaches itself to the current directory, so this has to come before its
    // construction for fFile to own it.
    fFile->cd();
    fTree = new TTree(fTreeName.c_str(), fTreeName.c_str());
    if (fOptions.fAutoFlush != 0) fTree->SetAutoFlush(fOptions.fAutoFlush);
    for (size_t k = 0; k < fWriters.size(); ++k) fWriters[k]->Branch(*fTree, fColumns[k]);
    fCurrent.clear();
    fCurrent.resize(nslots);
    fDone.clear();
    // A null entry means that the task is not complete yet; Drain stops at the first one it meets.
    fDone.resize(ntasks);
    fNext = 0;
    fFailed = false;
  }
  void TaskBegin(unsigned slot, unsigned) override {
    auto rows = std::make_unique<TaskRows>();
    for (auto& w : fWriters) rows->columns.push_back(w->NewBuffer());
    fCurrent[slot].value = std::move(rows);
  }
  void TaskEnd(unsigned slot, unsigned task) override {
    {
      std::lock_guard<std::mutex> lock(fQueue);
      // The rows change owner here under the lock. Drain takes the same non-recursive mutex, so it
      // is called after this block has released it.
      fDone[task] = std::move(fCurrent[slot].value);
    }
    Drain();
  }
  void Finalize() override {
    // tasks that never ran (none when the loop ended normally) leave no rows
    {
      std::lock_guard<std::mutex> lock(fQueue);
      // Without placeholders Drain would stop at the first gap and leave later tasks unwritten.
      // Entries already written are null too and also get one, which has no effect because fNext
      // is past them.
      for (auto& d : fDone)
        if (!d) d = std::make_unique<TaskRows>();
    }
    Drain();
    TDirectory::TContext keep(nullptr);
    fFile->cd();
    fTree->Write();
    fFile->Close();
    // The error bit is read after Close, which still writes to the file, and before the file
    // object is deleted.
    const bool failed = fFailed || fFile->TestBit(TFile::kWriteError);
    delete fFile;
    // Cleared before anything below can throw, so that the destructor does not delete the file
    // again.
    fFile = nullptr;
    if (failed) throw std::runtime_error("RDataFrame::Snapshot: writing " + fFileName + " failed");
    std::string error;
    // Commit follows the close and the error check. If it fails, the exception leaves *fOut and
    // *fReady untouched, so *fReady becomes true just for a file that is in place.
    if (!fOutput->Commit(error)) throw std::runtime_error("RDataFrame::Snapshot: " + fFileName + " " + error);
    fOutput.reset();
    *fOut = ROOT::RDF::RInterface<RLoopManager, void>(
        std::make_shared<RLoopManager>(fTreeName, ColumnNames_t{fFileName}), nullptr, {});
    *fReady = true;
  }

 protected:
  void Exec(unsigned slot, Long64_t entry) override {
    TaskRows& rows = *fCurrent[slot].value;
    RColumnReaderBase* const* in = Inputs(slot);
    // Append copies the values out of the view, so the rows do not depend on the reader's memory
    // once the next entry is read.
    for (size_t k = 0; k < fWriters.size(); ++k) rows.columns[k]->Append(in[k]->View(entry));
    ++rows.rows;
  }

 private:
  // Writes the complete tasks that follow the last one written. One thread writes at a
  // time; a slot that finds another writing leaves its rows to it (the flag, not a lock:
  // a writer waiting for the pool may run another slot's task on its own thread).
  void Drain() {
    while (true) {
      // The acquire here pairs with the release below, so the next writing thread sees the tree,
      // the writers and fFailed as the last one left them.
      if (fWriting.exchange(true, std::memory_order_acquire)) return;
      while (true) {
        std::unique_ptr<TaskRows> rows;
        {
          std::lock_guard<std::mutex> lock(fQueue);
          // Taking the entry and advancing fNext under one lock hands out each task once and in
          // order. Write runs without the lock, so other slots can queue their rows meanwhile.
          if (fNext < fDone.size() && fDone[fNext]) rows = std::move(fDone[fNext++]);
        }
        if (!rows) break;
        Write(*rows);
      }
      fWriting.store(false, std::memory_order_release);
      std::lock_guard<std::mutex> lock(fQueue);
      // Looks again after the flag is cleared. Say this thread found task 3 missing; another slot
      // then stores it, sees fWriting set and returns. Without this second look task 3 would wait
      // for a later TaskEnd or Finalize.
      if (!(fNext < fDone.size() && fDone[fNext])) return;
    }
  }
  void Write(TaskRows& rows) {
    for (Long64_t r = 0; r < rows.rows; ++r) {
      // Each writer must hold row r before Fill, which copies all branch memories at once.
      for (size_t k = 0; k < fWriters.size(); ++k) fWriters[k]->Next(*rows.columns[k]);
      // A failed Fill is just noted, since this may run inside any slot's TaskEnd; Finalize turns
      // it into an exception and does not commit.
      if (fTree->Fill() < 0) fFailed = true;
    }
  }

  std::string fTreeName, fFileName;
  ROOT::RDF::RSnapshotOptions fOptions;
  std::shared_ptr<bool> fReady;
  std::shared_ptr<ROOT::RDF::RInterface<RLoopManager, void>> fOut;
  std::vector<std::string> fInputs;
  std::vector<std::unique_ptr<ColumnWriter>> fWriters;
  std::unique_ptr<rootlite::ROutputFile> fOutput;
  TFile* fFile = nullptr;
  TTree* fTree = nullptr;  // owned by fFile
  std::vector<RPerSlot<std::unique_ptr<TaskRows>>> fCurrent;
  // Guards fDone and fNext; fWriting is what keeps the tree to one thread.
  std::mutex fQueue;
  std::vector<std::unique_ptr<TaskRows>> fDone;
  size_t fNext = 0;
  std::atomic<bool> fWriting{false};
  std::atomic<bool> fFailed{false};
};

}  // namespace

// Explicit columns are checked and returned in the caller's order. With a regular expression,
// names from the register come first and then the branches, where a name found in both is kept
// once.
ColumnNames_t SnapshotColumns(const RLoopManager& lm, const RColumnRegister& reg, const ColumnNames_t& columns,
                              std::string_view regex, bool useRegex) {
  if (!useRegex) {
    if (columns.empty()) throw std::runtime_error("RDataFrame::Snapshot: no columns to write");
    lm.CheckColumns(columns, reg);
    return columns;
  }
  ColumnNames_t all = reg.Names();
  for (auto& b : lm.GetBranchNames())
    if (std::find(all.begin(), all.end(), b) == all.end()) all.push_back(b);
  std::regex re;
  try {
    re = std::regex(regex.empty() ? std::string(".*") : std::string(regex));
  } catch (const std::regex_error& e) {
    throw std::runtime_error("RDataFrame::Snapshot: bad regular expression \"" + std::string(regex) + "\": " +
                             e.what());
  }
  ColumnNames_t out;
  for (const auto& c : all) {
    // regex_search accepts a match anywhere in the name: "pt" selects "pt" and "jet_pt", while
    // "^pt$" selects just the first.
    if (!std::regex_search(c, re)) continue;
    try {
      // only the columns Snapshot can write (a leaf list's branch is written as its leaves)
      auto t = lm.GetColumnType(c, reg);
      // Unsupported columns are passed over here, because the pattern may catch them by chance;
      // one named explicitly makes the RSnapshot constructor throw.
      if (t.element == ENumeric::kNone) continue;
    } catch (const std::runtime_error&) {
      continue;
    }
    out.push_back(c);
  }
  if (out.empty()) throw std::runtime_error("RDataFrame::Snapshot: no column matches \"" + std::string(regex) + "\"");
  return out;
}

std::shared_ptr<RActionBase> MakeSnapshot(RLoopManager* lm, std::shared_ptr<RNodeBase> prev,
                                          const std::string& treename, const std::string& filename,
                                          const ColumnNames_t& columns, const ROOT::RDF::RSnapshotOptions& options,
                                          RColumnRegister reg, std::shared_ptr<bool> ready,
                                          std::shared_ptr<ROOT::RDF::RInterface<RLoopManager, void>> out) {
  return std::make_shared<RSnapshot>(lm, std::move(prev), treename, filename, columns, options, std::move(reg),
                                     std::move(ready), std::move(out));
}

}  // namespace RDF
}  // namespace Internal
}  // namespace ROOT
