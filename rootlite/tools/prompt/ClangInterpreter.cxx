// Built with LLVM's flags (-fno-rtti, -fno-exceptions): the only translation
// unit of the prompt that includes clang's and LLVM's headers.
#include "ClangInterpreter.h"

#include "CodeScanner.h"
#include "ValuePrinters.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "clang/AST/ASTConsumer.h"
#include "clang/AST/ASTContext.h"
#include "clang/AST/ASTMutationListener.h"
#include "clang/AST/Decl.h"
#include "clang/AST/DeclCXX.h"
#include "clang/AST/RecordLayout.h"
#include "clang/Sema/Lookup.h"
#include "clang/AST/DeclContextInternals.h"
#include "clang/AST/PrettyPrinter.h"
#include "clang/AST/Type.h"
#include "clang/Basic/Diagnostic.h"
#include "clang/Frontend/CompilerInstance.h"
#include "clang/Frontend/TextDiagnosticPrinter.h"
#include "clang/Interpreter/CodeCompletion.h"
#include "clang/Interpreter/Interpreter.h"
#include "clang/Interpreter/Value.h"
#include "clang/Lex/PPCallbacks.h"
#include "clang/Lex/Pragma.h"
#include "clang/Lex/Preprocessor.h"
#include "clang/Sema/Sema.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/Demangle/Demangle.h"
#include "llvm/ExecutionEngine/Orc/Core.h"
#include "llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Transforms/Utils/ModuleUtils.h"

namespace rootlite {

struct ClangInterpreter::Impl {
  std::unique_ptr<clang::Interpreter> interp;
  std::unique_ptr<llvm::TargetMachine> tm;  // for the optimisation passes
  unsigned inputs = 0;
  bool usedPch = false;
  // The part of the translation unit that each input made, oldest first.
  std::vector<clang::TranslationUnitDecl*> parts;
  unsigned wrappers = 0;   // functions made for statements that hold lambdas
  unsigned unnamed = 0;    // names given to unnamed declarations taken back
  bool inputEnded = false; // the lexer has left the current input
  // Functions and variables that the current input used first.
  std::vector<const clang::Decl*> firstUsed;
  std::unique_ptr<clang::ASTMutationListener> firstUseWatcher;
  bool missingReported = false;  // the JIT reported a missing symbol for this input
  bool quiet = false;            // the JIT's errors are expected and not shown
  bool printersLoaded = false;   // rootlite_print:: has been compiled
  std::string diagText;          // clang's diagnostics not yet taken
  llvm::raw_string_ostream diagStream{diagText};
  std::vector<std::string> undeclared;  // identifiers the inputs used undeclared
  std::set<std::string> filesRead;      // source files compiled before
  struct File {
    llvm::orc::ResourceTrackerSP tracker;  // null once unloaded
    clang::TranslationUnitDecl* part;
  };
  std::vector<File> files;  // loaded with LoadFile
  ClangInterpreter::Options options;  // as created, for the completer's compiler
  // Temporaries that were printed, each a copy of the clang::Value that holds it (clang 19's
  // move constructor of Value releases the storage it takes over, so Values are never moved).
  std::vector<std::unique_ptr<clang::Value>> kept;
};

namespace {

std::string TakeMessage(llvm::Error err) {
  std::string msg;
  llvm::handleAllErrors(std::move(err), [&](const llvm::ErrorInfoBase& e) {
    if (!msg.empty()) msg += "; ";
    msg += e.message();
  });
  return msg;
}

time_t ModTime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// The precompiled preamble records the headers it was made from; clang refuses
// it (loudly) once one of them changed, so such a preamble is not offered.
bool PchIsCurrent(const std::string& pch, const std::string& headerList) {
  time_t made = ModTime(pch);
  if (made == 0) return false;
  std::FILE* f = std::fopen(headerList.c_str(), "r");
  if (!f) return true;
  char line[4096];
  bool current = true;
  while (current && std::fgets(line, sizeof line, f)) {
    std::string p = line;
    while (!p.empty() && (p.back() == '\n' || p.back() == '\r')) p.pop_back();
    if (!p.empty() && ModTime(p) > made) current = false;
  }
  std::fclose(f);
  return current;
}

llvm::Expected<std::unique_ptr<clang::Interpreter>> MakeInterpreter(const ClangInterpreter::Options& o,
                                                                   const std::string& pch) {
  // an expression whose value is printed is not unused
  std::vector<std::string> store = {"-std=c++20", "-O" + std::to_string(o.optimization), "-fPIC",
                                    "-fno-color-diagnostics", "-Wno-unused-comparison", "-Wno-unused-result",
                                    "-Wno-unused-value"};
  if (!o.resourceDir.empty()) {
    store.push_back("-resource-dir");
    store.push_back(o.resourceDir);
  }
  for (const auto& d : o.includeDirs) store.push_back("-I" + d);
  if (!pch.empty()) {
    store.push_back("-include-pch");
    store.push_back(pch);
  }
  std::vector<const char*> args;
  for (const auto& s : store) args.push_back(s.c_str());
  clang::IncrementalCompilerBuilder cb;
  cb.SetCompilerArgs(args);
  auto ci = cb.CreateCpp();
  if (!ci) return ci.takeError();
  return clang::Interpreter::create(std::move(*ci));
}

// Runs the optimisation pipeline of `level` on each module before the JIT
// compiles it: clang's incremental code generator emits unoptimised IR.
void InstallOptimizer(llvm::orc::LLJIT& jit, llvm::TargetMachine* tm, int level) {
  llvm::OptimizationLevel ol = level >= 3   ? llvm::OptimizationLevel::O3
                               : level == 2 ? llvm::OptimizationLevel::O2
                                            : llvm::OptimizationLevel::O1;
  jit.getIRTransformLayer().setTransform(
      [tm, ol](llvm::orc::ThreadSafeModule tsm,
               const llvm::orc::MaterializationResponsibility&) -> llvm::Expected<llvm::orc::ThreadSafeModule> {
        tsm.withModuleDo([&](llvm::Module& m) {
          // clang's incremental code generator can leave a module that does
          // not verify (a temporary printed by value); such a module is
          // compiled as it is, since the passes may crash on it
          if (llvm::verifyModule(m, &llvm::errs())) return;
          // The JIT expects every symbol the module defined to be there
          // afterwards: the passes must not drop an inlined linkonce function
          // that later inputs may call.
          std::vector<llvm::GlobalValue*> keep;
          for (llvm::GlobalValue& g : m.global_values())
            if (!g.isDeclaration() && !g.hasLocalLinkage() && !g.hasAvailableExternallyLinkage() &&
                !g.hasAppendingLinkage() && !g.getName().starts_with("llvm."))
              keep.push_back(&g);
          llvm::appendToCompilerUsed(m, keep);
          llvm::LoopAnalysisManager lam;
          llvm::FunctionAnalysisManager fam;
          llvm::CGSCCAnalysisManager cgam;
          llvm::ModuleAnalysisManager mam;
          llvm::PassBuilder pb(tm);
          pb.registerModuleAnalyses(mam);
          pb.registerCGSCCAnalyses(cgam);
          pb.registerFunctionAnalyses(fam);
          pb.registerLoopAnalyses(lam);
          pb.crossRegisterProxies(lam, fam, cgam, mam);
          llvm::ModulePassManager mpm = pb.buildPerModuleDefaultPipeline(ol);
          mpm.run(m, mam);
        });
        return tsm;
      });
}

// clang 19 takes an input back (a failed one at once, others on Undo) by
// walking the top-level declarations of its part of the translation unit and
// reading each one's name, which crashes on a declaration without a name (the
// closure type of a lambda at namespace scope, an unnamed struct, enum or
// namespace, the nameless struct clang makes of a redefined one) and on a
// using-directive (`using namespace std;`, and the one an unnamed namespace
// implies). Such
// declarations get a name of their own first; nothing can refer to them.
void NameUnnamedDecls(clang::TranslationUnitDecl* part, unsigned& counter) {
  clang::ASTContext& ctx = part->getASTContext();
  for (clang::Decl* d : part->decls()) {
    auto* nd = llvm::dyn_cast<clang::NamedDecl>(d);
    if (!nd) continue;
    clang::DeclarationName n = nd->getDeclName();
    if (!n.isEmpty() && n.getNameKind() != clang::DeclarationName::CXXUsingDirective) continue;
    std::string name = "__rootlite_unnamed" + std::to_string(++counter);
    nd->setDeclName(clang::DeclarationName(&ctx.Idents.get(name)));
  }
}

// What the code generator emitted for a failed input before its error, made
// safe to load: its initialisers (the input's statements and variables) are
// dropped and its own definitions made local, so that only what others may
// call stays, the template instances and inline functions. False when the
// module does not verify.
bool KeepOnlyInstances(llvm::Module& m) {
  for (const char* name : {"llvm.global_ctors", "llvm.global_dtors"})
    if (llvm::GlobalVariable* g = m.getNamedGlobal(name)) g->eraseFromParent();
  for (llvm::GlobalValue& g : m.global_values()) {
    if (g.isDeclaration() || !g.hasExternalLinkage()) continue;
    g.setLinkage(llvm::GlobalValue::InternalLinkage);
    g.setVisibility(llvm::GlobalValue::DefaultVisibility);
  }
  return !llvm::verifyModule(m);
}

// clang 19 takes a failed input back by removing from lookup every name that
// the input declared, a redeclaration of an older name included: a function
// defined twice lost both definitions. The older declarations are made
// visible again.
void RestoreRedeclared(clang::TranslationUnitDecl* failed) {
  auto* tu = llvm::cast<clang::TranslationUnitDecl>(failed->getPrimaryContext());
  for (clang::Decl* d : failed->decls()) {
    auto* nd = llvm::dyn_cast<clang::NamedDecl>(d);
    if (!nd || !nd->getDeclName().isIdentifier() || !nd->getIdentifier()) continue;
    for (clang::Decl* prev = d->getPreviousDecl(); prev; prev = prev->getPreviousDecl()) {
      if (prev->getTranslationUnitDecl() == failed) continue;
      tu->makeDeclVisibleInContext(llvm::cast<clang::NamedDecl>(prev));
      break;
    }
  }
}

// A macro compiled into a library (ACLiC) is also compiled by the
// interpreter, for its declarations: what the loaded libraries define is taken
// from them, and its static initialisers, run as the library was loaded, are
// not run again.
void TakeFromLibraries(llvm::Module& m) {
  for (const char* name : {"llvm.global_ctors", "llvm.global_dtors"})
    if (llvm::GlobalVariable* g = m.getNamedGlobal(name)) g->eraseFromParent();
  for (llvm::Function& f : m.functions()) {
    if (f.isDeclaration() || f.hasLocalLinkage() || !dlsym(RTLD_DEFAULT, f.getName().str().c_str())) continue;
    f.deleteBody();
    f.setComdat(nullptr);
  }
  for (llvm::GlobalVariable& g : m.globals()) {
    if (g.isDeclaration() || g.hasLocalLinkage() || !dlsym(RTLD_DEFAULT, g.getName().str().c_str())) continue;
    g.setInitializer(nullptr);
    g.setLinkage(llvm::GlobalValue::ExternalLinkage);
    g.setComdat(nullptr);
  }
}

// Records what each input uses for the first time. When the input fails, the
// code generator has skipped what was instantiated for it after the error (it
// emits nothing once an error is seen), while clang holds those instances as
// done: they are handed to the code generator again, which emits them where
// a later input calls them.
class FirstUseWatcher : public clang::ASTMutationListener {
 public:
  explicit FirstUseWatcher(std::vector<const clang::Decl*>& used) : fUsed(used) {}
  void DeclarationMarkedUsed(const clang::Decl* d) override {
    if (llvm::isa<clang::FunctionDecl>(d) || llvm::isa<clang::VarDecl>(d)) fUsed.push_back(d);
  }

 private:
  std::vector<const clang::Decl*>& fUsed;
};

void EmitFirstUsed(clang::Sema& sema, const std::vector<const clang::Decl*>& used) {
  for (const clang::Decl* d : used) {
    clang::Decl* def = nullptr;
    if (const auto* fd = llvm::dyn_cast<clang::FunctionDecl>(d)) {
      const clang::FunctionDecl* body = nullptr;
      if (fd->isDefined(body) && !body->isInvalidDecl() && !body->isDependentContext())
        def = const_cast<clang::FunctionDecl*>(body);
    } else if (const auto* vd = llvm::dyn_cast<clang::VarDecl>(d)) {
      if (clang::VarDecl* v = const_cast<clang::VarDecl*>(vd)->getDefinition(); v && !v->isInvalidDecl() && !v->isLocalVarDeclOrParm())
        def = v;
    }
    if (def && !def->isTemplated()) sema.getASTConsumer().HandleTopLevelDecl(clang::DeclGroupRef(def));
  }
}

// `#pragma rootlite_load "name"`, what R__LOAD_LIBRARY(name) expands to:
// the library is loaded as the line is read, as ROOT's cling does.
class LoadLibraryPragma : public clang::PragmaHandler {
 public:
  explicit LoadLibraryPragma(std::function<bool(const std::string&)> load)
      : clang::PragmaHandler("rootlite_load"), fLoad(std::move(load)) {}
  void HandlePragma(clang::Preprocessor& pp, clang::PragmaIntroducer, clang::Token& first) override {
    std::string name;
    clang::Token tok;
    for (pp.Lex(tok); tok.isNot(clang::tok::eod); pp.Lex(tok)) {
      std::string spelled = pp.getSpelling(tok);
      if (tok.is(clang::tok::string_literal) && spelled.size() >= 2) spelled = spelled.substr(1, spelled.size() - 2);
      name += spelled;
    }
    if (name.empty() || !fLoad || !fLoad(name))
      pp.Diag(first.getLocation(), pp.getDiagnostics().getCustomDiagID(clang::DiagnosticsEngine::Error,
                                                                         "cannot load library '%0'"))
          << name;
  }

 private:
  std::function<bool(const std::string&)> fLoad;
};

// Sees the end of each input and every error, to name the unnamed
// declarations of an input that will be taken back before clang does so.
class InputWatcher : public clang::PPCallbacks {
 public:
  InputWatcher(ClangInterpreter::Impl& impl, clang::SourceManager& sm) : fImpl(impl), fSM(sm) {}
  void FileChanged(clang::SourceLocation, FileChangeReason reason, clang::SrcMgr::CharacteristicKind,
                   clang::FileID prev) override;

 private:
  ClangInterpreter::Impl& fImpl;
  clang::SourceManager& fSM;
};

class ErrorWatcher : public clang::DiagnosticConsumer {
 public:
  ErrorWatcher(ClangInterpreter::Impl& impl, clang::DiagnosticConsumer* inner, std::unique_ptr<clang::DiagnosticConsumer> owned)
      : fImpl(impl), fInner(inner), fOwned(std::move(owned)) {}
  void clear() override {
    DiagnosticConsumer::clear();
    fInner->clear();
  }
  void BeginSourceFile(const clang::LangOptions& lo, const clang::Preprocessor* pp) override {
    fInner->BeginSourceFile(lo, pp);
  }
  void EndSourceFile() override { fInner->EndSourceFile(); }
  void finish() override { fInner->finish(); }
  bool IncludeInDiagnosticCounts() const override { return fInner->IncludeInDiagnosticCounts(); }
  void HandleDiagnostic(clang::DiagnosticsEngine::Level level, const clang::Diagnostic& info) override;

 private:
  ClangInterpreter::Impl& fImpl;
  clang::DiagnosticConsumer* fInner;
  std::unique_ptr<clang::DiagnosticConsumer> fOwned;
};

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// clang 19 cannot mangle a lambda whose context is a top-level statement when
// its type names a template's instance (std::sort(..., [](int a, int b) {...})):
// such statements become the body of a function of their own, called at once.
// A final expression without ';' becomes the value that function returns.
std::string WrapLambdaStatements(const std::string& code, unsigned& counter) {
  std::vector<CodeScanner::Piece> pieces = CodeScanner::Pieces(code);
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string text = code.substr(pieces[i].begin, pieces[i].end - pieces[i].begin);
    if (!CodeScanner::HasLambda(text) || !CodeScanner::IsStatement(text)) {
      out += text;
      continue;
    }
    std::string stmt = Trimmed(text);
    std::string name = "__rootlite_statement" + std::to_string(++counter);
    bool value = i + 1 == pieces.size() && stmt.back() != ';' && stmt.back() != '}';
    if (value) out += "\nauto " + name + "() {\nreturn " + stmt + ";\n}\n" + name + "()";
    else out += "\nvoid " + name + "() {\n" + stmt + "\n}\n" + name + "();\n";
  }
  return out;
}

std::string Quote(const char* s) {
  std::string out = "\"";
  for (const char* c = s; *c; ++c) {
    switch (*c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (std::isprint(static_cast<unsigned char>(*c))) {
          out += *c;
        } else {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(*c));
          out += buf;
        }
    }
  }
  return out + "\"";
}

std::string Address(const void* p) {
  if (!p) return "nullptr";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

std::string Char(int c) {
  char buf[16];
  c &= 0xff;
  if (std::isprint(c)) std::snprintf(buf, sizeof buf, "'%c'", c);
  else std::snprintf(buf, sizeof buf, "'\\x%02x'", c);
  return buf;
}

std::string Floating(double d, const char* suffix, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%#.*g%s", digits, d, suffix);
  return buf;
}

// One element of a builtin type stored at p, as the prompt prints it.
std::string BuiltinAt(const clang::BuiltinType* bt, const void* p) {
  char buf[64];
  auto load = [p](auto v) {
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  switch (bt->getKind()) {
    case clang::BuiltinType::Bool: return load(bool{}) ? "true" : "false";
    case clang::BuiltinType::Char_S:
    case clang::BuiltinType::Char_U:
    case clang::BuiltinType::SChar:
    case clang::BuiltinType::UChar: return Char(load(char{}));
    case clang::BuiltinType::Float: return Floating(load(float{}), "f", 6);
    case clang::BuiltinType::Double: return Floating(load(double{}), "", 8);
    case clang::BuiltinType::LongDouble: return Floating(static_cast<double>(load((long double){})), "L", 8);
    case clang::BuiltinType::Short: std::snprintf(buf, sizeof buf, "%d", load(short{})); return buf;
    case clang::BuiltinType::UShort: std::snprintf(buf, sizeof buf, "%u", load((unsigned short){})); return buf;
    case clang::BuiltinType::Int: std::snprintf(buf, sizeof buf, "%d", load(int{})); return buf;
    case clang::BuiltinType::UInt: std::snprintf(buf, sizeof buf, "%u", load(0u)); return buf;
    case clang::BuiltinType::Long: std::snprintf(buf, sizeof buf, "%ld", load(0l)); return buf;
    case clang::BuiltinType::ULong: std::snprintf(buf, sizeof buf, "%lu", load(0ul)); return buf;
    case clang::BuiltinType::LongLong: std::snprintf(buf, sizeof buf, "%lld", load(0ll)); return buf;
    case clang::BuiltinType::ULongLong: std::snprintf(buf, sizeof buf, "%llu", load(0ull)); return buf;
    default: return "?";
  }
}

// The type spelled so that code can name it: canonical, fully qualified.
std::string Spelled(clang::QualType t, const clang::ASTContext& ctx) {
  clang::PrintingPolicy policy = ctx.getPrintingPolicy();
  policy.SuppressTagKeyword = true;
  policy.FullyQualifiedName = true;
  policy.SuppressScope = false;
  policy.SuppressUnwrittenScope = false;
  policy.PrintCanonicalTypes = true;
  return t.getCanonicalType().getAsString(policy);
}

using ObjectPrinter = std::function<std::string(const std::string&, const void*)>;

// The value's type as the prompt shows it: as written.
std::string ShownTypeName(clang::QualType type, const clang::PrintingPolicy& policy) {
  std::string typeName = type.getAsString(policy);
  // a library's reserved typedef (libstdc++'s __string_type) says less than its type
  if (typeName.compare(0, 2, "__") == 0) typeName = type.getCanonicalType().getAsString(policy);
  // and std::string spelled out (a template's return type) is shown by its name, as ROOT does
  for (const char* spelled : {"std::basic_string<char, std::char_traits<char>, std::allocator<char>>",
                              "basic_string<char, char_traits<char>, allocator<char>>"})
    if (typeName.compare(0, std::strlen(spelled), spelled) == 0) typeName.replace(0, std::strlen(spelled), "std::string");
  return typeName;
}

// A value of a builtin type; `value` gets it as a number.
std::string FormatBuiltin(const clang::Value& v, const clang::BuiltinType* bt, long& value) {
  if (bt->isNullPtrType()) return "nullptr";
  // the value sits at the start of the storage, as the builtin itself
  union {
    bool b; char c; short s; unsigned short us; int i; unsigned int ui; long l; unsigned long ul;
    long long ll; unsigned long long ull; float f; double d; long double ld;
  } u{};
  switch (v.getKind()) {
    case clang::Value::K_Bool: u.b = v.getBool(); value = u.b; break;
    case clang::Value::K_Char_S: u.c = v.getChar_S(); value = u.c; break;
    case clang::Value::K_SChar: u.c = static_cast<char>(v.getSChar()); value = u.c; break;
    case clang::Value::K_Char_U: u.c = static_cast<char>(v.getChar_U()); value = static_cast<unsigned char>(u.c); break;
    case clang::Value::K_UChar: u.c = static_cast<char>(v.getUChar()); value = static_cast<unsigned char>(u.c); break;
    case clang::Value::K_Short: u.s = v.getShort(); value = u.s; break;
    case clang::Value::K_UShort: u.us = v.getUShort(); value = u.us; break;
    case clang::Value::K_Int: u.i = v.getInt(); value = u.i; break;
    case clang::Value::K_UInt: u.ui = v.getUInt(); value = u.ui; break;
    case clang::Value::K_Long: u.l = v.getLong(); value = u.l; break;
    case clang::Value::K_ULong: u.ul = v.getULong(); value = static_cast<long>(u.ul); break;
    case clang::Value::K_LongLong: u.ll = v.getLongLong(); value = static_cast<long>(u.ll); break;
    case clang::Value::K_ULongLong: u.ull = v.getULongLong(); value = static_cast<long>(u.ull); break;
    case clang::Value::K_Float: u.f = v.getFloat(); value = static_cast<long>(u.f); break;
    case clang::Value::K_Double: u.d = v.getDouble(); value = static_cast<long>(u.d); break;
    case clang::Value::K_LongDouble: u.ld = v.getLongDouble(); value = static_cast<long>(u.ld); break;
    default: break;
  }
  return BuiltinAt(bt, &u);
}

// A pointer: a C string's characters, otherwise the address.
std::string FormatPointer(const clang::Value& v, clang::QualType canon, long& value) {
  void* p = v.convertTo<void*>();
  value = reinterpret_cast<long>(p);
  if (canon->getPointeeType()->isCharType() && p) return Quote(static_cast<const char*>(p));
  return Address(p);
}

// An array: its elements (the first 100 of builtins), a string literal as the pointer it
// decays to. The type name is written as ROOT writes it (`double [3]`).
std::string FormatArray(const clang::Value& v, const clang::ConstantArrayType* at, const clang::ASTContext& ctx,
                        const ObjectPrinter& objectText, std::string& typeName, long& value) {
  void* p = v.getPtr();
  value = reinterpret_cast<long>(p);
  clang::QualType elem = at->getElementType().getCanonicalType();
  uint64_t n = at->getSize().getZExtValue();
  std::string shown;
  if (elem->isCharType() && elem.isConstQualified()) {
    // a string literal: shown as the pointer it decays to
    typeName = "const char *";
    shown = Quote(static_cast<const char*>(p));
  } else if (const auto* ebt = llvm::dyn_cast<clang::BuiltinType>(elem.getTypePtr()); ebt && p) {
    size_t size = static_cast<size_t>(ctx.getTypeSizeInChars(elem).getQuantity());
    shown = "{ ";
    const uint64_t kShown = 100;
    for (uint64_t i = 0; i < n && i < kShown; ++i) {
      if (i) shown += ", ";
      shown += BuiltinAt(ebt, static_cast<const char*>(p) + i * size);
    }
    if (n > kShown) shown += ", ...";
    shown += " }";
  } else {
    shown = p ? objectText(Spelled(at->getElementType(), ctx) + "[" + std::to_string(n) + "]", p) : "";
    if (shown.empty()) shown = "@" + Address(p);
  }
  size_t bracket = typeName.find('[');
  if (bracket != std::string::npos && bracket > 0 && typeName[bracket - 1] != ' ') typeName.insert(bracket, " ");
  return shown;
}

// An object (lvalues arrive as references, temporaries as copies): a std::string's
// characters, a class by the object printer, else its address.
std::string FormatObject(const clang::Value& v, clang::QualType canon, const clang::ASTContext& ctx,
                         const clang::PrintingPolicy& policy, const ObjectPrinter& objectText, long& value) {
  void* p = v.getPtr();
  value = reinterpret_cast<long>(p);
  clang::QualType object = canon->isReferenceType() ? canon->getPointeeType().getCanonicalType() : canon;
  object.removeLocalConst();
  std::string objectName = object.getAsString(policy);
  std::string shown;
  if (p && (objectName == "std::basic_string<char>" || objectName == "std::__cxx11::basic_string<char>"))
    shown = Quote(static_cast<const std::string*>(p)->c_str());
  else if (p && object->isRecordType())
    shown = objectText(Spelled(object, ctx), p);
  if (shown.empty()) shown = "@" + Address(p);
  return shown;
}

// The value as ROOT's prompt prints it: its type as written, then the value.
void Format(const clang::Value& v, ClangInterpreter::Result& r, const ObjectPrinter& objectText) {
  const clang::ASTContext& ctx = v.getASTContext();
  clang::PrintingPolicy policy = ctx.getPrintingPolicy();
  policy.SuppressTagKeyword = true;
  policy.SuppressUnwrittenScope = true;
  clang::QualType canon = v.getType().getCanonicalType();
  std::string typeName = ShownTypeName(v.getType(), policy);
  std::string shown;
  if (const auto* bt = llvm::dyn_cast<clang::BuiltinType>(canon.getTypePtr())) {
    shown = FormatBuiltin(v, bt, r.value);
  } else if (canon->isEnumeralType()) {
    r.value = v.convertTo<long>();
    shown = std::to_string(r.value);
  } else if (canon->isPointerType() || canon->isFunctionPointerType() || canon->isObjCObjectPointerType()) {
    shown = FormatPointer(v, canon, r.value);
  } else if (const auto* at = ctx.getAsConstantArrayType(canon)) {
    shown = FormatArray(v, at, ctx, objectText, typeName, r.value);
  } else {
    shown = FormatObject(v, canon, ctx, policy, objectText, r.value);
  }
  r.printed = "(" + typeName + ") " + shown;
  r.hasValue = true;
}

void InputWatcher::FileChanged(clang::SourceLocation, FileChangeReason reason, clang::SrcMgr::CharacteristicKind,
                               clang::FileID prev) {
  // an input is a buffer included from the interpreter's main file
  if (reason != ExitFile || !prev.isValid()) return;
  clang::SourceLocation from = fSM.getIncludeLoc(prev);
  if (!from.isValid() || fSM.getFileID(from) != fSM.getMainFileID()) return;
  fImpl.inputEnded = true;
  clang::CompilerInstance* ci = fImpl.interp->getCompilerInstance();
  if (ci->getDiagnostics().hasErrorOccurred())
    NameUnnamedDecls(ci->getASTContext().getTranslationUnitDecl(), fImpl.unnamed);
}

void ErrorWatcher::HandleDiagnostic(clang::DiagnosticsEngine::Level level, const clang::Diagnostic& info) {
  DiagnosticConsumer::HandleDiagnostic(level, info);
  fInner->HandleDiagnostic(level, info);
  fImpl.diagStream.flush();
  if (level >= clang::DiagnosticsEngine::Error) {
    llvm::SmallString<128> text;
    info.FormatDiagnostic(text);
    llvm::StringRef msg = text.str();
    const llvm::StringRef kUndeclared = "use of undeclared identifier '";
    if (msg.starts_with(kUndeclared)) {
      llvm::StringRef name = msg.drop_front(kUndeclared.size());
      fImpl.undeclared.push_back(name.take_until([](char c) { return c == '\''; }).str());
    }
  }
  // an error found once the input was read (instantiating templates at its end)
  if (level >= clang::DiagnosticsEngine::Error && fImpl.inputEnded)
    NameUnnamedDecls(fImpl.interp->getCompilerInstance()->getASTContext().getTranslationUnitDecl(), fImpl.unnamed);
}

}  // namespace

ClangInterpreter::ClangInterpreter() : fImpl(std::make_unique<Impl>()) {}

ClangInterpreter::~ClangInterpreter() = default;

std::unique_ptr<ClangInterpreter> ClangInterpreter::Create(const Options& options, std::string* error) {
  llvm::InitializeNativeTarget();
  llvm::InitializeNativeTargetAsmPrinter();
  std::unique_ptr<ClangInterpreter> self(new ClangInterpreter());
  Impl& impl = *self->fImpl;

  std::string pch;
  // the precompiled preamble comes with the library of its code
  if (!options.pch.empty() && PchIsCurrent(options.pch, options.pch + ".headers") &&
      dlopen(options.pchLibrary.c_str(), RTLD_NOW | RTLD_GLOBAL))
    pch = options.pch;
  auto interp = MakeInterpreter(options, pch);
  if (!interp && !pch.empty()) {
    llvm::consumeError(interp.takeError());
    pch.clear();
    interp = MakeInterpreter(options, pch);
  }
  if (!interp) {
    if (error) *error = TakeMessage(interp.takeError());
    return nullptr;
  }
  impl.interp = std::move(*interp);
  impl.usedPch = !pch.empty();
  impl.options = options;
  clang::CompilerInstance* ci = impl.interp->getCompilerInstance();
  ci->getPreprocessor().addPPCallbacks(std::make_unique<InputWatcher>(impl, ci->getSourceManager()));
  ci->getPreprocessor().AddPragmaHandler(new LoadLibraryPragma(options.loadLibrary));
  clang::DiagnosticsEngine& diags = ci->getDiagnostics();
  // diagnostics are held until the caller has seen the input's result
  auto printer = std::make_unique<clang::TextDiagnosticPrinter>(impl.diagStream, &ci->getDiagnosticOpts());
  printer->BeginSourceFile(ci->getLangOpts(), &ci->getPreprocessor());
  clang::DiagnosticConsumer* client = printer.get();
  diags.setClient(new ErrorWatcher(impl, client, std::move(printer)), true);
  if (!ci->getASTContext().getASTMutationListener()) {
    impl.firstUseWatcher = std::make_unique<FirstUseWatcher>(impl.firstUsed);
    ci->getASTContext().setASTMutationListener(impl.firstUseWatcher.get());
  }

  auto jtmb = llvm::orc::JITTargetMachineBuilder::detectHost();
  if (jtmb) {
    jtmb->setCodeGenOptLevel(llvm::CodeGenOptLevel::Aggressive);
    if (auto tm = jtmb->createTargetMachine()) impl.tm = std::move(*tm);
    else llvm::consumeError(tm.takeError());
  } else {
    llvm::consumeError(jtmb.takeError());
  }
  auto jit = impl.interp->getExecutionEngine();
  if (!jit) {
    if (error) *error = TakeMessage(jit.takeError());
    return nullptr;
  }
  if (options.optimization > 0) InstallOptimizer(*jit, impl.tm.get(), options.optimization);
  Impl* state = &impl;
  jit->getExecutionSession().setErrorReporter([state](llvm::Error err) {
    llvm::handleAllErrors(std::move(err), [state](const llvm::ErrorInfoBase& e) {
      if (state->quiet) return;
      std::string msg = e.message();
      // the modules that needed a missing symbol fail after it: said once
      if (msg.compare(0, 28, "Failed to materialize symbols") == 0 && state->missingReported) return;
      std::fprintf(stderr, "Error in <TInterpreter>: %s\n", msg.c_str());
      if (e.isA<llvm::orc::SymbolsNotFound>()) {
        state->missingReported = true;
        for (const auto& sym : static_cast<const llvm::orc::SymbolsNotFound&>(e).getSymbols()) {
          std::string name = (*sym).str();
          char* plain = llvm::itaniumDemangle(name);
          std::fprintf(stderr, "You are probably missing the definition of %s\n", plain ? plain : name.c_str());
          std::free(plain);
        }
        std::fprintf(stderr, "Maybe you need to load the corresponding shared library?\n");
      }
    });
  });

  std::string preamble = options.preamble;
  if (!impl.usedPch || preamble.empty()) {
    if (!preamble.empty()) {
      if (auto err = impl.interp->ParseAndExecute(preamble)) {
        if (error) *error = "the preamble does not compile: " + TakeMessage(std::move(err));
        return nullptr;
      }
    }
  }
  return self;
}

void ClangInterpreter::RecoverFromParseFailure() {
  Impl& impl = *fImpl;
  clang::ASTContext& ctx = impl.interp->getASTContext();
  RestoreRedeclared(ctx.getTranslationUnitDecl());
  // clang printed its diagnostics and dropped the input; what its code
  // generator had emitted before the error is still pending and would go
  // into the next input's module (whose link it breaks). An empty input
  // takes it: its template instances and inline functions are kept (clang
  // takes them as emitted from now on), nothing of it runs.
  EmitFirstUsed(impl.interp->getCompilerInstance()->getSema(), impl.firstUsed);
  impl.firstUsed.clear();
  auto flush = impl.interp->Parse("");
  if (!flush) {
    llvm::consumeError(flush.takeError());
  } else if (flush->TheModule && KeepOnlyInstances(*flush->TheModule)) {
    if (auto e = impl.interp->Execute(*flush)) llvm::consumeError(std::move(e));
    ++impl.inputs;
    impl.parts.push_back(ctx.getTranslationUnitDecl());
  } else {
    if (auto e = impl.interp->Undo(1)) llvm::consumeError(std::move(e));
  }
}

ClangInterpreter::Status ClangInterpreter::LoadFile(const std::string& path, bool fromLibrary, unsigned* handle) {
  Impl& impl = *fImpl;
  *handle = 0;
  impl.inputEnded = false;
  impl.firstUsed.clear();
  impl.missingReported = false;
  clang::CompilerInstance* ci = impl.interp->getCompilerInstance();
  clang::ASTContext& ctx = impl.interp->getASTContext();
  // clang keeps what it read of a file: a file read before is read again
  if (impl.filesRead.count(path)) {
    if (auto ref = ci->getFileManager().getOptionalFileRef(path)) {
      auto buffer = llvm::MemoryBuffer::getFile(path);
      if (buffer) ci->getSourceManager().overrideFileContents(*ref, std::move(*buffer));
    }
  }
  impl.filesRead.insert(path);
  std::string quoted = "\"";
  for (char c : path) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  auto ptu = impl.interp->Parse("#include " + quoted + "\"\n");
  if (!ptu) {
    llvm::consumeError(ptu.takeError());
    RecoverFromParseFailure();
    return Status::kCompileError;
  }
  ++impl.inputs;
  impl.parts.push_back(ctx.getTranslationUnitDecl());
  auto jit = impl.interp->getExecutionEngine();
  if (!jit) {
    llvm::consumeError(jit.takeError());
    return Status::kRunError;
  }
  if (!ptu->TheModule) return Status::kOk;
  std::unique_ptr<llvm::Module> m = std::move(ptu->TheModule);
  if (fromLibrary) TakeFromLibraries(*m);
  // the module goes to the JIT under a tracker of its own, so that it can be
  // unloaded whatever came after it; it moves to a context of its own on the way
  llvm::SmallVector<char, 0> bitcode;
  {
    llvm::raw_svector_ostream os(bitcode);
    llvm::WriteBitcodeToFile(*m, os);
  }
  auto context = std::make_unique<llvm::LLVMContext>();
  auto copy = llvm::parseBitcodeFile(llvm::MemoryBufferRef(llvm::StringRef(bitcode.data(), bitcode.size()), path), *context);
  if (!copy) {
    std::fprintf(stderr, "Error in <TInterpreter>: %s\n", TakeMessage(copy.takeError()).c_str());
    return Status::kRunError;
  }
  llvm::orc::ResourceTrackerSP tracker = jit->getMainJITDylib().createResourceTracker();
  if (auto e = jit->addIRModule(tracker, llvm::orc::ThreadSafeModule(std::move(*copy), std::move(context)))) {
    std::fprintf(stderr, "Error in <TInterpreter>: %s\n", TakeMessage(std::move(e)).c_str());
    return Status::kRunError;
  }
  impl.files.push_back({tracker, ctx.getTranslationUnitDecl()});
  *handle = static_cast<unsigned>(impl.files.size());
  // its static initialisers
  if (auto e = jit->initialize(jit->getMainJITDylib())) {
    if (!impl.missingReported) std::fprintf(stderr, "Error in <TInterpreter>: %s\n", TakeMessage(std::move(e)).c_str());
    else llvm::consumeError(std::move(e));
    UnloadFile(*handle);
    *handle = 0;
    return Status::kRunError;
  }
  return Status::kOk;
}

bool ClangInterpreter::UnloadFile(unsigned handle) {
  Impl& impl = *fImpl;
  if (handle == 0 || handle > impl.files.size() || !impl.files[handle - 1].tracker) return false;
  Impl::File& f = impl.files[handle - 1];
  if (auto e = f.tracker->remove()) llvm::consumeError(std::move(e));
  f.tracker = nullptr;
  // its names are forgotten, so that the file can define them again
  auto* tu = llvm::cast<clang::TranslationUnitDecl>(f.part->getPrimaryContext());
  clang::StoredDeclsMap* map = tu->getLookupPtr();
  for (clang::Decl* d : f.part->decls()) {
    auto* nd = llvm::dyn_cast<clang::NamedDecl>(d);
    if (!nd || !map || llvm::isa<clang::NamespaceDecl>(nd) || !nd->getDeclName().isIdentifier()) continue;
    auto it = map->find(nd->getDeclName());
    if (it != map->end()) it->second.remove(nd);
  }
  return true;
}

ClangInterpreter::Status ClangInterpreter::Run(const std::string& code, clang::Value* v) {
  Impl& impl = *fImpl;
  impl.inputEnded = false;
  impl.firstUsed.clear();
  impl.missingReported = false;
  clang::ASTContext& ctx = impl.interp->getASTContext();
  auto err = impl.interp->ParseAndExecute(WrapLambdaStatements(code, impl.wrappers), v);
  if (!err) {
    ++impl.inputs;
    impl.parts.push_back(ctx.getTranslationUnitDecl());
    return Status::kOk;
  }
  std::string msg = TakeMessage(std::move(err));
  if (msg == "Parsing failed.") {
    RecoverFromParseFailure();
    return Status::kCompileError;
  }
  // compiled but could not be linked (a symbol that no loaded library
  // defines): nothing of it ran, and it is taken back, since the JIT would
  // try to link it again with every later input
  if (!impl.missingReported && !impl.quiet) std::fprintf(stderr, "Error in <TInterpreter>: %s\n", msg.c_str());
  ++impl.inputs;
  impl.parts.push_back(ctx.getTranslationUnitDecl());
  Undo(1);
  // the JIT's platform still lists the initialiser of the module taken
  // back, and fails on it once more: that happens here, unseen
  if (auto jit = impl.interp->getExecutionEngine()) {
    bool quiet = impl.quiet;
    impl.quiet = true;
    if (auto e = jit->initialize(jit->getMainJITDylib())) llvm::consumeError(std::move(e));
    impl.quiet = quiet;
  } else {
    llvm::consumeError(jit.takeError());
  }
  return Status::kRunError;
}

std::string ClangInterpreter::ObjectText(const std::string& type, const void* p) {
  Impl& impl = *fImpl;
  clang::DiagnosticsEngine& diags = impl.interp->getCompilerInstance()->getDiagnostics();
  bool suppressed = diags.getSuppressAllDiagnostics();
  diags.setSuppressAllDiagnostics(true);
  impl.quiet = true;
  if (!impl.printersLoaded) impl.printersLoaded = Run(ValuePrintersSource(), nullptr) == Status::kOk;
  std::string text;
  if (impl.printersLoaded) {
    char call[256];
    std::snprintf(call, sizeof call, "rootlite_print::Store(reinterpret_cast<std::string*>(%p), *reinterpret_cast<const ",
                  static_cast<void*>(&text));
    std::string code = call + std::string("std::type_identity_t<") + type + ">*>(" + Address(p) + "));";
    if (Run(code, nullptr) != Status::kOk) text.clear();
  }
  impl.quiet = false;
  diags.setSuppressAllDiagnostics(suppressed);
  return text;
}

ClangInterpreter::Result ClangInterpreter::Process(const std::string& code) {
  Result r;
  // a declaration without ';' (int i = 3) is declared, and its variable printed
  std::vector<CodeScanner::Piece> pieces = CodeScanner::Pieces(code);
  if (!pieces.empty()) {
    std::string last = Trimmed(code.substr(pieces.back().begin));
    if (!last.empty() && last[0] != '#' && last.back() != ';' && !CodeScanner::IsStatement(last) &&
        (last.back() != '}' || CodeScanner::EndsWithInitializer(last))) {
      if (CodeScanner::MayBeExpression(last)) {
        // `a * b` or `TH1F *h`: clang decides; a declaration gives no value
        clang::Value v;
        r.status = Run(code, &v);
        if (r.status == Status::kCompileError) {
          // a declaration (clang asks for its ';'): declared below; this attempt's words are dropped
          TakeDiagnostics();
          r = Result();
        } else if (r.status != Status::kOk) {
          return r;
        } else if (v.isValid() && !v.isVoid()) {
          Format(v, r, [this](const std::string& type, const void* p) { return ObjectText(type, p); });
          if (v.isManuallyAlloc()) fImpl->kept.push_back(std::make_unique<clang::Value>(v));
          return r;
        } else if (v.isValid()) {
          return r;  // an expression of type void
        } else {
          std::string name = CodeScanner::DeclaredVariable(last);
          return name.empty() ? r : Process(name);
        }
      }
      r = Process(code + ";");
      std::string name = CodeScanner::DeclaredVariable(last);
      if (r.status != Status::kOk || name.empty()) return r;
      return Process(name);
    }
  }
  clang::Value v;
  r.status = Run(code, &v);
  if (r.status != Status::kOk) return r;
  if (v.isValid() && v.isVoid()) {
    // clang's value printing drops a final expression of type void instead of
    // evaluating it: that statement runs again with its ';'. When it is the
    // whole input, the input is taken back first.
    size_t start = CodeScanner::FinalStatement(code);
    if (start == 0) Undo(1);
    return Process(code.substr(start) + ";");
  }
  if (v.isValid()) {
    Format(v, r, [this](const std::string& type, const void* p) { return ObjectText(type, p); });
    // A temporary object printed is kept, not destroyed: clang's Value looks
    // the destructor up in the JIT, which fails (and crashes) for classes
    // whose destructor only the standard library defines.
    if (v.isManuallyAlloc()) fImpl->kept.push_back(std::make_unique<clang::Value>(v));
  }
  return r;
}

namespace {

const char* AccessText(clang::AccessSpecifier a) {
  switch (a) {
    case clang::AS_private: return "private:";
    case clang::AS_protected: return "protected:";
    default: return "public:";
  }
}

// The class a (maybe qualified) name designates, with its definition; null
// when there is none.
const clang::CXXRecordDecl* FindClass(clang::Sema& sema, const std::string& name) {
  clang::ASTContext& ctx = sema.getASTContext();
  clang::DeclContext* dc = ctx.getTranslationUnitDecl();
  size_t at = name.compare(0, 2, "::") == 0 ? 2 : 0;
  const clang::NamedDecl* found = nullptr;
  while (at <= name.size()) {
    size_t next = name.find("::", at);
    std::string part = name.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (part.empty() || part.find_first_of("<> *&") != std::string::npos) return nullptr;
    clang::LookupResult r(sema, clang::DeclarationName(&ctx.Idents.get(part)), clang::SourceLocation(),
                          clang::Sema::LookupOrdinaryName);
    if (!sema.LookupQualifiedName(r, dc) || !r.isSingleResult()) return nullptr;
    found = r.getFoundDecl();
    if (const auto* td = llvm::dyn_cast<clang::TypedefNameDecl>(found))
      if (const auto* rd = td->getUnderlyingType()->getAsCXXRecordDecl()) found = rd;
    if (next == std::string::npos) break;
    dc = llvm::dyn_cast<clang::DeclContext>(const_cast<clang::NamedDecl*>(found));
    if (!dc) return nullptr;
    at = next + 2;
  }
  const auto* rd = llvm::dyn_cast_or_null<clang::CXXRecordDecl>(found);
  return rd ? rd->getDefinition() : nullptr;
}

}  // namespace

std::string ClangInterpreter::ClassListing(const std::string& name) {
  clang::CompilerInstance* ci = fImpl->interp->getCompilerInstance();
  clang::Sema& sema = ci->getSema();
  clang::ASTContext& ctx = sema.getASTContext();
  const clang::CXXRecordDecl* rd = FindClass(sema, name);
  if (!rd || rd->isInvalidDecl() || rd->isDependentType()) return "";
  clang::SourceManager& sm = ci->getSourceManager();
  auto where = [&](const clang::Decl* d, std::string* file) {
    clang::PresumedLoc pl = sm.getPresumedLoc(sm.getExpansionLoc(d->getLocation()));
    *file = pl.isValid() ? pl.getFilename() : "";
    size_t slash = file->rfind('/');
    if (slash != std::string::npos) *file = file->substr(slash + 1);
    return pl.isValid() ? static_cast<int>(pl.getLine()) : 0;
  };
  clang::PrintingPolicy policy = ctx.getPrintingPolicy();
  policy.SuppressTagKeyword = true;
  policy.SuppressUnwrittenScope = true;
  const clang::ASTRecordLayout& layout = ctx.getASTRecordLayout(rd);
  std::string out, file;
  char line[1024];
  int declLine = where(rd, &file);
  out += "class " + rd->getQualifiedNameAsString() + "\n";
  std::snprintf(line, sizeof line, "SIZE: %lld FILE: %s LINE: %d\n", static_cast<long long>(layout.getSize().getQuantity()),
                file.c_str(), declLine);
  out += line;
  if (rd->getNumBases() > 0) {
    out += "List of base classes --------------------------------------------------------\n";
    for (const clang::CXXBaseSpecifier& b : rd->bases()) {
      const clang::CXXRecordDecl* base = b.getType()->getAsCXXRecordDecl();
      long long offset = base && !b.isVirtual() ? layout.getBaseClassOffset(base).getQuantity() : 0;
      std::snprintf(line, sizeof line, "%-16s %4d 0x%-8llx %-10s %s%s\n", file.c_str(), declLine,
                    static_cast<unsigned long long>(offset), AccessText(b.getAccessSpecifier()),
                    b.isVirtual() ? "virtual " : "", b.getType().getAsString(policy).c_str());
      out += line;
    }
  }
  out += "List of member variables --------------------------------------------------\n";
  for (const clang::FieldDecl* f : rd->fields()) {
    std::string ffile;
    int fl = where(f, &ffile);
    unsigned long long offset = layout.getFieldOffset(f->getFieldIndex()) / ctx.getCharWidth();
    std::snprintf(line, sizeof line, "%-16s %4d 0x%-8llx %-10s %s %s\n", ffile.c_str(), fl, offset,
                  AccessText(f->getAccess()), f->getType().getAsString(policy).c_str(), f->getNameAsString().c_str());
    out += line;
  }
  for (const clang::Decl* d : rd->decls()) {
    const auto* v = llvm::dyn_cast<clang::VarDecl>(d);
    if (!v || !v->isStaticDataMember()) continue;
    std::string ffile;
    int fl = where(v, &ffile);
    std::snprintf(line, sizeof line, "%-16s %4d 0x%-8x %-10s static %s %s\n", ffile.c_str(), fl, 0,
                  AccessText(v->getAccess()), v->getType().getAsString(policy).c_str(), v->getNameAsString().c_str());
    out += line;
  }
  out += "List of member functions :---------------------------------------------------\n";
  for (const clang::Decl* d : rd->decls()) {
    const clang::FunctionDecl* fd = llvm::dyn_cast<clang::FunctionDecl>(d);
    if (const auto* ft = llvm::dyn_cast<clang::FunctionTemplateDecl>(d)) fd = ft->getTemplatedDecl();
    if (!fd || fd->isImplicit()) continue;
    std::string proto = fd->getReturnType().getAsString(policy) + " " + fd->getQualifiedNameAsString() + "(";
    if (llvm::isa<clang::CXXConstructorDecl>(fd) || llvm::isa<clang::CXXDestructorDecl>(fd))
      proto = fd->getQualifiedNameAsString() + "(";
    for (unsigned i = 0; i < fd->getNumParams(); ++i) {
      const clang::ParmVarDecl* p = fd->getParamDecl(i);
      if (i) proto += ", ";
      proto += p->getType().getAsString(policy);
      if (!p->getName().empty()) proto += " " + p->getNameAsString();
    }
    proto += ")";
    if (const auto* md = llvm::dyn_cast<clang::CXXMethodDecl>(fd); md && md->isConst()) proto += " const";
    const auto* md = llvm::dyn_cast<clang::CXXMethodDecl>(fd);
    std::string ffile;
    int fl = where(fd, &ffile);
    std::snprintf(line, sizeof line, "%-16s %4d %-10s %s%s%s\n", ffile.c_str(), fl, AccessText(fd->getAccess()),
                  md && md->isVirtual() ? "virtual " : "", md && md->isStatic() ? "static " : "", proto.c_str());
    out += line;
  }
  return out;
}

std::vector<std::string> ClangInterpreter::ClassNames(const std::string& headerDir) {
  clang::CompilerInstance* ci = fImpl->interp->getCompilerInstance();
  clang::ASTContext& ctx = ci->getASTContext();
  clang::SourceManager& sm = ci->getSourceManager();
  std::set<std::string> names;
  for (clang::TranslationUnitDecl* tu : ctx.getTranslationUnitDecl()->redecls()) {
    for (clang::Decl* d : tu->decls()) {
      const auto* rd = llvm::dyn_cast<clang::CXXRecordDecl>(d);
      if (!rd || !rd->isThisDeclarationADefinition() || !rd->getIdentifier() || rd->isInvalidDecl()) continue;
      clang::PresumedLoc pl = sm.getPresumedLoc(sm.getExpansionLoc(rd->getLocation()));
      if (!pl.isValid() || std::string(pl.getFilename()).compare(0, headerDir.size(), headerDir) != 0) continue;
      names.insert(rd->getNameAsString());
    }
  }
  return {names.begin(), names.end()};
}

// Where clang's completer cannot import a class (clang 19's importer stops at
// the requires-expressions of libstdc++), members are read from the session's
// own AST: `name.`, `name->` and `Class::` followed by the start of a member.
std::vector<std::string> ClangInterpreter::MemberCompletions(const std::string& code, std::string* prefix) {
  std::vector<std::string> out;
  size_t end = code.size(), b = end;
  while (b > 0 && (std::isalnum(static_cast<unsigned char>(code[b - 1])) || code[b - 1] == '_')) --b;
  std::string start = code.substr(b);
  std::string before = code.substr(0, b);
  bool scope = false;
  if (before.size() >= 2 && before.compare(before.size() - 2, 2, "->") == 0) before.resize(before.size() - 2);
  else if (before.size() >= 2 && before.compare(before.size() - 2, 2, "::") == 0) before.resize(before.size() - 2), scope = true;
  else if (!before.empty() && before.back() == '.') before.pop_back();
  else return out;
  size_t n = before.size();
  while (n > 0 && (std::isalnum(static_cast<unsigned char>(before[n - 1])) || before[n - 1] == '_' || before[n - 1] == ':')) --n;
  std::string name = before.substr(n);
  if (name.empty()) return out;
  clang::Sema& sema = fImpl->interp->getCompilerInstance()->getSema();
  clang::ASTContext& ctx = sema.getASTContext();
  const clang::CXXRecordDecl* rd = nullptr;
  if (scope) {
    rd = FindClass(sema, name);
  } else {
    clang::LookupResult r(sema, clang::DeclarationName(&ctx.Idents.get(name)), clang::SourceLocation(),
                          clang::Sema::LookupOrdinaryName);
    if (name.find(':') == std::string::npos && sema.LookupQualifiedName(r, ctx.getTranslationUnitDecl()) &&
        r.isSingleResult())
      if (const auto* v = llvm::dyn_cast<clang::ValueDecl>(r.getFoundDecl())) {
        clang::QualType t = v->getType().getNonReferenceType();
        if (t->isPointerType()) t = t->getPointeeType();
        rd = t->getAsCXXRecordDecl();
      }
  }
  if (!rd || !(rd = rd->getDefinition())) return out;
  std::set<std::string> names;
  std::vector<const clang::CXXRecordDecl*> todo = {rd};
  while (!todo.empty()) {
    const clang::CXXRecordDecl* c = todo.back();
    todo.pop_back();
    for (const clang::Decl* d : c->decls()) {
      const auto* nd = llvm::dyn_cast<clang::NamedDecl>(d);
      if (!nd || d->isImplicit() || !nd->getIdentifier() || nd->getAccess() == clang::AS_private) continue;
      if (!llvm::isa<clang::FieldDecl, clang::CXXMethodDecl, clang::VarDecl, clang::FunctionTemplateDecl,
                     clang::EnumConstantDecl>(nd))
        continue;
      std::string s = nd->getNameAsString();
      if (s.compare(0, start.size(), start) == 0) names.insert(s);
    }
    for (const clang::CXXBaseSpecifier& base : c->bases())
      if (const auto* brd = base.getType()->getAsCXXRecordDecl())
        if ((brd = brd->getDefinition())) todo.push_back(brd);
  }
  *prefix = start;
  return {names.begin(), names.end()};
}

std::vector<std::string> ClangInterpreter::Complete(const std::string& text, size_t pos, std::string* prefix) {
  std::vector<std::string> out;
  if (prefix) prefix->clear();
  // clang's completer parses the text with a compiler of its own that sees
  // the session's declarations
  auto completer = MakeInterpreter(fImpl->options, "");
  if (!completer) {
    llvm::consumeError(completer.takeError());
    return out;
  }
  std::string code = text.substr(0, std::min(pos, text.size()));
  unsigned line = 1 + static_cast<unsigned>(std::count(code.begin(), code.end(), '\n'));
  size_t lineStart = code.rfind('\n');
  unsigned col = static_cast<unsigned>(code.size() - (lineStart == std::string::npos ? 0 : lineStart + 1)) + 1;
  clang::ReplCodeCompleter cc;
  std::vector<std::string> results;
  // what the completer's compiler says (about the unfinished text, and about
  // declarations it imports) is not the user's business: stderr is muted
  std::fflush(stderr);
  int savedErr = dup(STDERR_FILENO);
  int devNull = open("/dev/null", O_WRONLY);
  if (devNull >= 0) dup2(devNull, STDERR_FILENO);
  // and the session's compiler, from which declarations are imported, is left
  // as it was (clang's importer reports what it cannot import there)
  clang::DiagnosticsEngine& parent = fImpl->interp->getCompilerInstance()->getDiagnostics();
  bool suppressed = parent.getSuppressAllDiagnostics();
  parent.setSuppressAllDiagnostics(true);
  fImpl->diagStream.flush();
  size_t held = fImpl->diagText.size();
  size_t undeclared = fImpl->undeclared.size();
  cc.codeComplete((*completer)->getCompilerInstance(), code, line, col, fImpl->interp->getCompilerInstance(), results);
  llvm::errs().flush();
  parent.setSuppressAllDiagnostics(suppressed);
  parent.Reset(/*soft=*/true);
  parent.getClient()->clear();
  fImpl->diagStream.flush();
  fImpl->diagText.resize(held);
  fImpl->undeclared.resize(undeclared);
  if (savedErr >= 0) {
    dup2(savedErr, STDERR_FILENO);
    close(savedErr);
  }
  if (devNull >= 0) close(devNull);
  if (results.empty()) results = MemberCompletions(code, &cc.Prefix);
  std::set<std::string> seen;
  for (const auto& r : results)
    if (r.compare(0, cc.Prefix.size(), cc.Prefix) == 0 && r.compare(0, 2, "__") != 0 && seen.insert(r).second)
      out.push_back(r);
  std::sort(out.begin(), out.end());
  if (prefix) *prefix = cc.Prefix;
  return out;
}

unsigned ClangInterpreter::Inputs() const { return fImpl->inputs; }

std::string ClangInterpreter::TakeDiagnostics(std::vector<std::string>* undeclared) {
  fImpl->diagStream.flush();
  std::string text;
  text.swap(fImpl->diagText);
  if (undeclared) *undeclared = fImpl->undeclared;
  fImpl->undeclared.clear();
  return text;
}

bool ClangInterpreter::Undo(unsigned n) {
  if (n > fImpl->inputs) return false;
  for (unsigned i = 0; i < n; ++i) NameUnnamedDecls(fImpl->parts[fImpl->parts.size() - 1 - i], fImpl->unnamed);
  if (auto err = fImpl->interp->Undo(n)) {
    llvm::consumeError(std::move(err));
    return false;
  }
  fImpl->inputs -= n;
  fImpl->parts.resize(fImpl->parts.size() - n);
  return true;
}


}  // namespace rootlite
