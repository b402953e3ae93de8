// ROOT::RDF::RInterface: the transformations (Filter, Define, Range, Alias) and
// actions (Count, Sum, Histo1D, Take, Foreach, Report, Snapshot, ...) of RDataFrame.
//
// Transformations return a new RInterface over the node they made; actions book a
// lazy result (RResultPtr), filled by one event loop for every result booked before
// the first is read. String expressions are compiled by the expression engine of
// TTree::Draw (column names as variables, C++ operators and <cmath>/TMath functions);
// callables take their columns' values by value or const reference, with the
// columns' types exactly (as ROOT checks them).
#ifndef ROOT_RDF_RINTERFACE
#define ROOT_RDF_RINTERFACE

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ROOT/RDF/HistoModels.hxx"
#include "ROOT/RDF/RCutFlowReport.hxx"
#include "ROOT/RDF/RLoopManager.hxx"
#include "ROOT/RDF/RSnapshotOptions.hxx"
#include "ROOT/RResultPtr.hxx"
#include "ROOT/RVec.hxx"
#include "RtypesCore.h"

class TH1D;
class TH2D;

namespace ROOT {
namespace RDF {
template <typename Proxied = ROOT::Detail::RDF::RNodeBase, typename DataSource = void>
class RInterface;
using RNode = RInterface<ROOT::Detail::RDF::RNodeBase, void>;
}  // namespace RDF
namespace Internal {
namespace RDF {

using namespace ROOT::Detail::RDF;

// The type Sum, Min, Max and Histo1D take without template arguments: the column's own.
struct RInferredType {};

template <typename... T>
struct TypeList {
  static constexpr std::size_t size = sizeof...(T);
};

// Return and (decayed) argument types of a callable.
template <typename F>
struct CallableTraits : CallableTraits<decltype(&std::decay_t<F>::operator())> {};
template <typename R, typename... A>
struct CallableTraits<R(A...)> {
  using ret_type = R;
  using arg_types = TypeList<std::decay_t<A>...>;
};
template <typename R, typename... A>
struct CallableTraits<R (*)(A...)> : CallableTraits<R(A...)> {};
template <typename R, typename... A>
struct CallableTraits<R (&)(A...)> : CallableTraits<R(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) const> : CallableTraits<R(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...)> : CallableTraits<R(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R(A...)> {};

// The list without its first N types (DefineSlot's slot, DefineSlotEntry's slot and entry).
template <std::size_t N, typename L>
struct DropFirst {
  using type = L;
};
template <std::size_t N, typename H, typename... T>
  requires(N > 0)
struct DropFirst<N, TypeList<H, T...>> {
  using type = typename DropFirst<N - 1, TypeList<T...>>::type;
};

template <typename... A>
std::vector<const std::type_info*> TypeIds(TypeList<A...>) {
  return {&typeid(A)...};
}
template <typename... A>
std::vector<std::string> TypeNames(TypeList<A...>) {
  return {TypeName<A>()...};
}

// The columns a callable of n arguments reads: those given, else the default ones.
ColumnNames_t SelectColumns(unsigned n, const ColumnNames_t& given, const ColumnNames_t& defaults);

// Checks a new column's name: a C++ identifier, not yet a column (unless redefining).
void CheckNewColumn(const RLoopManager& lm, const RColumnRegister& reg, std::string_view name, bool redefine);

template <typename T, typename... A, std::size_t... I>
T CallWith(const std::function<T(A...)>&, std::index_sequence<I...>);

// Defines from a callable. Extra: 0 plain, 1 the slot first, 2 the slot and the entry first.
template <typename F, typename Ret, typename Args, int Extra>
class RDefine;
template <typename F, typename Ret, typename... Args, int Extra>
class RDefine<F, Ret, TypeList<Args...>, Extra> final : public RDefineBase {
 public:
  RDefine(RLoopManager* lm, std::string name, F f, ColumnNames_t columns, RColumnRegister reg)
      : RDefineBase(lm, std::move(name), ColumnTypeOf<Ret>(), std::move(columns), std::move(reg)),
        fF(std::move(f)) {}
  void InitSlots(unsigned nslots) override {
    RDefineBase::InitSlots(nslots);
    fValues.clear();
    fValues.resize(nslots);
  }
  RColumnView View(unsigned slot) override {
    auto& v = fValues[slot].value;
    if constexpr (NumericOf<Ret>() != ENumeric::kNone) return {&v, 1};
    else if constexpr (ROOT::VecOps::Internal::IsRVec<Ret>::value) return {v.data(), static_cast<Long64_t>(v.size())};
    else return {};
  }

 protected:
  void Update(unsigned slot, Long64_t entry) override {
    fValues[slot].value = Call(slot, entry, std::index_sequence_for<Args...>());
  }
  void* ValuePtr(unsigned slot) override { return &fValues[slot].value; }

 private:
  template <std::size_t... I>
  Ret Call(unsigned slot, Long64_t entry, std::index_sequence<I...>) {
    [[maybe_unused]] RColumnReaderBase* const* in = Inputs(slot);
    if constexpr (Extra == 0) return fF(*static_cast<Args*>(in[I]->Get(entry))...);
    else if constexpr (Extra == 1) return fF(slot, *static_cast<Args*>(in[I]->Get(entry))...);
    else return fF(slot, static_cast<ULong64_t>(entry), *static_cast<Args*>(in[I]->Get(entry))...);
  }
  F fF;
  std::vector<RPerSlot<Ret>> fValues;
};

template <typename F, typename Args>
class RFilter;
template <typename F, typename... Args>
class RFilter<F, TypeList<Args...>> final : public RFilterBase {
 public:
  RFilter(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, F f, ColumnNames_t columns, std::string name,
          RColumnRegister reg)
      : RFilterBase(lm, std::move(prev), std::move(name), std::move(columns), std::move(reg)), fF(std::move(f)) {}

 protected:
  bool Evaluate(unsigned slot, Long64_t entry) override {
    return Call(slot, entry, std::index_sequence_for<Args...>());
  }

 private:
  template <std::size_t... I>
  bool Call(unsigned slot, Long64_t entry, std::index_sequence<I...>) {
    [[maybe_unused]] RColumnReaderBase* const* in = Inputs(slot);
    return fF(*static_cast<Args*>(in[I]->Get(entry))...);
  }
  F fF;
};

// Foreach (Slot false) and ForeachSlot (Slot true).
template <typename F, typename Args, bool Slot>
class RForeach;
template <typename F, typename... Args, bool Slot>
class RForeach<F, TypeList<Args...>, Slot> final : public RActionBase {
 public:
  RForeach(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, F f, ColumnNames_t columns, RColumnRegister reg,
           std::shared_ptr<bool> ready)
      : RActionBase(lm, std::move(prev), std::move(columns), std::move(reg)), fF(std::move(f)),
        fReady(std::move(ready)) {}
  void Finalize() override { *fReady = true; }

 protected:
  void Exec(unsigned slot, Long64_t entry) override { Call(slot, entry, std::index_sequence_for<Args...>()); }

 private:
  template <std::size_t... I>
  void Call(unsigned slot, Long64_t entry, std::index_sequence<I...>) {
    [[maybe_unused]] RColumnReaderBase* const* in = Inputs(slot);
    if constexpr (Slot) fF(slot, *static_cast<Args*>(in[I]->Get(entry))...);
    else fF(*static_cast<Args*>(in[I]->Get(entry))...);
  }
  F fF;
  std::shared_ptr<bool> fReady;
};

// Results kept per task and merged in task order: the same whatever the number of threads.
template <typename Partial>
class RPerTaskAction : public RActionBase {
 public:
  using RActionBase::RActionBase;
  void Initialize(unsigned nslots, unsigned ntasks) override {
    RActionBase::Initialize(nslots, ntasks);
    fCurrent.clear();
    fCurrent.resize(nslots);
    fPartials.clear();
    fPartials.resize(ntasks);
  }
  void TaskBegin(unsigned slot, unsigned) override { fCurrent[slot].value = Partial(); }
  void TaskEnd(unsigned slot, unsigned task) override { fPartials[task] = std::move(fCurrent[slot].value); }

 protected:
  Partial& Current(unsigned slot) { return fCurrent[slot].value; }
  std::vector<RPerSlot<Partial>> fCurrent;
  std::vector<Partial> fPartials;
};

// Take: the values in entry order.
template <typename T, typename COLL>
class RTake final : public RPerTaskAction<std::vector<T>> {
 public:
  RTake(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, ColumnNames_t columns, RColumnRegister reg,
        std::shared_ptr<COLL> result, std::shared_ptr<bool> ready)
      : RPerTaskAction<std::vector<T>>(lm, std::move(prev), std::move(columns), std::move(reg)),
        fResult(std::move(result)), fReady(std::move(ready)) {}
  void Finalize() override {
    std::size_t n = 0;
    for (auto& p : this->fPartials) n += p.size();
    fResult->clear();
    if constexpr (std::is_same_v<COLL, std::vector<T>> || std::is_same_v<COLL, ROOT::RVec<T>>) fResult->reserve(n);
    for (auto& p : this->fPartials)
      for (auto& v : p) fResult->insert(fResult->end(), std::move(v));
    this->fPartials.clear();
    *fReady = true;
  }

 protected:
  void Exec(unsigned slot, Long64_t entry) override {
    this->Current(slot).push_back(*static_cast<T*>(this->Inputs(slot)[0]->Get(entry)));
  }

 private:
  std::shared_ptr<COLL> fResult;
  std::shared_ptr<bool> fReady;
};

// Reduce: f folded over the values; tasks' partial folds combined in task order.
template <typename F, typename T>
class RReduce final : public RPerTaskAction<std::optional<T>> {
 public:
  RReduce(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, F f, ColumnNames_t columns, RColumnRegister reg,
          std::shared_ptr<T> result, std::shared_ptr<bool> ready)
      : RPerTaskAction<std::optional<T>>(lm, std::move(prev), std::move(columns), std::move(reg)),
        fF(std::move(f)), fInit(*result), fResult(std::move(result)), fReady(std::move(ready)) {}
  void Finalize() override {
    T acc = fInit;
    for (auto& p : this->fPartials)
      if (p) acc = fF(acc, *p);
    *fResult = acc;
    this->fPartials.clear();
    *fReady = true;
  }

 protected:
  void Exec(unsigned slot, Long64_t entry) override {
    auto& cur = this->Current(slot);
    const T& v = *static_cast<T*>(this->Inputs(slot)[0]->Get(entry));
    if (cur) *cur = fF(*cur, v);
    else cur = v;
  }

 private:
  F fF;
  T fInit;
  std::shared_ptr<T> fResult;
  std::shared_ptr<bool> fReady;
};

// Aggregate: acc = aggregator(acc, x) (or aggregator(acc, x) on acc&) per task from the
// initial value, the tasks' accumulators then merged in task order.
template <typename AccFun, typename MergeFun, typename T, typename U>
class RAggregate final : public RPerTaskAction<std::optional<U>> {
 public:
  RAggregate(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, AccFun a, MergeFun m, ColumnNames_t columns,
             RColumnRegister reg, std::shared_ptr<U> result, std::shared_ptr<bool> ready)
      : RPerTaskAction<std::optional<U>>(lm, std::move(prev), std::move(columns), std::move(reg)),
        fAcc(std::move(a)), fMerge(std::move(m)), fInit(*result), fResult(std::move(result)),
        fReady(std::move(ready)) {}
  void Finalize() override {
    std::optional<U> acc;
    for (auto& p : this->fPartials) {
      if (!p) continue;
      if (!acc) acc = std::move(*p);
      else acc = fMerge(*acc, *p);
    }
    *fResult = acc ? std::move(*acc) : fInit;
    this->fPartials.clear();
    *fReady = true;
  }

 protected:
  void Exec(unsigned slot, Long64_t entry) override {
    auto& cur = this->Current(slot);
    if (!cur) cur = fInit;
    const T& v = *static_cast<T*>(this->Inputs(slot)[0]->Get(entry));
    if constexpr (std::is_same_v<std::invoke_result_t<AccFun, U&, const T&>, void>) fAcc(*cur, v);
    else *cur = fAcc(*cur, v);
  }

 private:
  AccFun fAcc;
  MergeFun fMerge;
  U fInit;
  std::shared_ptr<U> fResult;
  std::shared_ptr<bool> fReady;
};

// Reads element i of a numeric column's view as a double.
using RElementReader = double (*)(const void*, Long64_t);
RElementReader ElementReaderOf(ENumeric t);

// Sum, Min, Max (Op 0, 1, 2) of a numeric column (every element of an RVec column) in R.
template <typename R, int Op>
class RReduction final : public RPerTaskAction<std::optional<R>> {
 public:
  RReduction(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, ColumnNames_t columns, RColumnRegister reg,
             ENumeric element, std::shared_ptr<R> result, std::shared_ptr<bool> ready)
      : RPerTaskAction<std::optional<R>>(lm, std::move(prev), std::move(columns), std::move(reg)),
        fRead(ElementReaderOf(element)), fResult(std::move(result)), fReady(std::move(ready)) {}
  void Finalize() override {
    R acc = *fResult;  // Sum's initial value
    if constexpr (Op == 1) acc = std::numeric_limits<R>::has_infinity ? std::numeric_limits<R>::infinity() : std::numeric_limits<R>::max();
    if constexpr (Op == 2) acc = std::numeric_limits<R>::has_infinity ? -std::numeric_limits<R>::infinity() : std::numeric_limits<R>::lowest();
    for (auto& p : this->fPartials) {
      if (!p) continue;
      if constexpr (Op == 0) acc += *p;
      else if constexpr (Op == 1) acc = std::min(acc, *p);
      else acc = std::max(acc, *p);
    }
    *fResult = acc;
    this->fPartials.clear();
    *fReady = true;
  }

 protected:
  void Exec(unsigned slot, Long64_t entry) override {
    auto& cur = this->Current(slot);
    const RColumnView v = this->Inputs(slot)[0]->View(entry);
    for (Long64_t i = 0; i < v.size; ++i) {
      const R x = static_cast<R>(fRead(v.data, i));
      if (!cur) cur = x;
      else if constexpr (Op == 0) *cur += x;
      else if constexpr (Op == 1) *cur = std::min(*cur, x);
      else *cur = std::max(*cur, x);
    }
  }

 private:
  RElementReader fRead;
  std::shared_ptr<R> fResult;
  std::shared_ptr<bool> fReady;
};

template <typename T, typename = void>
struct MinReturn {
  using type = double;
};
template <typename T>
struct MinReturn<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
  using type = T;
};
template <typename T>
struct MinReturn<ROOT::RVec<T>> {
  using type = T;
};
template <typename T>
using MinReturnType_t = typename MinReturn<T>::type;
// Sum gives double without a type, else the column's (element) type.
template <typename T>
using SumReturnType_t = MinReturnType_t<T>;

// The actions kept in the library (untyped: they read numeric columns as doubles).
std::shared_ptr<RActionBase> MakeCount(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, RColumnRegister reg,
                                       std::shared_ptr<ULong64_t> result, std::shared_ptr<bool> ready);
// Mean (stddev false) or StdDev (true) of a numeric column.
std::shared_ptr<RActionBase> MakeMoments(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, const std::string& column,
                                         RColumnRegister reg, bool stddev, std::shared_ptr<double> result,
                                         std::shared_ptr<bool> ready);
// Histograms of 1 or 2 columns, with a weight column or none ("").
std::shared_ptr<RActionBase> MakeHisto1D(RLoopManager* lm, std::shared_ptr<RNodeBase> prev,
                                         const ROOT::RDF::TH1DModel& model, bool autoAxis, const std::string& column,
                                         const std::string& weight, RColumnRegister reg,
                                         std::shared_ptr<::TH1D> result, std::shared_ptr<bool> ready);
std::shared_ptr<RActionBase> MakeHisto2D(RLoopManager* lm, std::shared_ptr<RNodeBase> prev,
                                         const ROOT::RDF::TH2DModel& model, const std::string& x,
                                         const std::string& y, const std::string& weight, RColumnRegister reg,
                                         std::shared_ptr<::TH2D> result, std::shared_ptr<bool> ready);
std::shared_ptr<RActionBase> MakeReport(RLoopManager* lm, std::shared_ptr<RNodeBase> prev,
                                        std::shared_ptr<ROOT::RDF::RCutFlowReport> result,
                                        std::shared_ptr<bool> ready);
std::shared_ptr<RActionBase> MakeSnapshot(RLoopManager* lm, std::shared_ptr<RNodeBase> prev,
                                          const std::string& treename, const std::string& filename,
                                          const ColumnNames_t& columns, const ROOT::RDF::RSnapshotOptions& options,
                                          RColumnRegister reg, std::shared_ptr<bool> ready,
                                          std::shared_ptr<ROOT::RDF::RInterface<RLoopManager, void>> out);
// String Filter and Define, compiled now (a bad expression or unknown column throws).
std::shared_ptr<RFilterBase> MakeExprFilter(RLoopManager* lm, std::shared_ptr<RNodeBase> prev,
                                            std::string_view expression, std::string_view name,
                                            const RColumnRegister& reg);
std::shared_ptr<RDefineBase> MakeExprDefine(RLoopManager* lm, std::string_view name, std::string_view expression,
                                            const RColumnRegister& reg);
// The columns of Snapshot: the list given, or those matching a regular expression ("" all).
ColumnNames_t SnapshotColumns(const RLoopManager& lm, const RColumnRegister& reg, const ColumnNames_t& columns,
                              std::string_view regex, bool useRegex);
// The summary of Describe.
std::string DescribeText(const RLoopManager& lm, const RColumnRegister& reg);

}  // namespace RDF
}  // namespace Internal

namespace RDF {

namespace RDFInternal = ROOT::Internal::RDF;
using RDFInternal::RInferredType;

template <typename Proxied, typename DataSource>
class RInterface {
  using RLoopManager = ROOT::Detail::RDF::RLoopManager;
  using RNodeBase = ROOT::Detail::RDF::RNodeBase;
  using RColumnRegister = ROOT::Detail::RDF::RColumnRegister;
  template <typename P, typename D>
  friend class RInterface;
  template <typename F>
  static constexpr bool kIsString = std::is_convertible_v<F, std::string_view>;

 public:
  // rootlite internals: the loop, the node the next one runs after (null: the loop itself), the columns.
  RInterface(std::shared_ptr<RLoopManager> lm, std::shared_ptr<RNodeBase> node, RColumnRegister reg)
      : fLoopManager(std::move(lm)), fNode(std::move(node)), fColumns(std::move(reg)) {}
  RInterface(const RInterface&) = default;
  RInterface(RInterface&&) = default;
  RInterface& operator=(const RInterface&) = default;
  RInterface& operator=(RInterface&&) = default;
  // Any interface is an RNode.
  template <typename P, typename D>
  RInterface(const RInterface<P, D>& o) : fLoopManager(o.fLoopManager), fNode(o.fNode), fColumns(o.fColumns) {}
  operator RNode() const { return RNode(fLoopManager, fNode, fColumns); }

  // ---- transformations ----

  // Keeps the entries for which f(columns...) is true; named filters appear in Report.
  template <typename F, std::enable_if_t<!kIsString<F>, int> = 0>
  RInterface<ROOT::Detail::RDF::RFilterBase> Filter(F f, const ColumnNames_t& columns = {},
                                                    std::string_view name = "") {
    using Args = typename RDFInternal::CallableTraits<F>::arg_types;
    auto cols = Columns(Args::size, columns);
    CheckTypes<Args>(cols);
    auto node = std::make_shared<RDFInternal::RFilter<std::decay_t<F>, Args>>(
        fLoopManager.get(), fNode, std::move(f), cols, std::string(name), fColumns);
    return {fLoopManager, std::move(node), fColumns};
  }
  template <typename F, std::enable_if_t<!kIsString<F>, int> = 0>
  RInterface<ROOT::Detail::RDF::RFilterBase> Filter(F f, std::string_view name) {
    return Filter(std::move(f), ColumnNames_t{}, name);
  }
  template <typename F, std::enable_if_t<!kIsString<F>, int> = 0>
  RInterface<ROOT::Detail::RDF::RFilterBase> Filter(F f, std::initializer_list<std::string> columns) {
    return Filter(std::move(f), ColumnNames_t(columns));
  }
  // A string expression ("x > 0 && abs(y) < 2"), compiled by the expression engine.
  RInterface<ROOT::Detail::RDF::RFilterBase> Filter(std::string_view expression, std::string_view name = "") {
    auto node = RDFInternal::MakeExprFilter(fLoopManager.get(), fNode, expression, name, fColumns);
    return {fLoopManager, std::move(node), fColumns};
  }

  // A new column from a callable of the columns given (or the default ones).
  template <typename F, std::enable_if_t<!kIsString<F>, int> = 0>
  RInterface Define(std::string_view name, F expression, const ColumnNames_t& columns = {}) {
    return DefineImpl<0, false>(name, std::move(expression), columns);
  }
  // A new column from a string expression; a double (an RVec<double> where the expression loops over arrays).
  RInterface Define(std::string_view name, std::string_view expression) {
    return DefineExpr(name, expression, false);
  }
  // The callable takes the slot (unsigned int) first.
  template <typename F>
  RInterface DefineSlot(std::string_view name, F expression, const ColumnNames_t& columns = {}) {
    return DefineImpl<1, false>(name, std::move(expression), columns);
  }
  // The callable takes the slot and the entry (ULong64_t) first.
  template <typename F>
  RInterface DefineSlotEntry(std::string_view name, F expression, const ColumnNames_t& columns = {}) {
    return DefineImpl<2, false>(name, std::move(expression), columns);
  }
  // Replaces an existing column (of the data source or defined) for the nodes after this one.
  template <typename F, std::enable_if_t<!kIsString<F>, int> = 0>
  RInterface Redefine(std::string_view name, F expression, const ColumnNames_t& columns = {}) {
    return DefineImpl<0, true>(name, std::move(expression), columns);
  }
  RInterface Redefine(std::string_view name, std::string_view expression) {
    return DefineExpr(name, expression, true);
  }
  // Another name for a column.
  RInterface Alias(std::string_view alias, std::string_view column) {
    RDFInternal::CheckNewColumn(*fLoopManager, fColumns, alias, false);
    fLoopManager->CheckColumns({std::string(column)}, fColumns);
    return {fLoopManager, fNode, fColumns.WithAlias(std::string(alias), fColumns.ResolveAlias(std::string(column)))};
  }
  // Entries [begin, end) (end 0: to the last) every stride of those reaching this node; one thread only, as ROOT.
  RInterface<ROOT::Detail::RDF::RRange> Range(ULong64_t begin, ULong64_t end, ULong64_t stride = 1) {
    auto node = std::make_shared<ROOT::Detail::RDF::RRange>(fLoopManager.get(), fNode, begin, end, stride);
    return {fLoopManager, std::move(node), fColumns};
  }
  RInterface<ROOT::Detail::RDF::RRange> Range(ULong64_t end) { return Range(0, end, 1); }

  // ---- actions (lazy) ----

  RResultPtr<ULong64_t> Count() {
    auto r = std::make_shared<ULong64_t>(0);
    return Book(r, [&](auto ready) { return RDFInternal::MakeCount(fLoopManager.get(), fNode, fColumns, r, ready); });
  }

  template <typename T = RInferredType>
  RResultPtr<RDFInternal::SumReturnType_t<T>> Sum(std::string_view column = "",
                                                 const RDFInternal::SumReturnType_t<T>& initValue =
                                                     RDFInternal::SumReturnType_t<T>{}) {
    return Reduction<RDFInternal::SumReturnType_t<T>, 0, T>(column, initValue);
  }
  template <typename T = RInferredType>
  RResultPtr<RDFInternal::MinReturnType_t<T>> Min(std::string_view column = "") {
    return Reduction<RDFInternal::MinReturnType_t<T>, 1, T>(column, {});
  }
  template <typename T = RInferredType>
  RResultPtr<RDFInternal::MinReturnType_t<T>> Max(std::string_view column = "") {
    return Reduction<RDFInternal::MinReturnType_t<T>, 2, T>(column, {});
  }
  template <typename T = RInferredType>
  RResultPtr<double> Mean(std::string_view column = "") {
    return Moments<T>(column, false);
  }
  template <typename T = RInferredType>
  RResultPtr<double> StdDev(std::string_view column = "") {
    return Moments<T>(column, true);
  }

  // A histogram of the column (every element of an array column), optionally weighted.
  template <typename V = RInferredType>
  RResultPtr<::TH1D> Histo1D(const TH1DModel& model, std::string_view vName = "") {
    return Histo1DImpl<V, RInferredType>(model, false, vName, "");
  }
  template <typename V = RInferredType, typename W = RInferredType>
  RResultPtr<::TH1D> Histo1D(const TH1DModel& model, std::string_view vName, std::string_view wName) {
    return Histo1DImpl<V, W>(model, false, vName, wName);
  }
  // Without a model: 128 bins over the values' range, rounded as TTree::Draw rounds it.
  template <typename V = RInferredType>
  RResultPtr<::TH1D> Histo1D(std::string_view vName) {
    const std::string n = ResolveOne(vName);
    const std::string title = n + ";" + n + ";count";
    return Histo1DImpl<V, RInferredType>(TH1DModel(n.c_str(), title.c_str(), 128, 0., 0.), true, vName, "");
  }
  template <typename V = RInferredType, typename W = RInferredType>
  RResultPtr<::TH1D> Histo1D(std::string_view vName, std::string_view wName) {
    const std::string n = ResolveOne(vName), w = std::string(wName);
    const std::string title = n + ", weights: " + w + ";" + n + ";count * " + w;
    return Histo1DImpl<V, W>(TH1DModel((n + "_weighted_" + w).c_str(), title.c_str(), 128, 0., 0.), true, vName,
                             wName);
  }
  template <typename V1 = RInferredType, typename V2 = RInferredType>
  RResultPtr<::TH2D> Histo2D(const TH2DModel& model, std::string_view v1Name = "", std::string_view v2Name = "") {
    return Histo2DImpl<V1, V2, RInferredType>(model, v1Name, v2Name, "");
  }
  template <typename V1 = RInferredType, typename V2 = RInferredType, typename W = RInferredType>
  RResultPtr<::TH2D> Histo2D(const TH2DModel& model, std::string_view v1Name, std::string_view v2Name,
                             std::string_view wName) {
    return Histo2DImpl<V1, V2, W>(model, v1Name, v2Name, wName);
  }

  // The column's values, in entry order.
  template <typename T, typename COLL = std::vector<T>>
  RResultPtr<COLL> Take(std::string_view column = "") {
    auto cols = Columns(1, column.empty() ? ColumnNames_t{} : ColumnNames_t{std::string(column)});
    CheckTypes<RDFInternal::TypeList<T>>(cols);
    auto r = std::make_shared<COLL>();
    return Book(r, [&](auto ready) {
      return std::make_shared<RDFInternal::RTake<T, COLL>>(fLoopManager.get(), fNode, cols, fColumns, r, ready);
    });
  }
  // f(acc, value) folded over the column from initValue (f should be associative).
  template <typename F, typename T = typename RDFInternal::CallableTraits<F>::ret_type>
  RResultPtr<T> Reduce(F f, std::string_view column = "", const T& initValue = T{}) {
    auto cols = Columns(1, column.empty() ? ColumnNames_t{} : ColumnNames_t{std::string(column)});
    CheckTypes<RDFInternal::TypeList<T>>(cols);
    auto r = std::make_shared<T>(initValue);
    return Book(r, [&](auto ready) {
      return std::make_shared<RDFInternal::RReduce<std::decay_t<F>, T>>(fLoopManager.get(), fNode, std::move(f), cols,
                                                                       fColumns, r, ready);
    });
  }
  // aggregator(acc, value) over the column from aggregateIdentity, partial accumulators merged
  // with merger(a, b).
  template <typename AccFun, typename MergeFun,
            typename U = std::decay_t<typename RDFInternal::CallableTraits<MergeFun>::ret_type>,
            typename T = typename RDFInternal::DropFirst<1, typename RDFInternal::CallableTraits<AccFun>::arg_types>::type>
  RResultPtr<U> Aggregate(AccFun aggregator, MergeFun merger, std::string_view column, const U& aggregateIdentity) {
    using V = std::decay_t<decltype(Head(T{}))>;
    auto cols = Columns(1, column.empty() ? ColumnNames_t{} : ColumnNames_t{std::string(column)});
    CheckTypes<RDFInternal::TypeList<V>>(cols);
    auto r = std::make_shared<U>(aggregateIdentity);
    return Book(r, [&](auto ready) {
      return std::make_shared<RDFInternal::RAggregate<AccFun, MergeFun, V, U>>(
          fLoopManager.get(), fNode, std::move(aggregator), std::move(merger), cols, fColumns, r, ready);
    });
  }

  // Runs f(columns...) for every entry now (the loop runs at once, with every booked action).
  // With implicit MT the calls run on several threads at once, in no defined order.
  template <typename F>
  void Foreach(F f, const ColumnNames_t& columns = {}) {
    ForeachImpl<false>(std::move(f), columns);
  }
  // f(slot, columns...): slot in [0, GetNSlots()) is that of the thread running the call.
  template <typename F>
  void ForeachSlot(F f, const ColumnNames_t& columns = {}) {
    ForeachImpl<true>(std::move(f), columns);
  }

  // The entries seen and passed by each named filter up to this node, in order.
  RResultPtr<RCutFlowReport> Report() {
    auto r = std::make_shared<RCutFlowReport>();
    return Book(r, [&](auto ready) { return RDFInternal::MakeReport(fLoopManager.get(), fNode, r, ready); });
  }

  // Writes the columns (a list, or those matching a regular expression) of the entries
  // reaching this node as a new tree; returns an RDataFrame over it. Not lazy unless
  // options.fLazy. The file is written beside its destination and renamed over it once
  // closed, so that an error leaves what was there. Array columns are written as
  // vector<T> branches; the entries keep their order, with implicit MT too.
  RResultPtr<RInterface<RLoopManager>> Snapshot(std::string_view treename, std::string_view filename,
                                                const ColumnNames_t& columnList,
                                                const RSnapshotOptions& options = RSnapshotOptions()) {
    return SnapshotImpl(treename, filename, columnList, "", false, options);
  }
  template <typename S = std::string_view, std::enable_if_t<std::is_convertible_v<const S&, std::string_view>, int> = 0>
  RResultPtr<RInterface<RLoopManager>> Snapshot(std::string_view treename, std::string_view filename,
                                                const S& columnNameRegexp = "",
                                                const RSnapshotOptions& options = RSnapshotOptions()) {
    return SnapshotImpl(treename, filename, {}, std::string_view(columnNameRegexp), true, options);
  }
  RResultPtr<RInterface<RLoopManager>> Snapshot(std::string_view treename, std::string_view filename,
                                                std::initializer_list<std::string> columnList,
                                                const RSnapshotOptions& options = RSnapshotOptions()) {
    return SnapshotImpl(treename, filename, ColumnNames_t(columnList), "", false, options);
  }

  // The data source, the columns and their types, as text.
  std::string Describe() const { return RDFInternal::DescribeText(*fLoopManager, fColumns); }

  // ---- information ----

  // Defined columns (and aliases) first, then those of the data source.
  ColumnNames_t GetColumnNames() const {
    ColumnNames_t out = fColumns.Names();
    for (auto& b : fLoopManager->GetBranchNames())
      if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
    return out;
  }
  ColumnNames_t GetDefinedColumnNames() const { return fColumns.Names(); }
  bool HasColumn(std::string_view name) const {
    const std::string n = fColumns.ResolveAlias(std::string(name));
    return fColumns.FindDefine(n) || fLoopManager->HasBranch(n) || n == "rdfentry_" || n == "rdfslot_";
  }
  std::string GetColumnType(std::string_view column) const {
    return fLoopManager->GetColumnType(std::string(column), fColumns).name;
  }
  unsigned int GetNSlots() const { return fLoopManager->GetNSlots(); }
  unsigned int GetNRuns() const { return fLoopManager->GetNRuns(); }

  // rootlite internals
  const std::shared_ptr<RLoopManager>& GetLoopManager() const { return fLoopManager; }

 private:
  template <typename H, typename... R>
  static H Head(RDFInternal::TypeList<H, R...>);

  ColumnNames_t Columns(unsigned n, const ColumnNames_t& given) const {
    return RDFInternal::SelectColumns(n, given, fLoopManager->GetDefaultColumns());
  }
  std::string ResolveOne(std::string_view column) const {
    return Columns(1, column.empty() ? ColumnNames_t{} : ColumnNames_t{std::string(column)})[0];
  }
  template <typename Args>
  void CheckTypes(const ColumnNames_t& cols) const {
    fLoopManager->CheckTypes(cols, fColumns, RDFInternal::TypeIds(Args{}), RDFInternal::TypeNames(Args{}));
  }
  // Checks the column against T (RInferredType: any numeric column).
  template <typename T>
  ROOT::Detail::RDF::RColumnType NumericColumn(const std::string& col) const {
    if constexpr (!std::is_same_v<T, RInferredType>) CheckTypes<RDFInternal::TypeList<T>>({col});
    auto t = fLoopManager->GetColumnType(col, fColumns);
    if (t.element == ROOT::Detail::RDF::ENumeric::kNone)
      throw std::runtime_error("RDataFrame: column \"" + col + "\" of type " + t.name +
                               " holds no numbers (it cannot be summed, histogrammed or compared)");
    return t;
  }

  template <typename R, typename Make>
  RResultPtr<R> Book(std::shared_ptr<R> result, Make make) {
    auto ready = std::make_shared<bool>(false);
    fLoopManager->Book(make(ready));
    return RResultPtr<R>(std::move(result), std::move(ready), fLoopManager);
  }

  template <int Extra, bool Redefine, typename F>
  RInterface DefineImpl(std::string_view name, F f, const ColumnNames_t& columns) {
    using Traits = RDFInternal::CallableTraits<F>;
    using Ret = std::decay_t<typename Traits::ret_type>;
    static_assert(!std::is_void_v<Ret>, "RDataFrame: the callable of a Define must return a value");
    using Args = typename RDFInternal::DropFirst<Extra, typename Traits::arg_types>::type;
    RDFInternal::CheckNewColumn(*fLoopManager, fColumns, name, Redefine);
    auto cols = Columns(Args::size, columns);
    CheckTypes<Args>(cols);
    auto d = std::make_shared<RDFInternal::RDefine<std::decay_t<F>, Ret, Args, Extra>>(
        fLoopManager.get(), std::string(name), std::move(f), cols, fColumns);
    return {fLoopManager, fNode, fColumns.WithDefine(std::move(d))};
  }
  RInterface DefineExpr(std::string_view name, std::string_view expression, bool redefine) {
    RDFInternal::CheckNewColumn(*fLoopManager, fColumns, name, redefine);
    auto d = RDFInternal::MakeExprDefine(fLoopManager.get(), name, expression, fColumns);
    return {fLoopManager, fNode, fColumns.WithDefine(std::move(d))};
  }

  template <typename R, int Op, typename T>
  RResultPtr<R> Reduction(std::string_view column, const R& init) {
    const std::string col = ResolveOne(column);
    auto t = NumericColumn<T>(col);
    auto r = std::make_shared<R>(init);
    return Book(r, [&](auto ready) {
      return std::make_shared<RDFInternal::RReduction<R, Op>>(fLoopManager.get(), fNode, ColumnNames_t{col},
                                                              fColumns, t.element, r, ready);
    });
  }
  template <typename T>
  RResultPtr<double> Moments(std::string_view column, bool stddev) {
    const std::string col = ResolveOne(column);
    NumericColumn<T>(col);
    auto r = std::make_shared<double>(0.);
    return Book(r, [&](auto ready) {
      return RDFInternal::MakeMoments(fLoopManager.get(), fNode, col, fColumns, stddev, r, ready);
    });
  }
  template <typename V, typename W>
  RResultPtr<::TH1D> Histo1DImpl(const TH1DModel& model, bool autoAxis, std::string_view vName,
                                 std::string_view wName) {
    const std::string v = ResolveOne(vName);
    NumericColumn<V>(v);
    const std::string w(wName);
    if (!w.empty()) NumericColumn<W>(w);
    auto r = model.GetHistogram();
    return Book(r, [&](auto ready) {
      return RDFInternal::MakeHisto1D(fLoopManager.get(), fNode, model, autoAxis, v, w, fColumns, r, ready);
    });
  }
  template <typename V1, typename V2, typename W>
  RResultPtr<::TH2D> Histo2DImpl(const TH2DModel& model, std::string_view v1, std::string_view v2,
                                 std::string_view wName) {
    ColumnNames_t given;
    if (!v1.empty() || !v2.empty()) given = {std::string(v1), std::string(v2)};
    auto cols = Columns(2, given);
    NumericColumn<V1>(cols[0]);
    NumericColumn<V2>(cols[1]);
    const std::string w(wName);
    if (!w.empty()) NumericColumn<W>(w);
    auto r = model.GetHistogram();
    return Book(r, [&](auto ready) {
      return RDFInternal::MakeHisto2D(fLoopManager.get(), fNode, model, cols[0], cols[1], w, fColumns, r, ready);
    });
  }
  template <bool Slot, typename F>
  void ForeachImpl(F f, const ColumnNames_t& columns) {
    using Traits = RDFInternal::CallableTraits<F>;
    using Args = typename RDFInternal::DropFirst<Slot ? 1 : 0, typename Traits::arg_types>::type;
    auto cols = Columns(Args::size, columns);
    CheckTypes<Args>(cols);
    auto ready = std::make_shared<bool>(false);
    fLoopManager->Book(std::make_shared<RDFInternal::RForeach<std::decay_t<F>, Args, Slot>>(
        fLoopManager.get(), fNode, std::move(f), cols, fColumns, ready));
    fLoopManager->Run();
  }
  RResultPtr<RInterface<RLoopManager>> SnapshotImpl(std::string_view treename, std::string_view filename,
                                                    const ColumnNames_t& list, std::string_view regex, bool useRegex,
                                                    const RSnapshotOptions& options);

  std::shared_ptr<RLoopManager> fLoopManager;
  std::shared_ptr<RNodeBase> fNode;  // null: the loop manager
  RColumnRegister fColumns;
};

template <typename Proxied, typename DataSource>
RResultPtr<RInterface<ROOT::Detail::RDF::RLoopManager>> RInterface<Proxied, DataSource>::SnapshotImpl(
    std::string_view treename, std::string_view filename, const ColumnNames_t& list, std::string_view regex,
    bool useRegex, const RSnapshotOptions& options) {
  auto cols = RDFInternal::SnapshotColumns(*fLoopManager, fColumns, list, regex, useRegex);
  auto out = std::make_shared<RInterface<RLoopManager>>(nullptr, nullptr, RColumnRegister{});
  auto ready = std::make_shared<bool>(false);
  fLoopManager->Book(RDFInternal::MakeSnapshot(fLoopManager.get(), fNode, std::string(treename),
                                               std::string(filename), cols, options, fColumns, ready, out));
  RResultPtr<RInterface<RLoopManager>> r(out, ready, fLoopManager);
  if (!options.fLazy) fLoopManager->Run();
  return r;
}

}  // namespace RDF
}  // namespace ROOT

#endif
