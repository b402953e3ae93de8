// The expression engine shared by TTree::Draw/Scan (TTreeFormula), TFormula/TF1 and
// string Filter/Define: ROOT's expression syntax parsed into a syntax tree, compiled
// into a flat register program over doubles and evaluated without allocating.
//
//   Parse(text)            -> Node (syntax tree; throws Error with the position)
//   Compile({roots}, binder) -> Program (names, parameters and aliases bound through `binder`)
//   program.Instances(slots) -> the number of instances of this entry (ROOT's implicit loop)
//   program.Eval(slots, i, out) -> the roots' values for instance i
//
// Names are bound through a Binder, which gives each name a Slot index and a layout;
// before each evaluation its user points the slots at the current memory
// (Slot::data, Slot::size). Arrays used without an index, or with "[]", loop:
// every such use at one level loops together over the smallest of their extents;
// Sum$, Min$, Max$, Length$ loop over their argument on their own. An index out of
// range gives no value for the instance (Alt$ takes its alternative then).
#ifndef ROOTLITE_EXPR_EXPRESSION_H
#define ROOTLITE_EXPR_EXPRESSION_H

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rootlite::expr {

// A bad expression: the message names the unknown name or the bad syntax.
struct Error : std::runtime_error {
  Error(const std::string& what, size_t position) : std::runtime_error(what), pos(position) {}
  size_t pos;  // offset in the expression text
};

// Syntax tree.
struct Node {
  enum class Kind : uint8_t {
    kNumber,   // value (integer: written without '.', exponent or 'f')
    kName,     // text: "x", "tree.x", "Entry$"; args: the indices ("a[i][]": i, nullptr)
    kParam,    // text: "0" or a parameter name, from "[0]" / "[name]"
    kUnary,    // text: "-", "+", "!", "~"; args[0]
    kBinary,   // text: the operator ("+", "**" is written "^", "&&", ...); args[0], args[1]
    kTernary,  // args: condition, then, else
    kCall,     // text: function name as written ("TMath::Abs", "sqrt", "Sum$", "gaus"); args
    kCast,     // text: the type ("int", "Float_t", ...); args[0]
  };
  Kind kind = Kind::kNumber;
  bool integer = false;
  double value = 0;
  std::string text;
  std::vector<std::unique_ptr<Node>> args;
  size_t pos = 0;

  std::unique_ptr<Node> Clone() const;
  // The expression written back (fully parenthesised where it matters).
  std::string ToString() const;
};

// Parses ROOT's expression syntax (C operators, "^" and "**" for powers, casts,
// "[0]"/"[name]" parameters, dotted and "::" names, a[i][j], a[], numbers with
// exponents, hexadecimal and 'f' suffixes). Throws Error.
std::unique_ptr<Node> Parse(std::string_view text);

// Element types of bound memory.
enum class ValueType : uint8_t { kF64, kF32, kI8, kU8, kI16, kU16, kI32, kU32, kI64, kU64, kBool };
bool IsIntegerType(ValueType t);

// Memory of one bound name, kept current by the binder's user before evaluating.
struct Slot {
  const void* data = nullptr;
  int64_t size = 1;  // elements at data (arrays: of this entry)
};

// How a name maps onto memory.
struct Symbol {
  int slot = -1;
  ValueType type = ValueType::kF64;
  int64_t element = 0;        // scalars: the element of the slot (x, y of one slot; parameters)
  bool array = false;         // the slot holds an array of `size` elements (this entry's)
  std::vector<int64_t> dims;  // arrays: the fixed dimensions after the first ("a[n][3]": {3})
};

// Binds names for Compile.
class Binder {
 public:
  virtual ~Binder() = default;
  // A name ("x", "tree.x", "a.b"): false when unknown.
  virtual bool BindName(const std::string& name, Symbol& out) = 0;
  // A parameter "[0]" or "[name]" (text "0" / "name"): false when there is none.
  virtual bool BindParameter(const std::string& text, Symbol& out) { return false; }
  // A replacement for a name or call before it is bound (aliases, TFormula's
  // built-ins such as gaus(0) or pol3), or null to keep it. Replacements are
  // expanded again (at most 64 levels deep).
  virtual std::unique_ptr<Node> Expand(const Node& node) { return nullptr; }
};

class Program {
 public:
  Program();
  Program(const Program&);
  Program& operator=(const Program&);
  Program(Program&&) noexcept;
  Program& operator=(Program&&) noexcept;
  ~Program();

  size_t NumOutputs() const;
  // Whether root k only takes integer values (integer names, integer arithmetic, comparisons).
  bool IsInteger(size_t k) const;
  // Whether anything loops at the top level (the roots are arrays).
  bool HasLoop() const;
  // Slots the program reads, one per bound name (an index into the caller's slot array).
  const std::vector<int>& UsedSlots() const;

  // Instances of the entry the slots describe: 1 without a loop, else the smallest extent.
  int64_t Instances(const Slot* slots);
  // The roots' values for instance i (out holds NumOutputs values); false when an
  // index of this instance is out of range.
  bool Eval(const Slot* slots, int64_t instance, double* out);
  // One root, one instance, no loop (TFormula): the value, NaN when out of range.
  double Eval1(const Slot* slots);

  // A listing of the code (for tests and debugging).
  std::string Dump() const;

  struct Impl;

 private:
  friend Program Compile(const std::vector<const Node*>&, Binder&);
  std::unique_ptr<Impl> fImpl;
};

// Compiles the roots into one program sharing their implicit loop. Throws Error
// (unknown name or function, wrong number of arguments, parameters where none
// are bound).
Program Compile(const std::vector<const Node*>& roots, Binder& binder);
// Parses and compiles one expression.
Program Compile(std::string_view text, Binder& binder);

// The functions known to expressions, as "name/arity" (for error messages and docs).
std::vector<std::string> FunctionNames();

}  // namespace rootlite::expr

#endif
