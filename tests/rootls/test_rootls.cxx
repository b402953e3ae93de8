/*
 * Runs the rootls command in-process and checks its exit status, standard output and error text.
 * The parameterized suite compares the JSON listing of each fixture file with a stored dump whose
 * name comes from the file's stem, while the plain tests cover bad arguments, recursive and tree
 * listings, and path and entry limits. Both go through one helper that builds argv and captures
 * the two streams.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "JsonSubset.h"
#include "Rootls.h"
#include "Testing.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

int RunLs(std::vector<std::string> args, std::string* out, std::string* err = nullptr) {
  // The pointers borrow from args, which is taken by value and so outlives the call. The program
  // name fills argv[0], so an empty args still gives argc 1.
  std::vector<const char*> argv = {"rootls"};
  for (auto& a : args) argv.push_back(a.c_str());
  std::ostringstream o, e;
  int rc = rootlite::RunRootls(static_cast<int>(argv.size()), argv.data(), o, e);
  if (out) *out = o.str();
  if (err) *err = e.str();
  return rc;
}

}  // namespace

class RootlsFixture : public ::testing::TestWithParam<std::string> {};

// rootls --json shows each real file as the independent readers do.
TEST_P(RootlsFixture, JsonMatchesIndependentReaders) {
  SKIP_WITHOUT_FIXTURES();
  std::string root = GetParam();
  std::string name = fs::path(root).stem().string();
  fs::path expected = fs::path(testing_rl::FixturesDir()) / "expected" / (name + ".json");
  // A fixture without a dump fails here, before the tool is run.
  ASSERT_TRUE(fs::exists(expected)) << expected;
  std::string out, err;
  int rc = RunLs({"--json", root}, &out, &err);
  EXPECT_EQ(rc, 0) << err;
  json got = json::parse(out);
  json want = json::parse(testing_rl::ReadFile(expected.string()));
  testing_rl::ExpectJsonSubset(want, got, name);
}

static std::vector<std::string> FixtureList() {
  auto v = testing_rl::FixtureRootFiles();
  // The placeholder keeps one instance registered when no fixtures are found; its test body starts
  // with the skip check.
  if (v.empty()) v.push_back("(no fixtures)");
  return v;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RootlsFixture, ::testing::ValuesIn(FixtureList()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           // gtest names allow only letters, digits and underscores and must be
                           // unique: uproot-simple.root becomes uproot_simple, so stems differing
                           // only in punctuation would clash.
                           std::string n = fs::path(i.param).stem().string();
                           for (auto& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(Rootls, BadInputsGiveMessageAndStatus) {
  SKIP_WITHOUT_FIXTURES();
  testing_rl::ScratchDir dir("rootls");
  testing_rl::WriteFile(dir / "text.root", "this is not a ROOT file at all, just text");
  // Status 1 means the file or object could not be used, 2 that the command line itself was wrong.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{dir / "missing.root"}, 1, "does not exist"},
      {{dir / "text.root"}, 1, "not a ROOT file"},
      {{"--json", dir / "missing.root"}, 1, "does not exist"},
      {{"--json", testing_rl::FixtureFile("uproot-simple.root"), "--path", "nothere"}, 1, "no object nothere"},
      {{testing_rl::FixtureFile("uproot-simple.root") + ":nodir"}, 1, "no directory nodir"},
      {{"--bogus"}, 2, "unknown option"},
      {{}, 2, "give one file"},
  };
  for (auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunLs(c.args, &out, &err), c.status) << c.message;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(Rootls, ListsKeysRecursivelyAndTrees) {
  SKIP_WITHOUT_FIXTURES();
  std::string out;
  ASSERT_EQ(RunLs({"-r", testing_rl::FixtureFile("uproot-nesteddirs.root")}, &out), 0);
  EXPECT_NE(out.find("TDirectory  one;1"), std::string::npos) << out;
  // The four leading spaces check the indentation of a tree two directories down.
  EXPECT_NE(out.find("    TTree  tree;1"), std::string::npos) << out;  // one/two/tree
  ASSERT_EQ(RunLs({"-t", testing_rl::FixtureFile("uproot-simple.root")}, &out), 0);
  EXPECT_NE(out.find("4 entries"), std::string::npos) << out;
  EXPECT_NE(out.find("three  three (Char_t)"), std::string::npos) << out;
  ASSERT_EQ(RunLs({"--json", testing_rl::FixtureFile("uproot-nesteddirs.root"), "--path", "one/two/tree", "--entries", "2"},
                &out),
            0);
  json j = json::parse(out);
  // Must stop the test on failure, since the lines below index element 0.
  ASSERT_EQ(j["objects"].size(), 1u);
  EXPECT_EQ(j["objects"][0]["path"], "one/two/tree");
  // The entry limit cuts the data to 2 values but leaves the reported total at 100.
  EXPECT_EQ(j["objects"][0]["entries"], 100);
  EXPECT_EQ(j["objects"][0]["data"]["Int32"].size(), 2u);
}
