// hadd: the merged file read back by JSROOT (rootdump) against the sources read by JSROOT.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "TFile.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TObjString.h"
#include "TTree.h"
#include "Testing.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A file like a beamjoin output: a tree with a scalar, a fixed array and a vector, a 1D
// and a 2D histogram, a subdirectory with a histogram and a note.
void WriteRun(const std::string& path, int run, int entries, bool otherLayout = false) {
  TFile f(path.c_str(), "RECREATE");
  auto* t = new TTree("Clusters", "clusters");
  Int_t n = 0;
  Double_t pos[2] = {0, 0};
  std::vector<double>* trk = nullptr;
  Float_t wrong = 0;
  t->Branch("n_tp3_tracks", &n, "n_tp3_tracks/I");
  if (otherLayout) t->Branch("clusterPos", &wrong, "clusterPos/F");
  else t->Branch("clusterPos", pos, "clusterPos[2]/D");
  t->Branch("vec_trk_x", &trk);
  auto* h = new TH1F("hWidthNoise", "noise", 8, 0, 8);
  auto* h2 = new TH2D("map", "map", 4, 0, 4, 3, 0, 3);
  for (int k = 0; k < entries; ++k) {
    n = (k + run) % 3;
    pos[0] = run * 100 + k;
    pos[1] = -k;
    trk->assign(n, run + 0.5 * k);
    t->Fill();
    h->Fill(k % 8, 1 + run);
    h2->Fill(k % 4, (k + run) % 3);
  }
  t->Write();
  h->Write();
  h2->Write();
  f.mkdir("sub")->cd();
  auto* hs = new TH1F("hsub", "in sub", 5, 0, 5);
  hs->Fill(run % 5);
  hs->Write();
  TObjString note(("run " + std::to_string(run)).c_str());
  note.Write("note");
}

json Dump(const std::string& path) {
  std::string out, err;
  EXPECT_EQ(testing_rl::RunCommand(Quote(testing_rl::RootdumpPath()) + " " + Quote(path), &out, &err), 0) << err;
  return json::parse(out);
}

json Object(const json& dump, const std::string& path) {
  for (const json& o : dump["objects"])
    if (o["path"] == path) return o;
  return json();
}

int Hadd(const std::string& args, std::string* err = nullptr) {
  std::string out, e;
  int st = testing_rl::RunCommand(Quote(HADD_BIN) + " " + args, &out, &e);
  if (err) *err = e;
  return st;
}

}  // namespace

TEST(Hadd, MergesTreesHistogramsAndDirectoriesAsRootDoes) {
  testing_rl::ScratchDir dir("hadd");
  const std::vector<int> entries = {7, 5, 9};
  std::vector<std::string> sources;
  for (int r = 0; r < 3; ++r) {
    sources.push_back(dir / ("run" + std::to_string(r) + ".root"));
    WriteRun(sources.back(), r, entries[r]);
  }
  std::string err;
  ASSERT_EQ(Hadd(Quote(dir / "sum.root") + " " + Quote(sources[0]) + " " + Quote(sources[1]) + " " + Quote(sources[2]), &err),
            0)
      << err;
  json sum = Dump(dir / "sum.root");
  std::vector<json> in;
  for (const auto& s : sources) in.push_back(Dump(s));

  // the tree: every source's entries, one file after the other
  json t = Object(sum, "Clusters");
  ASSERT_FALSE(t.is_null());
  EXPECT_EQ(t["entries"], 21);
  for (const char* branch : {"n_tp3_tracks", "clusterPos", "vec_trk_x"}) {
    json expected = json::array();
    for (const json& d : in) {
      const json source = Object(d, "Clusters");
      for (const json& v : source["data"][branch]) expected.push_back(v);
    }
    EXPECT_EQ(t["data"][branch], expected) << branch;
  }
  // histograms: contents, sumw2 and statistics added; entries summed
  for (const char* path : {"hWidthNoise", "map", "sub/hsub"}) {
    SCOPED_TRACE(path);
    json h = Object(sum, path);
    ASSERT_FALSE(h.is_null());
    double entriesSum = 0;
    std::vector<double> contents(h["contents"].size(), 0.0);
    double tsumw = 0, tsumwx = 0;
    for (const json& d : in) {
      json s = Object(d, path);
      entriesSum += s["entries"].get<double>();
      for (size_t i = 0; i < contents.size(); ++i) contents[i] += s["contents"][i].get<double>();
      tsumw += s["stats"]["tsumw"].get<double>();
      tsumwx += s["stats"]["tsumwx"].get<double>();
    }
    EXPECT_EQ(h["entries"].get<double>(), entriesSum);
    EXPECT_EQ(h["contents"].get<std::vector<double>>(), contents);
    EXPECT_DOUBLE_EQ(h["stats"]["tsumw"].get<double>(), tsumw);
    EXPECT_DOUBLE_EQ(h["stats"]["tsumwx"].get<double>(), tsumwx);
  }
  // other objects come from the first source
  EXPECT_FALSE(Object(sum, "sub").is_null());
  EXPECT_FALSE(Object(sum, "sub/note").is_null());
}

TEST(Hadd, RefusesWhatWouldLoseOrMixData) {
  testing_rl::ScratchDir dir("hadd-refuse");
  const std::string a = dir / "a.root", b = dir / "b.root", odd = dir / "odd.root", target = dir / "t.root";
  WriteRun(a, 1, 4);
  WriteRun(b, 2, 3);
  WriteRun(odd, 3, 2, true);
  std::string err;
  // a branch of another type: refused by name, no target written
  EXPECT_EQ(Hadd(Quote(target) + " " + Quote(a) + " " + Quote(odd), &err), 1);
  EXPECT_NE(err.find("clusterPos"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(target));
  // a missing source stops hadd, unless -k skips it
  EXPECT_EQ(Hadd(Quote(target) + " " + Quote(a) + " " + Quote(dir / "missing.root"), &err), 1);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(Hadd("-k " + Quote(target) + " " + Quote(a) + " " + Quote(dir / "missing.root") + " " + Quote(b), &err), 0)
      << err;
  EXPECT_EQ(Object(Dump(target), "Clusters")["entries"], 7);
  // an existing target stays unless -f; a source is never the target
  const auto before = fs::last_write_time(target);
  EXPECT_EQ(Hadd(Quote(target) + " " + Quote(a), &err), 1);
  EXPECT_NE(err.find("exists"), std::string::npos) << err;
  EXPECT_EQ(fs::last_write_time(target), before);
  EXPECT_EQ(Hadd("-f " + Quote(a) + " " + Quote(a) + " " + Quote(b), &err), 1);
  EXPECT_NE(err.find("is also one of the input files"), std::string::npos) << err;
  EXPECT_EQ(Object(Dump(a), "Clusters")["entries"], 4);
  EXPECT_EQ(Hadd("-f " + Quote(target) + " " + Quote(b), &err), 0) << err;
  EXPECT_EQ(Object(Dump(target), "Clusters")["entries"], 3);
  // -T leaves the trees out; a bad command line is status 2
  EXPECT_EQ(Hadd("-f -T " + Quote(target) + " " + Quote(a) + " " + Quote(b), &err), 0) << err;
  EXPECT_TRUE(Object(Dump(target), "Clusters").is_null());
  EXPECT_EQ(Hadd(Quote(target), &err), 2);
  EXPECT_EQ(Hadd("-j 0 " + Quote(target) + " " + Quote(a), &err), 2);
  EXPECT_EQ(Hadd("--version", &err), 0);
  // ROOT's -fN: the compression setting travels in the value attached to -f, and lands in the
  // header's fCompress (4 bytes big-endian at offset 33 of a small file)
  struct FCase {
    const char* option;
    int status;
    int compress;  // expected in the header; -1: the first source's
    const char* says;
  } fcases[] = {{"-f206", 0, 206, ""},      {"-f0", 0, 0, ""},         {"-fk", 0, -1, ""},
                {"-ff", 0, -1, ""},         {"--force=101", 0, 101, ""}, {"-f1000", 2, 0, "needs an integer from 0 to 999"},
                {"-fx", 2, 0, "not 'x'"},   {"-x", 2, 0, "unknown option -x"}};
  auto headerCompress = [](const std::string& path) {
    const std::string bytes = testing_rl::ReadFile(path);
    if (bytes.size() < 37) return -2;
    return static_cast<int>((static_cast<unsigned char>(bytes[33]) << 24) | (static_cast<unsigned char>(bytes[34]) << 16) |
                            (static_cast<unsigned char>(bytes[35]) << 8) | static_cast<unsigned char>(bytes[36]));
  };
  const int firstSource = headerCompress(a);
  for (const FCase& c : fcases) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(Hadd(std::string(c.option) + " " + Quote(target) + " " + Quote(a) + " " + Quote(b), &err), c.status)
        << err;
    if (c.status == 0) {
      EXPECT_EQ(headerCompress(target), c.compress < 0 ? firstSource : c.compress);
      EXPECT_EQ(Object(Dump(target), "Clusters")["entries"], 7);
    } else {
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
  }
  // options come first, as ROOT's: after the target, "-f" is a source's name
  EXPECT_EQ(Hadd(Quote(target) + " -f " + Quote(a), &err), 1);
  // a FIFO as target or source: refused at once, not waited on nor replaced
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  EXPECT_EQ(Hadd("-f " + Quote(dir / "pipe") + " " + Quote(a), &err), 1);
  EXPECT_NE(err.find("exists and is a FIFO, not a regular file"), std::string::npos) << err;
  EXPECT_EQ(Hadd("-f " + Quote(target) + " " + Quote(a) + " " + Quote(dir / "pipe"), &err), 1);
  EXPECT_NE(err.find("is a FIFO, not a regular file"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  fs::remove(dir / "pipe");
  // nothing is left beside the target
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".hadd-"), std::string::npos) << e.path();
}
