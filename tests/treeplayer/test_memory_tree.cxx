// Trees attached to no file (their baskets kept in memory, as ROOT keeps them) and
// entries still in the basket being filled: read back, drawn and counted against
// numpy over the same numbers, and copied into a file read by JSROOT.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"
#include "Testing.h"

namespace {

struct Row {
  double x;
  int fix[3];
  int n;
  float v[8];
  char s[16];
  std::vector<double>* vd = nullptr;
};

void Make(Row& r, int k) {
  r.x = 0.5 * k;
  for (int j = 0; j < 3; ++j) r.fix[j] = k + j;
  r.n = k % 5;
  for (int j = 0; j < r.n; ++j) r.v[j] = static_cast<float>(k + 0.25 * j);
  std::snprintf(r.s, sizeof r.s, "e%d", k % 7);
  r.vd->assign(k % 4, 0);
  for (size_t j = 0; j < r.vd->size(); ++j) (*r.vd)[j] = k * 0.1 - static_cast<double>(j);
}

// The same numbers in numpy: [rows, sum of values] per expression of kDraws.
const char* kNumpy = R"(
import json, sys, numpy as np
N = int(sys.argv[1]); k = np.arange(N)
x = 0.5 * k; fix1 = k + 1; n = k % 5
v = np.concatenate([k[n > j] + 0.25 * j for j in range(5)]) if N else np.zeros(0)
vsel = np.concatenate([(k[(n > j) & (n > 2)] + 0.25 * j).astype(np.float32) for j in range(5)])
vd = np.concatenate([k[k % 4 > j] * 0.1 - j for j in range(4)])
s3 = (k % 4 == 3)
out = [[N, x.sum()], [int((x >= 100).sum()), x[x >= 100].sum()], [N, fix1.sum()],
       [len(vsel), vsel.astype(np.float64).sum()], [len(vd), vd.sum()], [int(s3.sum()), x[s3].sum()]]
print(json.dumps([[int(a), float(b)] for a, b in out]))
)";

struct DrawCase {
  const char* varexp;
  const char* selection;
} kDraws[] = {{"x", ""}, {"x", "x >= 100"}, {"fix[1]", ""}, {"v", "n > 2"}, {"vd", ""}, {"x", "Length$(vd) == 3"}};

nlohmann::json Numpy(int entries) {
  testing_rl::ScratchDir dir("memtree_np");
  std::string script = dir / "expected.py";
  testing_rl::WriteFile(script, kNumpy);
  std::string out, err;
  int rc = testing_rl::RunCommand("/usr/bin/python3 '" + script + "' " + std::to_string(entries), &out, &err);
  EXPECT_EQ(rc, 0) << err;
  return rc == 0 ? nlohmann::json::parse(out) : nlohmann::json();
}

void ExpectDraws(TTree& t, const nlohmann::json& want) {
  ASSERT_EQ(want.size(), std::size(kDraws));
  for (size_t i = 0; i < std::size(kDraws); ++i) {
    SCOPED_TRACE(std::string(kDraws[i].varexp) + " | " + kDraws[i].selection);
    Long64_t rows = t.Draw(kDraws[i].varexp, kDraws[i].selection, "goff");
    ASSERT_EQ(rows, want[i][0].get<Long64_t>());
    double sum = 0;
    for (Long64_t r = 0; r < rows; ++r) sum += t.GetV1()[r];
    EXPECT_NEAR(sum, want[i][1].get<double>(), 1e-9 * std::max(1.0, std::fabs(sum)));
  }
  EXPECT_EQ(t.GetEntries("x >= 100"), want[1][0].get<Long64_t>());
}

// A tree of every kind of leaf with small baskets (many of them, and one open).
TTree* MakeTree(Row& r) {
  auto* t = new TTree("T", "in memory");
  t->Branch("x", &r.x, "x/D", 1000);
  t->Branch("fix", r.fix, "fix[3]/I", 1000);
  t->Branch("n", &r.n, "n/I", 1000);
  t->Branch("v", r.v, "v[n]/F", 1000);
  t->Branch("s", r.s, "s/C", 1000);
  t->Branch("vd", &r.vd, 1000);
  return t;
}

void ExpectEntry(TTree& t, Row& r, int k) {
  ASSERT_GT(t.GetEntry(k), 0) << "entry " << k;
  EXPECT_EQ(r.x, 0.5 * k);
  EXPECT_EQ(r.fix[2], k + 2);
  ASSERT_EQ(r.n, k % 5);
  for (int j = 0; j < r.n; ++j) EXPECT_EQ(r.v[j], static_cast<float>(k + 0.25 * j));
  EXPECT_EQ(std::string(r.s), "e" + std::to_string(k % 7));
  ASSERT_EQ(r.vd->size(), static_cast<size_t>(k % 4));
  for (size_t j = 0; j < r.vd->size(); ++j) EXPECT_EQ((*r.vd)[j], k * 0.1 - static_cast<double>(j));
}

constexpr int kEntries = 3000;

}  // namespace

TEST(MemoryTree, FilledReadInterleavedDrawnAndCopiedToAFile) {
  nlohmann::json want = Numpy(kEntries);
  ASSERT_FALSE(want.is_null());
  testing_rl::ScratchDir dir("memtree");
  for (bool mt : {false, true}) {
    SCOPED_TRACE(mt ? "implicit MT" : "serial");
    if (mt) ROOT::EnableImplicitMT(4);
    gROOT->cd();
    Row r;
    std::unique_ptr<TTree> t(MakeTree(r));
    EXPECT_EQ(t->GetCurrentFile(), nullptr);
    for (int k = 0; k < kEntries; ++k) {
      Make(r, k);
      ASSERT_GT(t->Fill(), 0);
      // read back now and then: this entry (the open basket) and an earlier one (a full basket)
      if (k % 97 == 0) {
        ExpectEntry(*t, r, k / 3);
        ExpectEntry(*t, r, k);
      }
    }
    EXPECT_GT(t->GetBranch("x")->GetWriteBasket(), 10);
    for (int k = 0; k < kEntries; ++k) ExpectEntry(*t, r, k);
    ExpectDraws(*t, want);

    // copied into a file: read back by JSROOT
    std::string path = dir / (mt ? "copy_mt.root" : "copy.root");
    {
      TFile f(path.c_str(), "RECREATE");
      EXPECT_EQ(t->Write(), 0);  // its baskets are not streamed with it: refused, not written without them
      EXPECT_EQ(f.WriteTObject(t.get()), 0);
      EXPECT_EQ(f.GetListOfKeys()->GetSize(), 0);
      TTree* c = t->CloneTree();
      ASSERT_TRUE(c);
      EXPECT_EQ(c->GetEntries(), kEntries);
      ASSERT_GT(f.Write(), 0);
    }
    std::string out, err;
    ASSERT_EQ(testing_rl::RunCommand("'" + testing_rl::RootdumpPath() + "' '" + path + "'", &out, &err), 0) << err;
    nlohmann::json d = nlohmann::json::parse(out)["objects"][0]["data"];
    ASSERT_EQ(d["x"].size(), static_cast<size_t>(kEntries));
    for (int k = 0; k < kEntries; k += 7) {
      EXPECT_EQ(d["x"][k].get<double>(), 0.5 * k);
      EXPECT_EQ(d["fix"][k][1].get<int>(), k + 1);
      ASSERT_EQ(d["v"][k].size(), static_cast<size_t>(k % 5));
      EXPECT_EQ(d["s"][k].get<std::string>(), "e" + std::to_string(k % 7));
      ASSERT_EQ(d["vd"][k].size(), static_cast<size_t>(k % 4));
    }
    if (mt) ROOT::DisableImplicitMT();
  }
}

// A tree in a file read before it is written: the entries of the basket being filled
// (and, with implicit MT, of baskets still queued for writing) are read in place.
TEST(MemoryTree, OpenBasketOfAFileTreeReads) {
  nlohmann::json want = Numpy(kEntries);
  ASSERT_FALSE(want.is_null());
  testing_rl::ScratchDir dir("memtree_open");
  for (bool mt : {false, true}) {
    SCOPED_TRACE(mt ? "implicit MT" : "serial");
    if (mt) ROOT::EnableImplicitMT(4);
    TFile f((dir / "open.root").c_str(), "RECREATE");
    Row r;
    TTree* t = MakeTree(r);
    for (int k = 0; k < kEntries; ++k) {
      Make(r, k);
      ASSERT_GT(t->Fill(), 0);
      if (k % 89 == 0) ExpectEntry(*t, r, k);
    }
    ExpectDraws(*t, want);
    for (int k = kEntries - 50; k < kEntries; ++k) ExpectEntry(*t, r, k);
    f.Write();
    f.Close();
    if (mt) ROOT::DisableImplicitMT();
  }
}
