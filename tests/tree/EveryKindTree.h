// A tree with a branch of every kind the writer supports, shared by the round-trip tests.
#ifndef ROOTLITE_TESTS_TREE_EVERYKINDTREE_H
#define ROOTLITE_TESTS_TREE_EVERYKINDTREE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TFile.h"
#include "TTree.h"

namespace {

struct Row {
  Char_t b;
  UChar_t ub;
  Short_t s;
  UShort_t us;
  Int_t i;
  UInt_t ui;
  Long64_t l;
  ULong64_t ul;
  Float_t f;
  Double_t d;
  Bool_t o;
  Int_t n;
  Double_t var[8];
  Float_t fix[2][3];
  char str[32];
  std::vector<double>* vd;
  std::vector<int>* vi;
};

inline void MakeRow(Row& r, int k) {
  r.b = static_cast<Char_t>(-k);
  r.ub = static_cast<UChar_t>(200 + k % 50);
  r.s = static_cast<Short_t>(-1000 * k);
  r.us = static_cast<UShort_t>(60000 + k);
  r.i = -(k % 20000) * 100000;  // within Int_t for any k
  r.ui = 4000000000u + k;
  r.l = -(1LL << 60) + k;
  r.ul = (1ULL << 63) + 12345 + k;
  r.f = 1.1f * k;
  r.d = 1e-300 * k + 0.1 * k;
  r.o = k % 2;
  r.n = k % 9;
  for (int j = 0; j < r.n; ++j) r.var[j] = k + j / 8.0;
  for (int a = 0; a < 2; ++a)
    for (int c = 0; c < 3; ++c) r.fix[a][c] = k * 10 + a * 3 + c;
  std::snprintf(r.str, sizeof r.str, "entry-%d%s", k, k % 3 ? "" : "-with-a-longer-tail");
  r.vd->assign(k % 4, 0.5 * k);
  r.vi->assign(k % 5, -k);
}

// autoflush: 0 keeps the tree's default.
inline void WriteTree(const std::string& path, int compress, int entries, Long64_t autoflush = 0) {
  TFile f(path.c_str(), "recreate", "", compress);
  f.mkdir("Sarn");
  f.cd("Sarn");
  auto* t = new TTree("T", "every kind");
  if (autoflush) t->SetAutoFlush(autoflush);
  static Row r;
  r.vd = nullptr;
  r.vi = nullptr;
  t->Branch("b", &r.b, "b/B");
  t->Branch("ub", &r.ub, "ub/b");
  t->Branch("s", &r.s, "s/S");
  t->Branch("us", &r.us, "us/s");
  t->Branch("i", &r.i);  // typed forms
  t->Branch("ui", &r.ui);
  t->Branch("l", &r.l);
  t->Branch("ul", &r.ul);
  t->Branch("f", &r.f);
  t->Branch("d", &r.d);
  t->Branch("o", &r.o);
  t->Branch("n", &r.n, "n/I");
  t->Branch("var", r.var, "var[n]/D");
  t->Branch("fix", r.fix, "fix[2][3]/F");
  t->Branch("str", r.str, "str/C");
  t->Branch("vd", &r.vd);
  t->Branch("vi", &r.vi);
  ASSERT_NE(r.vd, nullptr);  // allocated by the branch
  for (int k = 0; k < entries; ++k) {
    MakeRow(r, k);
    EXPECT_GT(t->Fill(), 0);
  }
  EXPECT_GT(t->Write(), 0);
}

}  // namespace

#endif
