// String Filter and Define: compiled once, when booked, by the expression engine of
// TTree::Draw, with the columns (branches, Defines, aliases, rdfentry_, rdfslot_) as
// its names. Besides Draw's functions, RVec's Sum, Mean, Max, Min, Any, All and
// v.size() work on array columns.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "ROOT/RDF/RInterface.hxx"
#include "expr/Expression.h"

namespace ROOT {
namespace Internal {
namespace RDF {

namespace {

namespace ex = rootlite::expr;

// BindName casts one enumeration to the other by number. This compares only two members, so a
// change to either enumeration has to keep the rest in step as well.
static_assert(static_cast<int>(ENumeric::kF64) == static_cast<int>(ex::ValueType::kF64) &&
                  static_cast<int>(ENumeric::kBool) == static_cast<int>(ex::ValueType::kBool),
              "the numeric types follow the expression engine's");

// pos is the position of the call being replaced, so the nodes made by Expand keep a place in the
// user's text.
std::unique_ptr<ex::Node> Call(const char* f, std::unique_ptr<ex::Node> arg, size_t pos) {
  auto n = std::make_unique<ex::Node>();
  n->kind = ex::Node::Kind::kCall;
  n->text = f;
  n->pos = pos;
  n->args.push_back(std::move(arg));
  return n;
}
std::unique_ptr<ex::Node> Binary(const char* op, std::unique_ptr<ex::Node> a, std::unique_ptr<ex::Node> b,
                                 size_t pos) {
  auto n = std::make_unique<ex::Node>();
  n->kind = ex::Node::Kind::kBinary;
  n->text = op;
  n->pos = pos;
  n->args.push_back(std::move(a));
  n->args.push_back(std::move(b));
  return n;
}
std::unique_ptr<ex::Node> Number(double v, size_t pos) {
  auto n = std::make_unique<ex::Node>();
  n->kind = ex::Node::Kind::kNumber;
  n->value = v;
  n->integer = true;
  n->pos = pos;
  return n;
}

// Used during one ex::Compile call: BindName maps names to slots, and Expand rewrites the helper
// calls. It holds references to the loop manager and register, which must outlive it.
class ColumnBinder final : public ex::Binder {
 public:
  ColumnBinder(const RLoopManager& lm, const RColumnRegister& reg) : fLM(lm), fReg(reg) {}
  bool BindName(const std::string& name, ex::Symbol& out) override {
    const std::string n = fReg.ResolveAlias(name);
    // Returning false tells the engine that the name is not a column; a column of an unusable type
    // throws instead.
    if (!fReg.FindDefine(n) && !fLM.HasBranch(n) && n != "rdfentry_" && n != "rdfslot_") return false;
    const RColumnType t = fLM.GetColumnType(name, fReg);
    if (t.element == ENumeric::kNone)
      throw std::runtime_error("RDataFrame: column \"" + name + "\" of type " + t.name +
                               " cannot be used in a string expression");
    // A name seen before gets its old slot: binding x, y and x again gives slots 0, 1, 0 and the
    // columns {x, y}. Names are compared as written, so an alias and its target take two slots.
    int slot = -1;
    for (size_t i = 0; i < fColumns.size(); ++i)
      if (fColumns[i] == name) slot = static_cast<int>(i);
    if (slot < 0) {
      slot = static_cast<int>(fColumns.size());
      fColumns.push_back(name);
    }
    // The slot is the name's index in fColumns, and Point relies on that order at run time.
    out.slot = slot;
    out.type = static_cast<ex::ValueType>(static_cast<int>(t.element));
    out.array = t.vec;
    return true;
  }
  // RVec's helpers on the engine's loops: Sum(v) -> Sum$(v), Mean(v) -> Sum$(v)/Length$(v),
  // Max/Min(v) -> Max$/Min$, Any(c) -> Sum$(c != 0) > 0, All(c) -> Sum$(c == 0) == 0, v.size() -> Length$(v).
  std::unique_ptr<ex::Node> Expand(const ex::Node& node) override {
    // A null result means that the node is not rewritten here.
    if (node.kind != ex::Node::Kind::kCall) return nullptr;
    const std::string& f = node.text;
    const size_t pos = node.pos;
    // The call v.size() arrives as "v.size" without arguments, and cutting 5 characters leaves
    // "v". The length test requires at least one character before ".size".
    if (node.args.empty() && f.size() > 5 && f.compare(f.size() - 5, 5, ".size") == 0) {
      auto name = std::make_unique<ex::Node>();
      name->kind = ex::Node::Kind::kName;
      name->text = f.substr(0, f.size() - 5);
      name->pos = pos;
      return Call("Length$", std::move(name), pos);
    }
    if (node.args.size() != 1) return nullptr;
    // The node is const and each parent owns its children, so every use needs its own copy; Mean
    // uses two.
    auto arg = [&] { return node.args[0]->Clone(); };
    if (f == "Sum" || f == "ROOT::VecOps::Sum") return Call("Sum$", arg(), pos);
    if (f == "Max" || f == "ROOT::VecOps::Max") return Call("Max$", arg(), pos);
    if (f == "Min" || f == "ROOT::VecOps::Min") return Call("Min$", arg(), pos);
    if (f == "Mean" || f == "ROOT::VecOps::Mean")
      return Binary("/", Call("Sum$", arg(), pos), Call("Length$", arg(), pos), pos);
    // For the values 0 and 3, Any sums 0 + 1 = 1, which is above 0 and so true. All counts the
    // zeros, finds 1, and is false.
    if (f == "Any" || f == "ROOT::VecOps::Any")
      return Binary(">", Call("Sum$", Binary("!=", arg(), Number(0, pos), pos), pos), Number(0, pos), pos);
    if (f == "All" || f == "ROOT::VecOps::All")
      return Binary("==", Call("Sum$", Binary("==", arg(), Number(0, pos), pos), pos), Number(0, pos), pos);
    return nullptr;
  }
  const ColumnNames_t& Columns() const { return fColumns; }

 private:
  const RLoopManager& fLM;
  const RColumnRegister& fReg;
  ColumnNames_t fColumns;
};

// The columns are read after compiling because the binder collects them meanwhile. Only ex::Error
// is caught and reworded with the expression; on a throw, columns is left untouched.
ex::Program CompileFor(const char* what, const RLoopManager& lm, const RColumnRegister& reg,
                       std::string_view expression, ColumnNames_t& columns) {
  ColumnBinder binder(lm, reg);
  try {
    ex::Program p = ex::Compile(expression, binder);
    columns = binder.Columns();
    return p;
  } catch (const ex::Error& e) {
    throw std::runtime_error(std::string("RDataFrame: cannot compile the ") + what + " expression \"" +
                             std::string(expression) + "\": " + e.what());
  }
}

// The expression's slots, pointed at this entry's values.
struct ExprSlot {
  ex::Program program;
  std::vector<ex::Slot> slots;
};

// Must run for each entry before the program is evaluated, as the views belong to that entry. The
// readers in must be in the order of the binder's columns.
void Point(ExprSlot& s, RColumnReaderBase* const* in, Long64_t entry) {
  for (size_t k = 0; k < s.slots.size(); ++k) {
    const RColumnView v = in[k]->View(entry);
    s.slots[k].data = v.data;
    s.slots[k].size = v.size;
  }
}

// The base gets a copy of columns, because their number is still needed for fNColumns.
class RExprFilter final : public RFilterBase {
 public:
  RExprFilter(RLoopManager* lm, std::shared_ptr<RNodeBase> prev, std::string name, ex::Program p,
              ColumnNames_t columns, RColumnRegister reg)
      : RFilterBase(lm, std::move(prev), std::move(name), columns, std::move(reg)), fProgram(std::move(p)),
        fNColumns(columns.size()) {}
  void InitSlots(unsigned nslots) override {
    RFilterBase::InitSlots(nslots);
    fSlots.assign(nslots, {});
    for (auto& s : fSlots) {
      s.value.program = fProgram;
      s.value.slots.assign(fNColumns, {});
    }
  }
  void FinishLoop() override {
    RFilterBase::FinishLoop();
    fSlots.clear();
  }

 protected:
  // An entry passes when the evaluation succeeds and gives a non-zero value; a failed evaluation
  // rejects it. Instance 0 is enough, since MakeExprFilter refuses expressions with a loop.
  bool Evaluate(unsigned slot, Long64_t entry) override {
    ExprSlot& s = fSlots[slot].value;
    Point(s, Inputs(slot), entry);
    double out = 0;
    return s.program.Eval(s.slots.data(), 0, &out) && out != 0;
  }

 private:
  ex::Program fProgram;
  size_t fNColumns;
  std::vector<RPerSlot<ExprSlot>> fSlots;
};

// An expression that loops over array elements makes an RVec<double> column, any other a double,
// whatever the input types. The base reads p before it is moved into fProgram, and fLoop has to
// ask fProgram after that, so the order of these members matters.
class RExprDefine final : public RDefineBase {
 public:
  RExprDefine(RLoopManager* lm, std::string name, ex::Program p, ColumnNames_t columns, RColumnRegister reg)
      : RDefineBase(lm, std::move(name),
                    p.HasLoop() ? ColumnTypeOf<ROOT::RVec<double>>() : ColumnTypeOf<double>(), columns,
                    std::move(reg)),
        fProgram(std::move(p)), fNColumns(columns.size()), fLoop(fProgram.HasLoop()) {}
  void InitSlots(unsigned nslots) override {
    RDefineBase::InitSlots(nslots);
    fSlots.assign(nslots, {});
    for (auto& s : fSlots) {
      s.value.e.program = fProgram;
      s.value.e.slots.assign(fNColumns, {});
    }
  }
  void FinishLoop() override {
    RDefineBase::FinishLoop();
    fSlots.clear();
  }
  // The view points into the slot's own state, so it holds only until the next Update or
  // FinishLoop.
  RColumnView View(unsigned slot) override {
    auto& s = fSlots[slot].value;
    if (fLoop) return {s.vec.data(), static_cast<Long64_t>(s.vec.size())};
    return {&s.scalar, 1};
  }

 protected:
  void Update(unsigned slot, Long64_t entry) override {
    auto& s = fSlots[slot].value;
    Point(s.e, Inputs(slot), entry);
    double out = 0;
    if (!fLoop) {
      // A scalar column must have a value for each entry, so a failed evaluation gives NaN.
      s.scalar = s.e.program.Eval(s.e.slots.data(), 0, &out) ? out : std::numeric_limits<double>::quiet_NaN();
      return;
    }
    // Instances that fail are left out, not replaced: if 1 of 3 fails, the array has 2 elements.
    const Long64_t n = s.e.program.Instances(s.e.slots.data());
    s.vec.clear();
    for (Long64_t i = 0; i < n; ++i)
      if (s.e.program.Eval(s.e.slots.data(), i, &out)) s.vec.push_back(out);
  }
  // For arrays this is the address of the RVec itself, not of its elements, to match the column
  // type given to the base. View is what returns the elements.
  void* ValuePtr(unsigned slot) override {
    auto& s = fSlots[slot].value;
    return fLoop ? static_cast<void*>(&s.vec) : static_cast<void*>(&s.scalar);
  }

 private:
  struct State {
    ExprSlot e;
    double scalar = 0;
    ROOT::RVec<double> vec;
  };
  ex::Program fProgram;
  size_t fNColumns;
  bool fLoop;
  std::vector<RPerSlot<State>> fSlots;
};

}  // namespace

// Both the compile errors and the refusal of loops are thrown here, at booking, before any entry
// is read.
std::shared_ptr<RFilterBase> MakeExprFilter(RLoopManager* lm, std::shared_ptr<RNodeBase> prev,
                                            std::string_view expression, std::string_view name,
                                            const RColumnRegister& reg) {
  ColumnNames_t columns;
  ex::Program p = CompileFor("Filter", *lm, reg, expression, columns);
  if (p.HasLoop())
    throw std::runtime_error("RDataFrame: the Filter expression \"" + std::string(expression) +
                             "\" gives one value per array element; reduce it to one (Any, All, Sum, Max, Min, "
                             "v.size()) or use a callable");
  return std::make_shared<RExprFilter>(lm, std::move(prev), std::string(name), std::move(p), columns, reg);
}

// Unlike a Filter, a Define may loop over array elements and then becomes an array column.
std::shared_ptr<RDefineBase> MakeExprDefine(RLoopManager* lm, std::string_view name, std::string_view expression,
                                            const RColumnRegister& reg) {
  ColumnNames_t columns;
  ex::Program p = CompileFor("Define", *lm, reg, expression, columns);
  return std::make_shared<RExprDefine>(lm, std::string(name), std::move(p), columns, reg);
}

}  // namespace RDF
}  // namespace Internal
}  // namespace ROOT
