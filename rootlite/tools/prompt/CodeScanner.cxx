/*
 * Reads C++ input lexically, without compiling it, to tell whether more lines are needed, where
 * statements end and what kind each one is. Everything rests on Scan, a character state machine
 * that separates code from comments and literals. Most of the questions are put to a blanked copy
 * of the text made with it, usually cut into tokens. That copy keeps every offset, so a position
 * found in it can be applied to the original text. No name is looked up, so answers follow from
 * the shape of the tokens alone, and nothing is kept between calls.
 */
#include "CodeScanner.h"

#include <cctype>
#include <cstring>

namespace rootlite {

namespace {

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The code of `text` with comments and literals blanked out (same offsets):
// what the simple readings below look at.
std::string CodeOnly(const std::string& text) {
  std::string code(text.size(), ' ');
  CodeScanner::Scan(text, [&](size_t i, int) { code[i] = text[i]; });
  // a literal stays a token: its place is marked
  for (size_t i = 0; i < text.size(); ++i)
    if (code[i] == ' ' && (text[i] == '"' || text[i] == '\'') && (i == 0 || code[i - 1] == ' ')) code[i] = '0';
  return code;
}

struct Token {
  std::string text;
  // True for keywords as well as names; false for numbers and punctuation.
  bool ident = false;
};

// The first few tokens of code (identifiers, "::", "&&", "[[", single characters).
std::vector<Token> Tokens(const std::string& code, size_t max) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < code.size() && out.size() < max) {
    char c = code[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (IsIdentChar(c)) {
      size_t b = i;
      while (i < code.size() && IsIdentChar(code[i])) ++i;
      bool number = std::isdigit(static_cast<unsigned char>(code[b]));
      out.push_back({code.substr(b, i - b), !number});
    } else {
      size_t n = 1;
      // At the last character compare() sees a one-character remainder, which matches none of
      // these. `>>` stays one token, so code that counts angle brackets must subtract 2 for it.
      for (const char* two : {"::", "&&", "[[", "->", "++", "--", "<<", ">>"})
        if (code.compare(i, 2, two) == 0) n = 2;
      out.push_back({code.substr(i, n), false});
      i += n;
    }
  }
  return out;
}

bool OneOf(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (s == w) return true;
  return false;
}

}  // namespace

// Calls onCode, when there is one, for each character outside comments and literals, with the
// bracket depth before that character is counted. In `f(a)` the `(` is reported at depth 0, `a`
// and `)` at depth 1. The depth goes negative when closing brackets outnumber opening ones.
CodeScanner::End CodeScanner::Scan(const std::string& text, const std::function<void(size_t, int)>& onCode) {
  End e;
  enum { kCode, kLineComment, kBlockComment, kString, kChar } state = kCode;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i], n = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (state) {
      case kCode:
        if (c == '/' && n == '/') {
          state = kLineComment, ++i;
        } else if (c == '/' && n == '*') {
          state = kBlockComment, ++i;
        } else if (c == '"') {
          state = kString;
        } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])) &&
                                  std::isxdigit(static_cast<unsigned char>(n)))) {
          state = kChar;  // not a digit separator (1'000)
        } else {
          if (onCode) onCode(i, e.depth);
          if (c == '{' || c == '(' || c == '[') ++e.depth;
          else if (c == '}' || c == ')' || c == ']') --e.depth;
        }
        break;
      case kLineComment:
        if (c == '\n') state = kCode;
        break;
      case kBlockComment:
        if (c == '*' && n == '/') state = kCode, ++i;
        break;
      case kString:
      case kChar:
        // Skips the escaped character, so `\"` does not end the literal, and a backslash before a
        // newline carries it on to the next line.
        if (c == '\\') ++i;
        else if ((state == kString && c == '"') || (state == kChar && c == '\'')) state = kCode;
        else if (c == '\n') state = kCode;  // unterminated: the compiler will say so
        break;
    }
  }
  e.inBlockComment = state == kBlockComment;
  e.inString = state == kString || state == kChar;
  return e;
}

// An open bracket, an open block comment or a final backslash asks for another line. Surplus
// closing brackets do not, since no further line could balance them; the input then goes on as it
// is.
bool CodeScanner::NeedsMoreLines(const std::string& text) {
  End e = Scan(text);
  if (e.inBlockComment || e.depth > 0) return true;
  size_t last = text.find_last_not_of(" \t\r\n");
  return last != std::string::npos && text[last] == '\\';
}

// Offset just past the last semicolon outside all brackets, or 0 without one: `int a=1; a` gives
// 8. The semicolons in a `for (;;)` header are at depth 1 and do not count.
size_t CodeScanner::FinalStatement(const std::string& text) {
  size_t start = 0;
  Scan(text, [&](size_t i, int depth) {
    if (depth == 0 && text[i] == ';') start = i + 1;
  });
  return start;
}

// Splits text into top-level statements. Each piece starts where the one before ended, so together
// they cover the text without gaps; blank text gives no pieces. `if (a) { b; } c;` gives `if (a) {
// b; }` and ` c;`.
std::vector<CodeScanner::Piece> CodeScanner::Pieces(const std::string& text) {
  std::string code = CodeOnly(text);
  std::vector<Piece> out;
  size_t begin = 0;
  int depth = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '{' || c == '(' || c == '[') ++depth;
    else if (c == ')' || c == ']') --depth;
    if (c == ';' && depth == 0) {
      out.push_back({begin, i + 1});
      // The decrement sits in the condition, so it must be reached for every `}`, nested ones
      // included; only the one that returns to depth 0 can end a piece.
      begin = i + 1;
    } else if (c == '}' && --depth == 0) {
      // a block ends the statement unless the statement goes on after it
      size_t j = code.find_first_not_of(" \t\r\n", i + 1);
      std::string next = j == std::string::npos ? "" : code.substr(j, 6);
      std::vector<Token> head = Tokens(code.substr(begin, i - begin), 2);
      // After a type's body a name may still follow, as in `struct S { int x; } s;`, whereas a
      // name after any other block starts a new statement.
      bool tag = !head.empty() && OneOf(head[0].text, {"struct", "class", "union", "enum", "typedef"});
      bool goesOn = j != std::string::npos &&
                    (std::strchr(";,)]=.-+*/%<>&|^?:", next[0]) || next.compare(0, 4, "else") == 0 ||
                     next.compare(0, 5, "while") == 0 || next.compare(0, 5, "catch") == 0 ||
                     (tag && IsIdentChar(next[0])) || next[0] == '(' || next[0] == '[');
      if (!goesOn) {
        out.push_back({begin, i + 1});
        begin = i + 1;
      }
    }
  }
  // What remains without a semicolon becomes the last piece; if it is only blanks, they join the
  // piece before.
  if (code.find_first_not_of(" \t\r\n", begin) != std::string::npos) out.push_back({begin, text.size()});
  else if (!out.empty()) out.back().end = text.size();
  return out;
}

// Tells a lambda's `[` from a subscript by what precedes it: nothing, an operator or opening
// bracket, or a word like `return`. In `a[0]` the word is `a`, and in `auto [x, y] = p` it is
// `auto`, so neither counts.
bool CodeScanner::HasLambda(const std::string& piece) {
  std::string code = CodeOnly(piece);
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] != '[') continue;
    if (i + 1 < code.size() && code[i + 1] == '[') {  // an attribute
      ++i;
      continue;
    }
    size_t p = i;
    while (p > 0 && std::isspace(static_cast<unsigned char>(code[p - 1]))) --p;
    if (p == 0) return true;
    char prev = code[p - 1];
    if (std::strchr("(,={;:?!&|+-*/%<>^~", prev)) {
      if (prev == '[') continue;
      return true;
    }
    // `return [..]`, `co_return [..]`
    size_t w = p;
    while (w > 0 && IsIdentChar(code[w - 1])) --w;
    std::string word = code.substr(w, p - w);
    if (word == "return" || word == "co_return" || word == "co_yield") return true;
  }
  return false;
}

// True for what has to run as a statement or expression, false for a declaration or for blank
// input. Only the first 64 tokens are looked at.
bool CodeScanner::IsStatement(const std::string& piece) {
  std::string code = CodeOnly(piece);
  std::vector<Token> t = Tokens(code, 64);
  if (t.empty()) return false;
  const std::string& first = t[0].text;
  if (first == "{" || first == "#") return first == "{";
  // A literal, `(`, `*` or `++` in front means an expression; an attribute or a leading `::` is
  // taken as the start of a declaration.
  if (!t[0].ident) return first != "[[" && first != "::";
  if (OneOf(first, {"for", "while", "if", "do", "switch", "return", "break", "continue", "goto", "try", "throw",
                    "delete", "new", "co_await", "co_return", "co_yield", "sizeof", "alignof", "typeid", "this",
                    "true", "false", "nullptr", "static_cast", "dynamic_cast", "const_cast", "reinterpret_cast",
                    "noexcept"}))
    return true;
  if (OneOf(first, {"struct", "class", "union", "enum", "namespace", "template", "using", "typedef", "extern",
                    "static", "inline", "constexpr", "consteval", "constinit", "const", "volatile", "auto", "void",
                    "bool", "char", "char8_t", "char16_t", "char32_t", "wchar_t", "int", "short", "long",
                    "unsigned", "signed", "float", "double", "thread_local", "typename", "decltype", "friend",
                    "explicit", "virtual", "register", "mutable", "static_assert", "concept", "export", "alignas",
                    "__attribute__"}))
    return false;
  // a name, maybe qualified and with template arguments: a declaration when a
  // declarator follows it
  size_t k = 0;
  // Walks over one whole type name. In `std::vector<int>::iterator it` it passes `std`, `::`,
  // `vector<int>`, `::` and `iterator`, and stops at `it`, whose presence makes this a
  // declaration. In `x = 3` it stops at `=`, which does not.
  while (k < t.size()) {
    if (!t[k].ident) return true;
    ++k;
    if (k < t.size() && t[k].text == "<") {
      int angle = 0;
      size_t m = k;
      for (; m < t.size(); ++m) {
        const std::string& s = t[m].text;
        if (s == "<") ++angle;
        else if (s == ">") --angle;
        else if (s == ">>") angle -= 2;
        else if (s == ";" || s == "{" || s == "}") break;
        if (angle <= 0) break;
      }
      // The `<` was never closed, so it is a comparison such as `i < n`.
      if (m >= t.size() || angle > 0) return true;
      k = m + 1;
    }
    if (k < t.size() && t[k].text == "::") {
      ++k;
      continue;
    }
    break;
  }
  if (k >= t.size()) return true;
  // cv-qualifiers, then *, & and && before the declarator's name
  while (k < t.size() && (OneOf(t[k].text, {"*", "&", "&&", "const", "volatile"}))) ++k;
  // `a * b` also ends up here as a declaration of `b`; MayBeExpression recognises that ambiguous
  // shape.
  return !(k < t.size() && t[k].ident);
}

// Exactly three tokens, as in `a * b`, which declares a pointer if `a` is a type and multiplies
// otherwise. A trailing semicolon makes a fourth token and the answer false.
bool CodeScanner::MayBeExpression(const std::string& piece) {
  std::vector<Token> t = Tokens(CodeOnly(piece), 8);
  return t.size() == 3 && t[0].ident && OneOf(t[1].text, {"*", "&", "&&"}) && t[2].ident;
}

// Whether the closing brace ends a variable's initialiser rather than a block or body: true for
// `int a[] = {1, 2}` and `T h{3}`, false for `struct S { int x; }` and `if (x) { }`.
bool CodeScanner::EndsWithInitializer(const std::string& piece) {
  std::string code = CodeOnly(piece);
  size_t end = code.find_last_not_of(" \t\r\n");
  if (end == std::string::npos || code[end] != '}') return false;
  int depth = 0;
  // Goes backwards from the last brace to the one that opens it, so nested braces inside the
  // initialiser are passed over.
  for (size_t i = end + 1; i-- > 0;) {
    if (code[i] == '}') ++depth;
    else if (code[i] == '{' && --depth == 0) {
      size_t b = code.find_last_not_of(" \t\r\n", i == 0 ? std::string::npos : i - 1);
      if (i == 0 || b == std::string::npos) return false;
      return code[b] == '=' || (IsIdentChar(code[b]) && !DeclaredVariable(piece.substr(0, i)).empty());
    }
  }
  return false;
}

// The last unqualified name outside template arguments before the declarator ends, or empty. In
// `std::vector<int> v = w`, `std` is taken first, `vector` clears it, `int` is skipped inside the
// angle brackets, and `v` remains when `=` stops the loop. Of `T a, b` only `a` is returned.
std::string CodeScanner::DeclaredVariable(const std::string& piece) {
  std::vector<Token> t = Tokens(CodeOnly(piece), 256);
  if (t.empty() || OneOf(t[0].text, {"struct", "class", "union", "enum", "namespace", "template", "using", "typedef",
                                     "extern", "friend", "static_assert", "concept", "#"}))
    return "";
  int angle = 0;
  std::string name;
  for (size_t k = 0; k < t.size(); ++k) {
    const std::string& s = t[k].text;
    if (s == "<") ++angle;
    else if (s == ">") --angle;
    else if (s == ">>") angle -= 2;
    if (angle > 0) continue;
    if (s == "=" || s == "{" || s == "[" || s == "(" || s == ";" || s == ",") {
      // a function's declaration: T f() or T f(int)
      if (s == "(" && k + 1 < t.size() &&
          (t[k + 1].text == ")" || OneOf(t[k + 1].text, {"int", "double", "float", "char", "bool", "long", "short",
                                                          "unsigned", "signed", "const", "void", "auto"})))
        return "";
      break;
    }
    bool qualified = k > 0 && t[k - 1].text == "::";
    if (t[k].ident && !qualified && !OneOf(s, {"const", "volatile", "static", "constexpr", "inline", "unsigned",
                                                "signed", "long", "short", "int", "double", "float", "char", "bool",
                                                "auto", "thread_local"}))
      name = s;
    else if (t[k].ident && qualified)
      name.clear();
  }
  return name;
}

}  // namespace rootlite
