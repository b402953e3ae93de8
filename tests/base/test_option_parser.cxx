// ROptionParser: getopt_long's conventions, ranges of numbers, and the statuses tools end with.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "ROptionParser.h"

namespace {

struct Parsed {
  int status;
  std::string out, err;
  bool r = false, t = false;
  std::string c;
  long long n = -7;
  double x = -7;
  std::vector<std::string> args;
};

Parsed Parse(std::vector<std::string> argv) {
  Parsed p;
  rootlite::ROptionParser parser("tool", "[-rt] [-c SETTING] [--count N] [--ratio X] FILE...");
  parser.Flag('r', "recursive", &p.r, "recurse");
  parser.Flag('t', "tree", &p.t, "trees");
  parser.String('c', "compress", "SETTING", &p.c, "compression");
  parser.Integer(0, "count", "N", &p.n, 0, 1000000000, "a count", true);
  parser.Real(0, "ratio", "X", &p.x, 0, 1, "a ratio");
  parser.Flag(0, "recreate", &p.r, "makes --re ambiguous");
  argv.insert(argv.begin(), "tool");
  std::vector<const char*> av;
  for (auto& a : argv) av.push_back(a.c_str());
  std::ostringstream out, err;
  p.status = parser.Parse(static_cast<int>(av.size()), av.data(), p.args, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

}  // namespace

TEST(OptionParser, ConventionsOfGetoptLong) {
  auto p = Parse({"-rt", "a.root", "-c101", "b.root"});
  EXPECT_EQ(p.status, -1) << p.err;
  EXPECT_TRUE(p.r && p.t);
  EXPECT_EQ(p.c, "101");
  EXPECT_EQ(p.args, (std::vector<std::string>{"a.root", "b.root"}));

  for (auto argv : std::vector<std::vector<std::string>>{{"--compress=505", "f"}, {"--compress", "505", "f"},
                                                         {"-c", "505", "f"}, {"--comp=505", "f"}}) {
    p = Parse(argv);
    EXPECT_EQ(p.status, -1) << argv[0] << ": " << p.err;
    EXPECT_EQ(p.c, "505") << argv[0];
  }
  // "--" ends the options: what follows is an argument even with a dash
  p = Parse({"--", "-r", "--count=3"});
  EXPECT_EQ(p.status, -1);
  EXPECT_FALSE(p.r);
  EXPECT_EQ(p.args, (std::vector<std::string>{"-r", "--count=3"}));
  // a value may begin with a dash
  p = Parse({"-c", "-1", "f"});
  EXPECT_EQ(p.c, "-1");
}

TEST(OptionParser, MistakesAreUsageErrors) {
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  } cases[] = {
      {{"-x"}, "tool: unknown option -x\n"},
      {{"-rx"}, "tool: unknown option -x\n"},
      {{"--bogus"}, "tool: unknown option --bogus\n"},
      {{"--bogus=3"}, "tool: unknown option --bogus\n"},
      {{"--re"}, "tool: ambiguous option --re\n"},
      {{"-c"}, "tool: --compress needs a value\n"},
      {{"--compress"}, "tool: --compress needs a value\n"},
      {{"--tree=yes"}, "tool: --tree takes no value\n"},
      {{"--count", "12abc"}, "tool: --count needs an integer from 0 to 1000000000 (1e6 and the like allowed), not '12abc'\n"},
      {{"--count=99999999999999999999"}, "not '99999999999999999999' (out of range)\n"},
      {{"--count=1e300"}, "not '1e300' (out of range)\n"},
      {{"--count=2.5"}, "not '2.5' (not a whole number)\n"},
      {{"--count=-1"}, "from 0 to 1000000000"},
      {{"--count=1000000001"}, "from 0 to 1000000000"},
      {{"--count="}, "not ''"},
      {{"--count= 5"}, "not ' 5'"},
      {{"--ratio=nan"}, "tool: --ratio needs a number from 0 to 1, not 'nan'\n"},
      {{"--ratio=1.5"}, "tool: --ratio needs a number from 0 to 1, not '1.5'\n"},
      {{"--ratio=1e999"}, "not '1e999'"},
  };
  for (auto& c : cases) {
    auto p = Parse(c.argv);
    EXPECT_EQ(p.status, 2) << c.argv[0];
    EXPECT_NE(p.err.find(c.message), std::string::npos) << c.argv[0] << ": " << p.err;
    EXPECT_NE(p.err.find("usage: tool [-rt]"), std::string::npos) << p.err;
    EXPECT_TRUE(p.out.empty());
  }
}

TEST(OptionParser, NumbersWithinRange) {
  struct Case {
    std::string text;
    long long value;
  } cases[] = {{"0", 0}, {"1000000000", 1000000000}, {"1e6", 1000000}, {"2.5e3", 2500}, {"1E9", 1000000000},
               {"+42", 42}, {"007", 7}};
  for (auto& c : cases) {
    auto p = Parse({"--count=" + c.text});
    EXPECT_EQ(p.status, -1) << c.text << ": " << p.err;
    EXPECT_EQ(p.n, c.value) << c.text;
  }
  long long v = 0;
  std::string error;
  EXPECT_TRUE(rootlite::ROptionParser::ToInteger("-9223372036854775808", LLONG_MIN, LLONG_MAX, false, v, error));
  EXPECT_EQ(v, LLONG_MIN);
  EXPECT_FALSE(rootlite::ROptionParser::ToInteger("9223372036854775808", LLONG_MIN, LLONG_MAX, false, v, error));
  EXPECT_FALSE(rootlite::ROptionParser::ToInteger("1e6", 0, LLONG_MAX, false, v, error));  // not a count
  EXPECT_FALSE(rootlite::ROptionParser::ToInteger("9.3e18", 0, LLONG_MAX, true, v, error));
  auto p = Parse({"--ratio=0.25"});
  EXPECT_EQ(p.x, 0.25);
}

TEST(OptionParser, HelpAndVersion) {
  auto p = Parse({"--help"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out.rfind("usage: tool [-rt] [-c SETTING]", 0), 0u) << p.out;
  EXPECT_NE(p.out.find("  -c, --compress=SETTING  compression\n"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("      --count=N           a count\n"), std::string::npos) << p.out;
  p = Parse({"-rh"});
  EXPECT_EQ(p.status, 0);
  p = Parse({"--version"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, std::string("tool (rootlite) ") + rootlite::ROptionParser::Version() + "\n");
  EXPECT_TRUE(p.err.empty());
}

// An optional value is attached or absent, never the next word (hadd's -f, -f6, --force=6);
// with options first, the first argument ends the options.
TEST(OptionParser, OptionalValuesAndOptionsFirst) {
  struct Case {
    std::vector<std::string> argv;
    bool optionsFirst;
    std::vector<std::string> seen, args;
  } cases[] = {
      {{"-f", "t", "s"}, false, {"(none)"}, {"t", "s"}},
      {{"-f6", "t"}, false, {"6"}, {"t"}},
      {{"--force=k", "t"}, false, {"k"}, {"t"}},
      {{"-f", "6", "t"}, false, {"(none)"}, {"6", "t"}},
      {{"t", "-f"}, false, {"(none)"}, {"t"}},
      {{"t", "-f"}, true, {}, {"t", "-f"}},
      {{"-f", "-f2", "t", "-f3"}, true, {"(none)", "2"}, {"t", "-f3"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen, args;
    rootlite::ROptionParser parser("tool", "[-f[N]] TARGET...");
    parser.OptionalValue('f', "force", "N", [&seen](const char* v) {
      seen.push_back(v ? v : "(none)");
      return std::string();
    }, "force");
    if (c.optionsFirst) parser.OptionsFirst();
    std::vector<std::string> argv = c.argv;
    argv.insert(argv.begin(), "tool");
    std::vector<const char*> av;
    for (auto& a : argv) av.push_back(a.c_str());
    std::ostringstream out, err;
    EXPECT_EQ(parser.Parse(static_cast<int>(av.size()), av.data(), args, out, err), -1) << err.str();
    EXPECT_EQ(seen, c.seen) << c.argv[0];
    EXPECT_EQ(args, c.args) << c.argv[0];
  }
}
