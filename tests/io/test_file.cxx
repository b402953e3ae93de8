// TFile, TDirectory and TKey semantics, on files written by the test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "TFile.h"
#include "TKey.h"
#include "TROOT.h"
#include "TTree.h"
#include "Testing.h"
#include "io/FileImpl.h"

namespace {

// A small tree with one int branch, written into the current directory.
TTree* MakeTree(const char* name, int entries, int base = 0) {
  auto* t = new TTree(name, "test tree");
  static int v;
  t->Branch("v", &v, "v/I");
  for (int i = 0; i < entries; ++i) {
    v = base + i;
    t->Fill();
  }
  return t;
}

}  // namespace

TEST(File, OpenOptions) {
  testing_rl::ScratchDir dir("file");
  std::string p = dir / "a.root";
  testing_rl::CaptureDiagnostics diag;
  {
    TFile f(p.c_str(), "RECREATE");
    ASSERT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.IsWritable());
  }
  {
    TFile f(p.c_str(), "new");
    EXPECT_FALSE(f.IsOpen());  // exists already
    EXPECT_NE(diag.joined().find("already exists"), std::string::npos) << diag.joined();
  }
  for (const char* opt : {"", "READ", "READONLY", "read"}) {
    TFile f(p.c_str(), opt);
    EXPECT_TRUE(f.IsOpen()) << opt;
    EXPECT_FALSE(f.IsWritable()) << opt;
  }
  {
    TFile f((dir / "missing.root").c_str());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.IsZombie());
    EXPECT_NE(diag.joined().find("does not exist"), std::string::npos);
    EXPECT_EQ(gDirectory, gROOT);
  }
  {
    TFile f((dir / "created.root").c_str(), "create");
    EXPECT_TRUE(f.IsOpen());
  }
  {
    // update creates an absent file and appends to an existing one
    TFile f((dir / "upd.root").c_str(), "update");
    ASSERT_TRUE(f.IsOpen());
    MakeTree("first", 3)->Write();
  }
  {
    TFile f((dir / "upd.root").c_str(), "update");
    ASSERT_TRUE(f.IsOpen());
    MakeTree("second", 5)->Write();
  }
  TFile f((dir / "upd.root").c_str());
  TTree *a = nullptr, *b = nullptr;
  f.GetObject("first", a);
  f.GetObject("second", b);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetEntries(), 3);
  EXPECT_EQ(b->GetEntries(), 5);
}

// ROOT's split of a setting: algorithm = setting / 100 (0, the global default, for the
// single-digit settings of ROOT 5, negative settings and unknown algorithms), level = setting % 100.
TEST(File, CompressionSettingSplitsAsInRoot) {
  testing_rl::ScratchDir dir("file");
  TFile f((dir / "c.root").c_str(), "RECREATE");
  ASSERT_TRUE(f.IsOpen());
  struct Case {
    int setting, algorithm, level;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {9, 0, 9}, {101, 1, 1}, {207, 2, 7}, {404, 4, 4}, {505, 5, 5}, {606, 0, 6}};
  for (const Case& c : cases) {
    f.SetCompressionSettings(c.setting);
    EXPECT_EQ(f.GetCompressionAlgorithm(), c.algorithm) << c.setting;
    EXPECT_EQ(f.GetCompressionLevel(), c.level) << c.setting;
  }
  f.SetCompressionSettings(-1);
  EXPECT_EQ(f.GetCompressionAlgorithm(), 0);
}

TEST(File, CyclesPathsAndTypeTests) {
  testing_rl::ScratchDir dir("file");
  std::string p = dir / "c.root";
  {
    TFile f(p.c_str(), "recreate");
    TTree* t = MakeTree("t", 2);
    t->Write();
    t->Fill();
    t->Write();  // second cycle with 3 entries
    f.mkdir("Sarn");
    f.cd("Sarn");
    EXPECT_STREQ(gDirectory->GetName(), "Sarn");
    MakeTree("Clusters", 7)->Write();
    f.cd();
    EXPECT_EQ(gDirectory, &f);
  }
  TFile f(p.c_str());
  EXPECT_EQ(gDirectory, &f);  // opening makes the file current
  auto* keys = f.GetListOfKeys();
  ASSERT_EQ(keys->GetSize(), 3);
  EXPECT_EQ(static_cast<TKey*>(keys->At(0))->GetCycle(), 2);  // newest cycle first
  EXPECT_EQ(static_cast<TKey*>(keys->At(1))->GetCycle(), 1);
  auto* t = dynamic_cast<TTree*>(f.Get("t"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetEntries(), 3);
  auto* t1 = dynamic_cast<TTree*>(f.Get("t;1"));
  ASSERT_TRUE(t1);
  EXPECT_EQ(t1->GetEntries(), 2);
  EXPECT_EQ(f.Get("t;7"), nullptr);
  auto* c = dynamic_cast<TTree*>(f.Get("Sarn/Clusters"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetEntries(), 7);
  EXPECT_EQ(f.TDirectoryFile::Get("Sarn/Clusters"), c);  // the same object once read
  // "file:/path" as ROOT resolves it
  auto* d = dynamic_cast<TDirectory*>(f.Get((p + ":/Sarn").c_str()));
  ASSERT_TRUE(d);
  TTree* viaDir = nullptr;
  d->GetObject("Clusters", viaDir);
  EXPECT_EQ(viaDir, c);
  TDirectory* wrong = nullptr;
  d->GetObject("Clusters", wrong);  // a tree is not a directory
  EXPECT_EQ(wrong, nullptr);
  EXPECT_EQ(f.Get("Sarn/nothing"), nullptr);
  EXPECT_EQ(f.Get("nodir/Clusters"), nullptr);
  EXPECT_TRUE(f.cd("Sarn"));
  EXPECT_EQ(gDirectory, d);
  testing_rl::CaptureDiagnostics diag;
  EXPECT_FALSE(f.cd("nodir"));
  EXPECT_EQ(gDirectory, d);
  EXPECT_NE(diag.joined().find("nodir"), std::string::npos);
}

TEST(File, OwnershipFollowsDirectories) {
  testing_rl::ScratchDir dir("file");
  std::string p = dir / "o.root";
  auto* f = new TFile(p.c_str(), "recreate");
  TTree* kept = MakeTree("kept", 4);
  kept->Write();
  TTree* dropped = MakeTree("dropped", 4);  // never written: discarded at close
  EXPECT_EQ(kept->GetDirectory(), f);
  EXPECT_TRUE(f->GetList()->FindObject(dropped));
  EXPECT_EQ(gROOT->GetListOfFiles()->FindObject(p.c_str()), f);
  delete f;  // deletes both trees
  EXPECT_EQ(gROOT->GetListOfFiles()->FindObject(p.c_str()), nullptr);
  EXPECT_EQ(gDirectory, gROOT);
  TFile r(p.c_str());
  EXPECT_NE(r.Get("kept"), nullptr);
  EXPECT_EQ(r.Get("dropped"), nullptr);
  r.Close();
  EXPECT_FALSE(r.IsOpen());
}

TEST(File, WritingIntoAReadOnlyFileIsRefused) {
  testing_rl::ScratchDir dir("file");
  std::string p = dir / "ro.root";
  { TFile f(p.c_str(), "recreate"); }
  TFile f(p.c_str());
  testing_rl::CaptureDiagnostics diag;
  TTree* t = MakeTree("t", 1);
  EXPECT_EQ(t->Write(), 0);
  EXPECT_EQ(f.mkdir("x"), nullptr);
  EXPECT_FALSE(diag.messages().empty());
}

// "recreate" replaces the file as ROOT does (delete, then create): a reader of the
// old file keeps reading its entries, and a hard link keeps the old contents.
TEST(File, RecreateReplacesTheFileAndSparesItsReaders) {
  testing_rl::ScratchDir dir("file");
  std::string p = dir / "r.root", link = dir / "link.root";
  {
    TFile f(p.c_str(), "recreate");
    MakeTree("t", 5000, 7)->Write();
  }
  ASSERT_EQ(::link(p.c_str(), link.c_str()), 0);
  TFile old(p.c_str());
  TTree* t = nullptr;
  old.GetObject("t", t);
  ASSERT_TRUE(t);
  {
    TFile f(p.c_str(), "recreate");
    ASSERT_TRUE(f.IsOpen());
    MakeTree("u", 3)->Write();
  }
  int v = -1;
  t->SetBranchAddress("v", &v);
  for (Long64_t i : {0LL, 2500LL, 4999LL}) {
    ASSERT_GT(t->GetEntry(i), 0) << i;
    EXPECT_EQ(v, 7 + i);
  }
  TFile now(p.c_str()), kept(link.c_str());
  EXPECT_TRUE(now.Get("u") && !now.Get("t"));
  EXPECT_TRUE(kept.Get("t") && !kept.Get("u"));
}

TEST(File, CreationFailuresAreReported) {
  testing_rl::ScratchDir dir("file");
  testing_rl::CaptureDiagnostics diag;
  TFile f((dir / "no/such/dir/x.root").c_str(), "recreate");
  EXPECT_FALSE(f.IsOpen());
  EXPECT_NE(diag.joined().find("could not open"), std::string::npos) << diag.joined();
  if (geteuid() != 0) {  // root may write anywhere
    std::string ro = dir / "ro";
    mkdir(ro.c_str(), 0555);
    TFile g((ro + "/x.root").c_str(), "recreate");
    EXPECT_FALSE(g.IsOpen());
  }
}

TEST(File, LargeFilesUse64BitOffsets) {
  // Keys written past 2 GB need 64-bit seeks: check the header layout switch on a
  // file that only pretends to be large (the free space at its end is sparse).
  testing_rl::ScratchDir dir("file");
  std::string p = dir / "big.root";
  {
    TFile f(p.c_str(), "recreate", "", 0);
    // push the end of the file past 2 GB without writing the bytes
    f.Impl().Allocate(2100000000LL);
    MakeTree("t", 10)->Write();
  }
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 2100000000LL);
  TFile f(p.c_str());
  ASSERT_TRUE(f.IsOpen());
  EXPECT_GE(f.GetVersion(), 50000);
  TTree* t = nullptr;
  f.GetObject("t", t);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetEntries(), 10);
  Int_t v = -1;
  t->SetBranchAddress("v", &v);
  EXPECT_GT(t->GetEntry(9), 0);
  EXPECT_EQ(v, 9);
}
