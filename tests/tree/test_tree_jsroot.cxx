// Files written by rootlite, read by the independent reader (JSROOT): rootcp
// copies of every fixture, and trees written at every compression setting.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Rootcp.h"
#include "Rootls.h"
#include "TFile.h"
#include "TBranch.h"
#include "TTree.h"
#include "Testing.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// rootdump's view of a file; fails the test when it complains.
json Rootdump(const std::string& file) {
  std::string out, err;
  int rc = testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + file + "'", &out, &err);
  EXPECT_EQ(rc, 0) << file << "\n" << err << out.substr(0, 2000);
  return out.empty() ? json() : json::parse(out);
}

json Rootls(const std::string& file) {
  std::vector<const char*> argv = {"rootls", "--json", file.c_str()};
  std::ostringstream out, err;
  EXPECT_EQ(rootlite::RunRootls(3, argv.data(), out, err), 0) << err.str();
  return json::parse(out.str());
}

#define SKIP_WITHOUT_ROOTDUMP()                                                               \
  do {                                                                                         \
    SKIP_WITHOUT_FIXTURES();                                                                   \
    if (testing_rl::RootdumpPath().empty()) GTEST_SKIP() << "rootdump (../shared/tools) not found"; \
  } while (0)

}  // namespace

TEST(Rootcp, CopiesOfEveryFixtureReadTheSame) {
  SKIP_WITHOUT_ROOTDUMP();
  testing_rl::ScratchDir dir("rootcp");
  for (const auto& src : testing_rl::FixtureRootFiles()) {
    std::string dst = dir / fs::path(src).filename().string();
    std::vector<const char*> argv = {"rootcp", src.c_str(), dst.c_str()};
    std::ostringstream out, err;
    ASSERT_EQ(rootlite::RunRootcp(3, argv.data(), out, err), 0) << src << ": " << err.str();
    json a = Rootdump(src), b = Rootdump(dst);
    ASSERT_EQ(a["objects"].size(), b["objects"].size()) << src;
    for (size_t i = 0; i < a["objects"].size(); ++i) {
      const json &x = a["objects"][i], &y = b["objects"][i];
      for (const char* k : {"path", "class", "entries", "branches", "data", "contents", "sumw2", "stats", "xaxis", "yaxis"})
        EXPECT_EQ(x.value(k, json()), y.value(k, json())) << src << " " << x["path"] << " field " << k;
    }
  }
}

TEST(Rootcp, RefusesBadArgumentsAndDamagedSources) {
  SKIP_WITHOUT_FIXTURES();
  testing_rl::ScratchDir dir("rootcp");
  testing_rl::WriteFile(dir / "junk.root", "junk");
  std::string existing = dir / "exists.root";
  testing_rl::WriteFile(existing, "keep me");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{dir / "missing.root", dir / "x.root"}, 1, "does not exist"},
      {{dir / "junk.root", dir / "x.root"}, 1, "not a ROOT file"},
      // an existing destination is updated, and this one is no ROOT file
      {{testing_rl::FixtureFile("uproot-simple.root"), existing}, 1, "not a ROOT file"},
      {{"onlyone"}, 2, "give the sources and the destination"},
  };
  for (auto& c : cases) {
    std::vector<const char*> argv = {"rootcp"};
    for (auto& a : c.args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    EXPECT_EQ(rootlite::RunRootcp(static_cast<int>(argv.size()), argv.data(), out, err), c.status) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
  EXPECT_EQ(testing_rl::ReadFile(existing), "keep me");
  // nothing of the refused copies is left behind, under the destination's name or another
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"exists.root", "junk.root"}));
}

// Every field both readers show agrees on ROOT files outside the fixtures (TProfile,
// a TF1 key with its members, a stats box among a histogram's functions,
// Double32/Float16 leaves, which JSROOT cannot read).
TEST(Samples, RootlsAgreesWithJsroot) {
  SKIP_WITHOUT_ROOTDUMP();
  fs::path samples = fs::path(testing_rl::RootdumpPath()).parent_path() / "test" / "samples";
  if (!fs::is_directory(samples)) GTEST_SKIP() << "no samples at " << samples;
  for (auto& e : fs::directory_iterator(samples)) {
    if (e.path().extension() != ".root") continue;
    std::string file = e.path().string();
    std::string out, err;
    testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + file + "'", &out, &err);
    json theirs = json::parse(out);
    std::vector<const char*> argv = {"rootls", "--json", file.c_str()};
    std::ostringstream o, er;
    rootlite::RunRootls(3, argv.data(), o, er);
    json ours = json::parse(o.str());
    ASSERT_EQ(ours["objects"].size(), theirs["objects"].size()) << file;
    for (size_t i = 0; i < theirs["objects"].size(); ++i) {
      const json &t = theirs["objects"][i], &u = ours["objects"][i];
      for (const char* k : {"path", "class", "name", "entries", "contents", "sumw2", "stats", "xaxis", "yaxis", "profile",
                            "fields", "functions"})
        if (t.contains(k)) {
          EXPECT_EQ(t[k], u.value(k, json())) << file << " " << t["path"] << " field " << k;
        }
      if (t.contains("data") && !t.contains("error"))
        for (auto& [b, v] : t["data"].items())
          if (!v.is_object()) {
            EXPECT_EQ(v, u["data"].value(b, json())) << file << " branch " << b;
          }
      if (t.contains("function")) {
        EXPECT_EQ(t["function"], u.value("function", json())) << file;
      }
    }
  }
}

// The objects other than trees in the copy of each sample read in JSROOT as in the original: the
// copy describes every class they use (a stats box among a histogram's functions, a TProfile).
// Copies of trees are compared by the wide-fixture harness.
TEST(Samples, RootcpCopiesReadTheSame) {
  SKIP_WITHOUT_ROOTDUMP();
  fs::path samples = fs::path(testing_rl::RootdumpPath()).parent_path() / "test" / "samples";
  if (!fs::is_directory(samples)) GTEST_SKIP() << "no samples at " << samples;
  testing_rl::ScratchDir dir("samples-cp");
  for (auto& e : fs::directory_iterator(samples)) {
    if (e.path().extension() != ".root") continue;
    std::string src = e.path().string(), dst = dir / e.path().filename().string();
    std::vector<const char*> argv = {"rootcp", src.c_str(), dst.c_str()};
    std::ostringstream out, err;
    ASSERT_EQ(rootlite::RunRootcp(3, argv.data(), out, err), 0) << src << ": " << err.str();
    auto dump = [](const std::string& file) {
      std::string text, derr;
      testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + file + "'", &text, &derr);
      return json::parse(text);
    };
    json a = dump(src), b = dump(dst);
    ASSERT_EQ(a["objects"].size(), b["objects"].size()) << src;
    for (size_t i = 0; i < a["objects"].size(); ++i) {
      if (!a["objects"][i].contains("branches")) {
        EXPECT_EQ(a["objects"][i], b["objects"][i]) << src;
      }
    }
  }
}

class WrittenTree : public ::testing::TestWithParam<int> {};

// Our reader and JSROOT see the same values in what we write.
TEST_P(WrittenTree, JsrootReadsWhatWeRead) {
  SKIP_WITHOUT_ROOTDUMP();
  testing_rl::ScratchDir dir("written");
  std::string path = dir / "w.root";
  {
    TFile f(path.c_str(), "recreate", "", GetParam());
    f.mkdir("Vellum");
    f.cd("Vellum");
    auto* t = new TTree("Tracks", "tracks");
    ULong64_t tt;
    Double_t x;
    Int_t n;
    Float_t hits[20];
    std::vector<double>* v = nullptr;
    Short_t a[3];
    char name[12];
    struct {
      Double_t p;
      Int_t q;
      Char_t r;
    } ll;
    t->Branch("TkTime", &tt, "TkTime/l");
    t->Branch("TkX", &x, "TkX/D");
    t->Branch("n", &n, "n/I");
    t->Branch("hits", hits, "hits[n]/F");
    t->Branch("v", &v);
    t->Branch("a", a, "a[3]/S");
    t->Branch("name", name, "name/C");
    t->Branch("ll", &ll, "p/D:q/I:r/B");
    for (int k = 0; k < 700; ++k) {
      tt = (1ULL << 62) + 4096ULL * k;
      x = -1.0 / (k + 1);
      n = k % 20;
      for (int j = 0; j < n; ++j) hits[j] = 0.1f * j;
      v->assign(k % 4, k * 1e10);
      a[0] = k;
      a[1] = -k;
      a[2] = 7;
      std::snprintf(name, sizeof name, "n%d", k);
      ll.p = k / 3.0;
      ll.q = -k;
      ll.r = static_cast<Char_t>(k % 100);
      t->Fill();
    }
    t->Write();
  }
  json ours = Rootls(path), theirs = Rootdump(path);
  ASSERT_EQ(theirs["objects"].size(), 2u);
  EXPECT_EQ(ours["objects"][1]["data"], theirs["objects"][1]["data"]);
  EXPECT_EQ(ours["objects"][1]["branches"], theirs["objects"][1]["branches"]);
}

INSTANTIATE_TEST_SUITE_P(Compressions, WrittenTree, ::testing::Values(0, 1, 6, 101, 209, 404, 505));

// A branch that expects more bytes of a basket than the basket's record holds (writers other
// than ROOT's leave such baskets): the record's own header rules, as ROOT's
// TBasket::ReadBasketBuffers and JSROOT read it; both readers give the values of the original.
// A record whose own length runs past the end of the file is still damage.
TEST(TreeRead, ABasketLongerInItsBranchThanInItsRecordReadsAsJSROOTReadsIt) {
  SKIP_WITHOUT_ROOTDUMP();
  const std::string src = testing_rl::FixtureFile("uproot-sample-6.20.04-uncompressed.root");
  std::vector<int32_t> bytes;
  std::vector<int64_t> entries, seeks;
  int64_t seek = 0;
  {
    TFile f(src.c_str());
    TTree* t = nullptr;
    f.GetObject("sample", t);
    ASSERT_NE(t, nullptr);
    TBranch* b = t->GetBranch("i4");
    ASSERT_NE(b, nullptr);
    ASSERT_GT(b->GetWriteBasket(), 1);
    bytes.assign(b->GetBasketBytes(), b->GetBasketBytes() + b->GetMaxBaskets());
    entries.assign(b->GetBasketEntry(), b->GetBasketEntry() + b->GetMaxBaskets());
    seeks.assign(b->GetBasketSeek(), b->GetBasketSeek() + b->GetMaxBaskets());
    seek = seeks[0];
  }
  // the branch's fBasketBytes, fBasketEntry and fBasketSeek as stored in the (uncompressed) tree
  // record: each a 1, then the values, big-endian
  std::string pattern(1, '\1');
  for (int32_t n : bytes)
    for (int s = 24; s >= 0; s -= 8) pattern += static_cast<char>(static_cast<uint32_t>(n) >> s);
  for (const auto* list : {&entries, &seeks}) {
    pattern += '\1';
    for (int64_t n : *list)
      for (int s = 56; s >= 0; s -= 8) pattern += static_cast<char>(static_cast<uint64_t>(n) >> s);
  }
  std::string file = testing_rl::ReadFile(src);
  size_t at = file.find(pattern);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(file.find(pattern, at + 1), std::string::npos) << "the sizes are not unique in the file";
  testing_rl::ScratchDir dir("basket-bytes");
  auto withFirstSize = [&](int32_t n) {
    std::string s = file;
    for (int k = 0; k < 4; ++k) s[at + 1 + k] = static_cast<char>(static_cast<uint32_t>(n) >> (24 - 8 * k));
    return s;
  };
  const std::string longer = dir / "longer.root";
  testing_rl::WriteFile(longer, withFirstSize(bytes[0] + 48));
  json want = Rootdump(src), ours = Rootls(longer);
  ASSERT_FALSE(want.is_null());
  // JSROOT reads it, reporting the mismatch it logs (rootdump's status 3: problems reported)
  std::string out, err;
  EXPECT_EQ(testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + longer + "'", &out, &err), 3) << err;
  json jsroot = json::parse(out);
  EXPECT_EQ(jsroot["errors"], json::parse(R"(["sample: branch i4: JSROOT reported: mismatch in read basket sizes )" +
                                          std::to_string(bytes[0]) + " != " + std::to_string(bytes[0] + 48) + "\"]"));
  const json& w = want["objects"][0]["data"];
  ASSERT_TRUE(w.contains("i4"));
  EXPECT_EQ(jsroot["objects"][0]["data"]["i4"], w["i4"]);
  EXPECT_EQ(ours["objects"][0]["data"], w);
  // the first basket's record says it is bytes[0] long: a branch that expects it to reach past
  // the end of the file is refused, naming the record
  std::string broken = withFirstSize(bytes[0]);
  for (int k = 0; k < 4; ++k) broken[seek + k] = static_cast<char>(0x7f);  // the record's own fNbytes
  testing_rl::WriteFile(dir / "broken.root", broken);
  std::string path = dir / "broken.root";
  std::vector<const char*> argv = {"rootls", "--json", path.c_str()};
  std::ostringstream o, e;
  EXPECT_EQ(rootlite::RunRootls(3, argv.data(), o, e), 1);
  EXPECT_NE(e.str().find("record at offset " + std::to_string(seek)), std::string::npos) << e.str();
}
