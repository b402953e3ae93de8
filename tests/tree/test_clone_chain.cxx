// CloneTree's link to the source's entry memory, and TChain across files.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "TChain.h"
#include "TFile.h"
#include "TTree.h"
#include "Testing.h"

namespace {

void WriteSource(const std::string& path, int entries, int base) {
  TFile f(path.c_str(), "recreate");
  f.mkdir("Sarn");
  f.cd("Sarn");
  auto* t = new TTree("CMS", "source");
  ULong64_t ts;
  Int_t n;
  Double_t arr[10];
  std::vector<double>* vec = nullptr;
  char tag[16];
  t->Branch("timestamps", &ts, "timestamps/l");
  t->Branch("n", &n, "n/I");
  t->Branch("arr", arr, "arr[n]/D");
  t->Branch("vec", &vec);
  t->Branch("tag", tag, "tag/C");
  for (int k = 0; k < entries; ++k) {
    ts = 1000 + base + k;
    n = k % 10;
    for (int j = 0; j < n; ++j) arr[j] = base + k + 0.25 * j;
    vec->assign(k % 3, base + k);
    std::snprintf(tag, sizeof tag, "t%d", base + k);
    t->Fill();
  }
  t->Write();
}

}  // namespace

TEST(CloneTree, WritesTheSourceEntriesAndAddedBranches) {
  testing_rl::ScratchDir dir("clone");
  WriteSource(dir / "in.root", 500, 0);
  auto* in = new TFile((dir / "in.root").c_str());
  TTree* src = nullptr;
  in->GetObject("Sarn/CMS", src);
  ASSERT_TRUE(src);
  ULong64_t ts = 0;
  src->SetBranchAddress("timestamps", &ts);  // bound before cloning, as beamjoin does
  auto* out = new TFile((dir / "out.root").c_str(), "recreate");
  TTree* clone = src->CloneTree(0, "");
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetDirectory(), out);
  EXPECT_EQ(clone->GetEntries(), 0);
  Int_t extra = 0;
  std::vector<double>* ev = nullptr;
  clone->Branch("extra", &extra, 32000, 99);
  clone->Branch("ev", &ev, 32000, 99);
  for (Long64_t k = 0; k < src->GetEntries(); ++k) {
    ASSERT_GT(src->GetEntry(k, 0), 0);
    extra = static_cast<Int_t>(ts * 2);
    ev->assign(1, static_cast<double>(k));
    clone->Fill();
  }
  clone->AutoSave("");
  delete in;  // the source goes first, as in beamjoin
  delete out;

  TFile r((dir / "out.root").c_str());
  TTree* t = nullptr;
  r.GetObject("CMS", t);  // at the top of the output file
  ASSERT_TRUE(t);
  ASSERT_EQ(t->GetEntries(), 500);
  std::vector<std::string> names;
  for (TObject* b : *t->GetListOfBranches()) names.push_back(b->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"timestamps", "n", "arr", "vec", "tag", "extra", "ev"}));
  ULong64_t rts;
  Int_t n, rextra;
  Double_t arr[10];
  std::vector<double>*vec = nullptr, *rev = nullptr;
  char tag[16];
  t->SetBranchAddress("timestamps", &rts);
  t->SetBranchAddress("n", &n);
  t->SetBranchAddress("arr", arr);
  t->SetBranchAddress("vec", &vec);
  t->SetBranchAddress("tag", tag);
  t->SetBranchAddress("extra", &rextra);
  t->SetBranchAddress("ev", &rev);
  for (int k = 0; k < 500; ++k) {
    ASSERT_GT(t->GetEntry(k), 0);
    EXPECT_EQ(rts, 1000u + k);
    ASSERT_EQ(n, k % 10);
    for (int j = 0; j < n; ++j) EXPECT_EQ(arr[j], k + 0.25 * j);
    EXPECT_EQ(vec->size(), static_cast<size_t>(k % 3));
    EXPECT_EQ(std::string(tag), "t" + std::to_string(k));
    EXPECT_EQ(rextra, static_cast<Int_t>(2 * (1000 + k)));
    ASSERT_EQ(rev->size(), 1u);
    EXPECT_EQ((*rev)[0], k);
    if (HasFailure()) break;
  }
  // the count leaf of the clone knows the largest count written
  EXPECT_EQ(t->GetLeaf("n")->GetMaximum(), 9);
}

TEST(CloneTree, AddressSetAfterCloningIsFollowed) {
  testing_rl::ScratchDir dir("clone");
  WriteSource(dir / "in.root", 20, 0);
  TFile in((dir / "in.root").c_str());
  TTree* src = nullptr;
  in.GetObject("Sarn/CMS", src);
  TFile out((dir / "out.root").c_str(), "recreate");
  TTree* clone = src->CloneTree(0, "");
  ULong64_t ts = 0;
  src->SetBranchAddress("timestamps", &ts);
  src->GetEntry(3, 0);
  ts = 99;  // the clone writes what is in memory at Fill time
  clone->Fill();
  clone->Write();
  TTree* back = nullptr;
  out.GetObject("CMS", back);
  ASSERT_TRUE(back);
  ULong64_t v = 0;
  back->SetBranchAddress("timestamps", &v);
  back->GetEntry(0);
  EXPECT_EQ(v, 99u);
}

// Entries larger than the memory reserved up front move the source's buffer; the
// clone follows it.
TEST(CloneTree, FollowsASourceBufferThatGrows) {
  testing_rl::ScratchDir dir("clone");
  const Int_t big = (1 << 20) + 5000;
  {
    TFile f((dir / "in.root").c_str(), "recreate");
    auto* t = new TTree("T", "");
    Int_t n = 0;
    std::vector<Double_t> x(big);
    t->Branch("n", &n, "n/I");
    t->Branch("x", x.data(), "x[n]/D");
    for (int k = 0; k < 3; ++k) {
      n = k == 0 ? 4 : big - k;
      for (Int_t j = 0; j < n; ++j) x[j] = k * 1e7 + j;
      t->Fill();
    }
    t->Write();
  }
  TFile in((dir / "in.root").c_str());
  TTree* src = nullptr;
  in.GetObject("T", src);
  ASSERT_TRUE(src);
  TFile out((dir / "out.root").c_str(), "recreate");
  TTree* clone = src->CloneTree(0, "");
  for (Long64_t k = 0; k < 3; ++k) {
    ASSERT_GT(src->GetEntry(k, 0), 0);
    clone->Fill();
  }
  clone->Write();
  TTree* back = nullptr;
  out.GetObject("T", back);
  ASSERT_TRUE(back);
  Int_t n = 0;
  std::vector<Double_t> x(big);
  back->SetBranchAddress("n", &n);
  back->SetBranchAddress("x", x.data());
  for (int k = 0; k < 3; ++k) {
    ASSERT_GT(back->GetEntry(k), 0);
    ASSERT_EQ(n, k == 0 ? 4 : big - k);
    EXPECT_EQ(x[0], k * 1e7);
    EXPECT_EQ(x[n - 1], k * 1e7 + (n - 1));
  }
}

// A count damaged in the source file claims more values than were read: the
// clone writes what was read, says so, and does not read past the memory.
TEST(CloneTree, DamagedCountInTheSourceIsBounded) {
  testing_rl::ScratchDir dir("clone");
  std::string path = dir / "in.root";
  {
    TFile f(path.c_str(), "recreate", "", 0);
    auto* t = new TTree("T", "");
    Int_t n = 0;
    Double_t x[4];
    t->Branch("n", &n, "n/I");
    t->Branch("x", x, "x[n]/D");
    for (int k = 0; k < 6; ++k) {
      n = k % 4;
      for (Int_t j = 0; j < n; ++j) x[j] = k + 0.5 * j;
      t->Fill();
    }
    t->Write();
  }
  Long64_t seek = 0;
  {
    TFile f(path.c_str());
    TTree* t = nullptr;
    f.GetObject("T", t);
    ASSERT_TRUE(t);
    seek = t->GetBranch("n")->GetBasketSeek()[0];
  }
  std::string bytes = testing_rl::ReadFile(path);
  auto at = static_cast<size_t>(seek);
  size_t keylen = (static_cast<uint8_t>(bytes[at + 14]) << 8) | static_cast<uint8_t>(bytes[at + 15]);
  size_t entry3 = at + keylen + 3 * 4;
  ASSERT_EQ(bytes.substr(entry3, 4), std::string("\0\0\0\3", 4));
  bytes.replace(entry3, 4, "\x7f\xff\xff\xff");
  testing_rl::WriteFile(path, bytes);

  TFile in(path.c_str());
  TTree* src = nullptr;
  in.GetObject("T", src);
  ASSERT_TRUE(src);
  TFile out((dir / "out.root").c_str(), "recreate");
  TTree* clone = src->CloneTree(0, "");
  testing_rl::CaptureDiagnostics diag;
  for (Long64_t k = 0; k < 6; ++k) {
    ASSERT_GT(src->GetEntry(k, 0), 0);
    clone->Fill();
  }
  EXPECT_NE(diag.joined().find("exceeds"), std::string::npos) << diag.joined();
  clone->Write();
  TTree* back = nullptr;
  out.GetObject("T", back);
  ASSERT_TRUE(back);
  Double_t x[4] = {0, 0, 0, 0};
  back->SetBranchAddress("x", x);
  for (Long64_t k = 0; k < 6; ++k) ASSERT_GT(back->GetEntry(k), 0) << k;
  back->GetEntry(5);
  EXPECT_EQ(x[0], 5.0);
}

TEST(Chain, MovesFromFileToFileAsRootDoes) {
  testing_rl::ScratchDir dir("chain");
  WriteSource(dir / "a.root", 5, 0);
  WriteSource(dir / "b.root", 3, 100);
  WriteSource(dir / "c.root", 4, 200);
  TChain ch("Sarn/CMS");
  EXPECT_EQ(ch.Add((dir / "a.root").c_str()), 1);
  ch.Add((dir / "b.root").c_str());
  ch.Add((dir / "c.root").c_str());
  EXPECT_EQ(ch.GetEntriesFast(), TChain::kBigNumber);  // counts unknown before the files are opened
  ULong64_t ts = 0;
  TBranch* b = nullptr;
  ch.SetMakeClass(1);
  EXPECT_GE(ch.SetBranchAddress("timestamps", &ts, &b), 0);
  EXPECT_EQ(ch.GetTreeNumber(), -1);
  struct Step {
    Long64_t entry, local;
    Int_t tree;
    ULong64_t ts;
  } steps[] = {{0, 0, 0, 1000}, {4, 4, 0, 1004}, {5, 0, 1, 1100}, {7, 2, 1, 1102},
               {8, 0, 2, 1200}, {11, 3, 2, 1203}, {2, 2, 0, 1002}};
  for (auto& s : steps) {
    EXPECT_EQ(ch.LoadTree(s.entry), s.local) << s.entry;
    EXPECT_EQ(ch.GetTreeNumber(), s.tree) << s.entry;
    EXPECT_GT(ch.GetEntry(s.entry, 0), 0);
    EXPECT_EQ(ts, s.ts) << s.entry;
    EXPECT_EQ(b, ch.GetTree()->GetBranch("timestamps"));  // the pointer follows the current tree
    ASSERT_TRUE(ch.GetCurrentFile());
  }
  EXPECT_EQ(ch.LoadTree(12), -2);
  EXPECT_EQ(ch.LoadTree(-1), -1);
  EXPECT_EQ(ch.GetEntries(), 12);
  TChain bad("Sarn/CMS");
  bad.Add((dir / "missing.root").c_str());
  testing_rl::CaptureDiagnostics quiet;
  EXPECT_EQ(bad.LoadTree(0), -3);
  TChain wrongTree("Sarn/Nope");
  wrongTree.Add((dir / "a.root").c_str());
  EXPECT_EQ(wrongTree.LoadTree(0), -4);
}

TEST(Chain, SurvivesItsCurrentFileBeingDeleted) {
  testing_rl::ScratchDir dir("chain");
  WriteSource(dir / "a.root", 5, 0);
  WriteSource(dir / "b.root", 3, 100);
  TChain ch("Sarn/CMS");
  ch.Add((dir / "a.root").c_str());
  ch.Add((dir / "b.root").c_str());
  ASSERT_EQ(ch.LoadTree(1), 1);
  delete ch.GetCurrentFile();  // as a reader's destructor does
  EXPECT_EQ(ch.GetCurrentFile(), nullptr);
  EXPECT_EQ(ch.LoadTree(6), 1);  // opens the next file as usual
  EXPECT_EQ(ch.GetTreeNumber(), 1);
}

namespace {

// The timestamps of a tree, read entry by entry.
std::vector<ULong64_t> Timestamps(TTree* t) {
  ULong64_t ts = 0;
  t->SetBranchAddress("timestamps", &ts);
  std::vector<ULong64_t> v;
  for (Long64_t k = 0; k < t->GetEntries(); ++k) {
    if (t->GetEntry(k) <= 0) break;
    v.push_back(ts);
  }
  t->ResetBranchAddresses();
  return v;
}

}  // namespace

// ROOT's rules: wildcards anywhere in the path (glob(3), sorted), the count of files added.
TEST(Chain, AddsTheFilesAWildcardMatches) {
  testing_rl::ScratchDir dir("chain-glob");
  std::filesystem::create_directories(dir / "run1");
  std::filesystem::create_directories(dir / "run2");
  std::filesystem::create_directories(dir / "run10");
  std::filesystem::create_directories(dir / "runx.root");  // a folder: not a file to chain
  WriteSource(dir / "run2/joined.root", 3, 200);
  WriteSource(dir / "run1/joined.root", 5, 100);
  WriteSource(dir / "run10/joined.root", 2, 1000);
  WriteSource(dir / "other.root", 4, 0);
  struct Case {
    std::string pattern;
    Int_t added;
    std::vector<ULong64_t> first;  // the first timestamp of each file, in chain order
  } cases[] = {
      {dir / "run*/joined.root", 3, {1100, 2000, 1200}},  // sorted: run1, run10, run2
      {dir / "run?/joined.root", 2, {1100, 1200}},
      {dir / "run[12]/joined.root/Sarn/CMS", 2, {1100, 1200}},
      {dir / "*.root", 1, {1000}},                         // the folder runx.root is left out
      {dir / "nothing*.root", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    TChain ch("Sarn/CMS");
    testing_rl::CaptureDiagnostics diag;
    EXPECT_EQ(ch.Add(c.pattern.c_str()), c.added);
    ASSERT_EQ(ch.GetNtrees(), c.added);
    if (c.added == 0) EXPECT_NE(diag.joined().find("no file matches"), std::string::npos) << diag.joined();
    std::vector<ULong64_t> ts = Timestamps(&ch), first;
    for (Int_t i = 0; i < ch.GetNtrees(); ++i) first.push_back(ts.at(ch.GetTreeOffset(i)));
    EXPECT_EQ(first, c.first);
  }
  TChain counted("Sarn/CMS");
  EXPECT_EQ(counted.Add((dir / "run*/joined.root").c_str(), 0), 3);  // opened to count
  EXPECT_EQ(counted.GetEntriesFast(), 10);
}

// CopyEntries appends the entries of trees with the same branches, and refuses others by name.
TEST(CopyEntries, AppendsTreesOfTheSameLayout) {
  testing_rl::ScratchDir dir("copy-entries");
  WriteSource(dir / "a.root", 5, 0);
  WriteSource(dir / "b.root", 3, 100);
  {
    TFile f((dir / "c.root").c_str(), "recreate");
    f.mkdir("Sarn");
    f.cd("Sarn");
    auto* t = new TTree("CMS", "other layout");
    Float_t ts = 1;
    t->Branch("timestamps", &ts, "timestamps/F");
    t->Fill();
    t->Write();
  }
  TFile a((dir / "a.root").c_str()), b((dir / "b.root").c_str()), c((dir / "c.root").c_str());
  TTree *ta = nullptr, *tb = nullptr, *tc = nullptr;
  a.GetObject("Sarn/CMS", ta);
  b.GetObject("Sarn/CMS", tb);
  c.GetObject("Sarn/CMS", tc);
  ASSERT_TRUE(ta && tb && tc);
  {
    TFile out((dir / "sum.root").c_str(), "recreate");
    TTree* sum = ta->CloneTree(0);
    EXPECT_GT(sum->CopyEntries(ta), 0);
    EXPECT_GT(sum->CopyEntries(tb), 0);
    testing_rl::CaptureDiagnostics diag;
    EXPECT_EQ(sum->CopyEntries(tc), -1);
    EXPECT_NE(diag.joined().find("timestamps"), std::string::npos) << diag.joined();
    EXPECT_EQ(sum->GetEntries(), 8);
    sum->Write();
  }
  TFile back((dir / "sum.root").c_str());
  TTree* t = nullptr;
  back.GetObject("CMS", t);
  ASSERT_TRUE(t);
  EXPECT_EQ(Timestamps(t), (std::vector<ULong64_t>{1000, 1001, 1002, 1003, 1004, 1100, 1101, 1102}));
  // the variable-size array, the vector and the string of the second file came along
  Int_t n = 0;
  Double_t arr[10] = {};
  std::vector<double>* vec = nullptr;
  char tag[16] = {};
  t->SetBranchAddress("n", &n);
  t->SetBranchAddress("arr", arr);
  t->SetBranchAddress("vec", &vec);
  t->SetBranchAddress("tag", tag);
  ASSERT_GT(t->GetEntry(7), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(arr[1], 102.25);
  EXPECT_EQ(*vec, (std::vector<double>{102, 102}));
  EXPECT_STREQ(tag, "t102");
  t->ResetBranchAddresses();
}
