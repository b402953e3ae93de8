// rootlite::Prompt: the C++ prompt with ROOT's habits, on ClangInterpreter.
//
// It takes complete inputs (a block ends when its braces close), runs the dot
// commands (.L .x .U .q .class .ls .pwd .! .help), hands everything else to
// the interpreter and prints the value of an input that ends with an
// expression, as ROOT's prompt does: "(Int_t) 4096". Every public header of
// rootlite is known from the start, and so are gROOT, gDirectory, gFile and
// gSystem. A library loaded with .L or gSystem->Load() brings its classes: the
// header that its dictionary records is included for the interpreter.
//
// A compile error discards the input. A segmentation violation, abort,
// floating-point exception or Ctrl-C in code run from the prompt returns to
// the prompt ("*** Break *** segmentation violation"); what that code had
// half done stays as it was left (objects, open files, locks it held).
#ifndef ROOTLITE_PROMPT_H
#define ROOTLITE_PROMPT_H

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ClangInterpreter.h"
#include "RtypesCore.h"

namespace rootlite {


class LineReader;

class Prompt {
 public:
  // Null, with a diagnostic, when the interpreter cannot be set up.
  static std::unique_ptr<Prompt> Create();
  Prompt(const Prompt&) = delete;
  Prompt& operator=(const Prompt&) = delete;
  ~Prompt();

  // Runs one complete input; what gROOT->ProcessLine() reaches. Returns the
  // value of a final expression (integer, truncated number or address; 0
  // without one); *error is 0 on success.
  Long_t ProcessLine(const std::string& input, Int_t* error = nullptr);
  // Reads inputs from `reader` until its end or .q; shows "root [N]" prompts
  // when it reads a terminal.
  void Run(LineReader& reader);
  // `rootlite file.root`: opens the file as _file0, _file1, ...
  void AttachFile(const std::string& name);
  // `.x macro.C(args)`: loads the macro and calls the function named after it.
  Long_t ExecuteMacro(const std::string& spec);

  static std::string HelpText();

  // Tab completion of the identifier ending at `point` of `line` (clang's
  // code completion: classes, members after . and ->, globals).
  std::vector<std::string> Complete(const std::string& line, size_t point, std::string* prefix);
  // What `.class NAME` lists; "" for a class the interpreter does not know.
  std::string ClassListing(const std::string& name) { return fInterp->ClassListing(name); }

  // Where a session's results go when it is not a terminal's (the notebook kernel). Unset
  // members keep the terminal's way: values on stdout, the rest on stderr.
  struct Sinks {
    std::function<void(const std::string& value)> value;  // "(Int_t) 4096"
    // clang's diagnostics of an input, as clang prints them
    std::function<void(const std::string& text)> diagnostics;
    // code run from the session broke: "segmentation violation", "keyboard interrupt", ...
    std::function<void(const std::string& what)> broke;
    // code run from the session threw: the exception's type ("" unknown) and what()
    std::function<void(const std::string& type, const std::string& what)> exception;
    // .q: the session was asked to end
    std::function<void()> quit;
  };
  void SetSinks(Sinks sinks) { fSinks = std::move(sinks); }

  bool QuitRequested() const { return fQuit; }
  // Inputs that failed (compile errors, crashes, failed commands).
  int Errors() const { return fErrors; }
  // Closes ROOT's files (writing what they hold), flushes the streams and ends
  // the process without running the static destructors of the session's code.
  [[noreturn]] void Exit(int status);

 private:
  Prompt();
  struct Macro;
  struct CommandEntry {
    std::vector<const char*> names;  // empty: a second line of help for the entry above
    const char* usage;
    const char* help;
    Long_t (Prompt::*handler)(const std::string& arg, Int_t* error);
  };
  static const std::vector<CommandEntry>& Commands();

  Long_t Execute(const std::string& code, bool printValue, Int_t* error);
  // Runs `run` under the signal guard and reports its result; `code`, when
  // given, runs again once the objects it names are declared.
  Long_t Guarded(const std::function<ClangInterpreter::Result()>& run, bool printValue, Int_t* error,
                 const std::string* code = nullptr);
  Long_t Command(const std::string& line, Int_t* error);
  Long_t CmdQuit(const std::string& arg, Int_t* error);
  Long_t CmdHelp(const std::string& arg, Int_t* error);
  Long_t CmdNothing(const std::string& arg, Int_t* error);
  Long_t CmdLoad(const std::string& arg, Int_t* error);
  Long_t CmdExecute(const std::string& arg, Int_t* error);
  Long_t CmdUnload(const std::string& arg, Int_t* error);
  Long_t CmdClass(const std::string& arg, Int_t* error);
  Long_t CmdLs(const std::string& arg, Int_t* error);
  Long_t CmdPwd(const std::string& arg, Int_t* error);
  Long_t CmdShell(const std::string& arg, Int_t* error);
  // `macro.C`, `macro.C+`, `macro.C++`: loaded, or loaded again when it changed.
  bool LoadMacro(const std::string& spec);
  bool UnloadMacro(const std::string& path);
  Macro* FindMacro(const std::string& path);
  std::string BuildLibrary(const std::string& path, int mode);
  bool LoadLibrary(const std::string& name);
  void IncludeNewClassHeaders();
  std::string FindHeader(const std::string& declFile) const;
  Long_t Fail(Int_t* error);
  // Declares `Class* name` for an object gROOT->FindObject(name) finds.
  bool DeclareObject(const std::string& name);
  void ShowDiagnostics();

  std::unique_ptr<ClangInterpreter> fInterp;
  Sinks fSinks;
  std::set<std::string> fSeenClasses;     // classes whose header is taken care of
  std::set<std::string> fIncluded;        // headers included for loaded libraries
  std::map<std::string, std::unique_ptr<Macro>> fMacros;  // loaded macros by path
  std::unique_ptr<char[]> fAltStack;      // signal stack, for stack overflows
  bool fResolving = false;                // an input runs again with objects declared
  int fFilesAttached = 0;
  int fErrors = 0;
  bool fQuit = false;
};

}  // namespace rootlite

#endif
