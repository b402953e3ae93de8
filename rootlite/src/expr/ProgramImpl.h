// The compiled form of expr::Program: register code over doubles.
#ifndef ROOTLITE_EXPR_PROGRAMIMPL_H
#define ROOTLITE_EXPR_PROGRAMIMPL_H

#include <cstdint>
#include <string>
#include <vector>

#include "expr/Expression.h"

namespace rootlite::expr {

enum class Op : uint8_t {
  kLoad,         // r[d] = element aux of slot s
  kLoadIdx,      // r[d] = element r[a] of slot s; out of range: missing, r[d] = 0
  kRows,         // r[d] = size of slot s / aux (rows of an array with fixed inner dimensions)
  kCheck,        // missing unless 0 <= r[a] < r[b] and r[a] is integral
  kMov,
  kAdd, kSub, kMul, kDiv, kMod, kPow, kMin, kMax, kIDiv, kIMod,
  kNeg, kNot, kBitNot, kBitAnd, kBitOr, kShl, kShr,
  kLt, kLe, kGt, kGe, kEq, kNe, kAnd, kOr,
  kSelect,       // r[d] = r[a] != 0 ? r[b] : r[c]
  kCast,         // r[d] = r[a] converted to type t and back
  kCall1, kCall2, kCall3, kCall4,  // r[d] = fn(r[a], r[b], r[c], r[aux])
  kJmp,          // pc += aux
  kJz,           // if r[a] == 0: pc += aux
  kJge,          // if r[a] >= r[b]: pc += aux
  kMissSave,     // r[d] = missing; missing = false
  kMissJump,     // if missing: pc += aux
  kMissRestore,  // missing = r[a] != 0
  kCallV,        // r[d] = fn(&r[a]): the arguments in consecutive registers from a
};

struct Instr {
  Op op;
  ValueType t = ValueType::kF64;
  uint16_t d = 0, a = 0, b = 0, c = 0;
  int32_t s = 0;
  int64_t aux = 0;
  const void* fn = nullptr;
};

struct Program::Impl {
  std::vector<Instr> count;  // computes r[countReg], the instances of an entry
  std::vector<Instr> body;   // computes the roots for instance r[iterReg]
  std::vector<double> regs;  // constants first; their values never change
  std::vector<uint8_t> isConst;
  uint16_t iterReg = 0;
  uint16_t countReg = 0;
  bool hasLoop = false;
  bool missing = false;
  std::vector<uint16_t> outRegs;
  std::vector<bool> outInt;
  std::vector<int> usedSlots;
  std::vector<std::string> fnNames;  // for Dump: names of the functions by pointer
  std::vector<const void*> fnPtrs;

  void Run(const std::vector<Instr>& code, const Slot* slots);
};

// A function known to expressions.
struct Function {
  const char* name;
  int arity;
  const void* fn;  // double(*)(double...) with `arity` arguments, or double(*)(const double*) when vec
  bool integer;    // returns integer values
  bool vec = false;  // takes its arguments as an array (functions of more than 4 arguments)
};
// The function called `name` with `arity` arguments, or null.
const Function* FindFunction(const std::string& name, int arity);
// Whether any function is called `name`.
bool IsFunctionName(const std::string& name);
// A named constant (pi, e, true, kTRUE...); false when unknown.
bool FindConstant(const std::string& name, double& value);

}  // namespace rootlite::expr

#endif
