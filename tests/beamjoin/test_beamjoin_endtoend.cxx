// Generated runs (beamjoin-mkrun) joined end to end: the offset against the truth,
// every output entry against the plain computation of JoinModel over the input trees
// read into arrays, every cloned branch value, the file's keys, JSROOT's reading of
// the output, and runs whose reads fail half-way (damaged baskets).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "BeamjoinTesting.h"
#include "JoinModel.h"
#include "RunTruth.h"
#include "TBranch.h"
#include "TFile.h"
#include "TH1F.h"
#include "TLeaf.h"
#include "TObjArray.h"
#include "TTree.h"

namespace {

using nlohmann::json;

// One trigger as beamjoin-mkrun writes it: every kind of branch.
struct Cluster {
  ULong64_t timestamps = 0;
  Int_t nClusters = 0;
  Float_t pedestal[4] = {0, 0, 0, 0};
  Int_t nStrips = 0;
  std::vector<double> stripCharge;
  std::vector<double> clusterPos;
  Bool_t goodEvent = false;
  Short_t tdc = 0;
  bool operator==(const Cluster& o) const {
    return timestamps == o.timestamps && nClusters == o.nClusters &&
           std::memcmp(pedestal, o.pedestal, sizeof pedestal) == 0 && nStrips == o.nStrips &&
           stripCharge == o.stripCharge && clusterPos == o.clusterPos && goodEvent == o.goodEvent && tdc == o.tdc;
  }
};

std::ostream& operator<<(std::ostream& os, const Cluster& c) {
  os << "{ts " << c.timestamps << ", nClusters " << c.nClusters << ", pedestal";
  for (float p : c.pedestal) os << " " << p;
  os << ", nStrips " << c.nStrips << ", stripCharge";
  for (double d : c.stripCharge) os << " " << d;
  os << ", clusterPos";
  for (double d : c.clusterPos) os << " " << d;
  return os << ", goodEvent " << int(c.goodEvent) << ", tdc " << c.tdc << "}";
}

struct TrackRow {
  ULong64_t tkTime = 0;
  Double_t x = 0, y = 0, tx = 0, ty = 0, chi2 = 0;
};

struct Added {
  Int_t n = 0;
  std::vector<double> x, y, tx, ty, chi2;
  Double_t dtime = 0;
};

// Reads the cluster branches of every entry; `added` also the seven output branches.
std::vector<Cluster> ReadClusters(TTree* t, std::vector<Added>* added, std::string* error) {
  std::vector<Cluster> v;
  Cluster c;
  Double_t strip[32];
  std::vector<double>* pos = nullptr;
  Added a;
  std::vector<double>*x = nullptr, *y = nullptr, *tx = nullptr, *ty = nullptr, *chi2 = nullptr;
  int bad = 0;
  bad += t->SetBranchAddress("timestamps", &c.timestamps) < 0;
  bad += t->SetBranchAddress("nClusters", &c.nClusters) < 0;
  bad += t->SetBranchAddress("pedestal", c.pedestal) < 0;
  bad += t->SetBranchAddress("nStrips", &c.nStrips) < 0;
  bad += t->SetBranchAddress("stripCharge", strip) < 0;
  bad += t->SetBranchAddress("clusterPos", &pos) < 0;
  bad += t->SetBranchAddress("goodEvent", &c.goodEvent) < 0;
  bad += t->SetBranchAddress("tdc", &c.tdc) < 0;
  if (added) {
    bad += t->SetBranchAddress("n_tp3_tracks", &a.n) < 0;
    bad += t->SetBranchAddress("vec_trk_x", &x) < 0;
    bad += t->SetBranchAddress("vec_trk_y", &y) < 0;
    bad += t->SetBranchAddress("vec_trk_tx", &tx) < 0;
    bad += t->SetBranchAddress("vec_trk_ty", &ty) < 0;
    bad += t->SetBranchAddress("vec_trk_chi2ndf", &chi2) < 0;
    bad += t->SetBranchAddress("dtime", &a.dtime) < 0;
  }
  if (bad) {
    *error = std::to_string(bad) + " branches could not be bound";
    return v;
  }
  for (Long64_t k = 0; k < t->GetEntries(); ++k) {
    if (t->GetEntry(k) <= 0) {
      *error = "entry " + std::to_string(k) + " could not be read";
      return v;
    }
    c.stripCharge.assign(strip, strip + c.nStrips);
    c.clusterPos = *pos;
    v.push_back(c);
    if (added) {
      a.x = *x;
      a.y = *y;
      a.tx = *tx;
      a.ty = *ty;
      a.chi2 = *chi2;
      added->push_back(a);
    }
  }
  return v;
}

std::vector<TrackRow> ReadTracks(TTree* t, std::string* error) {
  std::vector<TrackRow> v;
  TrackRow r;
  int bad = 0;
  bad += t->SetBranchAddress("TkTime", &r.tkTime) < 0;
  bad += t->SetBranchAddress("TkX", &r.x) < 0;
  bad += t->SetBranchAddress("TkY", &r.y) < 0;
  bad += t->SetBranchAddress("TkTx", &r.tx) < 0;
  bad += t->SetBranchAddress("TkTy", &r.ty) < 0;
  bad += t->SetBranchAddress("TkChi2PerNdof", &r.chi2) < 0;
  if (bad) *error = "track branches could not be bound";
  for (Long64_t k = 0; !bad && k < t->GetEntries(); ++k) {
    if (t->GetEntry(k) <= 0) {
      *error = "track " + std::to_string(k) + " could not be read";
      break;
    }
    v.push_back(r);
  }
  return v;
}

// name, leaf type, count leaf of every top-level branch
std::vector<std::string> BranchLayout(TTree* t) {
  std::vector<std::string> v;
  for (TObject* o : *t->GetListOfBranches()) {
    auto* b = static_cast<TBranch*>(o);
    std::string s = std::string(b->GetName()) + ":" + b->ClassName() + ":" + b->GetClassName();
    for (TObject* lo : *b->GetListOfLeaves()) {
      auto* l = static_cast<TLeaf*>(lo);
      s += std::string(":") + l->GetTypeName() + "[" + std::to_string(l->GetLenStatic()) + "]";
      if (l->GetLeafCount()) s += std::string("/") + l->GetLeafCount()->GetName();
    }
    v.push_back(s);
  }
  return v;
}

std::map<std::string, std::string> ReadTruth(const std::string& path) {
  beamjoin::RunTruth truth;
  std::string error;
  EXPECT_TRUE(beamjoin::ReadRunTruth(path, truth, error)) << error;
  return truth.values;
}

// A generated run, its inputs read into arrays, and the model's join of them.
struct Prepared {
  std::unique_ptr<testing_rl::ScratchDir> dir;
  std::map<std::string, std::string> truth;
  std::vector<Cluster> clusters;
  std::vector<TrackRow> tracks;
  std::vector<std::string> inputLayout;
  std::string inputTitle;
  std::string error;
};

Prepared Prepare(const std::string& tag, const std::string& mkrunArgs) {
  Prepared p;
  p.dir = std::make_unique<testing_rl::ScratchDir>(tag);
  bjt::MakeRun(p.dir->path(), mkrunArgs);
  p.truth = ReadTruth(*p.dir / "truth.txt");
  std::unique_ptr<TFile> dut(TFile::Open((*p.dir / "dut.root").c_str()));
  std::unique_ptr<TFile> tp3(TFile::Open((*p.dir / "tp3.root").c_str()));
  TTree* ct = nullptr;
  TTree* tt = nullptr;
  if (dut) dut->GetObject("Sarn/Clusters", ct);
  if (tp3) tp3->GetObject("Vellum/Tracks", tt);
  if (!ct || !tt) {
    p.error = "generated trees not found";
    return p;
  }
  p.inputLayout = BranchLayout(ct);
  p.inputTitle = ct->GetTitle();
  p.clusters = ReadClusters(ct, nullptr, &p.error);
  if (p.error.empty()) p.tracks = ReadTracks(tt, &p.error);
  return p;
}

bjt::ModelInput ModelOf(const Prepared& p) {
  bjt::ModelInput in;
  for (const auto& c : p.clusters) in.timestamps.push_back(c.timestamps);
  for (const auto& t : p.tracks) in.tkTime.push_back(t.tkTime);
  return in;
}

// Every output entry: the cloned half equal to the input entry, the added half equal
// to the model's matches.
void ExpectJoin(const Prepared& p, const bjt::ModelResult& model, const std::string& output) {
  std::unique_ptr<TFile> f(TFile::Open(output.c_str()));
  ASSERT_TRUE(f && f->IsOpen()) << output;
  TTree* t = nullptr;
  f->GetObject("Clusters", t);
  ASSERT_TRUE(t) << "no tree Clusters at the top of " << output;
  EXPECT_STREQ(t->GetTitle(), p.inputTitle.c_str());
  std::vector<std::string> layout = p.inputLayout;
  for (const char* b : {"n_tp3_tracks:TBranch::Int_t[1]", "vec_trk_x:TBranchElement:vector<double>",
                        "vec_trk_y:TBranchElement:vector<double>", "vec_trk_tx:TBranchElement:vector<double>",
                        "vec_trk_ty:TBranchElement:vector<double>", "vec_trk_chi2ndf:TBranchElement:vector<double>",
                        "dtime:TBranch::Double_t[1]"})
    layout.push_back(b);
  std::vector<std::string> got = BranchLayout(t);
  // the vector branches' own leaf is left out of the comparison
  for (auto& s : got)
    if (s.rfind("vec_trk_", 0) == 0) s = s.substr(0, s.find(":", s.find("TBranchElement:") + 15));
  EXPECT_EQ(got, layout);
  EXPECT_EQ(f->GetCompressionSettings(), 1);
  for (const char* b : {"n_tp3_tracks", "vec_trk_x", "vec_trk_y", "vec_trk_tx", "vec_trk_ty", "vec_trk_chi2ndf", "dtime"})
    if (TBranch* br = t->GetBranch(b)) {
      EXPECT_EQ(br->GetBasketSize(), 32000) << b;
    }

  std::string error;
  std::vector<Added> added;
  std::vector<Cluster> out = ReadClusters(t, &added, &error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(out.size(), model.entries.size());
  int bad = 0;
  for (size_t k = 0; k < out.size() && bad < 5; ++k) {
    const auto& m = model.entries[k];
    const auto& a = added[k];
    std::vector<double> x, y, tx, ty, chi2;
    for (int i : m.tracks) {
      x.push_back(p.tracks[i].x);
      y.push_back(p.tracks[i].y);
      tx.push_back(p.tracks[i].tx);
      ty.push_back(p.tracks[i].ty);
      chi2.push_back(p.tracks[i].chi2);
    }
    const bool same = out[k] == p.clusters[k] && a.n == static_cast<Int_t>(m.tracks.size()) && a.x == x &&
                      a.y == y && a.tx == tx && a.ty == ty && a.chi2 == chi2 && a.dtime == m.dtime;
    if (!same) {
      ++bad;
      ADD_FAILURE() << "entry " << k << ":\n  cloned  " << out[k] << "\n  input   " << p.clusters[k]
                    << "\n  n_tp3_tracks " << a.n << " (expected " << m.tracks.size() << "), dtime " << a.dtime
                    << " (expected " << m.dtime << ")";
    }
  }
}

struct Seed {
  std::string name;
  std::string args;
};
std::ostream& operator<<(std::ostream& os, const Seed& s) { return os << s.name; }

class GeneratedRun : public ::testing::TestWithParam<Seed> {};

TEST_P(GeneratedRun, OffsetEntriesAndConsoleAgreeWithThePlainJoin) {
  Prepared p = Prepare("e2e", GetParam().args);
  ASSERT_TRUE(p.error.empty()) << p.error;
  ASSERT_EQ(p.clusters.size(), std::stoul(p.truth.at("triggers")));
  ASSERT_EQ(p.tracks.size(), std::stoul(p.truth.at("tracks")));

  bjt::ModelResult model = bjt::ComputeJoin(ModelOf(p));
  const long long truth = std::stoll(p.truth.at("offset"));
  EXPECT_EQ(model.offset, bjt::CalibratedOffset(truth)) << "the generated run does not peak where expected";

  bjt::Run r = bjt::RunBeamjoin(p.dir->path(), "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bjt::LinesStartingWith(r.out, "Resetting time offset to "),
            std::vector<std::string>{"Resetting time offset to " + std::to_string(bjt::CalibratedOffset(truth))});
  auto expected = bjt::StartupLines({}, static_cast<int>(p.clusters.size()));
  expected.insert(expected.end(), model.lines.begin(), model.lines.end());
  EXPECT_TRUE(bjt::SameLines(bjt::Lines(r.out), expected));
  EXPECT_EQ(r.err, "");
  ExpectJoin(p, model, *p.dir / "outputfile.root");

  // the noise: the generator fills channel c at x = c, that is X bin c + 1, which
  // beamjoin reads as channel c + 1 (the bin number); so channel 0 (the empty X
  // underflow) and the bins of the generator's dead channels are marked, every other
  // channel is fitted to a plausible width (the generator draws 15 +- 3)
  {
    std::unique_ptr<TFile> f(TFile::Open((*p.dir / "outputfile.root").c_str()));
    TH1F* mean = nullptr;
    TH1F* width = nullptr;
    if (f) f->GetObject("hMeanNoise", mean);
    if (f) f->GetObject("hWidthNoise", width);
    ASSERT_TRUE(mean && width);
    std::set<int> dead = {0};
    std::istringstream in(p.truth.at("dead_channels"));
    for (int d; in >> d;)
      if (d + 1 < 512) dead.insert(d + 1);
    std::set<int> marked;
    for (int l = 0; l < 512; ++l) {
      if (mean->GetBinContent(l) == -1000) {
        marked.insert(l);
      } else {
        EXPECT_GT(width->GetBinContent(l), 0) << "channel " << l;
        EXPECT_LT(width->GetBinContent(l), 40) << "channel " << l;
        EXPECT_LT(std::fabs(mean->GetBinContent(l)), 10) << "channel " << l;
      }
    }
    EXPECT_EQ(marked, dead);
  }

  // tracks attached: close to what the generator made for the triggers
  long long attached = 0;
  for (const auto& e : model.entries) attached += static_cast<long long>(e.tracks.size());
  const double made = std::stod(p.truth.at("trigger_tracks"));
  EXPECT_NEAR(attached / made, 1.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedRun,
                         ::testing::Values(Seed{"odd_offset", "--seed 11"},
                                           Seed{"even_offset", "--seed 12 --offset 500"},
                                           Seed{"even_offset_no_jitter", "--seed 15 --offset 640 --jitter 0"},
                                           Seed{"busy_small_offset", "--seed 13 --offset 77 --track-rate 2.5 "
                                                                     "--noise-tracks 1.5 --spacing 600"},
                                           Seed{"uncompressed", "--seed 14 --offset 3 --compression 0"}),
                         [](const auto& info) { return info.param.name; });

// The output file's top level, read by rootlite and by JSROOT: the histograms,
// projections and tree in the order written, nothing else; JSROOT reads every object
// without complaint and sees the same entries.
TEST(GeneratedRunFile, KeysAndJsrootReading) {
  Prepared p = Prepare("e2e", "--seed 21 --triggers 6000");
  ASSERT_TRUE(p.error.empty()) << p.error;
  bjt::ModelResult model = bjt::ComputeJoin(ModelOf(p));
  bjt::Run r = bjt::RunBeamjoin(p.dir->path(), "");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = *p.dir / "outputfile.root";

  std::vector<std::string> keys = {"hMeanNoise", "hWidthNoise"};
  for (int l = 0; l < 512; ++l) keys.push_back("Ch" + std::to_string(l));
  keys.push_back("Clusters");
  EXPECT_EQ(bjt::KeyNames(out), keys);

  const std::string rootdump = testing_rl::RootdumpPath();
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found (shared/tools/rootdump)";
  std::string text, err;
  const int rc = testing_rl::RunCommand("'" + rootdump + "' '" + out + "'", &text, &err);
  ASSERT_EQ(rc, 0) << "JSROOT complained (3) or failed:\n" << err << text.substr(0, 2000);
  json dump = json::parse(text);
  std::vector<std::string> paths;
  const json* tree = nullptr;
  for (const auto& o : dump.at("objects")) {
    paths.push_back(o.at("path").get<std::string>());
    if (o.at("path") == "Clusters") tree = &o;
  }
  EXPECT_EQ(paths, keys);
  ASSERT_TRUE(tree);
  const json& data = tree->at("data");
  ASSERT_EQ(tree->at("entries").get<size_t>(), model.entries.size());
  for (size_t k = 0; k < model.entries.size(); ++k) {
    const auto& m = model.entries[k];
    std::vector<double> x, chi2;
    for (int i : m.tracks) {
      x.push_back(p.tracks[i].x);
      chi2.push_back(p.tracks[i].chi2);
    }
    const auto& c = p.clusters[k];
    ASSERT_EQ(data.at("timestamps")[k].get<std::string>(), std::to_string(c.timestamps)) << k;
    ASSERT_EQ(data.at("n_tp3_tracks")[k].get<int>(), static_cast<int>(m.tracks.size())) << k;
    ASSERT_EQ(data.at("vec_trk_x")[k].get<std::vector<double>>(), x) << k;
    ASSERT_EQ(data.at("vec_trk_chi2ndf")[k].get<std::vector<double>>(), chi2) << k;
    ASSERT_EQ(data.at("dtime")[k].get<double>(), m.dtime) << k;
    ASSERT_EQ(data.at("stripCharge")[k].get<std::vector<double>>(), c.stripCharge) << k;
    ASSERT_EQ(data.at("clusterPos")[k].get<std::vector<double>>(), c.clusterPos) << k;
    ASSERT_EQ(data.at("nClusters")[k].get<int>(), c.nClusters) << k;
    ASSERT_EQ(data.at("tdc")[k].get<int>(), c.tdc) << k;
    ASSERT_EQ(data.at("goodEvent")[k].get<int>(), c.goodEvent ? 1 : 0) << k;
    std::vector<double> ped(c.pedestal, c.pedestal + 4);
    ASSERT_EQ(data.at("pedestal")[k].get<std::vector<double>>(), ped) << k;
  }
}

// ---- reads that fail half-way ------------------------------------------------

struct Basket {
  Long64_t seek = 0;
  Int_t bytes = 0;
  Long64_t firstEntry = 0, endEntry = 0;
};

std::vector<Basket> Baskets(const std::string& file, const char* tree, const char* branch) {
  std::vector<Basket> v;
  std::unique_ptr<TFile> f(TFile::Open(file.c_str()));
  TTree* t = nullptr;
  if (f) f->GetObject(tree, t);
  TBranch* b = t ? t->GetBranch(branch) : nullptr;
  if (!b) return v;
  for (Int_t i = 0; i < b->GetWriteBasket(); ++i)
    v.push_back({b->GetBasketSeek()[i], b->GetBasketBytes()[i], b->GetBasketEntry()[i],
                 i + 1 < b->GetWriteBasket() ? b->GetBasketEntry()[i + 1] : t->GetEntries()});
  return v;
}

// Overwrites a basket record after its key header: the compressed payload can no
// longer be unpacked, so every read of an entry of that basket fails.
void Damage(const std::string& file, const Basket& b) {
  std::string bytes = testing_rl::ReadFile(file);
  ASSERT_LE(static_cast<size_t>(b.seek + b.bytes), bytes.size());
  const int keylen = (static_cast<uint8_t>(bytes[b.seek + 14]) << 8) | static_cast<uint8_t>(bytes[b.seek + 15]);
  ASSERT_GT(keylen, 30);
  ASSERT_LT(keylen, b.bytes);
  for (Long64_t i = b.seek + keylen; i < b.seek + b.bytes; ++i) bytes[i] = '\x5a';
  testing_rl::WriteFile(file, bytes);
}

struct DamageCase {
  std::string name;
  std::string tree, branch;
  bool inCalibration;  // damage a basket that the calibration reaches
};
std::ostream& operator<<(std::ostream& os, const DamageCase& c) { return os << c.name; }

class FailedRead : public ::testing::TestWithParam<DamageCase> {};

// The pass ends as the reading rules say and the entries so far are saved; then one
// line names the input and what was lost, and the status is 1.
TEST_P(FailedRead, PassStopsTheEntriesSoFarAreSavedAndTheLossIsReported) {
  const DamageCase& c = GetParam();
  Prepared p = Prepare("damaged", "--seed 31");
  ASSERT_TRUE(p.error.empty()) << p.error;
  const bool clusterTree = c.tree == "Sarn/Clusters";
  const std::string file = *p.dir / (clusterTree ? "dut.root" : "tp3.root");
  auto baskets = Baskets(file, c.tree.c_str(), c.branch.c_str());
  ASSERT_GE(baskets.size(), 4u) << "too few baskets to damage one in the middle";

  bjt::ModelInput in = ModelOf(p);
  // the damaged basket: for the cluster tree the first one starting after (or before)
  // trigger 10000; for the track tree one well after the tracks the calibration visits
  const Basket* target = nullptr;
  for (const auto& b : baskets) {
    const long long limit = clusterTree ? 10000 : static_cast<long long>(p.tracks.size()) * 9 / 10;
    if (!c.inCalibration && b.firstEntry > limit) {
      target = &b;
      break;
    }
    if (c.inCalibration && b.firstEntry > 0 && b.endEntry < 10000) target = &b;
  }
  ASSERT_TRUE(target);
  if (clusterTree) {
    in.firstBadTrigger = target->firstEntry;
  } else {
    in.badTrackBegin = target->firstEntry;
    in.badTrackEnd = target->endEntry;
  }
  bjt::ModelResult model = bjt::ComputeJoin(in);
  ASSERT_FALSE(model.calibrationHitBadTrack);
  Damage(file, *target);

  bjt::Run r = bjt::RunBeamjoin(p.dir->path(), "");
  EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
  auto expected = bjt::StartupLines({}, static_cast<int>(p.clusters.size()));
  expected.insert(expected.end(), model.lines.begin(), model.lines.end());
  EXPECT_TRUE(bjt::SameLines(bjt::Lines(r.out), expected));
  std::string summary;
  if (clusterTree) {
    const long long k = target->firstEntry;
    summary = "beamjoin: DUT file dut.root: entry " + std::to_string(k) +
              " could not be read; the output holds entries 0.." + std::to_string(k - 1);
  } else {
    ASSERT_GT(model.matchingHitsOfBadTrack, 0);
    summary = "beamjoin: telescope file tp3.root: entry " + std::to_string(model.firstBadTrackRead) +
              " could not be read; " + std::to_string(model.matchingHitsOfBadTrack) +
              " triggers after it were matched against no tracks";
  }
  EXPECT_EQ(bjt::LinesStartingWith(r.err, "beamjoin:"), std::vector<std::string>{summary}) << r.err.substr(0, 2000);
  EXPECT_EQ(bjt::Lines(r.err).back(), summary);

  if (clusterTree) p.clusters.resize(static_cast<size_t>(target->firstEntry));
  ExpectJoin(p, model, *p.dir / "outputfile.root");

  std::vector<std::string> keys = {"hMeanNoise", "hWidthNoise"};
  for (int l = 0; l < 512; ++l) keys.push_back("Ch" + std::to_string(l));
  keys.push_back("Clusters");
  EXPECT_EQ(bjt::KeyNames(*p.dir / "outputfile.root"), keys);
  const std::string rootdump = testing_rl::RootdumpPath();
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found (shared/tools/rootdump)";
  std::string text, err;
  EXPECT_EQ(testing_rl::RunCommand("'" + rootdump + "' '" + *p.dir / "outputfile.root" + "' --entries 1", &text, &err),
            0)
      << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRead,
    ::testing::Values(DamageCase{"cluster_timestamps_in_matching", "Sarn/Clusters", "timestamps", false},
                      DamageCase{"cluster_vector_branch_in_matching", "Sarn/Clusters", "clusterPos", false},
                      DamageCase{"cluster_variable_array_in_calibration", "Sarn/Clusters", "stripCharge", true},
                      DamageCase{"track_x_in_matching", "Vellum/Tracks", "TkX", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace

// beamjoin, beamjoin-mkrun and rootcp run with implicit MT on: their output files,
// console and status are byte-identical whatever the number of threads.
TEST(ImplicitMT, OutputsAreIdenticalAcrossThreadCounts) {
  testing_rl::ScratchDir dir("bjmt");
  setenv("SOURCE_DATE_EPOCH", "1766275200", 1);
  const std::string rootcp = testing_rl::BinaryDir() + "/bin/rootcp";
  struct Result {
    std::map<std::string, std::string> files;
    std::string mkrun, out, err, copy;
    int status;
  };
  auto runWith = [&](const char* maxThreads) {
    std::string d = dir / (std::string("t") + (maxThreads ? maxThreads : "all"));
    std::filesystem::create_directories(d);
    std::string env = maxThreads ? std::string("ROOT_MAX_THREADS=") + maxThreads + " " : "";
    Result r;
    EXPECT_EQ(testing_rl::RunCommand("cd " + d + " && " + env + bjt::MkrunPath() +
                                         " --dir . --seed 5 --triggers 30000 --dead-channels 3",
                                     &r.mkrun),
              0);
    if (maxThreads)
      setenv("ROOT_MAX_THREADS", maxThreads, 1);
    else
      unsetenv("ROOT_MAX_THREADS");
    bjt::Run run = bjt::RunBeamjoin(d, "-i dut.root -t tp3.root -o out.root");
    r.out = run.out;
    r.err = run.err;
    r.status = run.status;
    EXPECT_EQ(testing_rl::RunCommand("cd " + d + " && " + env + rootcp + " out.root copy.root", &r.copy), 0);
    unsetenv("ROOT_MAX_THREADS");
    r.files = bjt::Snapshot(d);
    return r;
  };
  Result one = runWith("1");
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(one.files.count("out.root"), 1u);
  ASSERT_EQ(one.files.count("copy.root"), 1u);
  for (const char* threads : {"2", static_cast<const char*>(nullptr)}) {
    Result mt = runWith(threads);
    std::string what = threads ? std::string(threads) + " threads" : "every CPU";
    EXPECT_EQ(mt.status, one.status) << what;
    EXPECT_EQ(mt.out, one.out) << what;
    EXPECT_EQ(mt.err, one.err) << what;
    EXPECT_EQ(mt.mkrun, one.mkrun) << what;
    EXPECT_EQ(mt.copy, one.copy) << what;
    ASSERT_EQ(mt.files.size(), one.files.size()) << what;
    for (const auto& [name, bytes] : one.files)
      EXPECT_TRUE(mt.files[name] == bytes) << name << " differs with " << what;
  }
  unsetenv("SOURCE_DATE_EPOCH");
}
