// Evaluation of compiled expressions.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "expr/ProgramImpl.h"

namespace rootlite::expr {

namespace {

// Runs compiled expressions on a small register machine in which every value is a double. Slots
// supply typed input arrays, LoadAs widens their elements into registers, and Run executes one
// instruction list over them. Instances runs the count list to find how many instances there are,
// and Eval or Eval1 runs the body for one of them. The registers and the missing flag live in Impl
// and are rewritten by each run, so one Program cannot be evaluated by two threads at once; copies
// have their own.
inline double LoadAs(ValueType t, const void* data, int64_t i) {
  switch (t) {
    case ValueType::kF64: return static_cast<const double*>(data)[i];
    case ValueType::kF32: return static_cast<const float*>(data)[i];
    case ValueType::kI8: return static_cast<const int8_t*>(data)[i];
    case ValueType::kU8: return static_cast<const uint8_t*>(data)[i];
    case ValueType::kI16: return static_cast<const int16_t*>(data)[i];
    case ValueType::kU16: return static_cast<const uint16_t*>(data)[i];
    case ValueType::kI32: return static_cast<const int32_t*>(data)[i];
    case ValueType::kU32: return static_cast<const uint32_t*>(data)[i];
    case ValueType::kI64: return static_cast<double>(static_cast<const int64_t*>(data)[i]);
    case ValueType::kU64: return static_cast<double>(static_cast<const uint64_t*>(data)[i]);
    case ValueType::kBool: return static_cast<const uint8_t*>(data)[i] != 0;
  }
  return 0;
}

// The value as a 64-bit integer (truncated, as a C cast; out of range and NaN give 0).
inline int64_t ToInt(double v) {
  // Converting a double that does not fit is undefined in C++, so the limits sit just inside 2^63,
  // about 9.223e18. The negated test also catches NaN, for which both comparisons are false.
  if (!(v > -9.2e18 && v < 9.2e18)) return 0;
  return static_cast<int64_t>(v);
}

// Integer targets go through ToInt and then wrap to their width: 300 as kU8 gives 44, and 200 as
// kI8 gives -56.
double CastTo(ValueType t, double v) {
  switch (t) {
    case ValueType::kF64: return v;
    case ValueType::kF32: return static_cast<float>(v);
    case ValueType::kI8: return static_cast<int8_t>(ToInt(v));
    case ValueType::kU8: return static_cast<uint8_t>(ToInt(v));
    case ValueType::kI16: return static_cast<int16_t>(ToInt(v));
    case ValueType::kU16: return static_cast<uint16_t>(ToInt(v));
    case ValueType::kI32: return static_cast<int32_t>(ToInt(v));
    case ValueType::kU32: return static_cast<uint32_t>(ToInt(v));
    case ValueType::kI64: return static_cast<double>(ToInt(v));
    // Values from 9.2e18 up would become 0 in ToInt, so non-negative ones are only truncated and
    // 1e19 survives. Negative ones wrap as in C: -1 gives about 1.8e19.
    case ValueType::kU64: return v < 0 ? static_cast<double>(static_cast<uint64_t>(ToInt(v))) : std::trunc(v);
    case ValueType::kBool: return v != 0;
  }
  return v;
}

using F1 = double (*)(double);
using F2 = double (*)(double, double);
using F3 = double (*)(double, double, double);
using F4 = double (*)(double, double, double, double);
using FV = double (*)(const double*);

}  // namespace

bool IsIntegerType(ValueType t) { return t != ValueType::kF64 && t != ValueType::kF32; }

void Program::Impl::Run(const std::vector<Instr>& code, const Slot* slots) {
  // These raw pointers hold for the whole run because no instruction resizes regs or code.
  double* r = regs.data();
  const Instr* base = code.data();
  const int64_t n = static_cast<int64_t>(code.size());
  for (int64_t pc = 0; pc < n; ++pc) {
    const Instr& in = base[pc];
    switch (in.op) {
      // The element number is fixed in the instruction and not compared with the slot's size, so
      // the slot must hold more than aux elements.
      case Op::kLoad: r[in.d] = LoadAs(in.t, slots[in.s].data, in.aux); break;
      case Op::kLoadIdx: {
        const Slot& sl = slots[in.s];
        double x = r[in.a];
        int64_t i = static_cast<int64_t>(x);
        // The index must be whole and inside the slot: with size 3, index 2 loads, while 1.5 and 3
        // set the missing flag.
        if (x >= 0 && i < sl.size && static_cast<double>(i) == x && sl.data) {
          r[in.d] = LoadAs(in.t, sl.data, i);
        } else {
          missing = true;
          r[in.d] = 0;
        }
        break;
      }
      // Integer division: 12 values with aux 4 make 3 rows. aux must not be 0.
      case Op::kRows: r[in.d] = static_cast<double>(slots[in.s].size / in.aux); break;
      case Op::kCheck: {
        double x = r[in.a];
        // Written as a negation so that a NaN index also counts as missing. No register changes.
        if (!(x >= 0 && x < r[in.b] && std::floor(x) == x)) missing = true;
        break;
      }
      case Op::kMov: r[in.d] = r[in.a]; break;
      case Op::kAdd: r[in.d] = r[in.a] + r[in.b]; break;
      case Op::kSub: r[in.d] = r[in.a] - r[in.b]; break;
      case Op::kMul: r[in.d] = r[in.a] * r[in.b]; break;
      case Op::kDiv: r[in.d] = r[in.a] / r[in.b]; break;
      case Op::kMod: {
        int64_t b = ToInt(r[in.b]);
        // Works on truncated operands and takes the sign of the left one, so -7 and 3 give -1. A
        // zero divisor yields 0 because integer % by zero is undefined.
        r[in.d] = b == 0 ? 0 : static_cast<double>(ToInt(r[in.a]) % b);
        break;
      }
      case Op::kPow: r[in.d] = std::pow(r[in.a], r[in.b]); break;
      // A comparison with NaN is false, so if either operand is NaN the result is r[b], here and
      // in kMax.
      case Op::kMin: r[in.d] = r[in.a] < r[in.b] ? r[in.a] : r[in.b]; break;
      case Op::kMax: r[in.d] = r[in.a] > r[in.b] ? r[in.a] : r[in.b]; break;
      case Op::kIDiv: r[in.d] = std::floor(r[in.a] / r[in.b]); break;
      // Floored remainder, which follows the divisor's sign: -7 and 3 give -7 - (-3)*3 = 2, where
      // kMod gives -1.
      case Op::kIMod: r[in.d] = r[in.a] - std::floor(r[in.a] / r[in.b]) * r[in.b]; break;
      case Op::kNeg: r[in.d] = -r[in.a]; break;
      case Op::kNot: r[in.d] = r[in.a] == 0; break;
      case Op::kBitNot: r[in.d] = static_cast<double>(~ToInt(r[in.a])); break;
      case Op::kBitAnd: r[in.d] = static_cast<double>(ToInt(r[in.a]) & ToInt(r[in.b])); break;
      case Op::kBitOr: r[in.d] = static_cast<double>(ToInt(r[in.a]) | ToInt(r[in.b])); break;
      case Op::kShl: {
        int64_t s = ToInt(r[in.b]);
        // Shift counts outside 0 to 63 are undefined in C++ and give 0 here. Shifting as unsigned
        // lets high bits drop out without signed overflow.
        r[in.d] = s < 0 || s > 63 ? 0 : static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(ToInt(r[in.a])) << s));
        break;
      }
      case Op::kShr: {
        int64_t s = ToInt(r[in.b]);
        r[in.d] = s < 0 || s > 63 ? 0 : static_cast<double>(ToInt(r[in.a]) >> s);
        break;
      }
      case Op::kLt: r[in.d] = r[in.a] < r[in.b]; break;
      case Op::kLe: r[in.d] = r[in.a] <= r[in.b]; break;
      case Op::kGt: r[in.d] = r[in.a] > r[in.b]; break;
      case Op::kGe: r[in.d] = r[in.a] >= r[in.b]; break;
      case Op::kEq: r[in.d] = r[in.a] == r[in.b]; break;
      case Op::kNe: r[in.d] = r[in.a] != r[in.b]; break;
      // Both operands are already in registers, so nothing is short-circuited here; skipping work
      // takes jump instructions.
      case Op::kAnd: r[in.d] = r[in.a] != 0 && r[in.b] != 0; break;
      case Op::kOr: r[in.d] = r[in.a] != 0 || r[in.b] != 0; break;
      case Op::kSelect: r[in.d] = r[in.a] != 0 ? r[in.b] : r[in.c]; break;
      case Op::kCast: r[in.d] = CastTo(in.t, r[in.a]); break;
      case Op::kCall1: r[in.d] = reinterpret_cast<F1>(in.fn)(r[in.a]); break;
      case Op::kCall2: r[in.d] = reinterpret_cast<F2>(in.fn)(r[in.a], r[in.b]); break;
      case Op::kCall3: r[in.d] = reinterpret_cast<F3>(in.fn)(r[in.a], r[in.b], r[in.c]); break;
      // Instr has only three source fields, so aux carries the register number of the fourth
      // argument.
      case Op::kCall4: r[in.d] = reinterpret_cast<F4>(in.fn)(r[in.a], r[in.b], r[in.c], r[in.aux]); break;
      case Op::kCallV: r[in.d] = reinterpret_cast<FV>(in.fn)(&r[in.a]); break;
      // The loop's ++pc still follows, so offsets count from the next instruction: aux 2 at pc 5
      // continues at 8, and aux -3 at 3.
      case Op::kJmp: pc += in.aux; break;
      case Op::kJz:
        if (r[in.a] == 0) pc += in.aux;
        break;
      case Op::kJge:
        if (r[in.a] >= r[in.b]) pc += in.aux;
        break;
      // Opens a stretch of code with a clean flag of its own. Register d must stay untouched until
      // kMissRestore, which puts the earlier state back and discards whatever was set in between.
      case Op::kMissSave:
        r[in.d] = missing;
        missing = false;
        break;
      case Op::kMissJump:
        if (missing) pc += in.aux;
        break;
      case Op::kMissRestore: missing = r[in.a] != 0; break;
    }
  }
}

Program::Program() : fImpl(std::make_unique<Impl>()) {}
Program::Program(const Program& o) : fImpl(std::make_unique<Impl>(*o.fImpl)) {}
Program& Program::operator=(const Program& o) {
  // The new Impl is complete before the old one is released, so a failed allocation leaves this
  // program unchanged.
  if (this != &o) fImpl = std::make_unique<Impl>(*o.fImpl);
  return *this;
}
// Moving leaves the source without an Impl, and the other methods dereference it unchecked;
// afterwards it may only be assigned to or destroyed.
Program::Program(Program&&) noexcept = default;
Program& Program::operator=(Program&&) noexcept = default;
Program::~Program() = default;

size_t Program::NumOutputs() const { return fImpl->outRegs.size(); }
bool Program::IsInteger(size_t k) const { return k < fImpl->outInt.size() && fImpl->outInt[k]; }
bool Program::HasLoop() const { return fImpl->hasLoop; }
const std::vector<int>& Program::UsedSlots() const { return fImpl->usedSlots; }

int64_t Program::Instances(const Slot* slots) {
  Impl& p = *fImpl;
  if (!p.hasLoop) return 1;
  p.missing = false;
  p.Run(p.count, slots);
  double n = p.regs[p.countReg];
  // A NaN or negative count fails n > 0 and becomes 0.
  return n > 0 ? static_cast<int64_t>(n) : 0;
}

// Sets the iteration register and clears the flag before running, since both keep values from the
// previous call. out needs room for NumOutputs() values and is filled even when false is returned.
bool Program::Eval(const Slot* slots, int64_t instance, double* out) {
  Impl& p = *fImpl;
  p.regs[p.iterReg] = static_cast<double>(instance);
  p.missing = false;
  p.Run(p.body, slots);
  const size_t n = p.outRegs.size();
  for (size_t k = 0; k < n; ++k) out[k] = p.regs[p.outRegs[k]];
  return !p.missing;
}

// Evaluates instance 0 and returns the first output, so there must be at least one. Missing data
// shows as NaN, which a computed NaN cannot be told apart from.
double Program::Eval1(const Slot* slots) {
  Impl& p = *fImpl;
  p.regs[p.iterReg] = 0;
  p.missing = false;
  p.Run(p.body, slots);
  return p.missing ? std::numeric_limits<double>::quiet_NaN() : p.regs[p.outRegs[0]];
}

std::string Program::Dump() const {
  // Indexed by the numeric value of Op, so the order must match the enum; a new operation needs
  // its name at the same position.
  static const char* const names[] = {
      "load", "loadidx", "rows", "check", "mov", "add", "sub", "mul", "div", "mod", "pow", "min", "max", "idiv",
      "imod", "neg", "not", "bitnot", "bitand", "bitor", "shl", "shr", "lt", "le", "gt", "ge", "eq", "ne", "and",
      "or", "select", "cast", "call1", "call2", "call3", "call4", "jmp", "jz", "jge", "misssave", "missjump",
      "missrestore", "callv"};
  const Impl& p = *fImpl;
  std::string s;
  char line[160];
  // Only constants are listed, because other registers hold leftovers of the last run. Seventeen
  // digits are enough to restore a double exactly.
  for (size_t r = 0; r < p.regs.size(); ++r)
    if (p.isConst[r]) {
      std::snprintf(line, sizeof line, "r%zu = %.17g\n", r, p.regs[r]);
      s += line;
    }
  auto section = [&](const char* title, const std::vector<Instr>& code) {
    s += title;
    for (size_t i = 0; i < code.size(); ++i) {
      const Instr& in = code[i];
      std::snprintf(line, sizeof line, "%3zu %-11s d=r%u a=r%u b=r%u c=r%u s=%d aux=%lld\n", i,
                    names[static_cast<int>(in.op)], in.d, in.a, in.b, in.c, in.s, static_cast<long long>(in.aux));
      s += line;
    }
  };
  if (p.hasLoop) section("count:\n", p.count);
  section("body:\n", p.body);
  return s;
}

}  // namespace rootlite::expr
