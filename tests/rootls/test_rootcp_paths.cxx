// rootcp as ROOT's: SOURCE:PATH with patterns, several sources, DEST:PATH, an existing DEST
// updated with new cycles (--replace, --recreate), directories with -r; every result read back
// by JSROOT (rootdump) and compared with the source as JSROOT reads it. A copy that fails leaves
// DEST byte for byte as it was.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Rootcp.h"
#include "Testing.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

int Cp(std::vector<std::string> args, std::string* err) {
  std::vector<const char*> argv = {"rootcp"};
  for (auto& a : args) argv.push_back(a.c_str());
  std::ostringstream o, e;
  int rc = rootlite::RunRootcp(static_cast<int>(argv.size()), argv.data(), o, e);
  *err = e.str();
  return rc;
}

json Dump(const std::string& file) {
  std::string out, err;
  EXPECT_EQ(testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + file + "'", &out, &err), 0) << err;
  return json::parse(out);
}

// (path, class, cycle) of every key JSROOT finds, sorted.
using Key = std::tuple<std::string, std::string, int>;
std::set<Key> Keys(const json& dump) {
  std::set<Key> keys;
  for (const auto& o : dump["objects"])
    keys.insert(Key(o["path"].get<std::string>(), o["class"].get<std::string>(), o["cycle"].get<int>()));
  return keys;
}

// The object at `path` (newest cycle) as JSROOT reads it, without what names it.
json Object(const json& dump, const std::string& path) {
  json best;
  for (const auto& o : dump["objects"])
    if (o["path"] == path && (best.is_null() || o["cycle"] > best["cycle"])) best = o;
  EXPECT_FALSE(best.is_null()) << path;
  for (const char* k : {"path", "name", "cycle"}) best.erase(k);
  return best;
}

#define SKIP_WITHOUT_READERS()                                                                   \
  do {                                                                                           \
    SKIP_WITHOUT_FIXTURES();                                                                     \
    if (testing_rl::RootdumpPath().empty()) GTEST_SKIP() << "rootdump (../shared/tools) not found"; \
  } while (0)

}  // namespace

TEST(RootcpPaths, ObjectsPatternsAndDestinations) {
  SKIP_WITHOUT_READERS();
  testing_rl::ScratchDir dir("rootcp-paths");
  const std::string hists = testing_rl::FixtureFile("uproot-histograms.root");
  const std::string nested = testing_rl::FixtureFile("uproot-nesteddirs.root");
  const json h = Dump(hists), n = Dump(nested);
  struct Case {
    std::vector<std::string> args;  // the last one is the destination, under dir
    std::set<Key> keys;
  } cases[] = {
      {{hists + ":two", "a.root"}, {{"two", "TH1F", 1}}},
      {{hists + ":t*", "a.root"}, {{"two", "TH1F", 1}, {"three", "TH1F", 1}}},
      {{hists + ":t[wx]o", "a.root:renamed"}, {{"renamed", "TH1F", 1}}},
      {{hists + ":one", hists + ":two", "a.root"}, {{"one", "TH1F", 1}, {"two", "TH1F", 1}}},
      // an object keeps its path; DEST:PATH puts it elsewhere, making the directories
      {{nested + ":one/tree", "a.root"}, {{"one", "TDirectory", 1}, {"one/tree", "TTree", 1}}},
      {{nested + ":*/two/tree", "a.root:x/y"},
       {{"x", "TDirectory", 1}, {"x/y", "TTree", 1}}},
      {{"-r", nested + ":one", "a.root"},
       {{"one", "TDirectory", 1}, {"one/tree", "TTree", 1}, {"one/two", "TDirectory", 1}, {"one/two/tree", "TTree", 1}}},
      {{"-r", nested + ":one/two", hists + ":one", "a.root:d/"}, {}},  // several objects, d not a directory: refused
  };
  for (auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.back() = dir / args.back();
    fs::remove(dir / "a.root");
    std::string err;
    int rc = Cp(args, &err);
    SCOPED_TRACE(args.front() + " -> " + args.back());
    if (c.keys.empty()) {
      EXPECT_EQ(rc, 1);
      EXPECT_NE(err.find("is not a directory"), std::string::npos) << err;
      EXPECT_FALSE(fs::exists(dir / "a.root"));
      continue;
    }
    ASSERT_EQ(rc, 0) << err;
    json got = Dump(dir / "a.root");
    EXPECT_EQ(Keys(got), c.keys);
  }
  // the contents, as JSROOT reads them, are the source's: a renamed histogram, a moved tree
  std::string err;
  fs::remove(dir / "b.root");
  ASSERT_EQ(Cp({hists + ":two", dir / "b.root:deux"}, &err), 0) << err;
  ASSERT_EQ(Cp({nested + ":one/two/tree", dir / "b.root:t"}, &err), 0) << err;
  json b = Dump(dir / "b.root");
  json two = Object(h, "two"), deux = Object(b, "deux");
  EXPECT_EQ(deux, two);
  EXPECT_EQ(Object(b, "t")["data"], Object(n, "one/two/tree")["data"]);
  EXPECT_EQ(Object(b, "t")["entries"], 100);
}

TEST(RootcpPaths, AnExistingDestinationIsUpdated) {
  SKIP_WITHOUT_READERS();
  testing_rl::ScratchDir dir("rootcp-update");
  const std::string hists = testing_rl::FixtureFile("uproot-histograms.root");
  const std::string nested = testing_rl::FixtureFile("uproot-nesteddirs.root");
  const std::string dst = dir / "dst.root";
  std::string err;
  // a whole copy first (a new destination), then objects into it: new cycles, as ROOT
  ASSERT_EQ(Cp({hists, dst}, &err), 0) << err;
  ASSERT_EQ(Cp({hists + ":one", dst}, &err), 0) << err;
  ASSERT_EQ(Cp({"-r", nested + ":three", dst + ":nested"}, &err), 0) << err;
  ASSERT_EQ(Cp({hists + ":one", dst}, &err), 0) << err;
  json d = Dump(dst);
  EXPECT_EQ(Keys(d), (std::set<Key>{{"one", "TH1F", 1},
                                    {"one", "TH1F", 2},
                                    {"one", "TH1F", 3},
                                    {"two", "TH1F", 1},
                                    {"three", "TH1F", 1},
                                    {"nested", "TDirectory", 1},
                                    {"nested/tree", "TTree", 1}}));
  const json h = Dump(hists);
  EXPECT_EQ(Object(d, "one"), Object(h, "one"));
  EXPECT_EQ(Object(d, "nested/tree")["data"], Object(Dump(nested), "three/tree")["data"]);
  // --replace: the old cycles go
  ASSERT_EQ(Cp({"--replace", hists + ":one", dst}, &err), 0) << err;
  std::set<Key> keys = Keys(Dump(dst));
  EXPECT_EQ(keys.count({"one", "TH1F", 1}), 1u);
  EXPECT_EQ(keys.count({"one", "TH1F", 2}) + keys.count({"one", "TH1F", 3}), 0u);
  EXPECT_EQ(keys.count({"two", "TH1F", 1}), 1u);
  // --recreate: only what is copied now
  ASSERT_EQ(Cp({"--recreate", hists + ":two", dst}, &err), 0) << err;
  EXPECT_EQ(Keys(Dump(dst)), (std::set<Key>{{"two", "TH1F", 1}}));
  // a whole file into an existing one: its objects added
  ASSERT_EQ(Cp({nested, dst}, &err), 0) << err;
  keys = Keys(Dump(dst));
  EXPECT_EQ(keys.count({"two", "TH1F", 1}), 1u);
  EXPECT_EQ(keys.count({"one/two/tree", "TTree", 1}), 1u);
  EXPECT_FALSE(fs::exists(dst + ".rootcp-partial-" + std::to_string(::getpid())));
}

// Refusals: status 1 (2 for usage), one line naming the problem, DEST byte for byte as it was.
TEST(RootcpPaths, RefusalsLeaveTheDestination) {
  SKIP_WITHOUT_READERS();
  testing_rl::ScratchDir dir("rootcp-refusals");
  const std::string hists = testing_rl::FixtureFile("uproot-histograms.root");
  const std::string nested = testing_rl::FixtureFile("uproot-nesteddirs.root");
  const std::string dst = dir / "dst.root";
  std::string err;
  ASSERT_EQ(Cp({hists + ":one", dst}, &err), 0) << err;
  const std::string before = testing_rl::ReadFile(dst);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{hists + ":nothing*", dst}, 1, "'" + hists + ":nothing*' matches no objects"},
      {{nested + ":one", dst}, 1, "directory " + nested + ":one not copied (-r copies directories"},
      {{hists + ":two", dst + ":one"}, 1, dst + ":one exists (a TH1F); --replace replaces it"},
      {{hists + ":t*", dst + ":new"}, 1, "several objects to copy, but " + dst + ":new is not a directory"},
      {{"-c", "101", hists + ":two", dst}, 1, "cannot change the compression of the existing file"},
      {{"--recreate", dst + ":one", dst}, 1, "cannot recreate " + dst + ": it is also a source"},
      {{dir / "missing.root:x", dst}, 1, "does not exist"},
      {{"-c", "99999999999", hists, dst}, 2, "--compress needs an integer from 0 to 509"},
      {{"--bogus", hists, dst}, 2, "unknown option --bogus"},
      {{hists}, 2, "give the sources and the destination"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(Cp(c.args, &err), c.status) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(testing_rl::ReadFile(dst), before);
  }
  // the RNTuples of a file are copied with the whole file only
  const std::string rntuple = (fs::path(testing_rl::FixturesDir()) / "rntuple" / "rntuple-uproot-uncompressed.root").string();
  if (fs::exists(rntuple)) {
    EXPECT_EQ(Cp({rntuple + ":first", dst}, &err), 1);
    EXPECT_NE(err.find("copied with whole files only"), std::string::npos) << err;
    EXPECT_EQ(testing_rl::ReadFile(dst), before);
  }
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".rootcp-"), std::string::npos) << e.path();
}
