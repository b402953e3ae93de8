// Recursive-descent parser of ROOT's expression syntax into expr::Node.
//
// Precedence, lowest first: ?:  ||  &&  |  &  == !=  < <= > >=  << >>  + -  * / %
// unary - + ! ~ and casts, then ^ and ** (powers, right-associative: -x^2 is -(x^2)).
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "expr/Expression.h"

namespace rootlite::expr {

namespace {

// Turns expression text into a tree of Node objects, reading characters directly with no separate
// token pass. Parse makes a Parser and ParseAll descends from Ternary through one method per
// precedence level down to Primary, which calls Ternary again for parentheses, arguments and
// indices. The methods share the cursor fPos, which only moves forward except where Unary gives up
// on a cast and rewinds. A syntax error is thrown as Error with a text position, so no partial
// tree reaches the caller. Clone and ToString work on finished trees by recursing through args.
const char* const kTypeNames[] = {"bool",     "Bool_t",   "char",     "Char_t",    "unsigned char", "UChar_t",
                                  "short",    "Short_t",  "unsigned short", "UShort_t", "int",   "Int_t",
                                  "unsigned", "unsigned int", "UInt_t", "long",      "Long_t",  "Long64_t",
                                  "long long", "unsigned long", "ULong_t", "ULong64_t", "float", "Float_t",
                                  "double",   "Double_t", "Float16_t", "Double32_t"};

// Compares the whole spelling, so a type of several words must arrive with single spaces; Unary
// rebuilds "unsigned   int" that way before asking.
bool IsTypeName(const std::string& s) {
  for (const char* t : kTypeNames)
    if (s == t) return true;
  return false;
}

// The cast to unsigned char is needed because isalpha is undefined for the negative values a plain
// char can hold.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

class Parser {
 public:
  // Only a view is kept, so the text must outlive the parser; Parse meets this by finishing within
  // one expression.
  explicit Parser(std::string_view text) : fText(text) {}

  std::unique_ptr<Node> ParseAll() {
    Skip();
    if (AtEnd()) Fail("empty expression");
    auto n = Ternary();
    Skip();
    // Ternary stops at the first character it cannot use, so leftovers are rejected here;
    // otherwise "a b" would parse as a alone.
    if (!AtEnd()) Fail(std::string("unexpected '") + fText[fPos] + "'");
    return n;
  }

 private:
  std::string_view fText;
  // Stays at or below fText.size(), which Accept relies on because substr throws for a start
  // beyond the end.
  size_t fPos = 0;
  int fDepth = 0;

  [[noreturn]] void Fail(const std::string& what) const { Fail(what, fPos); }
  // Takes an explicit position for errors found after the cursor has moved on, such as an unclosed
  // '[' that is reported where it opened.
  [[noreturn]] void Fail(const std::string& what, size_t pos) const {
    throw Error("syntax error in \"" + std::string(fText) + "\" at position " + std::to_string(pos) + ": " + what,
                pos);
  }
  bool AtEnd() const { return fPos >= fText.size(); }
  // Yields '\0' past the end, which matches no operator, so lookahead like Peek(2) needs no length
  // test of its own.
  char Peek(size_t k = 0) const { return fPos + k < fText.size() ? fText[fPos + k] : '\0'; }
  void Skip() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(fText[fPos]))) ++fPos;
  }
  // Leading blanks stay consumed even when the result is false. substr shortens at the end of the
  // text, so a final '&' simply does not equal "&&".
  bool Accept(const char* op) {
    Skip();
    size_t n = std::strlen(op);
    if (fText.substr(fPos, n) != op) return false;
    fPos += n;
    return true;
  }
  void Expect(char c) {
    Skip();
    if (Peek() != c) {
      if (AtEnd()) Fail(std::string("missing '") + c + "'");
      Fail(std::string("expected '") + c + "' but found '" + Peek() + "'");
    }
    ++fPos;
  }
  static std::unique_ptr<Node> Make(Node::Kind k, std::string text, size_t pos) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    n->text = std::move(text);
    n->pos = pos;
    return n;
  }
  std::unique_ptr<Node> Binary(std::string op, size_t pos, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
    auto n = Make(Node::Kind::kBinary, std::move(op), pos);
    n->args.push_back(std::move(a));
    n->args.push_back(std::move(b));
    return n;
  }
  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      // Bounds the stack used by recursion. Each parenthesis level passes through Ternary and
      // Unary and so costs two: 99 nested pairs around x reach exactly 200, and one more pair
      // fails.
      if (++p.fDepth > 200) p.Fail("expression nested too deeply");
    }
    ~DepthGuard() { --p.fDepth; }
  };

  std::unique_ptr<Node> Ternary() {
    DepthGuard g(*this);
    auto c = LogicalOr();
    Skip();
    size_t pos = fPos;
    if (!Accept("?")) return c;
    // Both branches are read by Ternary itself, so a?b:c?d:e groups as a?b:(c?d:e).
    auto a = Ternary();
    Expect(':');
    auto b = Ternary();
    auto n = Make(Node::Kind::kTernary, "?:", pos);
    n->args.push_back(std::move(c));
    n->args.push_back(std::move(a));
    n->args.push_back(std::move(b));
    return n;
  }
  std::unique_ptr<Node> LogicalOr() {
    auto a = LogicalAnd();
    for (;;) {
      Skip();
      // Taken after Skip so that the node points at the operator and not at the blanks before it.
      size_t pos = fPos;
      if (!Accept("||")) return a;
      // The tree built so far becomes the left operand, so a||b||c groups as (a||b)||c. The other
      // binary levels loop the same way.
      a = Binary("||", pos, std::move(a), LogicalAnd());
    }
  }
  std::unique_ptr<Node> LogicalAnd() {
    auto a = BitOr();
    for (;;) {
      Skip();
      size_t pos = fPos;
      if (!Accept("&&")) return a;
      a = Binary("&&", pos, std::move(a), BitOr());
    }
  }
  std::unique_ptr<Node> BitOr() {
    auto a = BitAnd();
    for (;;) {
      Skip();
      size_t pos = fPos;
      // A lone '|' must not take half of "||": for "a||b" this returns a and leaves both
      // characters to LogicalOr. BitAnd treats '&' likewise.
      if (Peek() != '|' || Peek(1) == '|') return a;
      ++fPos;
      a = Binary("|", pos, std::move(a), BitAnd());
    }
  }
  std::unique_ptr<Node> BitAnd() {
    auto a = Equality();
    for (;;) {
      Skip();
      size_t pos = fPos;
      if (Peek() != '&' || Peek(1) == '&') return a;
      ++fPos;
      a = Binary("&", pos, std::move(a), Equality());
    }
  }
  std::unique_ptr<Node> Equality() {
    auto a = Relational();
    for (;;) {
      Skip();
      size_t pos = fPos;
      if (Accept("==")) a = Binary("==", pos, std::move(a), Relational());
      else if (Accept("!=")) a = Binary("!=", pos, std::move(a), Relational());
      else return a;
    }
  }
  std::unique_ptr<Node> Relational() {
    auto a = Shift();
    for (;;) {
      Skip();
      size_t pos = fPos;
      // The second character decides the length: "a<=b" advances by 2 and stores "<=", while "a<b"
      // advances by 1.
      if (Peek() == '<' && Peek(1) != '<') {
        bool eq = Peek(1) == '=';
        fPos += eq ? 2 : 1;
        a = Binary(eq ? "<=" : "<", pos, std::move(a), Shift());
      } else if (Peek() == '>' && Peek(1) != '>') {
        bool eq = Peek(1) == '=';
        fPos += eq ? 2 : 1;
        a = Binary(eq ? ">=" : ">", pos, std::move(a), Shift());
      } else {
        return a;
      }
    }
  }
  std::unique_ptr<Node> Shift() {
    auto a = Additive();
    for (;;) {
      Skip();
      size_t pos = fPos;
      if (Accept("<<")) a = Binary("<<", pos, std::move(a), Additive());
      else if (Accept(">>")) a = Binary(">>", pos, std::move(a), Additive());
      else return a;
    }
  }
  std::unique_ptr<Node> Additive() {
    auto a = Multiplicative();
    for (;;) {
      Skip();
      size_t pos = fPos;
      char c = Peek();
      if (c != '+' && c != '-') return a;
      ++fPos;
      // The right operand comes from the tighter level, so a-b*2 becomes (a-(b*2)) without any
      // precedence table.
      a = Binary(std::string(1, c), pos, std::move(a), Multiplicative());
    }
  }
  std::unique_ptr<Node> Multiplicative() {
    auto a = Unary();
    for (;;) {
      Skip();
      size_t pos = fPos;
      char c = Peek();
      if (c == '*' && Peek(1) == '*') return a;
      if (c != '*' && c != '/' && c != '%') return a;
      ++fPos;
      a = Binary(std::string(1, c), pos, std::move(a), Unary());
    }
  }
  std::unique_ptr<Node> Unary() {
    DepthGuard g(*this);
    Skip();
    size_t pos = fPos;
    char c = Peek();
    // A '!' followed by '=' is not taken as negation, so "!=x" with no left operand ends in
    // Primary's error.
    if ((c == '-' || c == '+' || c == '~') || (c == '!' && Peek(1) != '=')) {
      ++fPos;
      auto n = Make(Node::Kind::kUnary, std::string(1, c), pos);
      n->args.push_back(Unary());
      return n;
    }
    if (c == '(') {
      // a C cast: "(int)x", "(unsigned int)x"
      size_t save = fPos;
      ++fPos;
      Skip();
      std::string type;
      while (IsNameStart(Peek()) || (!type.empty() && Peek() == ' ')) {
        size_t b = fPos;
        while (IsNameChar(Peek())) ++fPos;
        if (!type.empty()) type += ' ';
        type += std::string(fText.substr(b, fPos - b));
        Skip();
      }
      // Only a known type name followed by ')' makes a cast; the operand is then read by Unary, so
      // (int)x^2 converts the power, not x.
      if (!type.empty() && IsTypeName(type) && Peek() == ')') {
        ++fPos;
        auto n = Make(Node::Kind::kCast, type, pos);
        n->args.push_back(Unary());
        return n;
      }
      // Not a cast, as in "(x)+1": go back to the parenthesis so that Primary can read it as a
      // group.
      fPos = save;
    }
    return Power();
  }
  std::unique_ptr<Node> Power() {
    auto a = Primary();
    Skip();
    size_t pos = fPos;
    // The exponent is read by Unary, which accepts 2^-1 and leads back here, so 2^3^2 is 2^(3^2) =
    // 512. Both spellings are stored as "^", leaving later code one operator to handle.
    if (Accept("**") || Accept("^")) return Binary("^", pos, std::move(a), Unary());
    return a;
  }
  std::unique_ptr<Node> Number() {
    size_t b = fPos;
    // strtod and strtoull need a terminated string, which a string_view does not promise, hence
    // the copy.
    std::string s(fText.substr(fPos));
    const char* start = s.c_str();
    char* end = nullptr;
    errno = 0;
    double v;
    bool integer = true;
    // Hexadecimal is read apart so that its digits e and f are not mistaken for an exponent or a
    // suffix: 0x1F is 31 and stays an integer.
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      v = static_cast<double>(std::strtoull(start, &end, 16));
      if (end == start + 2) Fail("bad hexadecimal number", b);
    } else {
      v = std::strtod(start, &end);
      for (const char* p = start; p < end; ++p)
        if (*p == '.' || *p == 'e' || *p == 'E') integer = false;
    }
    fPos += static_cast<size_t>(end - start);
    // suffixes: 1.f, 2u, 3L, 4ll
    while (Peek() == 'f' || Peek() == 'F' || Peek() == 'u' || Peek() == 'U' || Peek() == 'l' || Peek() == 'L') {
      if (Peek() == 'f' || Peek() == 'F') {
        integer = false;
        // Rounds to single precision as C does, so 0.1f becomes about 0.100000001.
        v = static_cast<float>(v);
      }
      ++fPos;
    }
    // A letter or digit left against the number, as in "2x" or "1e", is an error and never starts
    // a new name.
    if (IsNameChar(Peek())) Fail("bad number", b);
    auto n = Make(Node::Kind::kNumber, std::string(fText.substr(b, fPos - b)), b);
    n->value = v;
    n->integer = integer;
    return n;
  }
  // A name: letters, digits, '_', '$', '.' between parts, "::" and "->" joins; "@" before a collection.
  std::string Name() {
    size_t b = fPos;
    for (;;) {
      while (IsNameChar(Peek()) || Peek() == '@') ++fPos;
      if (Peek() == '.' && IsNameStart(Peek(1))) {
        ++fPos;
        continue;
      }
      if (Peek() == ':' && Peek(1) == ':' && IsNameStart(Peek(2))) {
        fPos += 2;
        continue;
      }
      if (Peek() == '-' && Peek(1) == '>' && IsNameStart(Peek(2))) {
        fPos += 2;
        continue;
      }
      break;
    }
    std::string n(fText.substr(b, fPos - b));
    // Both member spellings end up equal: "evt->trk->pt" becomes "evt.trk.pt". Each pass removes
    // one arrow, so the loop ends.
    for (size_t p; (p = n.find("->")) != std::string::npos;) n.replace(p, 2, ".");
    return n;
  }
  std::unique_ptr<Node> Primary() {
    Skip();
    size_t pos = fPos;
    char c = Peek();
    if (AtEnd()) Fail("unexpected end of expression");
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(Peek(1)))))
      return Number();
    if (c == '(') {
      ++fPos;
      auto n = Ternary();
      Expect(')');
      return n;
    }
    if (c == '[') {
      ++fPos;
      Skip();
      // The text up to ']' is taken as it stands, without parsing; only the ends are trimmed, so
      // "[ my par ]" gives "my par".
      size_t b = fPos;
      while (!AtEnd() && Peek() != ']') ++fPos;
      if (AtEnd()) Fail("missing ']'", pos);
      std::string t(fText.substr(b, fPos - b));
      while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
      if (t.empty()) Fail("empty parameter \"[]\"", pos);
      ++fPos;
      return Make(Node::Kind::kParam, t, pos);
    }
    if (IsNameStart(c)) {
      std::string name = Name();
      Skip();
      if (Peek() == '(') {
        // a call, or a functional cast "int(x)"
        ++fPos;
        auto n = Make(IsTypeName(name) ? Node::Kind::kCast : Node::Kind::kCall, name, pos);
        Skip();
        // The empty list is tested first because Ternary demands an operand; for the same reason
        // "f(a,)" fails at the ')'.
        if (Peek() != ')') {
          for (;;) {
            n->args.push_back(Ternary());
            Skip();
            if (Peek() == ',') {
              ++fPos;
              continue;
            }
            break;
          }
        }
        Expect(')');
        if (n->kind == Node::Kind::kCast && n->args.size() != 1) Fail("a cast takes one value", pos);
        // a method on a call's result is not supported; a member after an index is ("a[0].x")
        return n;
      }
      auto n = Make(Node::Kind::kName, name, pos);
      while (Peek() == '[') {
        ++fPos;
        Skip();
        if (Peek() == ']') {
          ++fPos;
          // A null entry records the empty index of "a[]" and keeps its place among the
          // dimensions. Code that walks the args of a kName node must test for it.
          n->args.push_back(nullptr);
        } else {
          n->args.push_back(Ternary());
          Expect(']');
        }
        Skip();
      }
      return n;
    }
    Fail(std::string("unexpected '") + c + "'");
  }
};

}  // namespace

std::unique_ptr<Node> Parse(std::string_view text) { return Parser(text).ParseAll(); }

std::unique_ptr<Node> Node::Clone() const {
  auto n = std::make_unique<Node>();
  n->kind = kind;
  n->integer = integer;
  n->value = value;
  n->text = text;
  n->pos = pos;
  for (const auto& a : args) n->args.push_back(a ? a->Clone() : nullptr);
  return n;
}

// Puts parentheses around each operation so that the grouping shows: a+b*2 prints as (a+(b*2)).
// Operator and cast nodes are assumed to hold their full number of non-null args; only names are
// tested for null.
std::string Node::ToString() const {
  switch (kind) {
    case Kind::kNumber: return text.empty() ? std::to_string(value) : text;
    case Kind::kParam: return "[" + text + "]";
    case Kind::kName: {
      std::string s = text;
      for (const auto& a : args) s += "[" + (a ? a->ToString() : std::string()) + "]";
      return s;
    }
    case Kind::kUnary: return text + "(" + args[0]->ToString() + ")";
    case Kind::kBinary: return "(" + args[0]->ToString() + text + args[1]->ToString() + ")";
    case Kind::kTernary:
      return "(" + args[0]->ToString() + "?" + args[1]->ToString() + ":" + args[2]->ToString() + ")";
    case Kind::kCast: return "(" + text + ")(" + args[0]->ToString() + ")";
    case Kind::kCall: {
      std::string s = text + "(";
      for (size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + args[i]->ToString();
      return s + ")";
    }
  }
  return {};
}

}  // namespace rootlite::expr
