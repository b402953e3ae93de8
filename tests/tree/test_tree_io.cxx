// Writing trees of every branch kind and reading them back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EveryKindTree.h"
#include "TFile.h"
#include "TTree.h"
#include "Testing.h"

// The parameter is handed unchanged to WriteTree, so the same rows are checked under each setting
// listed in the instantiation below.
class TreeRoundTrip : public ::testing::TestWithParam<int> {};

// Rows are never kept in memory for comparison: MakeRow rebuilds the expected row from its index,
// so it must give the same row for the same index as it did when WriteTree filled the tree.
TEST_P(TreeRoundTrip, EveryBranchKindComesBackUnchanged) {
  testing_rl::ScratchDir dir("tree");
  std::string path = dir / "t.root";
  const int kEntries = 5000;  // several baskets per branch
  WriteTree(path, GetParam(), kEntries);

  TFile f(path.c_str());
  TTree* t = nullptr;
  f.GetObject("Sarn/T", t);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->GetEntries(), kEntries);
  // Guards the test's premise: with a single basket the backward reads below would cross no
  // boundary and prove nothing.
  EXPECT_GT(t->GetBranch("d")->GetWriteBasket(), 1);
  Row r{};
  // Null vector pointers leave it to the tree to supply the objects on the first GetEntry, so the
  // address of the pointer is bound, not a vector.
  r.vd = nullptr;
  r.vi = nullptr;
  t->SetBranchAddress("b", &r.b);
  t->SetBranchAddress("ub", &r.ub);
  t->SetBranchAddress("s", &r.s);
  t->SetBranchAddress("us", &r.us);
  t->SetBranchAddress("i", &r.i);
  t->SetBranchAddress("ui", &r.ui);
  t->SetBranchAddress("l", &r.l);
  t->SetBranchAddress("ul", &r.ul);
  t->SetBranchAddress("f", &r.f);
  t->SetBranchAddress("d", &r.d);
  t->SetBranchAddress("o", &r.o);
  t->SetBranchAddress("n", &r.n);
  t->SetBranchAddress("var", r.var);
  t->SetBranchAddress("fix", &r.fix[0][0]);
  t->SetBranchAddress("str", r.str);
  EXPECT_EQ(t->SetBranchAddress("vd", &r.vd), TTree::kMatch);
  EXPECT_EQ(t->SetBranchAddress("vi", &r.vi), TTree::kMatch);
  Row want{};
  std::vector<double> wvd;
  std::vector<int> wvi;
  // MakeRow fills these local vectors through the row's pointers, and the comparisons below then
  // use them directly.
  want.vd = &wvd;
  want.vi = &wvi;
  // read out of order too: backwards over basket boundaries
  std::vector<int> order;
  // 5000 forward reads are followed by 500 backward ones, entries 4999 down to 4500, so the
  // baskets at the end are visited a second time.
  for (int k = 0; k < kEntries; ++k) order.push_back(k);
  for (int k = kEntries - 1; k >= kEntries - 500; --k) order.push_back(k);
  for (int k : order) {
    MakeRow(want, k);
    ASSERT_GT(t->GetEntry(k), 0) << k;
    EXPECT_EQ(r.b, want.b);
    EXPECT_EQ(r.ub, want.ub);
    EXPECT_EQ(r.s, want.s);
    EXPECT_EQ(r.us, want.us);
    EXPECT_EQ(r.i, want.i);
    EXPECT_EQ(r.ui, want.ui);
    EXPECT_EQ(r.l, want.l);
    EXPECT_EQ(r.ul, want.ul);
    EXPECT_EQ(r.f, want.f);
    EXPECT_EQ(r.d, want.d);
    EXPECT_EQ(r.o, want.o);
    // This must stop the test on a mismatch, because r.n bounds the next loop and a wrong count
    // could run past the end of var.
    ASSERT_EQ(r.n, want.n);
    for (int j = 0; j < r.n; ++j) EXPECT_EQ(r.var[j], want.var[j]);
    EXPECT_EQ(std::memcmp(r.fix, want.fix, sizeof r.fix), 0);
    EXPECT_STREQ(r.str, want.str);
    ASSERT_NE(r.vd, nullptr);
    EXPECT_EQ(*r.vd, wvd);
    EXPECT_EQ(*r.vi, wvi);
    // Stops at the first bad entry; otherwise one fault could repeat its messages for up to 5500
    // reads.
    if (::testing::Test::HasFailure()) break;
  }
  // An index outside the tree yields 0 bytes, unlike the -1 that a basket which cannot be read
  // gives.
  EXPECT_EQ(t->GetEntry(kEntries), 0);
  EXPECT_EQ(t->GetEntry(-1), 0);
}

INSTANTIATE_TEST_SUITE_P(Compressions, TreeRoundTrip, ::testing::Values(0, 1, 9, 101, 207, 301, 404, 505));

// A refused address must leave its branch unbound, so each wrong type is tried first and the right
// one is bound last on the same tree.
TEST(TreeBinding, TypedAddressesAreChecked) {
  testing_rl::ScratchDir dir("tree");
  std::string path = dir / "b.root";
  {
    TFile f(path.c_str(), "recreate");
    auto* t = new TTree("T", "");
    ULong64_t ts = 7;
    Double_t x = 1.5;
    std::vector<double>* v = nullptr;
    t->Branch("timestamps", &ts, "timestamps/l");
    t->Branch("x", &x, "x/D");
    t->Branch("v", &v);
    t->Fill();
    t->Write();
  }
  TFile f(path.c_str());
  TTree* t = nullptr;
  f.GetObject("T", t);
  ASSERT_TRUE(t);
  testing_rl::CaptureDiagnostics diag;
  Long64_t wrong = -1;
  // The two types have the same size and differ only in sign, so this shows that the type itself
  // is compared; the message has to name both types and the branch.
  EXPECT_EQ(t->SetBranchAddress("timestamps", &wrong), TTree::kMismatch);
  EXPECT_NE(diag.joined().find("\"Long64_t\""), std::string::npos) << diag.joined();
  EXPECT_NE(diag.joined().find("\"ULong64_t\""), std::string::npos);
  EXPECT_NE(diag.joined().find("timestamps"), std::string::npos);
  t->GetEntry(0);
  EXPECT_EQ(wrong, -1);  // left unbound
  Float_t fx = 0;
  EXPECT_EQ(t->SetBranchAddress("x", &fx), TTree::kMismatch);
  std::vector<float>* vf = nullptr;
  EXPECT_EQ(t->SetBranchAddress("v", &vf), TTree::kClassMismatch);
  EXPECT_EQ(t->SetBranchAddress("nothere", &fx), TTree::kMissingBranch);
  EXPECT_NE(diag.joined().find("unknown branch -> nothere"), std::string::npos);
  ULong64_t ts = 0;
  TBranch* br = nullptr;
  EXPECT_EQ(t->SetBranchAddress("timestamps", &ts, &br), TTree::kMatch);
  EXPECT_EQ(br, t->GetBranch("timestamps"));
  // The x and v branches count here although their bindings were refused: an unbound branch is
  // still read. The vector's 10 bytes are 4 + 2 + 4.
  EXPECT_EQ(t->GetEntry(0), 8 + 8 + 10);  // bytes read: two scalars and an empty vector (count, version, size)
  EXPECT_EQ(ts, 7u);
}

// A branch that cannot be made is not added: Branch returns null after one diagnostic,
// and the tree stays as it was (it still fills and writes).
TEST(TreeBranch, BranchesThatCannotBeMadeReturnNull) {
  // Each case is held as a function so that its Branch call runs inside the loop, under its own
  // diagnostics capture. Calling them while building the table would let the messages escape the
  // count of exactly one.
  testing_rl::ScratchDir dir("tree");
  TFile f((dir / "n.root").c_str(), "recreate");
  auto* t = new TTree("T", "");
  Double_t x = 1;
  Int_t n = 1;
  std::vector<double>* v = nullptr;
  std::vector<std::string>* strings = nullptr;
  // This branch takes the name "x" that the first two cases collide with, and it is the only one
  // expected to survive.
  ASSERT_TRUE(t->Branch("x", &x, "x/D"));
  struct Case {
    const char* what;
    std::function<TBranch*()> make;
    const char* says;
  } cases[] = {
      {"a name taken", [&] { return t->Branch("x", &n, "x/I"); }, "exists already"},
      {"a vector under a taken name", [&] { return t->Branch("x", &v); }, "exists already"},
      {"an unknown leaf type", [&] { return t->Branch("q", &x, "q/Q"); }, "not supported"},
      {"an unknown count leaf", [&] { return t->Branch("a", &x, "a[nothere]/D"); }, "nothere"},
      {"an empty leaf list", [&] { return t->Branch("e", &x, ""); }, "no leaf"},
      {"a class that cannot be written", [&] { return t->Branch("s", "TH1F", &strings); }, "cannot be written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_rl::CaptureDiagnostics diag;
    EXPECT_EQ(c.make(), nullptr);
    ASSERT_EQ(diag.messages().size(), 1u) << diag.joined();
    EXPECT_NE(diag.joined().find(c.says), std::string::npos) << diag.joined();
  }
  // Leaves are counted as well as branches, so a failed call that left a half-made leaf behind
  // would show up here.
  EXPECT_EQ(t->GetListOfBranches()->GetEntriesFast(), 1);
  EXPECT_EQ(t->GetListOfLeaves()->GetEntriesFast(), 1);
  EXPECT_GT(t->Fill(), 0);
  EXPECT_GT(t->Write(), 0);
}

// The file ends with two keys: the second AutoSave, with 2 entries, and the final Write, with 3.
// Cycle numbers are not reused when a save is replaced, so the second save is found as "T;2",
// while the plain name "T" gives the newest tree.
TEST(TreeWrite, WriteAddsCyclesAndAutoSaveReplaces) {
  testing_rl::ScratchDir dir("tree");
  std::string path = dir / "c.root";
  {
    TFile f(path.c_str(), "recreate");
    auto* t = new TTree("T", "");
    Int_t v = 0;
    t->Branch("v", &v);
    t->Fill();
    EXPECT_GT(t->AutoSave(), 0);
    t->Fill();
    EXPECT_GT(t->AutoSave(), 0);  // replaces the first save
    EXPECT_EQ(f.GetListOfKeys()->GetSize(), 1);
    t->Fill();
    t->Write();
    EXPECT_EQ(f.GetListOfKeys()->GetSize(), 2);
  }
  TFile f(path.c_str());
  TTree* t = nullptr;
  f.GetObject("T", t);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetEntries(), 3);
  TTree* older = nullptr;
  f.GetObject("T;2", older);
  ASSERT_TRUE(older);
  EXPECT_EQ(older->GetEntries(), 2);
}

TEST(TreeWrite, ShowPrintsAsRoot) {
  testing_rl::ScratchDir dir("tree");
  std::string path = dir / "s.root";
  {
    TFile f(path.c_str(), "recreate");
    auto* t = new TTree("CMS", "");
    Double_t a[12];
    t->Branch("cmsData", a, "cmsData[12]/D");
    for (int k = 0; k < 2; ++k) {
      for (int j = 0; j < 12; ++j) a[j] = k * 100 + j + 0.5;
      t->Fill();
    }
    t->Write();
  }
  TFile f(path.c_str());
  TTree* t = nullptr;
  f.GetObject("CMS", t);
  ASSERT_TRUE(t);
  testing::internal::CaptureStdout();
  // The second argument limits the printout to 7 of the 12 elements. The expected layout puts one
  // value on the first line and up to five on each following one, hence 1 + 5 + 1. Entry 1 starts
  // at 1 * 100 + 0 + 0.5 = 100.5.
  t->Show(1, 7);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "======> EVENT:1\n"
            " cmsData         = 100.5, \n"
            "                  101.5, 102.5, 103.5, 104.5, 105.5, \n"
            "                  106.5\n");
  testing_rl::CaptureDiagnostics diag;
  // Only entries 0 and 1 exist, so this must produce a diagnostic.
  t->Show(5);
  EXPECT_NE(diag.joined().find("Cannot read entry 5"), std::string::npos) << diag.joined();
}

// A damaged basket is reported once; reads that come back to it fail at once and
// quietly, and the baskets around it still read.
TEST(TreeRead, DamagedBasketFailsFastAndIsReportedOnce) {
  testing_rl::ScratchDir dir("tree");
  std::string path = dir / "bad.root";
  {
    TFile f(path.c_str(), "recreate");
    auto* t = new TTree("T", "");
    Int_t v = 0;
    // The small basket size splits 2000 integers, 8000 bytes in all, over several baskets, so that
    // one can be damaged between two good ones.
    t->Branch("v", &v)->SetBasketSize(1000);
    // The loop counter is the bound variable itself, so entry e holds the value e; the last checks
    // rely on this.
    for (v = 0; v < 2000; ++v) t->Fill();
    t->Write();
  }
  Long64_t seek = 0, first = 0, end = 0;
  {
    TFile f(path.c_str());
    TTree* t = nullptr;
    f.GetObject("T", t);
    ASSERT_TRUE(t);
    TBranch* b = t->GetBranch("v");
    // Basket 1 is the one to damage, so there must be a basket after it; entry [2] of the table
    // also serves as the exclusive end of its range.
    ASSERT_GE(b->GetWriteBasket(), 3);
    seek = b->GetBasketSeek()[1];
    first = b->GetBasketEntry()[1];
    end = b->GetBasketEntry()[2];
  }
  std::string bytes = testing_rl::ReadFile(path);
  // XOR with a nonzero value changes each of the 16 bytes and keeps the file's length, so the
  // positions of the other baskets stay valid.
  for (size_t i = 0; i < 16; ++i) bytes[static_cast<size_t>(seek) + 80 + i] ^= 0x5a;  // inside the compressed payload
  testing_rl::WriteFile(path, bytes);

  TFile f(path.c_str());
  TTree* t = nullptr;
  f.GetObject("T", t);
  ASSERT_TRUE(t);
  Int_t v = -1;
  ASSERT_EQ(t->SetBranchAddress("v", &v), 0);
  testing_rl::CaptureDiagnostics diag;
  EXPECT_EQ(t->GetEntry(first), -1);
  EXPECT_EQ(diag.messages().size(), 1u) << diag.joined();
  EXPECT_NE(diag.joined().find("bad.root"), std::string::npos) << diag.joined();
  // Three passes over every entry of the bad basket must all fail without adding a message, so the
  // failure has to be remembered after the first read.
  for (int pass = 0; pass < 3; ++pass)
    for (Long64_t e = first; e < end; ++e) EXPECT_EQ(t->GetEntry(e), -1) << e;
  EXPECT_EQ(diag.messages().size(), 1u) << diag.joined();
  // The entries just before and just after the damaged range each read 4 bytes, one Int_t.
  EXPECT_EQ(t->GetEntry(first - 1), 4);
  EXPECT_EQ(v, first - 1);
  EXPECT_EQ(t->GetEntry(end), 4);
  EXPECT_EQ(v, end);
}
