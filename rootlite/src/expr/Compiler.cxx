// Compilation of syntax trees into register code (expr::Program).
//
// Each value lives in a register; constants get their own registers, filled once,
// and operations on constants are folded. Code is emitted into the current block;
// jumps are relative, so that a loop's body can be compiled apart (to learn the
// arrays it loops over) and spliced in after the code computing its length.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "expr/ProgramImpl.h"

namespace rootlite::expr {

namespace {

// Where a compiled subexpression leaves its result. `integer` is tracked at compile time only: the
// register holds a double either way, and the flag of each root ends up in P.outInt.
struct Val {
  uint16_t reg = 0;
  bool integer = false;
};

// An array used with an implicit loop: its extent is rows(slot) * mult, or mult
// alone when its first dimension has a fixed index.
struct Extent {
  // With a negative slot the extent is the constant `mult`. For inner dimensions {3}, x[][] gives
  // rows * 3, x[][1] gives rows * 1, and x[2][] gives the fixed 3.
  int slot = -1;
  int64_t divisor = 1;  // elements per row
  int64_t mult = 1;
};

// One iteration being compiled: the expression's own, or that of a Sum$, Min$, Max$ or Length$.
// Loading an array with open dimensions adds its extent here, and the smallest of them becomes the
// number of iterations.
struct Loop {
  uint16_t iter = 0;
  std::vector<Extent> extents;
  int suppress = 0;  // inside Alt$'s first argument: arrays do not limit the loop
};

// Any name not listed, "double" included, casts to kF64.
ValueType CastType(const std::string& t) {
  if (t == "bool" || t == "Bool_t") return ValueType::kBool;
  if (t == "char" || t == "Char_t") return ValueType::kI8;
  if (t == "unsigned char" || t == "UChar_t") return ValueType::kU8;
  if (t == "short" || t == "Short_t") return ValueType::kI16;
  if (t == "unsigned short" || t == "UShort_t") return ValueType::kU16;
  if (t == "int" || t == "Int_t") return ValueType::kI32;
  if (t == "unsigned" || t == "unsigned int" || t == "UInt_t") return ValueType::kU32;
  if (t == "long" || t == "Long_t" || t == "Long64_t" || t == "long long") return ValueType::kI64;
  if (t == "unsigned long" || t == "ULong_t" || t == "ULong64_t") return ValueType::kU64;
  if (t == "float" || t == "Float_t" || t == "Float16_t") return ValueType::kF32;
  return ValueType::kF64;
}

class Compiler {
 public:
  Compiler(Program::Impl& p, Binder& binder) : P(p), fBinder(binder) {}

  // All roots share one loop, so their arrays advance together up to the smallest extent. The body
  // has to be compiled first, because the extents that the count code needs are collected while
  // compiling it; count and body therefore go into separate blocks.
  void CompileRoots(const std::vector<const Node*>& roots) {
    Loop top;
    top.iter = NewReg();
    P.iterReg = top.iter;
    fLoops.push_back(&top);
    std::vector<Instr> body;
    fCode = &body;
    for (const Node* r : roots) {
      if (!r) throw Error("empty expression", 0);
      Val v = Expr(*r, 0);
      P.outRegs.push_back(v.reg);
      P.outInt.push_back(v.integer);
    }
    P.body = std::move(body);
    std::vector<Instr> count;
    fCode = &count;
    if (!top.extents.empty()) {
      P.hasLoop = true;
      P.countReg = CountOf(top.extents);
    }
    P.count = std::move(count);
    fLoops.pop_back();
  }

 private:
  Program::Impl& P;
  Binder& fBinder;
  std::vector<Instr>* fCode = nullptr;
  // Innermost loop last. The pointers refer to locals of CompileRoots and Reduce, which push and
  // pop them in pairs.
  std::vector<Loop*> fLoops;
  std::map<double, uint16_t> fConstRegs;
  std::set<int> fSlots;

  [[noreturn]] static void Fail(const std::string& what, const Node& n) { throw Error(what, n.pos); }

  uint16_t NewReg() {
    // Register numbers are 16 bits wide, so the size is checked before the cast could wrap. regs
    // and isConst grow together and share their index.
    if (P.regs.size() >= 65535) throw Error("expression too large", 0);
    P.regs.push_back(0);
    P.isConst.push_back(0);
    return static_cast<uint16_t>(P.regs.size() - 1);
  }
  uint16_t Const(double v) {
    // NaN compares false with everything and would break the map's ordering, so each NaN gets a
    // register of its own.
    if (std::isnan(v)) {
      uint16_t r = NewReg();
      P.regs[r] = v;
      P.isConst[r] = 1;
      return r;
    }
    auto it = fConstRegs.find(v);
    // 0.0 and -0.0 are the same map key but not the same value (1/x tells them apart), so a stored
    // constant is reused only when its sign matches too. Registers returned here are shared by all
    // users of the value, so emitted code must never write to one.
    if (it != fConstRegs.end() && std::signbit(P.regs[it->second]) == std::signbit(v)) return it->second;
    uint16_t r = NewReg();
    P.regs[r] = v;
    P.isConst[r] = 1;
    fConstRegs[v] = r;
    return r;
  }
  bool IsConst(uint16_t r) const { return P.isConst[r] != 0; }
  void Emit(const Instr& in) { fCode->push_back(in); }
  uint16_t Emit2(Op op, uint16_t a, uint16_t b) {
    Instr in;
    in.op = op;
    in.a = a;
    in.b = b;
    in.d = NewReg();
    Emit(in);
    return in.d;
  }

  // Evaluates an operation on constant operands at compile time.
  uint16_t Fold(Op op, uint16_t a, uint16_t b) {
    // Runs the single instruction in a scratch program, operands in registers 0 and 1 and the
    // result in 2, so that folding uses the same arithmetic as running. This suits only operations
    // that work on registers alone; loads and row counts are emitted directly instead.
    Program::Impl tmp;
    tmp.regs = {P.regs[a], P.regs[b], 0};
    Instr in;
    in.op = op;
    in.a = 0;
    in.b = 1;
    in.d = 2;
    tmp.Run({in}, nullptr);
    return Const(tmp.regs[2]);
  }
  uint16_t Op2(Op op, uint16_t a, uint16_t b) {
    if (IsConst(a) && IsConst(b)) return Fold(op, a, b);
    return Emit2(op, a, b);
  }
  uint16_t Op1(Op op, uint16_t a, ValueType t = ValueType::kF64) {
    if (IsConst(a)) {
      Program::Impl tmp;
      tmp.regs = {P.regs[a], 0};
      Instr in;
      in.op = op;
      in.t = t;
      in.a = 0;
      in.d = 1;
      tmp.Run({in}, nullptr);
      return Const(tmp.regs[1]);
    }
    Instr in;
    in.op = op;
    in.t = t;
    in.a = a;
    in.d = NewReg();
    Emit(in);
    return in.d;
  }
  void Jump(Op op, size_t at, uint16_t a = 0, uint16_t b = 0) {
    // patched later: aux is the distance from `at` to the target minus one
    (*fCode)[at].op = op;
    (*fCode)[at].a = a;
    (*fCode)[at].b = b;
  }
  // Reserves a jump whose target is not known yet and returns its position. It stays an
  // unconditional kJmp unless Jump() gives it a condition; Target() must fill in its distance in
  // either case.
  size_t Placeholder() {
    Instr in;
    in.op = Op::kJmp;
    Emit(in);
    return fCode->size() - 1;
  }
  // Makes the jump at `at` land on whatever is emitted next, so it has to be called exactly there.
  // With the jump at 4 and 9 instructions so far, aux is 4, and 4 + 1 + 4 = 9.
  void Target(size_t at) { (*fCode)[at].aux = static_cast<int64_t>(fCode->size() - at - 1); }
  void JumpBack(size_t to) {
    Instr in;
    in.op = Op::kJmp;
    // The jump itself will sit at the current size. Emitted at 10 to reach 3, it gets aux -8, as
    // 10 + 1 - 8 = 3.
    in.aux = static_cast<int64_t>(to) - static_cast<int64_t>(fCode->size()) - 1;
    Emit(in);
  }
  void Move(uint16_t d, uint16_t a) {
    Instr in;
    in.op = Op::kMov;
    in.d = d;
    in.a = a;
    Emit(in);
  }

  // Code computing the smallest extent into a register.
  uint16_t CountOf(const std::vector<Extent>& extents) {
    // Needs at least one extent; both callers test for an empty list first. Extents of 4 rows * 3
    // and a fixed 10 give min(12, 10) = 10. Fixed extents are constants, so a list of only those
    // folds and emits no code.
    uint16_t n = 0;
    bool first = true;
    for (const Extent& e : extents) {
      uint16_t r;
      if (e.slot < 0) {
        r = Const(static_cast<double>(e.mult));
      } else {
        Instr in;
        in.op = Op::kRows;
        in.s = e.slot;
        in.aux = e.divisor;
        in.d = NewReg();
        Emit(in);
        r = in.d;
        if (e.mult != 1) r = Op2(Op::kMul, r, Const(static_cast<double>(e.mult)));
      }
      n = first ? r : Op2(Op::kMin, n, r);
      first = false;
    }
    return n;
  }

  Val Expr(const Node& n, int depth) {
    // `depth` counts alias expansions, not the nesting of the syntax tree: it grows only where
    // Expand() supplies a replacement. An alias that refers to itself thus ends here instead of
    // exhausting the stack.
    if (depth > 64) Fail("expression expands too deeply (a recursive alias?)", n);
    if (n.kind == Node::Kind::kName || n.kind == Node::Kind::kCall) {
      // Tried before any other lookup, so an expansion takes precedence over a variable, constant
      // or function of the same name.
      if (auto rep = fBinder.Expand(n)) return Expr(*rep, depth + 1);
    }
    switch (n.kind) {
      case Node::Kind::kNumber: return {Const(n.value), n.integer};
      case Node::Kind::kParam: {
        Symbol s;
        if (!fBinder.BindParameter(n.text, s)) Fail("unknown parameter [" + n.text + "]", n);
        return Load(s, n, nullptr);
      }
      case Node::Kind::kName: return Name(n, depth);
      case Node::Kind::kUnary: {
        Val a = Expr(*n.args[0], depth);
        if (n.text == "-") return {Op1(Op::kNeg, a.reg), a.integer};
        if (n.text == "+") return a;
        if (n.text == "!") return {Op1(Op::kNot, a.reg), true};
        return {Op1(Op::kBitNot, a.reg), true};
      }
      case Node::Kind::kBinary: return Binary(n, depth);
      case Node::Kind::kTernary: {
        Val c = Expr(*n.args[0], depth);
        // Only the chosen branch is compiled, so arrays in the other one do not limit the loop.
        // With a condition known only when running, both branches are compiled and the arrays of
        // both count.
        if (IsConst(c.reg)) return Expr(*n.args[P.regs[c.reg] != 0 ? 1 : 2], depth);
        // Both branches move their result into this one register, since later code cannot know
        // which of them ran. The layout is: jump to the second branch if c is zero, first branch,
        // jump to the end, second branch.
        uint16_t d = NewReg();
        size_t jz = Placeholder();
        Val a = Expr(*n.args[1], depth);
        Move(d, a.reg);
        size_t jend = Placeholder();
        Target(jz);
        Jump(Op::kJz, jz, c.reg);
        Val b = Expr(*n.args[2], depth);
        Move(d, b.reg);
        Target(jend);
        return {d, a.integer && b.integer};
      }
      case Node::Kind::kCast: {
        Val a = Expr(*n.args[0], depth);
        ValueType t = CastType(n.text);
        return {Op1(Op::kCast, a.reg, t), IsIntegerType(t)};
      }
      case Node::Kind::kCall: return Call(n, depth);
    }
    Fail("bad expression", n);
  }

  Val Binary(const Node& n, int depth) {
    static const std::map<std::string, std::pair<Op, int>> ops = {
        // 0: integer when both are, 1: always integer, 2: never integer
        {"+", {Op::kAdd, 0}},   {"-", {Op::kSub, 0}},   {"*", {Op::kMul, 0}},    {"/", {Op::kDiv, 2}},
        {"%", {Op::kMod, 1}},   {"^", {Op::kPow, 0}},   {"&", {Op::kBitAnd, 1}}, {"|", {Op::kBitOr, 1}},
        {"<<", {Op::kShl, 1}},  {">>", {Op::kShr, 1}},  {"<", {Op::kLt, 1}},     {"<=", {Op::kLe, 1}},
        {">", {Op::kGt, 1}},    {">=", {Op::kGe, 1}},   {"==", {Op::kEq, 1}},    {"!=", {Op::kNe, 1}},
        {"&&", {Op::kAnd, 1}},  {"||", {Op::kOr, 1}}};
    auto it = ops.find(n.text);
    if (it == ops.end()) Fail("unknown operator " + n.text, n);
    // Both operands are always evaluated, for && and || as well: these are plain register
    // operations without a jump.
    Val a = Expr(*n.args[0], depth);
    Val b = Expr(*n.args[1], depth);
    bool integer = it->second.second == 1 || (it->second.second == 0 && a.integer && b.integer);
    if (it->second.first == Op::kPow) {
      // small integral powers as products
      if (IsConst(b.reg)) {
        double e = P.regs[b.reg];
        if (e == 2) return {Op2(Op::kMul, a.reg, a.reg), a.integer};
        if (e == 1) return a;
        if (e == 3) return {Op2(Op::kMul, Op2(Op::kMul, a.reg, a.reg), a.reg), a.integer};
      }
      // A power is integral only for an exponent known to be non-negative: 2^3 is 8, but 2^-1 is
      // 0.5, and a variable exponent could be either.
      integer = a.integer && b.integer && IsConst(b.reg) && P.regs[b.reg] >= 0;
    }
    return {Op2(it->second.first, a.reg, b.reg), integer};
  }

  Val Call(const Node& n, int depth) {
    const std::string& f = n.text;
    const int nargs = static_cast<int>(n.args.size());
    // These forms and Alt$ are handled before the function lookup because their arguments need a
    // loop or a missing-value scope set up before they are compiled, which ordinary arguments do
    // not get.
    if (f == "Sum$" || f == "Min$" || f == "Max$" || f == "Length$") {
      if (nargs != 1) Fail(f + " takes one argument", n);
      return Reduce(n, depth);
    }
    if (f == "Alt$") {
      if (nargs != 2) Fail("Alt$ takes two arguments", n);
      return Alt(n, depth);
    }
    // The counter of the innermost loop: inside Sum$ it counts the elements of the sum, not the
    // iterations of the whole expression.
    if (f == "Iteration$" && nargs == 0) return {fLoops.back()->iter, true};
    // "v.size()" and "@v.size()": the rows of an array
    if (nargs == 0 && f.size() > 5 && f.compare(f.size() - 5, 5, ".size") == 0) {
      std::string base = f.substr(0, f.size() - 5);
      if (!base.empty() && base[0] == '@') base.erase(0, 1);
      Symbol s;
      if (fBinder.BindName(base, s) && s.array) {
        // Elements per row, by which kRows divides: 12 elements with inner dimensions {3} are 4
        // rows. No extent is recorded, so asking for the size does not make the expression loop. A
        // name that is not a bound array falls through to the constants and functions.
        int64_t div = 1;
        for (int64_t d : s.dims) div *= d;
        Instr in;
        in.op = Op::kRows;
        in.s = s.slot;
        in.aux = div;
        in.d = NewReg();
        Emit(in);
        fSlots.insert(s.slot);
        NoteSlot(s.slot);
        return {in.d, true};
      }
    }
    double c;
    // Whole constants count as integers only below 1e15, well inside the range where a double
    // holds every integer exactly.
    if (nargs == 0 && FindConstant(f, c)) return {Const(c), std::floor(c) == c && std::fabs(c) < 1e15};
    const Function* found = FindFunction(f, nargs);
    if (!found) {
      if (IsFunctionName(f)) Fail("wrong number of arguments (" + std::to_string(nargs) + ") for " + f, n);
      Fail("unknown function " + f, n);
    }
    const Function fnCopy = *found;  // the arguments' compilation looks functions up again
    const Function* fn = &fnCopy;
    std::vector<Val> a;
    for (const auto& arg : n.args) a.push_back(Expr(*arg, depth));
    // abs, min, max of integers stay integers
    bool integer = fn->integer;
    if (f == "abs" || f == "std::abs" || f == "TMath::Abs" || f == "min" || f == "max" || f == "std::min" ||
        f == "std::max" || f == "TMath::Min" || f == "TMath::Max") {
      integer = true;
      for (const Val& v : a) integer = integer && v.integer;
    }
    // Indexed by the number of arguments, so a function not taking a vector can have at most four.
    // One without arguments goes through kCall1 and leaves its operand at the default.
    static const Op calls[] = {Op::kCall1, Op::kCall1, Op::kCall2, Op::kCall3, Op::kCall4};
    bool allConst = true;
    for (const Val& v : a) allConst = allConst && IsConst(v.reg);
    if (fn->vec) {
      // the arguments copied into consecutive registers
      using FV = double (*)(const double*);
      // A call whose arguments are all constant, or that has none, is made once here and becomes a
      // constant itself.
      if (allConst) {
        std::vector<double> args;
        for (const Val& v : a) args.push_back(P.regs[v.reg]);
        return {Const(reinterpret_cast<FV>(fn->fn)(args.data())), integer};
      }
      std::vector<uint16_t> block;
      // All registers are reserved before anything else can allocate one, which keeps them
      // adjacent: the function receives a single pointer and reads its arguments one after another
      // from there.
      for (int i = 0; i < nargs; ++i) block.push_back(NewReg());
      for (int i = 0; i < nargs; ++i) Move(block[i], a[i].reg);
      Instr in;
      in.op = Op::kCallV;
      in.fn = fn->fn;
      in.a = block.empty() ? 0 : block[0];
      in.d = NewReg();
      Emit(in);
      return {in.d, integer};
    }
    Instr in;
    in.op = calls[nargs];
    in.fn = fn->fn;
    if (nargs > 0) in.a = a[0].reg;
    if (nargs > 1) in.b = a[1].reg;
    if (nargs > 2) in.c = a[2].reg;
    // An instruction has only three operand fields, so the number of the fourth register travels
    // in aux.
    if (nargs > 3) in.aux = a[3].reg;
    if (allConst) {
      Program::Impl tmp;
      // The whole register file is copied so that the operand numbers already in `in` stay valid;
      // the result goes into an extra register at the end.
      tmp.regs = P.regs;
      in.d = 0;
      uint16_t d = static_cast<uint16_t>(tmp.regs.size());
      tmp.regs.push_back(0);
      in.d = d;
      tmp.Run({in}, nullptr);
      return {Const(tmp.regs[d]), integer};
    }
    in.d = NewReg();
    Emit(in);
    return {in.d, integer};
  }

  // Sum$, Min$, Max$, Length$: a loop of its own over the argument's arrays.
  Val Reduce(const Node& n, int depth) {
    // The argument is compiled into its own block with its own loop on the stack, so its arrays
    // extend this loop and not the enclosing one. For x = {2, 5}, Sum$(x) takes acc from 0 to 2 to
    // 7 and leaves when the counter reaches 2.
    Loop inner;
    inner.iter = NewReg();
    std::vector<Instr> body;
    std::vector<Instr>* outer = fCode;
    fCode = &body;
    fLoops.push_back(&inner);
    Val v = Expr(*n.args[0], depth);
    fLoops.pop_back();
    fCode = outer;
    const std::string& f = n.text;
    // Without open arrays the body runs once: Sum$(5) is 5 and Length$(5) is 1. The count code
    // goes into the enclosing block, ahead of the loop.
    uint16_t count = inner.extents.empty() ? Const(1) : CountOf(inner.extents);
    uint16_t acc = NewReg();
    double init = f == "Min$" ? HUGE_VAL : f == "Max$" ? -HUGE_VAL : 0;
    // Accumulator and counter are set by emitted moves, not by initial register values, because an
    // enclosing loop may run this code many times.
    Move(acc, Const(init));
    Move(inner.iter, Const(0));
    size_t seenInit = fCode->size();
    Move(0, Const(0));  // the count of elements seen, register given below
    uint16_t saved = NewReg();
    size_t top = fCode->size();
    size_t exit = Placeholder();
    Instr save;
    save.op = Op::kMissSave;
    save.d = saved;
    Emit(save);
    // The block can be copied to any position because its jumps are relative.
    fCode->insert(fCode->end(), body.begin(), body.end());
    // An element without a value jumps from here over the accumulation. The body is evaluated for
    // Length$ too, so such elements are not counted, although the value itself is ignored.
    size_t skip = Placeholder();
    Instr accum;
    accum.d = acc;
    accum.a = acc;
    accum.b = v.reg;
    if (f == "Sum$") accum.op = Op::kAdd;
    else if (f == "Min$") accum.op = Op::kMin;
    else if (f == "Max$") accum.op = Op::kMax;
    else {
      accum.op = Op::kAdd;
      accum.b = Const(1);
    }
    Emit(accum);
    // Fills in the destination of the move emitted before the loop. Only Min$ and Max$ count into
    // it; for Sum$ and Length$ the initial 0 is already the right answer when there are no
    // elements.
    uint16_t seen = NewReg();
    (*fCode)[seenInit].d = seen;
    if (f == "Min$" || f == "Max$") {
      Instr one;
      one.op = Op::kAdd;
      one.d = seen;
      one.a = seen;
      one.b = Const(1);
      Emit(one);
    }
    Target(skip);
    Jump(Op::kMissJump, skip);
    // Reached with and without a value, so that a missing element does not mark the surrounding
    // expression as missing.
    Instr restore;
    restore.op = Op::kMissRestore;
    restore.a = saved;
    Emit(restore);
    Instr inc;
    inc.op = Op::kAdd;
    inc.d = inner.iter;
    inc.a = inner.iter;
    inc.b = Const(1);
    Emit(inc);
    JumpBack(top);
    // The exit lands just behind the backward jump. Its test stands at the top of the loop, so a
    // count of 0 never runs the body.
    Target(exit);
    Jump(Op::kJge, exit, inner.iter, count);
    if (f == "Min$" || f == "Max$") {
      // no element: 0, as ROOT
      Instr sel;
      // Without this choice an empty Min$ would yield the infinity that acc starts from.
      sel.op = Op::kSelect;
      sel.d = NewReg();
      sel.a = seen;
      sel.b = acc;
      sel.c = Const(0);
      Emit(sel);
      return {sel.d, v.integer};
    }
    return {acc, f == "Length$" || v.integer};
  }

  // Alt$(primary, alternate): the alternate where the primary has no value.
  Val Alt(const Node& n, int depth) {
    uint16_t d = NewReg();
    uint16_t saved = NewReg();
    Instr save;
    save.op = Op::kMissSave;
    save.d = saved;
    Emit(save);
    // Arrays in the primary add no extent while this is set. In y + Alt$(x, 0) with 5 values of y
    // and 3 of x, the loop still runs 5 times, using 0 for the last two. It is a counter because
    // Alt$ can nest, and the alternate is compiled after it drops again, so its arrays do limit
    // the loop.
    ++fLoops.back()->suppress;
    Val a = Expr(*n.args[0], depth);
    --fLoops.back()->suppress;
    size_t jalt = Placeholder();
    Move(d, a.reg);
    Instr restore;
    restore.op = Op::kMissRestore;
    restore.a = saved;
    Emit(restore);
    size_t jend = Placeholder();
    Target(jalt);
    Jump(Op::kMissJump, jalt);
    // Each path restores the saved state once. Here it has to happen before the alternate is
    // evaluated, so that only a miss in the alternate itself remains.
    Emit(restore);
    Val b = Expr(*n.args[1], depth);
    Move(d, b.reg);
    Target(jend);
    return {d, a.integer && b.integer};
  }

  void NoteSlot(int slot) {
    // Lists each slot once, in order of first use.
    if (std::find(P.usedSlots.begin(), P.usedSlots.end(), slot) == P.usedSlots.end()) P.usedSlots.push_back(slot);
  }

  Val Name(const Node& n, int depth) {
    if (n.text == "Iteration$" && n.args.empty()) return {fLoops.back()->iter, true};
    Symbol s;
    // Bound names come first, so a variable hides a constant or function of the same name.
    if (!fBinder.BindName(n.text, s)) {
      double c;
      if (n.args.empty() && FindConstant(n.text, c)) return {Const(c), std::floor(c) == c && std::fabs(c) < 1e15};
      if (IsFunctionName(n.text)) Fail("function " + n.text + " needs its arguments in parentheses", n);
      Fail("unknown name \"" + n.text + "\"", n);
    }
    return Load(s, n, &depth);
  }

  // Loads a bound name with the node's indices (or its implicit loops).
  Val Load(const Symbol& s, const Node& n, const int* depth) {
    if (s.slot < 0) Fail("no memory bound for " + n.text, n);
    NoteSlot(s.slot);
    const bool integer = IsIntegerType(s.type);
    if (!s.array) {
      if (!n.args.empty()) Fail(n.text + " is not an array", n);
      Instr in;
      in.op = Op::kLoad;
      in.t = s.type;
      in.s = s.slot;
      in.aux = s.element;
      in.d = NewReg();
      Emit(in);
      return {in.d, integer};
    }
    // dimensions: the first (variable) then s.dims
    const size_t ndim = 1 + s.dims.size();
    if (n.args.size() > ndim)
      Fail(n.text + " has " + std::to_string(ndim) + " dimension" + (ndim > 1 ? "s" : "") + ", not " +
               std::to_string(n.args.size()),
           n);
    // Elements between neighbours in each dimension. Inner dimensions {3, 4} give strides {12, 4,
    // 1}, so [1][2][3] is element 12 + 8 + 3 = 23.
    std::vector<int64_t> stride(ndim, 1);
    for (size_t i = ndim - 1; i > 0; --i) stride[i - 1] = stride[i] * s.dims[i - 1];
    std::vector<size_t> looped;
    std::vector<uint16_t> index(ndim, 0);
    for (size_t i = 0; i < ndim; ++i) {
      // An index left out at the end and one left empty are treated alike: that dimension is
      // looped over.
      if (i < n.args.size() && n.args[i]) {
        Val v = Expr(*n.args[i], depth ? *depth : 0);
        index[i] = v.reg;
        // Too large an inner index would silently read from another row: with rows of 3, [0][4] is
        // the same element as [1][1]. The first index is not checked here, because the number of
        // rows is not known when compiling.
        if (i > 0) {
          // an inner index must stay inside its dimension
          if (IsConst(v.reg)) {
            double x = P.regs[v.reg];
            // Written as a negation so that a NaN index is rejected as well.
            if (!(x >= 0 && x < static_cast<double>(s.dims[i - 1])))
              Fail("index " + std::to_string(static_cast<long long>(x)) + " out of range for dimension " +
                       std::to_string(i + 1) + " of " + n.text + " (size " + std::to_string(s.dims[i - 1]) + ")",
                   n);
          } else {
            Instr chk;
            chk.op = Op::kCheck;
            chk.a = v.reg;
            chk.b = Const(static_cast<double>(s.dims[i - 1]));
            Emit(chk);
          }
        }
      } else {
        looped.push_back(i);
      }
    }
    if (!looped.empty()) {
      Loop& loop = *fLoops.back();
      Extent e;
      e.divisor = stride[0];
      for (size_t i : looped)
        if (i > 0) e.mult *= s.dims[i - 1];
      // `looped` is in ascending order, so its first entry tells whether the row dimension is
      // open. If it is not, the extent does not depend on the number of rows.
      e.slot = looped[0] == 0 ? s.slot : -1;
      if (!loop.suppress) loop.extents.push_back(e);
      // split the iteration into the looped dimensions' indices, the last fastest
      uint16_t it = loop.iter;
      // Works like splitting a number into digits. For inner dimensions {3, 4} with all open,
      // iteration 17 gives 17 % 4 = 1, then 4 % 3 = 1, and the remaining 1 is the row: 12 + 4 + 1
      // = 17 again.
      for (size_t k = looped.size(); k-- > 0;) {
        size_t i = looped[k];
        if (k == 0) {
          index[i] = it;
        } else {
          uint16_t size = Const(static_cast<double>(s.dims[i - 1]));
          index[i] = Op2(Op::kIMod, it, size);
          it = Op2(Op::kIDiv, it, size);
        }
      }
    }
    uint16_t flat = 0;
    bool first = true;
    for (size_t i = 0; i < ndim; ++i) {
      // Constant indices fold through Op2, so [1][2] with rows of 3 becomes the constant 5 and no
      // index arithmetic is emitted.
      uint16_t term = stride[i] == 1 ? index[i] : Op2(Op::kMul, index[i], Const(static_cast<double>(stride[i])));
      flat = first ? term : Op2(Op::kAdd, flat, term);
      first = false;
    }
    Instr in;
    in.op = Op::kLoadIdx;
    in.t = s.type;
    in.s = s.slot;
    in.a = flat;
    in.d = NewReg();
    Emit(in);
    return {in.d, integer};
  }
};

}  // namespace

Program Compile(const std::vector<const Node*>& roots, Binder& binder) {
  Program p;
  // The compiler writes straight into p's Impl and is discarded afterwards; the output registers
  // follow the order of `roots`.
  Compiler(*p.fImpl, binder).CompileRoots(roots);
  return p;
}

Program Compile(std::string_view text, Binder& binder) {
  // Owns the tree until compilation ends; the emitted instructions keep no pointer to its nodes.
  auto n = Parse(text);
  return Compile(std::vector<const Node*>{n.get()}, binder);
}

}  // namespace rootlite::expr
