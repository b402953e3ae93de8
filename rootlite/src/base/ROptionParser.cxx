/*
 * Turns a command line into calls of registered handlers and prints the usage and help texts from
 * the same table. The registering methods go through Add, which appends to options_; a handler
 * returns an empty string on success, or the rest of an error sentence. Parse builds getopt_long's
 * tables from options_, runs the handlers in the order the options are met and collects what is
 * left as arguments. Targets are held as plain pointers, so they must stay alive until Parse has
 * returned.
 */
#include "ROptionParser.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>

namespace rootlite {

namespace {
// getopt_long's value for --help, --version and the options that have no short name.
constexpr int kHelp = 'h';
// Lies above the range of a char, so it cannot be mistaken for a short name, which getopt_long
// returns as its character code.
constexpr int kVersion = 256;
constexpr int kLongOnly = 257;  // + the option's index
}  // namespace

ROptionParser::ROptionParser(std::string program, std::string synopsis, std::string description)
    : program_(std::move(program)), synopsis_(std::move(synopsis)), description_(std::move(description)) {}

const char* ROptionParser::Version() { return ROOTLITE_VERSION_STRING; }

// A shortName of 0 or an empty longName leaves that form out, and an empty metavar marks an option
// without a value. The position in options_ identifies an option that has no short name and sets
// its place in the help.
void ROptionParser::Add(char shortName, std::string longName, std::string metavar,
                        std::function<std::string(const char*)> handle, std::string help) {
  options_.push_back({shortName, std::move(longName), std::move(metavar), std::move(help), std::move(handle)});
}

void ROptionParser::Flag(char shortName, std::string longName, bool* target, std::string help) {
  Add(shortName, std::move(longName), "", [target](const char*) { *target = true; return std::string(); },
      std::move(help));
}

void ROptionParser::String(char shortName, std::string longName, std::string metavar, std::string* target,
                           std::string help) {
  Add(shortName, std::move(longName), std::move(metavar), [target](const char* v) { *target = v; return std::string(); },
      std::move(help));
}

void ROptionParser::Strings(char shortName, std::string longName, std::string metavar,
                            std::vector<std::string>* target, std::string help) {
  Add(shortName, std::move(longName), std::move(metavar),
      [target](const char* v) { target->push_back(v); return std::string(); }, std::move(help));
}

void ROptionParser::Integer(char shortName, std::string longName, std::string metavar, long long* target, long long lo,
                            long long hi, std::string help, bool scientific) {
  Add(shortName, std::move(longName), std::move(metavar),
      [=](const char* v) {
        std::string error;
        long long value = 0;
        // The target is written only after the check, so a refused value leaves the default in
        // place.
        if (!ToInteger(v, lo, hi, scientific, value, error)) return error;
        *target = value;
        return std::string();
      },
      std::move(help));
}

void ROptionParser::Real(char shortName, std::string longName, std::string metavar, double* target, double lo,
                         double hi, std::string help) {
  Add(shortName, std::move(longName), std::move(metavar),
      [=](const char* v) {
        std::string error;
        double value = 0;
        if (!ToReal(v, lo, hi, value, error)) return error;
        *target = value;
        return std::string();
      },
      std::move(help));
}

// handle gets the value, or null when metavar is empty. Text it returns is printed after the
// option's name and ends the parse with a usage error.
void ROptionParser::Action(char shortName, std::string longName, std::string metavar,
                           std::function<std::string(const char*)> handle, std::string help) {
  Add(shortName, std::move(longName), std::move(metavar), std::move(handle), std::move(help));
}

// handle gets null when no value is given. getopt_long takes an optional value only when it is
// attached: with the names j and jobs, -j4 and --jobs=4 pass "4", while in "-j 4" the 4 is an
// ordinary argument.
void ROptionParser::OptionalValue(char shortName, std::string longName, std::string metavar,
                                  std::function<std::string(const char*)> handle, std::string help) {
  Add(shortName, std::move(longName), std::move(metavar), std::move(handle), std::move(help));
  options_.back().optionalValue = true;
}

namespace {

// The two extreme values stand for no limit on that side and are left out of the text: 1 to
// LLONG_MAX reads "an integer of at least 1".
std::string Bounds(long long lo, long long hi) {
  if (lo == LLONG_MIN && hi == LLONG_MAX) return "an integer";
  if (hi == LLONG_MAX) return "an integer of at least " + std::to_string(lo);
  if (lo == LLONG_MIN) return "an integer of at most " + std::to_string(hi);
  return "an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
}

// A stream keeps six significant digits, so a small bound stays readable: 1e-9 prints as 1e-09,
// where std::to_string would give 0.000000.
std::string Number(double x) {
  std::ostringstream s;
  s << x;
  return s.str();
}

}  // namespace

// strtoll reads plain digits exactly; only if it stops at a '.' or an exponent, and scientific is
// set, does strtod read the text again. "2.5e3" stops at the '.' and becomes 2500, while "2.5" is
// refused as not whole. value is set only on success.
bool ROptionParser::ToInteger(const char* text, long long lo, long long hi, bool scientific, long long& value,
                              std::string& error) {
  const std::string t = text ? text : "";
  auto fail = [&](const std::string& why) {
    error = "needs " + Bounds(lo, hi) + (scientific ? " (1e6 and the like allowed)" : "") + ", not '" + t + "'" + why;
    return false;
  };
  // strtoll would skip leading white space, so it has to be refused here.
  if (t.empty() || std::isspace(static_cast<unsigned char>(t[0]))) return fail("");
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  bool overflow = errno == ERANGE;
  if (end == t.c_str()) return fail("");
  if (*end) {
    // 1e6, 2.5e3: a count written as a real number, when it is a whole number
    if (!scientific || (*end != 'e' && *end != 'E' && *end != '.')) return fail("");
    errno = 0;
    char* dend = nullptr;
    double d = std::strtod(t.c_str(), &dend);
    if (*dend || !std::isfinite(d)) return fail("");
    if (d != std::floor(d)) return fail(" (not a whole number)");
    // As a double, 9223372036854775807.0 is 2^63, one above LLONG_MAX, hence the >= at the top;
    // -2^63 itself fits and passes. Beyond these limits the cast below would be undefined.
    if (errno == ERANGE || d >= 9223372036854775807.0 || d < -9223372036854775807.0) {
      overflow = true;
    } else {
      v = static_cast<long long>(d);
    }
  }
  if (overflow || v < lo || v > hi) return fail(overflow ? " (out of range)" : "");
  value = v;
  return true;
}

bool ROptionParser::ToReal(const char* text, double lo, double hi, double& value, std::string& error) {
  const std::string t = text ? text : "";
  auto fail = [&] {
    error = "needs a number from " + Number(lo) + " to " + Number(hi) + ", not '" + t + "'";
    return false;
  };
  if (t.empty() || std::isspace(static_cast<unsigned char>(t[0]))) return fail();
  errno = 0;
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  // The test for a finite value is needed for NaN, which would slip through both comparisons with
  // lo and hi. A character left at end refuses text such as "1.5x".
  if (end == t.c_str() || *end || !std::isfinite(d) || errno == ERANGE || d < lo || d > hi) return fail();
  value = d;
  return true;
}

// Messages use the long name where there is one, even if the short one was typed.
std::string ROptionParser::Spelling(const Option& o) const {
  return o.longName.empty() ? std::string("-") + o.shortName : "--" + o.longName;
}

// Returns -1 when the caller should go on, 0 after --help or --version and 2 after a usage error.
// args is appended to, not cleared, and only when the result is -1. Handlers that ran before an
// error have already written their targets.
int ROptionParser::Parse(int argc, const char* const* argv, std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) const {
  // ':' first: a missing value is told from an unknown option; '+' stops at the first argument
  std::string shorts = optionsFirst_ ? "+:h" : ":h";
  std::vector<option> longs;
  longs.push_back({"help", no_argument, nullptr, kHelp});
  longs.push_back({"version", no_argument, nullptr, kVersion});
  for (size_t i = 0; i < options_.size(); ++i) {
    const Option& o = options_[i];
    int has = o.optionalValue ? optional_argument : o.metavar.empty() ? no_argument : required_argument;
    if (o.shortName) {
      shorts += o.shortName;
      if (has == required_argument) shorts += ':';
      if (has == optional_argument) shorts += "::";
    }
    // Both forms of an option return its short name and so reach the same Option through byValue.
    // Without a short name the value is 257 plus the index: the option at index 3 returns 260.
    if (!o.longName.empty())
      longs.push_back({o.longName.c_str(), has, nullptr, o.shortName ? o.shortName : kLongOnly + static_cast<int>(i)});
  }
  // The zeroed entry ends the table, both for getopt_long and for the loop below that counts
  // matches.
  longs.push_back({nullptr, 0, nullptr, 0});
  auto byValue = [&](int v) -> const Option* {
    if (v >= kLongOnly && v - kLongOnly < static_cast<int>(options_.size())) return &options_[v - kLongOnly];
    for (const Option& o : options_)
      if (o.shortName && o.shortName == v) return &o;
    return nullptr;
  };

  // getopt_long permutes its vector and keeps its state in globals: it works on a copy, and
  // starts afresh (optind 0) each time.
  std::vector<std::string> storage(argv, argv + argc);
  // av points into the strings of storage, so storage must not change from here on; getopt_long
  // reorders only the pointers.
  std::vector<char*> av;
  for (auto& s : storage) av.push_back(s.data());
  av.push_back(nullptr);
  optind = 0;
  opterr = 0;
  int status = -1;
  for (;;) {
    int index = -1;
    int c = getopt_long(argc, av.data(), shorts.c_str(), longs.data(), &index);
    if (c == -1) break;
    // When a long option is refused, optind has already moved past it, so the element before
    // optind is the option as typed.
    const char* arg = optind - 1 < argc && optind >= 1 ? av[optind - 1] : "";
    if (c == kHelp) {
      PrintHelp(out);
      return 0;
    }
    if (c == kVersion) {
      out << program_ << " (rootlite) " << Version() << "\n";
      return 0;
    }
    if (c == '?' || c == ':') {
      // optopt is 0 for a long name that fits no entry or several; otherwise it holds the value of
      // the option at fault.
      const Option* known = optopt ? byValue(optopt) : nullptr;
      bool isLong = std::strncmp(arg, "--", 2) == 0;
      std::string message;
      if (c == ':') {
        message = (known ? Spelling(*known) : std::string(isLong ? arg : std::string("-") + static_cast<char>(optopt))) +
                  " needs a value";
      } else if (known && isLong) {
        message = Spelling(*known) + " takes no value";
      } else if (optopt && !isLong) {
        message = std::string("unknown option -") + static_cast<char>(optopt);
      } else {
        // Cutting at '=' leaves the name from "--name=value". If more than one entry begins with
        // it, it is an abbreviation with several meanings: beside an option "verbose", "--ver"
        // also fits "version", so matches is 2.
        std::string name = std::string(arg).substr(0, std::string(arg).find('='));
        size_t matches = 0;
        for (const option* l = longs.data(); l->name; ++l)
          if (name.size() > 2 && std::strncmp(l->name, name.c_str() + 2, name.size() - 2) == 0) ++matches;
        message = (matches > 1 ? "ambiguous option " : "unknown option ") + name;
      }
      status = UsageError(err, message);
      break;
    }
    const Option* o = byValue(c);
    if (!o) continue;
    std::string problem = o->handle(o->metavar.empty() && !o->optionalValue ? nullptr : optarg);
    if (!problem.empty()) {
      status = UsageError(err, Spelling(*o) + " " + problem);
      break;
    }
  }
  if (status >= 0) return status;
  // The arguments now stand behind the options. With '+' nothing was moved, and everything from
  // the first argument on lands here, even what looks like an option.
  for (int i = optind; i < argc; ++i) args.push_back(av[i]);
  return -1;
}

int ROptionParser::UsageError(std::ostream& err, const std::string& message) const {
  err << program_ << ": " << message << "\n";
  PrintSynopsis(err);
  err << "Try '" << program_ << " --help' for more.\n";
  return 2;
}

// Seven blanks are the width of "usage: ". For a program "tool" a continuation line gets 7 + 4
// blanks, and its own leading space puts it under the first word after the name. Other lines
// repeat the program name as a further form of the call.
void ROptionParser::PrintSynopsis(std::ostream& out) const {
  std::istringstream lines(synopsis_);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    // a line that begins with a space continues the one before
    if (!first && !line.empty() && line[0] == ' ')
      out << "       " << std::string(program_.size(), ' ') << line << "\n";
    else
      out << (first ? "usage: " : "       ") << program_ << (line.empty() ? "" : " ") << line << "\n";
    first = false;
  }
  // An empty synopsis_ yields no line in the loop, so the name is printed alone.
  if (first) out << "usage: " << program_ << "\n";
}

void ROptionParser::PrintHelp(std::ostream& out) const {
  PrintSynopsis(out);
  if (!description_.empty()) out << "\n" << description_ << (description_.back() == '\n' ? "" : "\n");
  struct Row {
    std::string left, help;
  };
  std::vector<Row> rows;
  rows.push_back({"-h, --help", "show this help and exit"});
  rows.push_back({"    --version", "show the version and exit"});
  for (const Option& o : options_) {
    // Four blanks in all replace "-x, " when there is no short name, so the long names line up.
    std::string left = o.shortName ? std::string("-") + o.shortName : "  ";
    if (!o.longName.empty()) left += (o.shortName ? ", --" : "  --") + o.longName;
    if (o.optionalValue) left += o.longName.empty() ? "[" + o.metavar + "]" : "[=" + o.metavar + "]";
    else if (!o.metavar.empty()) left += (o.longName.empty() ? " " : "=") + o.metavar;
    rows.push_back({left, o.help});
  }
  size_t width = 0;
  for (const Row& r : rows) width = std::max(width, r.left.size());
  // The cap keeps one very long option from pushing all help texts to the right; a row wider than
  // this starts its help on the next line.
  width = std::min<size_t>(width, 30);
  out << "\noptions:\n";
  for (const Row& r : rows) {
    std::istringstream help(r.help);
    std::string line;
    bool first = true;
    out << "  " << r.left;
    if (r.left.size() > width) {
      out << "\n";
      first = false;
    }
    while (std::getline(help, line)) {
      // Both branches put the text at column width + 4. With width 30, "-o, --output=FILE" has 17
      // characters and gets 15 blanks: 2 + 17 + 15 = 34.
      if (first) out << std::string(width - r.left.size() + 2, ' ') << line << "\n";
      else out << std::string(width + 4, ' ') << line << "\n";
      first = false;
    }
    if (first) out << "\n";
  }
  if (!epilog_.empty()) out << "\n" << epilog_ << (epilog_.back() == '\n' ? "" : "\n");
}

}  // namespace rootlite
