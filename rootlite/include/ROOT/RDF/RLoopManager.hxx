// The machinery under ROOT::RDataFrame: columns, the nodes of the computation graph
// (filters, ranges, defines, actions) and the loop manager that runs one event loop
// for every action booked.
//
// Every node keeps its state per processing slot (one slot per thread of the loop).
// The loop runs over tasks: ranges of entries cut at the tree's clusters and at
// most RLoopManager::kTaskEntries long, independent of the number of threads, so
// that results merged in task order are the same whatever the threads.
#ifndef ROOT_RDF_RLOOPMANAGER
#define ROOT_RDF_RLOOPMANAGER

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "ROOT/RVec.hxx"
#include "RtypesCore.h"

class TTree;

namespace ROOT {
namespace RDF {
using ColumnNames_t = std::vector<std::string>;
class RCutFlowReport;
}  // namespace RDF

namespace Detail {
namespace RDF {

using ColumnNames_t = ROOT::RDF::ColumnNames_t;
class RLoopManager;
class RDefineBase;

// Numeric element types that string expressions read (the order of the expression engine's).
enum class ENumeric : int { kNone = -1, kF64, kF32, kI8, kU8, kI16, kU16, kI32, kU32, kI64, kU64, kBool };

template <typename T>
constexpr ENumeric NumericOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, double>) return ENumeric::kF64;
  else if constexpr (std::is_same_v<U, float>) return ENumeric::kF32;
  else if constexpr (std::is_same_v<U, bool>) return ENumeric::kBool;
  else if constexpr (std::is_integral_v<U> && std::is_signed_v<U> && sizeof(U) == 1) return ENumeric::kI8;
  else if constexpr (std::is_integral_v<U> && sizeof(U) == 1) return ENumeric::kU8;
  else if constexpr (std::is_integral_v<U> && std::is_signed_v<U> && sizeof(U) == 2) return ENumeric::kI16;
  else if constexpr (std::is_integral_v<U> && sizeof(U) == 2) return ENumeric::kU16;
  else if constexpr (std::is_integral_v<U> && std::is_signed_v<U> && sizeof(U) == 4) return ENumeric::kI32;
  else if constexpr (std::is_integral_v<U> && sizeof(U) == 4) return ENumeric::kU32;
  else if constexpr (std::is_integral_v<U> && std::is_signed_v<U> && sizeof(U) == 8) return ENumeric::kI64;
  else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) return ENumeric::kU64;
  else return ENumeric::kNone;
}

// The C++ name of a type as ROOT prints it ("double", "Long64_t", "ROOT::VecOps::RVec<float>").
std::string DemangledTypeName(const std::type_info& t);
template <typename T>
std::string TypeName() {
  using U = std::remove_cv_t<std::remove_reference_t<T>>;
  if constexpr (std::is_same_v<U, double>) return "double";
  else if constexpr (std::is_same_v<U, float>) return "float";
  else if constexpr (std::is_same_v<U, bool>) return "bool";
  else if constexpr (std::is_same_v<U, char>) return "char";
  else if constexpr (std::is_same_v<U, signed char>) return "signed char";
  else if constexpr (std::is_same_v<U, unsigned char>) return "unsigned char";
  else if constexpr (std::is_same_v<U, short>) return "short";
  else if constexpr (std::is_same_v<U, unsigned short>) return "unsigned short";
  else if constexpr (std::is_same_v<U, int>) return "int";
  else if constexpr (std::is_same_v<U, unsigned int>) return "unsigned int";
  else if constexpr (std::is_same_v<U, long>) return "long";
  else if constexpr (std::is_same_v<U, unsigned long>) return "unsigned long";
  else if constexpr (std::is_same_v<U, long long>) return "Long64_t";
  else if constexpr (std::is_same_v<U, unsigned long long>) return "ULong64_t";
  else if constexpr (ROOT::VecOps::Internal::IsRVec<U>::value)
    return "ROOT::VecOps::RVec<" + TypeName<typename U::value_type>() + ">";
  else return DemangledTypeName(typeid(U));
}

// What a column holds.
struct RColumnType {
  const std::type_info* type = nullptr;
  std::string name;                    // the C++ name
  ENumeric element = ENumeric::kNone;  // the numeric (element) type, for expressions and untyped actions
  bool vec = false;                    // an RVec of `element`
};
template <typename T>
RColumnType ColumnTypeOf() {
  using U = std::remove_cv_t<std::remove_reference_t<T>>;
  RColumnType t;
  t.type = &typeid(U);
  t.name = TypeName<U>();
  if constexpr (ROOT::VecOps::Internal::IsRVec<U>::value) {
    t.element = NumericOf<typename U::value_type>();
    t.vec = t.element != ENumeric::kNone;
  } else {
    t.element = NumericOf<U>();
  }
  return t;
}
// Whether a column of type `t` can be read as U (U is t's type; no conversions, as in ROOT).
bool SameType(const RColumnType& t, const std::type_info& u);

// The memory of a numeric column's value: `size` elements of its element type.
struct RColumnView {
  const void* data = nullptr;
  Long64_t size = 0;
};

// A column as one slot reads it: the value at an entry, loaded or computed when first asked for.
class RColumnReaderBase {
 public:
  virtual ~RColumnReaderBase() = default;
  virtual void* Get(Long64_t entry) = 0;
  // The numeric elements (only for columns whose type has a numeric element).
  virtual RColumnView View(Long64_t entry) = 0;
};

// The columns a node sees: the Defines and Aliases made before it.
class RColumnRegister {
 public:
  RDefineBase* FindDefine(const std::string& name) const;
  // The column an alias names (the name itself when it is no alias).
  std::string ResolveAlias(const std::string& name) const;
  bool IsAlias(const std::string& name) const;
  RColumnRegister WithDefine(std::shared_ptr<RDefineBase> d) const;
  RColumnRegister WithAlias(const std::string& alias, const std::string& column) const;
  // Defined columns and aliases, in the order they were made.
  ColumnNames_t Names() const;

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<RDefineBase> define;  // null for an alias
    std::string target;                   // an alias's column
  };
  std::shared_ptr<const std::vector<Entry>> fEntries;
};

// The readers of a node's input columns, per slot.
class RInputs {
 public:
  void Init(unsigned nslots) { fReaders.assign(nslots, {}); }
  void InitSlot(RLoopManager& lm, unsigned slot, const ColumnNames_t& columns, const RColumnRegister& reg);
  RColumnReaderBase* const* operator[](unsigned slot) const { return fReaders[slot].data(); }
  void Clear() { fReaders.clear(); }

 private:
  std::vector<std::vector<RColumnReaderBase*>> fReaders;
};

// What a filter, range or action runs after: the loop manager itself, a filter or a range.
class RNodeBase {
 public:
  explicit RNodeBase(RLoopManager* lm) : fLoopManager(lm) {}
  virtual ~RNodeBase() = default;
  RNodeBase(const RNodeBase&) = delete;
  RNodeBase& operator=(const RNodeBase&) = delete;
  // Whether the entry passes this node and every node before it.
  virtual bool CheckFilters(unsigned slot, Long64_t entry) = 0;
  // The named filters up to this node, in order (Report).
  virtual void AddFilterReport(ROOT::RDF::RCutFlowReport& report) const = 0;
  // Whether no later entry can pass (a Range that is done).
  virtual bool Exhausted() const { return false; }
  RLoopManager* GetLoopManagerUnchecked() const { return fLoopManager; }

 protected:
  RLoopManager* fLoopManager;
};

// Per-slot state, each on its own cache line.
template <typename T>
struct alignas(64) RPerSlot {
  T value{};
};

class RFilterBase : public RNodeBase {
 public:
  RFilterBase(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, std::string name, ColumnNames_t columns,
              RColumnRegister reg);
  ~RFilterBase() override;
  bool CheckFilters(unsigned slot, Long64_t entry) final;
  void AddFilterReport(ROOT::RDF::RCutFlowReport& report) const override;
  bool Exhausted() const override { return fPrev && fPrev->Exhausted(); }
  const std::string& GetName() const { return fName; }
  bool HasName() const { return !fName.empty(); }
  // Entries that reached this filter and passed it, over the last loop's slots.
  ULong64_t GetAccepted() const;
  ULong64_t GetRejected() const;

  // rootlite internals (the loop manager)
  virtual void InitSlots(unsigned nslots);
  virtual void InitSlot(unsigned slot) { fInputs.InitSlot(*fLoopManager, slot, fColumns, fRegister); }
  virtual void FinishLoop() { fInputs.Clear(); }

 protected:
  virtual bool Evaluate(unsigned slot, Long64_t entry) = 0;
  RColumnReaderBase* const* Inputs(unsigned slot) const { return fInputs[slot]; }

 private:
  struct State {
    Long64_t lastEntry = -1;
    bool lastResult = false;
    ULong64_t accepted = 0, rejected = 0;
  };
  std::shared_ptr<RNodeBase> fPrev;  // null: the loop manager
  std::string fName;
  ColumnNames_t fColumns;
  RColumnRegister fRegister;
  RInputs fInputs;
  std::vector<RPerSlot<State>> fState;
};

// Range(begin, end, stride): the entries that reach it, counted on the one slot.
class RRange : public RNodeBase {
 public:
  RRange(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, ULong64_t begin, ULong64_t end, ULong64_t stride);
  ~RRange() override;
  bool CheckFilters(unsigned slot, Long64_t entry) override;
  void AddFilterReport(ROOT::RDF::RCutFlowReport& report) const override;
  bool Exhausted() const override;
  void InitLoop() {
    fLastEntry = -1;
    fCount = 0;
  }

 private:
  std::shared_ptr<RNodeBase> fPrev;
  ULong64_t fBegin, fEnd, fStride;
  Long64_t fLastEntry = -1;
  bool fLastResult = false;
  ULong64_t fCount = 0;
};

class RDefineBase {
 public:
  RDefineBase(RLoopManager* lm, std::string name, RColumnType type, ColumnNames_t columns, RColumnRegister reg);
  virtual ~RDefineBase();
  RDefineBase(const RDefineBase&) = delete;
  RDefineBase& operator=(const RDefineBase&) = delete;
  const std::string& GetName() const { return fName; }
  const RColumnType& GetType() const { return fType; }

  // rootlite internals (the loop manager)
  virtual void InitSlots(unsigned nslots);
  virtual void InitSlot(unsigned slot) { fInputs.InitSlot(*fLoopManager, slot, fColumns, fRegister); }
  virtual void FinishLoop() { fInputs.Clear(); }
  // The value at `entry`, computed now if it was not computed for that entry.
  void* Get(unsigned slot, Long64_t entry) {
    Long64_t& last = fLastEntry[slot].value;
    if (last != entry) {
      Update(slot, entry);
      last = entry;
    }
    return ValuePtr(slot);
  }
  virtual RColumnView View(unsigned slot) = 0;

 protected:
  virtual void Update(unsigned slot, Long64_t entry) = 0;
  virtual void* ValuePtr(unsigned slot) = 0;
  RColumnReaderBase* const* Inputs(unsigned slot) const { return fInputs[slot]; }
  RLoopManager* fLoopManager;

 private:
  std::string fName;
  RColumnType fType;
  ColumnNames_t fColumns;
  RColumnRegister fRegister;
  RInputs fInputs;
  std::vector<RPerSlot<Long64_t>> fLastEntry;
};

class RActionBase {
 public:
  RActionBase(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, ColumnNames_t columns, RColumnRegister reg);
  virtual ~RActionBase();
  RActionBase(const RActionBase&) = delete;
  RActionBase& operator=(const RActionBase&) = delete;

  // rootlite internals (the loop manager)
  // Before the loop: nslots slots will run ntasks tasks.
  virtual void Initialize(unsigned nslots, unsigned ntasks);
  virtual void InitSlot(unsigned slot) { fInputs.InitSlot(*fLoopManager, slot, fColumns, fRegister); }
  void Run(unsigned slot, Long64_t entry) {
    if (!fPrev || fPrev->CheckFilters(slot, entry)) Exec(slot, entry);
  }
  // A slot starts or ends task `task` (tasks are numbered in entry order).
  virtual void TaskBegin(unsigned slot, unsigned task) {}
  virtual void TaskEnd(unsigned slot, unsigned task) {}
  // After the loop: merges the slots' results (on the loop's thread).
  virtual void Finalize() = 0;
  void FinishLoop() { fInputs.Clear(); }
  bool Exhausted() const { return fPrev && fPrev->Exhausted(); }
  const ColumnNames_t& GetColumns() const { return fColumns; }

 protected:
  virtual void Exec(unsigned slot, Long64_t entry) = 0;
  RColumnReaderBase* const* Inputs(unsigned slot) const { return fInputs[slot]; }
  RLoopManager* fLoopManager;
  std::shared_ptr<RNodeBase> fPrev;  // null: the loop manager
  ColumnNames_t fColumns;
  RColumnRegister fRegister;

 private:
  RInputs fInputs;
};

class RLoopManager : public RNodeBase {
 public:
  // The longest task, in entries (tasks also end at the tree's clusters).
  static constexpr Long64_t kTaskEntries = 100000;

  // The tree `treeName` in the files (names or shell patterns, as TChain::Add takes them).
  RLoopManager(std::string_view treeName, const ColumnNames_t& files);
  // A tree or chain of the user's (not owned).
  explicit RLoopManager(TTree* tree);
  // `nEntries` entries without columns (columns come from Define).
  explicit RLoopManager(ULong64_t nEntries);
  ~RLoopManager() override;

  bool CheckFilters(unsigned, Long64_t) override { return true; }
  void AddFilterReport(ROOT::RDF::RCutFlowReport& report) const override;

  // Slots of the loop: the implicit-MT pool's size when it was on at construction, else 1.
  unsigned GetNSlots() const;
  unsigned GetNRuns() const;
  // Runs the loop for every action booked and not yet run.
  void Run();
  void Book(std::shared_ptr<RActionBase> action);

  // The columns of the data source ("x", "a", "obj.member", ...); empty for RDataFrame(n).
  ColumnNames_t GetBranchNames() const;
  // Whether the data source has `name`, and its type (throws for an unknown column).
  bool HasBranch(const std::string& name) const;
  RColumnType GetColumnType(const std::string& name, const RColumnRegister& reg) const;
  // Throws "Unknown column" unless every column exists (defined, aliased or in the data source).
  void CheckColumns(const ColumnNames_t& columns, const RColumnRegister& reg) const;
  // The type of each column, checked to be each of `wanted` (throws naming both types).
  void CheckTypes(const ColumnNames_t& columns, const RColumnRegister& reg,
                  const std::vector<const std::type_info*>& wanted, const std::vector<std::string>& wantedNames) const;
  // The default columns, for actions and callables given none.
  const ColumnNames_t& GetDefaultColumns() const;
  void SetDefaultColumns(ColumnNames_t c);
  // Where the data come from, for Describe and Snapshot ("TTree", "TChain", "EmptySource").
  std::string GetDataSourceLabel() const;
  ULong64_t GetNEmptyEntries() const;
  TTree* GetTree() const;
  std::string GetTreeName() const;

  // rootlite internals: the reader of `name` for `slot`, during a loop's set-up.
  RColumnReaderBase* GetReader(unsigned slot, const std::string& name, const RColumnRegister& reg);
  void Register(RFilterBase* f);
  void Deregister(RFilterBase* f);
  void Register(RRange* r);
  void Deregister(RRange* r);
  void Register(RDefineBase* d);
  void Deregister(RDefineBase* d);
  bool IsRunning() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> fImpl;
};

}  // namespace RDF
}  // namespace Detail

namespace RDFDetail = Detail::RDF;

}  // namespace ROOT

#endif
