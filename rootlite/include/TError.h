// ROOT's diagnostics: "Error in <TFile::TFile>: file x.root does not exist" on stderr.
#ifndef ROOTLITE_TERROR_H
#define ROOTLITE_TERROR_H

#include <cstdarg>
#include <iosfwd>
#include <string>
#include <vector>

constexpr int kUnset = -1;
constexpr int kPrint = 0;
constexpr int kInfo = 1000;
constexpr int kWarning = 2000;
constexpr int kError = 3000;
constexpr int kBreak = 4000;
constexpr int kSysError = 5000;
constexpr int kFatal = 6000;

// Messages below this level are dropped (ROOT's gErrorIgnoreLevel).
extern int gErrorIgnoreLevel;

typedef void (*ErrorHandlerFunc_t)(int level, bool abort, const char* location, const char* msg);

// Installs a handler and returns the previous one; null restores the default,
// which writes "<Kind> in <location>: msg" to stderr.
ErrorHandlerFunc_t SetErrorHandler(ErrorHandlerFunc_t handler);
ErrorHandlerFunc_t GetErrorHandler();
void DefaultErrorHandler(int level, bool abort, const char* location, const char* msg);

void ErrorHandler(int level, const char* location, const char* fmt, std::va_list ap);
void Info(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Warning(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Error(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void SysError(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

namespace rootlite {

// While alive, takes the diagnostics instead of the handler that was installed:
// keeps every one, and writes those at `echoLevel` or above to `echo` (when given)
// as "<prefix>: <msg>". Restores the previous handler when destroyed. Nests: the
// innermost one alive gets the diagnostics.
class ScopedDiagnostics {
 public:
  struct Diagnostic {
    int level;
    std::string location;
    std::string message;
  };
  explicit ScopedDiagnostics(std::ostream* echo = nullptr, std::string prefix = "", int echoLevel = kWarning);
  ~ScopedDiagnostics();
  ScopedDiagnostics(const ScopedDiagnostics&) = delete;
  ScopedDiagnostics& operator=(const ScopedDiagnostics&) = delete;

  const std::vector<Diagnostic>& Diagnostics() const { return diags_; }
  // True once a diagnostic at kError or above came.
  bool HasErrors() const;
  // The messages of the diagnostics at kError or above.
  std::vector<std::string> Errors() const;
  void Clear() { diags_.clear(); }

 private:
  static void Handle(int level, bool abort, const char* location, const char* msg);
  std::ostream* echo_;
  std::string prefix_;
  int echoLevel_;
  ErrorHandlerFunc_t previous_;
  ScopedDiagnostics* outer_;
  std::vector<Diagnostic> diags_;
};

}  // namespace rootlite

#endif
