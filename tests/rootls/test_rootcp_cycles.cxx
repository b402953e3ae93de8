// rootcp and a tree's cycles: earlier autosaves of a tree (their baskets are the newest
// cycle's first ones) are not copied, so their baskets are not written twice; cycles of a name
// that hold other data are.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "Rootcp.h"
#include "TFile.h"
#include "TKey.h"
#include "TTree.h"
#include "Testing.h"

namespace {

int Rootcp(const std::string& src, const std::string& dst, std::string* err) {
  std::vector<const char*> argv = {"rootcp", "-f", src.c_str(), dst.c_str()};
  std::ostringstream o, e;
  int rc = rootlite::RunRootcp(static_cast<int>(argv.size()), argv.data(), o, e);
  *err = e.str();
  return rc;
}

// The cycles of the trees named `name` in a file, with their entries, and whether each holds
// the values i == entry.
std::vector<std::pair<int, Long64_t>> TreeCycles(const std::string& path, const char* name, bool* valuesOk) {
  std::vector<std::pair<int, Long64_t>> v;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  if (!f) return v;
  *valuesOk = true;
  for (TObject* o : *f->GetListOfKeys()) {
    auto* k = static_cast<TKey*>(o);
    if (std::string(k->GetName()) != name) continue;
    TTree* t = nullptr;
    f->GetObject((std::string(name) + ";" + std::to_string(k->GetCycle())).c_str(), t);
    if (!t) continue;
    Int_t i = -1;
    t->SetBranchAddress("i", &i);
    for (Long64_t e = 0; e < t->GetEntries(); ++e)
      if (t->GetEntry(e) <= 0 || i != e) *valuesOk = false;
    v.emplace_back(k->GetCycle(), t->GetEntries());
  }
  std::sort(v.begin(), v.end());
  return v;
}

TEST(RootcpCycles, EarlierAutosavesAreNotCopiedOtherCyclesAre) {
  testing_rl::ScratchDir dir("rootcp-cycles");
  const std::string src = dir / "autosaved.root";
  {
    TFile f(src.c_str(), "recreate");
    auto* t = new TTree("t", "autosaved");
    Int_t i = 0;
    Double_t x[16] = {};
    t->Branch("i", &i, "i/I");
    t->Branch("x", x, "x[16]/D");
    for (i = 0; i < 60000; ++i) {
      for (int j = 0; j < 16; ++j) x[j] = i * 16 + j;
      t->Fill();
      if (i % 20000 == 19999) t->AutoSave("");
    }
    t->Write();
    // a second tree of the same name, with data of its own
    auto* u = new TTree("u", "first");
    u->Branch("i", &i, "i/I");
    for (i = 0; i < 10; ++i) u->Fill();
    u->Write();
    delete u;
    u = new TTree("u", "second");
    u->Branch("i", &i, "i/I");
    for (i = 0; i < 25; ++i) u->Fill();
    u->Write();
  }
  bool ok = false;
  auto before = TreeCycles(src, "t", &ok);
  ASSERT_TRUE(ok);
  ASSERT_GE(before.size(), 2u) << "the writer left one cycle: nothing to test";
  ASSERT_EQ(before.back().second, 60000);

  const std::string copy = dir / "copy.root";
  std::string err;
  ASSERT_EQ(Rootcp(src, copy, &err), 0) << err;
  auto after = TreeCycles(copy, "t", &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].second, 60000);
  auto us = TreeCycles(copy, "u", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(us, (std::vector<std::pair<int, Long64_t>>{{1, 10}, {2, 25}}));
  // the baskets are written once: the copy is no larger than the source
  EXPECT_LE(testing_rl::ReadFile(copy).size(), testing_rl::ReadFile(src).size() * 21 / 20);
}

}  // namespace
