// ROptionParser: the command line of rootlite's tools, on glibc's getopt_long.
//
//   ROptionParser p("rootls", "[-1lrt] FILE[:PATH]...", "Lists the contents of ROOT files.");
//   bool recursive = false;
//   p.Flag('r', "recursive", &recursive, "recurse into directories");
//   std::vector<std::string> args;
//   if (int status = p.Parse(argc, argv, args, std::cout, std::cerr); status >= 0) return status;
//
// Short flags combine (-rt), values attach or follow (-c1, -c 1, --compress=1, --compress 1),
// a long name may be shortened to any unique prefix, options and arguments mix, and "--" ends
// the options. Every tool answers -h/--help and --version. A mistake prints one line naming it,
// then the synopsis, and Parse returns 2. Numbers are range-checked: no overflow, no trailing
// characters, the tool's bounds with a message that gives them.
#ifndef ROOTLITE_ROPTIONPARSER_H
#define ROOTLITE_ROPTIONPARSER_H

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace rootlite {

class ROptionParser {
 public:
  // program: the name in messages; synopsis: what follows "usage: program " (one line, or
  // several separated by "\n", each then given with the program's name); description: what
  // --help prints after the synopsis.
  ROptionParser(std::string program, std::string synopsis, std::string description = "");

  // Options. shortName 0: none; longName "": none. Help texts may span lines ("\n").
  void Flag(char shortName, std::string longName, bool* target, std::string help);
  void String(char shortName, std::string longName, std::string metavar, std::string* target, std::string help);
  // May be given several times; each value is appended.
  void Strings(char shortName, std::string longName, std::string metavar, std::vector<std::string>* target,
               std::string help);
  // An integer within [lo, hi]. scientific: also written as 1e6 or 2.5e3 (a count), when exact.
  void Integer(char shortName, std::string longName, std::string metavar, long long* target, long long lo,
               long long hi, std::string help, bool scientific = false);
  // A finite real number within [lo, hi].
  void Real(char shortName, std::string longName, std::string metavar, double* target, double lo, double hi,
            std::string help);
  // Calls `handle` with the value (or null for an option without one); a non-empty result is
  // the error message ("bad value" and the like) reported as a usage error.
  void Action(char shortName, std::string longName, std::string metavar,
              std::function<std::string(const char* value)> handle, std::string help);
  // An option whose value, when there is one, is attached (-f6, --force=6, never "-f 6"), as
  // hadd's -fN; `handle` gets null when it is given alone.
  void OptionalValue(char shortName, std::string longName, std::string metavar,
                     std::function<std::string(const char* value)> handle, std::string help);
  // Options end at the first argument, as POSIX asks: the rest are arguments however they look.
  void OptionsFirst() { optionsFirst_ = true; }
  // Text printed at the end of --help (examples, notes).
  void Epilog(std::string text) { epilog_ = std::move(text); }

  // Parses argv[1..]; positional arguments go to `args` in order. Returns -1 to go on, or the
  // exit status: 0 after --help or --version (printed on `out`), 2 after a usage error (a
  // message and the synopsis on `err`).
  int Parse(int argc, const char* const* argv, std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) const;

  // "program: message" and the synopsis on `err`; returns 2, the status of a usage error.
  int UsageError(std::ostream& err, const std::string& message) const;
  void PrintSynopsis(std::ostream& out) const;
  void PrintHelp(std::ostream& out) const;
  const std::string& Program() const { return program_; }

  // rootlite's version ("1.0.0").
  static const char* Version();
  // The conversions behind Integer and Real: true with the value, or false with `error` set
  // ("needs an integer, not 'x'", "is out of range: at most 100").
  static bool ToInteger(const char* text, long long lo, long long hi, bool scientific, long long& value,
                        std::string& error);
  static bool ToReal(const char* text, double lo, double hi, double& value, std::string& error);

 private:
  struct Option {
    char shortName;
    std::string longName, metavar, help;
    std::function<std::string(const char*)> handle;
    bool optionalValue = false;
  };
  void Add(char shortName, std::string longName, std::string metavar, std::function<std::string(const char*)> handle,
           std::string help);
  std::string Spelling(const Option& o) const;

  std::string program_, synopsis_, description_, epilog_;
  bool optionsFirst_ = false;
  std::vector<Option> options_;
};

}  // namespace rootlite

#endif
