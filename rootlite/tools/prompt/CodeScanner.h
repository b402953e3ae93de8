// rootlite::CodeScanner: the prompt's one reading of C++ text outside the
// compiler: where comments, strings and character literals are, how deep the
// brackets nest, and where the top-level statements of an input begin and end.
// Plain code without LLVM, shared by the prompt and the interpreter glue.
#ifndef ROOTLITE_CODESCANNER_H
#define ROOTLITE_CODESCANNER_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace rootlite {

class CodeScanner {
 public:
  struct End {
    int depth = 0;              // brackets ( [ { still open (negative: closed too often)
    bool inBlockComment = false;
    bool inString = false;      // a string or character literal still open on the last line
  };
  // Calls onCode(i, depth) for every character of `text` that is code (not in
  // a comment, string or character literal); depth is the nesting of ( [ {
  // before that character. An unterminated literal ends at its line's end.
  static End Scan(const std::string& text, const std::function<void(size_t, int)>& onCode = {});

  // True when an input needs more lines: open brackets, an unfinished comment,
  // or a trailing '\'.
  static bool NeedsMoreLines(const std::string& text);

  // Offset of the input's last statement: just after its last ';' outside
  // brackets, strings and comments (0 when there is none).
  static size_t FinalStatement(const std::string& text);

  // The top-level statements and declarations of an input, as [begin, end)
  // offsets that cover the whole text: each ends after a ';' at depth 0, or
  // after a '}' closing a block at depth 0 that nothing of the same statement
  // follows (else, while, catch, ';', ',', ...).
  struct Piece {
    size_t begin, end;
  };
  static std::vector<Piece> Pieces(const std::string& text);

  // True when `piece` holds a lambda expression ('[' where an expression
  // begins, not an array subscript or an attribute).
  static bool HasLambda(const std::string& piece);

  // True when a top-level piece is a statement (an expression, a loop, a
  // block, ...) rather than a declaration, read as C++'s grammar would for
  // the usual forms: `T x`, `T<A> *x`, `struct`, `auto`, ... are declarations.
  static bool IsStatement(const std::string& piece);

  // True when a piece that reads as a declaration reads as an expression too: a name,
  // then *, & or &&, then a name, and nothing else (`a * b`, `TH1F *h`). Which one it is
  // depends on whether the first name is a type, which only the compiler knows.
  static bool MayBeExpression(const std::string& piece);

  // The variable that a declaration piece declares (`TFile *f = ...` gives
  // "f"), or "" for other declarations (types, functions, templates, ...).
  static std::string DeclaredVariable(const std::string& piece);

  // True when a piece that ends with '}' ends with a braced initializer
  // (`std::vector<int> v{1, 2}`, `int a[] = {1, 2}`), not a body or a block.
  static bool EndsWithInitializer(const std::string& piece);
};

}  // namespace rootlite

#endif
