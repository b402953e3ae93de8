#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "JsonSubset.h"
#include "ROptionParser.h"
#include "TFile.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TH1D.h"
#include "TTree.h"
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
  // "root" and then bytes of another format
  testing_rl::WriteFile(dir / "rootish.root", "rootXYZ this starts like a ROOT file but is only text, long enough "
                                              "for a header: 0123456789012345678901234567890123456789");
  const std::string simple = testing_rl::FixtureFile("uproot-simple.root");
  const std::string nested = testing_rl::FixtureFile("uproot-nesteddirs.root");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{dir / "missing.root"}, 1, "does not exist"},
      {{dir / "text.root"}, 1, "not a ROOT file"},
      {{dir / "rootish.root"}, 1, "not a ROOT file"},
      {{"--json", dir / "missing.root"}, 1, "does not exist"},
      {{"--json", simple, "--path", "nothere"}, 1, "no object nothere"},
      {{simple + ":nodir"}, 1, "'" + simple + ":nodir' matches no objects"},
      {{nested + ":one/x*"}, 1, "'" + nested + ":one/x*' matches no objects"},
      {{nested + ":nope/tree"}, 1, "'" + nested + ":nope' matches no objects"},
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{"-rz", simple}, 2, "unknown option -z"},
      {{"--long=1", simple}, 2, "--longListing takes no value"},
      {{"--json", simple, "--entries"}, 2, "--entries needs a value"},
      {{"--json", simple, "--entries", "99999999999999999999"}, 2, "out of range"},
      {{"--json", simple, "--entries=-1"}, 2, "--entries needs an integer of at least 0"},
      {{"--json", simple, nested}, 2, "--json takes one file"},
      {{}, 2, "give a file"},
  };
  for (auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunLs(c.args, &out, &err), c.status) << c.message;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// The listings as ROOT's rootls prints them, the expected text written from its format:
// names in columns, -1, -l (class, date, name;cycle, title), -r, patterns and object paths.
TEST(Rootls, ListingsAsRoot) {
  SKIP_WITHOUT_FIXTURES();
  const std::string nested = testing_rl::FixtureFile("uproot-nesteddirs.root");
  const std::string hists = testing_rl::FixtureFile("uproot-histograms.root");
  const std::string simple = testing_rl::FixtureFile("uproot-simple.root");
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      // columns: names two spaces apart, none after the last
      {{hists}, "one  three  two\n"},
      {{"-1", hists}, "one\nthree\ntwo\n"},
      {{"--oneColumn", hists}, "one\nthree\ntwo\n"},
      {{nested}, "one  three\n"},
      // -r: a directory's contents, indented, after it
      {{"-r", nested}, "one\n  tree\n  two\n    tree\nthree\n  tree\n"},
      {{"-r1", nested}, "one\n  tree\n  two\n    tree\nthree\n  tree\n"},
      // -l: class padded to the longest + 2, "Mon DD HH:MM YYYY ", name;cycle padded to the
      // longest name + 2, then the title in quotes
      {{"-l", hists},
       "TH1F  Sep 25 22:03 2017 one;1   \"numero uno\"\n"
       "TH1F  Sep 25 22:05 2017 three;1 \"numero tres\"\n"
       "TH1F  Sep 25 22:04 2017 two;1   \"numero dos\"\n"},
      {{"-lr", nested},
       "TDirectory  Sep 18 14:09 2017 one;1   \"one\"\n"
       "  TTree       Sep 18 14:10 2017 tree;1 \"fake data\"\n"
       "  TDirectory  Sep 18 14:10 2017 two;1  \"two\"\n"
       "    TTree     Sep 18 14:11 2017 tree;1 \"my tree title\"\n"
       "TDirectory  Sep 18 14:10 2017 three;1 \"three\"\n"
       "  TTree     Sep 18 14:11 2017 tree;1 \"my tree title\"\n"},
      // an object path, a directory path, patterns at every level
      {{hists + ":two"}, "two\n"},
      {{hists + ":t*"}, "three  two\n"},
      {{"-l", hists + ":t?o"}, "TH1F  Sep 25 22:04 2017 two;1 \"numero dos\"\n"},
      {{hists + ":two;1"}, "two\n"},
      {{nested + ":one"}, "tree  two\n"},
      {{nested + ":/one/two"}, "tree\n"},
      {{nested + ":*/tree"}, "tree  tree\n"},
      {{nested + ":one/t*"}, "tree\none/two :\n  tree\n"},
      {{nested + ":*"}, "one :\n  tree  two\nthree :\n  tree\n"},
      // several files: sorted, each under its name
      {{simple, hists}, hists + " :\n  one  three  two\n" + simple + " :\n  tree\n"},
  };
  for (auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunLs(c.args, &out, &err), 0) << c.args.back() << ": " << err;
    EXPECT_EQ(out, c.expected) << c.args.front() << " " << c.args.back();
  }
}

// -t: the long listing, each tree followed by its branches (name, "title", total bytes, in
// columns of the longest + 2 and + 4) and its clusters.
TEST(Rootls, TreeListingAsRoot) {
  SKIP_WITHOUT_FIXTURES();
  std::string out, err;
  ASSERT_EQ(RunLs({"-t", testing_rl::FixtureFile("uproot-simple.root")}, &out, &err), 0) << err;
  EXPECT_EQ(out,
            "TTree  Feb 08 11:00 2016 tree;1 \"fake data\"\n"
            "  one    \"one/I\"    86\n"
            "  two    \"two/F\"    86\n"
            "  three  \"three/C\"  116\n"
            "  Cluster INCLUSIVE ranges:\n"
            "   - # 0: [0, 3]\n"
            "  The total number of clusters is 1\n");
  // the branches' bytes add up to the tree's, as the file records them
  std::unique_ptr<TFile> f(TFile::Open(testing_rl::FixtureFile("uproot-simple.root").c_str()));
  TTree* t = nullptr;
  f->GetObject("tree", t);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetTotBytes(), 86 + 86 + 116);
}

// A file written with a known date and cycles, as ROOT's own example of rootls -l
// (hsimple.root): class, date, name;cycle and title, backup cycles marked as ROOT marks them;
// the clusters of a tree flushed every 1000 entries.
TEST(Rootls, LongListingOfAWrittenFile) {
  testing_rl::ScratchDir dir("rootls-written");
  const std::string name = dir / "hsimple.root";
  ::setenv("SOURCE_DATE_EPOCH", "1530403140", 1);  // 2018-06-30 23:59:00
  {
    TFile f(name.c_str(), "RECREATE");
    auto* hpx = new TH1F("hpx", "This is the px distribution", 10, -4, 4);
    auto* hpz = new TH1D("hpz", "This is the pz distribution", 10, 0, 8);
    auto* hpxpy = new TH2F("hpxpy", "py vs px", 4, -4, 4, 4, -4, 4);
    auto* t = new TTree("ntuple", "Demo ntuple");
    Float_t px = 0, py = 0;
    t->Branch("px", &px, "px/F");
    t->Branch("py", &py, "py/F");
    t->SetAutoFlush(1000);
    for (int i = 0; i < 2500; ++i) {
      px = static_cast<Float_t>(i);
      py = -px;
      t->Fill();
    }
    hpx->Write();
    hpx->Write();  // a second cycle
    hpxpy->Write();
    hpz->Write();
    t->Write();
    f.Close();
  }
  ::unsetenv("SOURCE_DATE_EPOCH");
  std::string out, err;
  ASSERT_EQ(RunLs({"-l", name}, &out, &err), 0) << err;
  EXPECT_EQ(out,
            "TH1F   Jun 30 23:59 2018 hpx;2    \"This is the px distribution\" [current cycle]\n"
            "TH1F   Jun 30 23:59 2018 hpx;1    \"This is the px distribution\" [backup cycle]\n"
            "TH2F   Jun 30 23:59 2018 hpxpy;1  \"py vs px\"\n"
            "TH1D   Jun 30 23:59 2018 hpz;1    \"This is the pz distribution\"\n"
            "TTree  Jun 30 23:59 2018 ntuple;1 \"Demo ntuple\"\n");
  ASSERT_EQ(RunLs({name}, &out, &err), 0) << err;
  EXPECT_EQ(out, "hpx  hpxpy  hpz  ntuple\n");
  ASSERT_EQ(RunLs({"-c", name}, &out, &err), 0) << err;
  EXPECT_EQ(out, "hpx;2  hpx;1  hpxpy;1  hpz;1  ntuple;1\n");
  ASSERT_EQ(RunLs({"-l", name + ":hpx;1"}, &out, &err), 0) << err;
  EXPECT_EQ(out, "TH1F  Jun 30 23:59 2018 hpx;1 \"This is the px distribution\"\n");
  ASSERT_EQ(RunLs({"-t", name + ":ntuple"}, &out, &err), 0) << err;
  EXPECT_EQ(out.rfind("TTree  Jun 30 23:59 2018 ntuple;1 \"Demo ntuple\"\n  px  \"px/F\"  ", 0), 0u) << out;
  EXPECT_NE(out.find("\n  py  \"py/F\"  "), std::string::npos) << out;
  EXPECT_NE(out.find("  Cluster INCLUSIVE ranges:\n"
                     "   - # 0: [0, 999]\n"
                     "   - # 1: [1000, 1999]\n"
                     "   - # 2: [2000, 2499]\n"
                     "  The total number of clusters is 3\n"),
            std::string::npos)
      << out;
}

TEST(Rootls, HelpAndVersion) {
  std::string out, err;
  EXPECT_EQ(RunLs({"--version"}, &out, &err), 0);
  EXPECT_EQ(out, std::string("rootls (rootlite) ") + rootlite::ROptionParser::Version() + "\n");
  EXPECT_EQ(RunLs({"-h"}, &out, &err), 0);
  EXPECT_EQ(out.rfind("usage: rootls ", 0), 0u) << out;
  for (const char* flag : {"--oneColumn", "--longListing", "--treeListing", "--recursiveListing", "--json"})
    EXPECT_NE(out.find(flag), std::string::npos) << flag;
}

TEST(Rootls, JsonOfAnObject) {
  SKIP_WITHOUT_FIXTURES();
  std::string out;
  ASSERT_EQ(RunLs({"--json", testing_rl::FixtureFile("uproot-nesteddirs.root"), "--path", "one/two/tree", "--entries", "2"},
                &out),
            0);
  json j = json::parse(out);
  ASSERT_EQ(j["objects"].size(), 1u);
  EXPECT_EQ(j["objects"][0]["path"], "one/two/tree");
  EXPECT_EQ(j["objects"][0]["entries"], 100);
  EXPECT_EQ(j["objects"][0]["data"]["Int32"].size(), 2u);
  // FILE:PATH and --entries=N say the same
  std::string same;
  ASSERT_EQ(RunLs({"--json", "--entries=2", testing_rl::FixtureFile("uproot-nesteddirs.root") + ":one/two/tree"}, &same), 0);
  EXPECT_EQ(same, out);
}
