#include "TError.h"

#include <cstdio>
#include <ostream>
#include <string>

int gErrorIgnoreLevel = kUnset;

namespace {
ErrorHandlerFunc_t gHandler = nullptr;
rootlite::ScopedDiagnostics* gCapture = nullptr;  // the innermost ScopedDiagnostics alive

const char* LevelName(int level) {
  if (level >= kFatal) return "Fatal";
  if (level >= kSysError) return "SysError";
  if (level >= kBreak) return "*** Break ***";
  if (level >= kError) return "Error";
  if (level >= kWarning) return "Warning";
  if (level >= kInfo) return "Info";
  return "Print";
}
}  // namespace

ErrorHandlerFunc_t SetErrorHandler(ErrorHandlerFunc_t handler) {
  ErrorHandlerFunc_t old = gHandler ? gHandler : DefaultErrorHandler;
  gHandler = handler;
  return old;
}

ErrorHandlerFunc_t GetErrorHandler() { return gHandler ? gHandler : DefaultErrorHandler; }

void DefaultErrorHandler(int level, bool /*abort*/, const char* location, const char* msg) {
  int ignore = gErrorIgnoreLevel == kUnset ? kInfo : gErrorIgnoreLevel;
  if (level < ignore) return;
  std::fflush(stdout);
  if (location && *location)
    std::fprintf(stderr, "%s in <%s>: %s\n", LevelName(level), location, msg);
  else
    std::fprintf(stderr, "%s: %s\n", LevelName(level), msg);
  std::fflush(stderr);
}

void ErrorHandler(int level, const char* location, const char* fmt, std::va_list ap) {
  char small[1024];
  std::va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  std::string msg;
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    msg.assign(small, n);
  } else if (n >= 0) {
    msg.resize(n + 1);
    std::vsnprintf(msg.data(), msg.size(), fmt, ap);
    msg.resize(n);
  }
  GetErrorHandler()(level, level >= kFatal, location, msg.c_str());
}

#define ROOTLITE_DIAG(name, level)                        \
  void name(const char* location, const char* fmt, ...) { \
    std::va_list ap;                                      \
    va_start(ap, fmt);                                    \
    ErrorHandler(level, location, fmt, ap);               \
    va_end(ap);                                           \
  }
ROOTLITE_DIAG(Info, kInfo)
ROOTLITE_DIAG(Warning, kWarning)
ROOTLITE_DIAG(Error, kError)
ROOTLITE_DIAG(SysError, kSysError)
#undef ROOTLITE_DIAG

namespace rootlite {

ScopedDiagnostics::ScopedDiagnostics(std::ostream* echo, std::string prefix, int echoLevel)
    : echo_(echo), prefix_(std::move(prefix)), echoLevel_(echoLevel), outer_(gCapture) {
  previous_ = SetErrorHandler(&ScopedDiagnostics::Handle);
  gCapture = this;
}

ScopedDiagnostics::~ScopedDiagnostics() {
  SetErrorHandler(previous_);
  gCapture = outer_;
}

bool ScopedDiagnostics::HasErrors() const {
  for (const Diagnostic& d : diags_)
    if (d.level >= kError) return true;
  return false;
}

std::vector<std::string> ScopedDiagnostics::Errors() const {
  std::vector<std::string> v;
  for (const Diagnostic& d : diags_)
    if (d.level >= kError) v.push_back(d.message);
  return v;
}

void ScopedDiagnostics::Handle(int level, bool, const char* location, const char* msg) {
  ScopedDiagnostics* s = gCapture;
  if (!s) return;
  s->diags_.push_back({level, location ? location : "", msg ? msg : ""});
  if (s->echo_ && level >= s->echoLevel_) *s->echo_ << s->prefix_ << ": " << (msg ? msg : "") << "\n";
}

}  // namespace rootlite
