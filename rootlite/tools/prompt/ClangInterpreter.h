// rootlite::ClangInterpreter: clang's incremental C++ compiler (clang::Interpreter)
// behind a plain interface, so that only ClangInterpreter.cxx sees LLVM's
// headers and is built with LLVM's flags (no RTTI).
//
// Each Process() call compiles one input (declarations, statements, or an
// expression without a trailing ';') as a new part of one translation unit,
// optimises it, and runs it in this process, where it sees every symbol of the
// process and of the libraries loaded with RTLD_GLOBAL. An input that does not
// compile is discarded whole and leaves no trace.
#ifndef ROOTLITE_CLANGINTERPRETER_H
#define ROOTLITE_CLANGINTERPRETER_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace clang {
class Value;
}

namespace rootlite {

class ClangInterpreter {
 public:
  struct Options {
    std::vector<std::string> includeDirs;
    std::string resourceDir;    // clang's own headers (stddef.h, ...)
    std::string pch;            // precompiled preamble; "" or unusable: parse `preamble`
    std::string pchLibrary;     // the code of the precompiled preamble's inline functions
    std::string preamble;       // code compiled before the first input
    int optimization = 2;       // -O level for the code of each input
    // Called for `#pragma rootlite_load "name"` (R__LOAD_LIBRARY) while an
    // input is read; false when the library cannot be loaded.
    std::function<bool(const std::string&)> loadLibrary;
  };
  enum class Status { kOk, kCompileError, kRunError };
  struct Result {
    Status status = Status::kOk;
    bool hasValue = false;  // the input ended with an expression that has a value
    std::string printed;    // that value as ROOT's prompt shows it: "(Int_t) 4096"
    long value = 0;         // integer, truncated number, or address
  };

  // Null (with a message in *error) when clang cannot be set up.
  static std::unique_ptr<ClangInterpreter> Create(const Options& options, std::string* error);
  ClangInterpreter(const ClangInterpreter&) = delete;
  ClangInterpreter& operator=(const ClangInterpreter&) = delete;
  ~ClangInterpreter();

  // Compiles and runs `code`; diagnostics go to stderr as clang prints them.
  Result Process(const std::string& code);
  // Compiles and runs the source file `path` as an input of its own that
  // UnloadFile can take back whatever came after it (*handle: 0 on failure).
  // `fromLibrary`: what loaded libraries define is taken from them (a macro
  // compiled by ACLiC), and its static initialisers are not run.
  Status LoadFile(const std::string& path, bool fromLibrary, unsigned* handle);
  // Removes a loaded file's code and forgets its names.
  bool UnloadFile(unsigned handle);
  // clang's diagnostics since the last call, held back so that the caller may
  // retry an input instead of showing them; with the identifiers that were
  // used undeclared.
  std::string TakeDiagnostics(std::vector<std::string>* undeclared = nullptr);
  // The listing of `.class NAME` for a class the interpreter knows (its
  // bases, data members with their offsets, methods); "" when it knows none.
  std::string ClassListing(const std::string& name);
  // The classes defined by the headers under headerDir, sorted.
  std::vector<std::string> ClassNames(const std::string& headerDir);
  // The completions clang offers for the identifier that ends at `pos` of
  // `text` (class names, members after . and ->, globals), sorted; *prefix
  // is that identifier's beginning.
  std::vector<std::string> Complete(const std::string& text, size_t pos, std::string* prefix);
  // Number of inputs compiled so far (the ones Undo can take back).
  unsigned Inputs() const;
  // Takes back the last n inputs: their declarations are forgotten.
  bool Undo(unsigned n);

  struct Impl;  // the state behind the interface, defined with LLVM's headers

 private:
  ClangInterpreter();
  // One input compiled and run; a failed one is taken back whole.
  Status Run(const std::string& code, clang::Value* v);
  void RecoverFromParseFailure();
  std::vector<std::string> MemberCompletions(const std::string& code, std::string* prefix);
  // An object of the spelled type at p as ROOT prints it ("" when it cannot).
  std::string ObjectText(const std::string& type, const void* p);
  std::unique_ptr<Impl> fImpl;
};

}  // namespace rootlite

#endif
