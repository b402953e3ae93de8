#include "Prompt.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <ucontext.h>
#include <limits.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <typeinfo>

#include "ClangInterpreter.h"
#include "CodeScanner.h"
#include "LineReader.h"
#include "TClass.h"
#include "TClassTable.h"
#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TROOT.h"
#include "TSystem.h"

namespace rootlite {

namespace {

// ------------------------------------------------------------- signals
//
// Code run from the prompt runs under a Guard. A fault in it, or Ctrl-C,
// jumps back to the innermost guard (as ROOT's TSystem does), which reports it.
// The handler needs static storage: the innermost guard of the process.
struct Guard {
  sigjmp_buf env;
  Guard* outer;
  pthread_t thread;
};
Guard* volatile innermost = nullptr;

const int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};

// True when the faulting instruction is in clang or LLVM: the interpreter
// itself broke, and its state (locks of the JIT included) cannot be trusted.
bool FaultInInterpreter(void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  if (!uc) return false;
  Dl_info info;
  void* pc = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
  if (!dladdr(pc, &info) || !info.dli_fname) return false;
  return std::strstr(info.dli_fname, "libLLVM") || std::strstr(info.dli_fname, "libclang-cpp");
}

void OnSignal(int sig, siginfo_t*, void* context) {
  if (Guard* g = innermost) {
    if (sig != SIGINT && sig != SIGABRT && FaultInInterpreter(context)) {
      // what the session printed is not lost; a lock held elsewhere is not waited for
      if (ftrylockfile(stdout) == 0) {
        fflush_unlocked(stdout);
        funlockfile(stdout);
      }
      const char msg[] = "\n *** Break *** fault in the C++ interpreter itself: the session ends\n";
      if (write(STDERR_FILENO, msg, sizeof msg - 1) < 0) {}
      _exit(2);
    }
    if (pthread_equal(pthread_self(), g->thread)) siglongjmp(g->env, sig);
    // Ctrl-C reached another thread: it is meant for the prompt's code
    if (sig == SIGINT) {
      pthread_kill(g->thread, SIGINT);
      return;
    }
    // a fault in a thread that the code started: there is nowhere to return to
  }
  if (sig == SIGINT) {
    LineReader::Interrupted();
    return;
  }
  // a fault outside code run from the prompt: the prompt itself is broken
  signal(sig, SIG_DFL);
  raise(sig);
}

const char* BreakText(int sig) {
  switch (sig) {
    case SIGSEGV: return "segmentation violation";
    case SIGBUS: return "bus error";
    case SIGFPE: return "floating point exception";
    case SIGABRT: return "abort";
    case SIGILL: return "illegal instruction";
    case SIGINT: return "keyboard interrupt";
    default: return "signal";
  }
}

// ------------------------------------------------------------- text

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool IsFile(const std::string& p) {
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? buf : p;
}

std::string DirName(const std::string& p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? "." : (s == 0 ? "/" : p.substr(0, s));
}

std::string BaseName(const std::string& p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// The function a macro file defines for .x: its name without folder and extension.
std::string MacroFunction(const std::string& path) {
  std::string b = BaseName(path);
  size_t dot = b.find('.');
  return dot == std::string::npos ? b : b.substr(0, dot);
}

bool IsSharedLibrary(const std::string& name) {
  return EndsWith(name, ".so") || name.find(".so.") != std::string::npos;
}

// The string literal for `s` in C++ source.
std::string Literal(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Folder of the running executable.
std::string ExecutableDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  return DirName(buf);
}

// Where the interpreter finds rootlite's headers and its precompiled
// preamble: beside an installed executable (bin/../include/rootlite,
// bin/../lib/rootlite), else in the source and build trees it was built from.
struct Layout {
  std::vector<std::string> includeDirs;
  std::string preambleHeader, pch, pchLibrary;
};

Layout FindLayout() {
  Layout l;
  std::string prefix = DirName(ExecutableDir());
  if (IsFile(prefix + "/include/rootlite/TROOT.h") && IsFile(prefix + "/lib/rootlite/PromptHeaders.h")) {
    l.includeDirs = {prefix + "/include/rootlite"};
    l.preambleHeader = prefix + "/lib/rootlite/PromptHeaders.h";
    l.pch = prefix + "/lib/rootlite/PromptHeaders.pch";
    l.pchLibrary = prefix + "/lib/rootlite/PromptHeaders.so";
    return l;
  }
  l.includeDirs = {ROOTLITE_INCLUDE_DIR};
  l.preambleHeader = ROOTLITE_PROMPT_HEADER;
  l.pch = ROOTLITE_PROMPT_PCH;
  l.pchLibrary = ROOTLITE_PROMPT_PCH_LIBRARY;
  return l;
}

}  // namespace

// ------------------------------------------------------------- set-up

Prompt::Prompt() = default;

Prompt::~Prompt() {
  gROOT->SetLineProcessor(nullptr);
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  for (int s : kFaults) sigaction(s, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

std::unique_ptr<Prompt> Prompt::Create() {
  std::unique_ptr<Prompt> p(new Prompt());
  Layout layout = FindLayout();
  ClangInterpreter::Options o;
  o.includeDirs = layout.includeDirs;
  o.resourceDir = ROOTLITE_CLANG_RESOURCE_DIR;
  o.pch = layout.pch;
  o.pchLibrary = layout.pchLibrary;
  o.preamble = "#include " + Literal(layout.preambleHeader) + "\n";
  // classes of a library loaded so are known from the next input on
  o.loadLibrary = [](const std::string& name) { return gSystem->Load(name.c_str()) >= 0; };
  std::string error;
  p->fInterp = ClangInterpreter::Create(o, &error);
  if (!p->fInterp) {
    ::Error("TInterpreter", "cannot set up the C++ interpreter: %s", error.c_str());
    return nullptr;
  }
  // the classes registered so far come with rootlite's own headers
  for (Int_t i = 0; i < TClassTable::Entries(); ++i) p->fSeenClasses.insert(TClassTable::At(i));

  // faults in code run from the prompt, on their own stack so that a stack
  // overflow can be reported too
  const size_t kStack = 1 << 16;
  p->fAltStack.reset(new char[kStack]);
  stack_t ss{};
  ss.ss_sp = p->fAltStack.get();
  ss.ss_size = kStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (int s : kFaults) sigaction(s, &sa, nullptr);
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);

  Prompt* self = p.get();
  gROOT->SetLineProcessor([self](const char* line, Int_t* err) { return self->ProcessLine(line ? line : "", err); });
  return p;
}

// ------------------------------------------------------------- inputs

void Prompt::Run(LineReader& reader) {
  std::string input, line;
  int n = 0;
  while (!fQuit) {
    std::string prompt = input.empty() ? "root [" + std::to_string(n) + "] "
                                       : "root (cont'ed, cancel with .@) [" + std::to_string(n) + "] ";
    if (!reader.ReadLine(prompt.c_str(), &line)) {
      if (reader.IsTerminal()) std::printf("\n");
      if (!Trim(input).empty()) {
        ::Error("TRint", "the input ended inside a block; it was not run");
        ++fErrors;
      }
      return;
    }
    if (!input.empty() && Trim(line) == ".@") {
      input.clear();
      continue;
    }
    input += line;
    input += '\n';
    if (Trim(input).empty()) {
      input.clear();
      continue;
    }
    if (CodeScanner::NeedsMoreLines(input)) continue;
    std::string complete = Trim(input);
    input.clear();
    reader.AddHistory(complete);
    ++n;
    ProcessLine(complete);
  }
}

Long_t Prompt::Fail(Int_t* error) {
  ++fErrors;
  if (error) *error = 1;
  return 0;
}

Long_t Prompt::ProcessLine(const std::string& input, Int_t* error) {
  if (error) *error = 0;
  std::string s = Trim(input);
  if (s.empty()) return 0;
  if (s[0] == '.' && s.size() > 1 && (std::isalpha(static_cast<unsigned char>(s[1])) || std::strchr("!?@", s[1])))
    return Command(s, error);
  return Execute(s, true, error);
}

Long_t Prompt::Execute(const std::string& code, bool printValue, Int_t* error) {
  return Guarded([&] { return fInterp->Process(code); }, printValue, error, &code);
}

Long_t Prompt::Guarded(const std::function<ClangInterpreter::Result()>& run, bool printValue, Int_t* error,
                       const std::string* code) {
  ClangInterpreter::Result r;
  Guard g;
  g.outer = innermost;
  g.thread = pthread_self();
  int sig = sigsetjmp(g.env, 1);
  if (sig == 0) {
    innermost = &g;
    try {
      r = run();
    } catch (const std::exception& e) {
      innermost = g.outer;
      ShowDiagnostics();
      std::fflush(stdout);
      int st = 0;
      char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &st);
      if (fSinks.exception) fSinks.exception(name ? name : typeid(e).name(), e.what());
      else ::Error("TRint::HandleTermInput()", "%s caught: %s", name ? name : typeid(e).name(), e.what());
      std::free(name);
      return Fail(error);
    } catch (...) {
      innermost = g.outer;
      ShowDiagnostics();
      std::fflush(stdout);
      if (fSinks.exception) fSinks.exception("", "an exception of unknown type");
      else ::Error("TRint::HandleTermInput()", "an exception of unknown type was caught");
      return Fail(error);
    }
    innermost = g.outer;
  } else {
    innermost = g.outer;
    ShowDiagnostics();
    std::cout.flush();
    std::fflush(stdout);
    if (fSinks.broke) {
      fSinks.broke(BreakText(sig));
    } else {
      std::fprintf(stderr, "\n *** Break *** %s\n", BreakText(sig));
      std::fflush(stderr);
    }
    IncludeNewClassHeaders();
    return Fail(error);
  }
  std::vector<std::string> undeclared;
  std::string diagnostics = fInterp->TakeDiagnostics(&undeclared);
  // an identifier C++ does not know may name an object of gROOT's or
  // gDirectory's (a key of the current file included), as in ROOT
  if (code && r.status == ClangInterpreter::Status::kCompileError && !undeclared.empty() && !fResolving) {
    bool declared = false;
    for (const auto& name : undeclared) declared = DeclareObject(name) || declared;
    if (declared) {
      fResolving = true;
      Long_t v = Execute(*code, printValue, error);
      fResolving = false;
      return v;
    }
  }
  if (fSinks.diagnostics) {
    if (!diagnostics.empty()) fSinks.diagnostics(diagnostics);
  } else {
    std::fputs(diagnostics.c_str(), stderr);
  }
  IncludeNewClassHeaders();
  if (r.status != ClangInterpreter::Status::kOk) return Fail(error);
  if (printValue && r.hasValue) {
    std::cout.flush();
    if (fSinks.value) {
      std::fflush(stdout);
      fSinks.value(r.printed);
    } else {
      std::printf("%s\n", r.printed.c_str());
    }
    std::fflush(stdout);
  }
  return r.value;
}

std::vector<std::string> Prompt::Complete(const std::string& line, size_t point, std::string* prefix) {
  return fInterp->Complete(line, point, prefix);
}

void Prompt::ShowDiagnostics() {
  std::string text = fInterp->TakeDiagnostics();
  if (fSinks.diagnostics) {
    if (!text.empty()) fSinks.diagnostics(text);
  } else {
    std::fputs(text.c_str(), stderr);
  }
}

bool Prompt::DeclareObject(const std::string& name) {
  if (name.empty()) return false;
  TObject* obj = gROOT->FindObject(name.c_str());
  if (!obj) return false;
  char addr[32];
  std::snprintf(addr, sizeof addr, "%p", static_cast<void*>(obj));
  std::string cls = obj->ClassName();
  ClangInterpreter::Result r = fInterp->Process(cls + "* " + name + " = reinterpret_cast<" + cls + "*>(" + addr + ");");
  fInterp->TakeDiagnostics();
  return r.status == ClangInterpreter::Status::kOk;
}

// ------------------------------------------------------------- libraries

// The header a dictionary records is relative to the tree it was generated
// in ("scripts/CMS.h"): looked up from the working directory, the source tree
// the prompt was built from, the include folders beside the loaded libraries,
// and the interpreter's include folders.
std::string Prompt::FindHeader(const std::string& declFile) const {
  if (declFile.empty()) return "";
  if (declFile[0] == '/') return IsFile(declFile) ? declFile : "";
  std::vector<std::string> dirs = {".", ROOTLITE_SOURCE_DIR};
  std::istringstream libs(gSystem->GetLibraries());
  std::string lib;
  while (libs >> lib) {
    std::string d = DirName(lib);
    for (const char* sub : {"/../include/rootlite", "/../include", ""}) dirs.push_back(d + sub);
  }
  for (const auto& d : FindLayout().includeDirs) dirs.push_back(d);
  for (const auto& d : dirs) {
    if (IsFile(d + "/" + declFile)) return RealPath(d + "/" + declFile);
    if (IsFile(d + "/" + BaseName(declFile))) return RealPath(d + "/" + BaseName(declFile));
  }
  return "";
}

void Prompt::IncludeNewClassHeaders() {
  for (Int_t i = 0; i < TClassTable::Entries(); ++i) {
    std::string name = TClassTable::At(i);
    if (!fSeenClasses.insert(name).second) continue;
    TClass* cl = TClassTable::GetClass(name.c_str());
    if (!cl) continue;
    std::string header = FindHeader(cl->GetDeclFileName());
    if (header.empty()) {
      ::Warning("TInterpreter", "header %s of class %s not found: the class is in the class table only",
                cl->GetDeclFileName(), name.c_str());
      continue;
    }
    if (!fIncluded.insert(header).second) continue;
    Int_t err = 0;
    Execute("#include " + Literal(header), false, &err);
  }
}

bool Prompt::LoadLibrary(const std::string& name) {
  if (gSystem->Load(name.c_str()) < 0) return false;
  IncludeNewClassHeaders();
  return true;
}

// ------------------------------------------------------------- macros

namespace {

struct Stamp {
  time_t sec = 0;
  long nsec = 0;
  off_t size = -1;
  bool operator==(const Stamp& o) const { return sec == o.sec && nsec == o.nsec && size == o.size; }
};

Stamp StampOf(const std::string& path) {
  struct stat st;
  Stamp s;
  if (stat(path.c_str(), &st) == 0) {
    s.sec = st.st_mtim.tv_sec;
    s.nsec = st.st_mtim.tv_nsec;
    s.size = st.st_size;
  }
  return s;
}

// "macro.C+" / "macro.C++": the file and how ACLiC is asked for (0: not).
int AclicMode(std::string* file) {
  int mode = 0;
  while (!file->empty() && file->back() == '+' && mode < 2) {
    file->pop_back();
    ++mode;
  }
  *file = Trim(*file);
  return mode;
}

}  // namespace

struct Prompt::Macro {
  unsigned handle = 0;  // the interpreter's loaded file
  Stamp stamp;          // of the source when it was loaded
  std::string library;  // the ACLiC library, "" when interpreted
};

Prompt::Macro* Prompt::FindMacro(const std::string& path) {
  auto it = fMacros.find(path);
  return it == fMacros.end() ? nullptr : it->second.get();
}

// ROOT's ACLiC: the macro compiled into DIR/NAME_C.so with the system
// compiler and rootlite's flags, rebuilt when the source is newer or with ++.
std::string Prompt::BuildLibrary(const std::string& path, int mode) {
  std::string base = BaseName(path);
  for (char& c : base)
    if (c == '.') c = '_';
  std::string lib = DirName(path) + "/" + base + ".so";
  struct stat src, so;
  bool current = stat(lib.c_str(), &so) == 0 && stat(path.c_str(), &src) == 0 && so.st_mtime >= src.st_mtime;
  if (current && mode < 2) return lib;
  if (gSystem->GetLibraries() && std::string(gSystem->GetLibraries()).find(lib) != std::string::npos)
    gSystem->Unload(lib.c_str());
  // what the prompt knows without an #include is known to the macro too
  Layout layout = FindLayout();
  std::string cmd = std::string("'") + ROOTLITE_CXX_COMPILER + "' -std=c++20 -O2 -fPIC -shared -D__ACLIC__";
  for (const auto& d : layout.includeDirs) cmd += " -I'" + d + "'";
  cmd += " -include '" + layout.preambleHeader + "'";
  cmd += " -I'" + DirName(path) + "' '" + path + "' -o '" + lib + "'";
  std::printf("Info in <TUnixSystem::ACLiC>: creating shared library %s\n", lib.c_str());
  std::fflush(stdout);
  if (std::system(cmd.c_str()) != 0) {
    ::Error("ACLiC", "compilation of %s failed", path.c_str());
    return "";
  }
  return lib;
}

bool Prompt::LoadMacro(const std::string& spec) {
  std::string file = spec;
  int aclic = AclicMode(&file);
  std::string path = IsFile(file) ? RealPath(file) : "";
  if (path.empty()) {
    ::Error("TApplication::ExecuteFile", "macro %s not found", file.c_str());
    return false;
  }
  // clang 19's parser never ends on a file whose brackets do not close
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  CodeScanner::End end = CodeScanner::Scan(text.str());
  if (end.depth != 0 || end.inBlockComment) {
    ::Error("TApplication::ExecuteFile", "%s: %s", file.c_str(),
            end.inBlockComment ? "a comment is not closed" : "its brackets ( [ { do not close");
    return false;
  }
  Stamp stamp = StampOf(path);
  Macro* old = FindMacro(path);
  // loaded already: as ROOT's .L, a file that changed replaces what it defined
  if (old && old->stamp == stamp && (aclic == 0) == old->library.empty() && aclic < 2) return true;
  std::string lib;
  if (aclic) {
    // a library that does not build leaves what was loaded before
    if (old && !old->library.empty()) UnloadMacro(path);
    lib = BuildLibrary(path, aclic);
    if (lib.empty()) return false;
  }
  if (FindMacro(path)) UnloadMacro(path);
  if (!lib.empty() && gSystem->Load(lib.c_str()) < 0) return false;
  auto macro = std::make_unique<Macro>();
  macro->stamp = stamp;
  macro->library = lib;
  ClangInterpreter::Status status = ClangInterpreter::Status::kOk;
  unsigned handle = 0;
  Int_t err = 0;
  Guarded([&] {
    status = fInterp->LoadFile(path, !lib.empty(), &handle);
    ClangInterpreter::Result r;
    r.status = status;
    return r;
  }, false, &err);
  if (err || handle == 0) return false;
  macro->handle = handle;
  fMacros[path] = std::move(macro);
  return true;
}

bool Prompt::UnloadMacro(const std::string& path) {
  auto it = fMacros.find(path);
  if (it == fMacros.end()) return false;
  fInterp->UnloadFile(it->second->handle);
  if (!it->second->library.empty()) gSystem->Unload(it->second->library.c_str());
  fMacros.erase(it);
  return true;
}

Long_t Prompt::ExecuteMacro(const std::string& spec) {
  std::string s = Trim(spec);
  std::string file = s, args;
  size_t open = s.find('(');
  if (open != std::string::npos) {
    file = Trim(s.substr(0, open));
    size_t close = s.rfind(')');
    if (close == std::string::npos || close < open) {
      ::Error("TApplication::ExecuteFile", "unbalanced parentheses in %s", s.c_str());
      return Fail(nullptr);
    }
    args = s.substr(open + 1, close - open - 1);
  }
  if (!LoadMacro(file)) return Fail(nullptr);
  std::string plain = file;
  AclicMode(&plain);
  Int_t err = 0;
  return Execute(MacroFunction(plain) + "(" + args + ")", true, &err);
}

void Prompt::AttachFile(const std::string& name) {
  std::string var = "_file" + std::to_string(fFilesAttached++);
  std::printf("\nAttaching file %s as %s...\n", name.c_str(), var.c_str());
  std::fflush(stdout);
  Int_t err = 0;
  Execute("TFile* " + var + " = TFile::Open(" + Literal(name) + ");", false, &err);
  // TFile has said why a file cannot be opened
  if (!err && Execute(var, true, &err) == 0 && !err) Fail(nullptr);
}

// ------------------------------------------------------------- commands

const std::vector<Prompt::CommandEntry>& Prompt::Commands() {
  static const std::vector<CommandEntry> table = {
      {{".L"}, ".L lib.so", "load a library and the headers of its classes", &Prompt::CmdLoad},
      {{}, ".L macro.C[+|++]", "interpret a source file again when it changed; + or ++: compile it (ACLiC)", nullptr},
      {{".x", ".X"}, ".x macro.C[+](args)", "load a macro and call the function named after the file", &Prompt::CmdExecute},
      {{".U"}, ".U name", "unload a library or a macro", &Prompt::CmdUnload},
      {{".class", ".Class"}, ".class NAME", "a class of the class table (.class alone: all of them)", &Prompt::CmdClass},
      {{".ls"}, ".ls", "the contents of gDirectory", &Prompt::CmdLs},
      {{".pwd"}, ".pwd", "the path of gDirectory", &Prompt::CmdPwd},
      {{".!"}, ".! cmd", "run a shell command", &Prompt::CmdShell},
      {{".@"}, ".@", "cancel a block", &Prompt::CmdNothing},
      {{".help", ".?", ".h"}, ".help, .?", "this text", &Prompt::CmdHelp},
      {{".q", ".quit", ".exit", ".qqq", ".qqqqq", ".qqqqqqq"}, ".q, .quit, .exit", "quit", &Prompt::CmdQuit},
  };
  return table;
}

std::string Prompt::HelpText() {
  std::string text =
      "rootlite is a C++ prompt (clang's interpreter). Type C++: declarations, statements,\n"
      "loops, functions, classes; a block ends when its braces close. An expression without\n"
      "a trailing ';' prints its value. Every rootlite header is known, as are gROOT,\n"
      "gDirectory, gFile and gSystem; objects of gROOT and gDirectory are known by name.\n";
  for (const auto& c : Commands()) {
    char line[256];
    std::snprintf(line, sizeof line, "  %-22s %s\n", c.usage, c.help);
    text += line;
  }
  return text;
}

Long_t Prompt::Command(const std::string& line, Int_t* error) {
  std::string cmd, arg;
  if (line.size() > 1 && line[1] == '!') {
    cmd = ".!";
    arg = Trim(line.substr(2));
  } else {
    size_t sp = line.find_first_of(" \t");
    cmd = line.substr(0, sp);
    if (sp != std::string::npos) arg = Trim(line.substr(sp + 1));
    while (!arg.empty() && arg.back() == ';') arg.pop_back();
  }
  for (const auto& c : Commands())
    for (const char* name : c.names)
      if (cmd == name) return (this->*c.handler)(arg, error);
  ::Error("TRint", "%s is not supported by rootlite; .help lists the commands", cmd.c_str());
  return Fail(error);
}

Long_t Prompt::CmdQuit(const std::string&, Int_t*) {
  if (fSinks.quit) {
    fSinks.quit();
    return 0;
  }
  fQuit = true;
  return 0;
}

Long_t Prompt::CmdHelp(const std::string&, Int_t*) {
  std::fputs(HelpText().c_str(), stdout);
  return 0;
}

Long_t Prompt::CmdNothing(const std::string&, Int_t*) { return 0; }

Long_t Prompt::CmdLoad(const std::string& arg, Int_t* error) {
  if (arg.empty()) {
    ::Error("TRint", ".L needs a file name");
    return Fail(error);
  }
  if (IsSharedLibrary(arg)) return LoadLibrary(arg) ? 0 : Fail(error);
  return LoadMacro(arg) ? 0 : Fail(error);
}

Long_t Prompt::CmdExecute(const std::string& arg, Int_t* error) {
  if (arg.empty()) {
    ::Error("TRint", ".x needs a file name");
    return Fail(error);
  }
  int before = fErrors;
  Long_t v = ExecuteMacro(arg);
  if (fErrors != before && error) *error = 1;
  return v;
}

Long_t Prompt::CmdUnload(const std::string& arg, Int_t* error) {
  if (arg.empty()) {
    ::Error("TRint", ".U needs a file name");
    return Fail(error);
  }
  if (IsSharedLibrary(arg)) {
    gSystem->Unload(arg.c_str());
    return 0;
  }
  std::string file = arg;
  AclicMode(&file);
  if (!UnloadMacro(IsFile(file) ? RealPath(file) : file)) {
    ::Error("TRint", "%s was not loaded", arg.c_str());
    return Fail(error);
  }
  return 0;
}

Long_t Prompt::CmdClass(const std::string& arg, Int_t* error) {
  if (arg.empty()) {
    // the dictionaries loaded, then every class of rootlite's headers
    TClassTable::PrintTable();
    std::printf("\nClasses of the rootlite headers\n");
    std::printf("-----------------------------------------------------------------------\n");
    int n = 0;
    for (const auto& dir : FindLayout().includeDirs)
      for (const auto& name : fInterp->ClassNames(dir)) {
        std::printf("%s\n", name.c_str());
        ++n;
      }
    std::printf("-----------------------------------------------------------------------\n");
    std::printf("Total classes: %d\n", n);
    return 0;
  }
  // a dictionary's own listing (with its comments), else the interpreter's
  if (TClassTable::IsRegistered(arg.c_str())) {
    if (TClass* cl = TClassTable::GetClass(arg.c_str())) {
      cl->Print();
      return 0;
    }
  }
  std::string listing = fInterp->ClassListing(arg);
  if (listing.empty()) {
    ::Error("TRint", "class %s is not known", arg.c_str());
    return Fail(error);
  }
  std::fputs(listing.c_str(), stdout);
  return 0;
}

Long_t Prompt::CmdLs(const std::string& arg, Int_t*) {
  if (gDirectory) gDirectory->ls(arg.c_str());
  return 0;
}

Long_t Prompt::CmdPwd(const std::string&, Int_t*) {
  if (gDirectory) std::printf("%s\n", gDirectory->GetPath());
  return 0;
}

Long_t Prompt::CmdShell(const std::string& arg, Int_t* error) {
  std::fflush(stdout);
  int st = std::system(arg.c_str());
  if (st != 0) return Fail(error);
  return 0;
}

// ------------------------------------------------------------- exit

void Prompt::Exit(int status) {
  // ROOT closes its files at exit; the session's own statics (and those of the
  // libraries they refer to) are not destroyed, as their order is unknown.
  std::vector<TFile*> files;
  if (TSeqCollection* list = gROOT->GetListOfFiles())
    for (Int_t i = 0; i < list->GetSize(); ++i)
      if (auto* f = dynamic_cast<TFile*>(list->At(i))) files.push_back(f);
  for (TFile* f : files)
    if (f->IsOpen()) f->Close();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace rootlite
