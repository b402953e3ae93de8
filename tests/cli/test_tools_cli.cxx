// The tools' command lines, as their users type them: each run in an empty folder, which a run
// that stops at its arguments leaves empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ROptionParser.h"
#include "Testing.h"

namespace fs = std::filesystem;

namespace {

struct Tool {
  const char* name;  // as the tool names itself
  const char* path;  // null where it is not built
};

const std::vector<Tool>& Tools() {
  static const std::vector<Tool> tools = {
#ifdef ROOTLS_BIN
      {"rootls", ROOTLS_BIN},
#endif
#ifdef ROOTCP_BIN
      {"rootcp", ROOTCP_BIN},
#endif
#ifdef BEAMJOIN_MKRUN_BIN
      {"beamjoin-mkrun", BEAMJOIN_MKRUN_BIN},
#endif
#ifdef BEAMJOIN_SUMMARY_BIN
      {"beamjoin-summary", BEAMJOIN_SUMMARY_BIN},
#endif
#ifdef ROOTLITE_DICTGEN_BIN
      {"rootlite-dictgen", ROOTLITE_DICTGEN_BIN},
#endif
#ifdef ROOTLITE_PROMPT_BIN
      {"rootlite", ROOTLITE_PROMPT_BIN},
#endif
#ifdef ROOTLITE_BROWSE_BIN
      {"rootlite-browse", ROOTLITE_BROWSE_BIN},
#endif
  };
  return tools;
}

struct Result {
  int status;
  std::string out, err;
};

Result RunTool(const std::string& dir, const std::string& tool, const std::string& args) {
  Result r;
  r.status = testing_rl::RunCommand("cd '" + dir + "' && '" + tool + "' " + args + " < /dev/null", &r.out, &r.err);
  return r;
}

size_t Entries(const std::string& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

// Every tool: --help and -h (status 0, the usage on stdout), --version, an unknown option and
// (but for the prompt, which then reads its input) no arguments at all: status 2, the usage on
// stderr, nothing written.
TEST(ToolsCli, HelpVersionAndUsageErrors) {
  testing_rl::ScratchDir dir("tools-cli");
  for (const Tool& t : Tools()) {
    SCOPED_TRACE(t.name);
    const std::string usage = std::string("usage: ") + t.name + " ";
    for (const char* help : {"--help", "-h"}) {
      Result r = RunTool(dir.path(), t.path, help);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
      EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
    }
    Result v = RunTool(dir.path(), t.path, "--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string(t.name) + " (rootlite) " + rootlite::ROptionParser::Version() + "\n");
    for (const char* bad : {"--no-such-option", "-Z", "--help=yes"}) {
      Result r = RunTool(dir.path(), t.path, bad);
      EXPECT_EQ(r.status, 2) << bad << ": " << r.err;
      EXPECT_NE(r.err.find(usage), std::string::npos) << bad << ": " << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
    }
    if (std::string(t.name) != "rootlite") {
      Result r = RunTool(dir.path(), t.path, "");
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_EQ(r.err.rfind(std::string(t.name) + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(usage), std::string::npos) << r.err;
    }
    EXPECT_EQ(Entries(dir.path()), 0u) << "a usage error wrote into the folder";
  }
}

// Numbers that cannot be meant, or that a run could not finish with, are refused before
// anything is written: status 2 and one line naming the option and its bounds.
TEST(ToolsCli, NumbersAreRangeChecked) {
  testing_rl::ScratchDir dir("tools-cli-numbers");
  struct Case {
    const char* tool;
    std::string args, message;
  } cases[] = {
      {"beamjoin-mkrun", "--dir run --triggers 99999999999999999999",
       "beamjoin-mkrun: --triggers needs an integer from 0 to 1000000000"},
      {"beamjoin-mkrun", "--dir run --triggers 2000000000", "--triggers needs an integer from 0 to 1000000000"},
      {"beamjoin-mkrun", "--dir run --triggers 1e10", "--triggers needs an integer from 0 to 1000000000"},
      {"beamjoin-mkrun", "--dir run --triggers 12x", "not '12x'"},
      {"beamjoin-mkrun", "--dir run --seed -1", "--seed needs an integer from 0 to 18446744073709551615"},
      {"beamjoin-mkrun", "--dir run --seed 18446744073709551616", "--seed needs an integer"},
      {"beamjoin-mkrun", "--dir run --spacing 0", "--spacing needs an integer from 1 to"},
      {"beamjoin-mkrun", "--dir run --dead-channels 513", "--dead-channels needs an integer from 0 to 512"},
      {"beamjoin-mkrun", "--dir run --track-rate inf", "--track-rate needs a number from 0 to 1000"},
      {"beamjoin-mkrun", "--dir run --drift 1e7", "--drift needs a number from -1e+06 to 1e+06"},
      {"beamjoin-mkrun", "--dir run --compression 9999", "--compression needs an integer from 0 to 509"},
      {"beamjoin-mkrun", "--dir run --triggers 1e7 --spacing 1e9", "exceeds the telescope's clock"},
      {"beamjoin-mkrun", "--dir run extra", "unexpected argument extra"},
      {"rootlite-browse", "--port 65536 x.root", "--port needs an integer from 0 to 65535"},
      {"rootlite-browse", "--timeout -1 x.root", "--timeout needs a number from 0 to"},
      {"rootls", "--json x.root --entries 1e30", "--entries needs an integer of at least 0"},
      {"beamjoin-summary", "--report", "--report needs a value"},
      {"beamjoin-summary", "out.root -i dut.root", "-i, -t and --strict go with --report"},
      {"beamjoin-summary", "--report d out.root -i dut.root", "-i with -t"},
      {"rootlite-dictgen", "a.h", "give the output (-o OUT.cxx)"},
  };
  for (auto& c : cases) {
    const Tool* tool = nullptr;
    for (const Tool& t : Tools())
      if (std::string(t.name) == c.tool) tool = &t;
    if (!tool) continue;
    Result r = RunTool(dir.path(), tool->path, c.args);
    EXPECT_EQ(r.status, 2) << c.tool << " " << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.tool << " " << c.args << ": " << r.err;
    EXPECT_EQ(Entries(dir.path()), 0u) << c.tool << " " << c.args << " wrote into the folder";
  }
}

// Counts in scientific notation, values attached with '=': a small run is written.
TEST(ToolsCli, MkrunTakesCountsAsWritten) {
  bool built = false;
  for (const Tool& t : Tools())
    if (std::string(t.name) == "beamjoin-mkrun") {
      built = true;
      testing_rl::ScratchDir dir("tools-cli-mkrun");
      Result r = RunTool(dir.path(), t.path, "--dir=run --triggers=2e2 --noise-entries 1e2 --seed=18446744073709551615");
      ASSERT_EQ(r.status, 0) << r.err;
      for (const char* f : {"dut.root", "tp3.root", "noise.root", "truth.txt"})
        EXPECT_TRUE(fs::exists(dir / (std::string("run/") + f))) << f;
      EXPECT_NE(testing_rl::ReadFile(dir / "run/truth.txt").find("200"), std::string::npos);
    }
  if (!built) GTEST_SKIP() << "beamjoin-mkrun is not built";
}
