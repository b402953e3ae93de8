// Implicit multithreading in the tree layer: files byte-identical to serial
// writing, reads identical to serial reading (diagnostics included).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "EveryKindTree.h"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"
#include "Testing.h"

namespace {

// Implicit MT with `threads` (0: off) for the scope of a test; dates fixed so that files compare.
class ScopedMT {
 public:
  explicit ScopedMT(unsigned threads) {
    setenv("SOURCE_DATE_EPOCH", "1766275200", 1);
    if (threads)
      ROOT::EnableImplicitMT(threads);
    else
      ROOT::DisableImplicitMT();
  }
  ~ScopedMT() {
    ROOT::DisableImplicitMT();
    unsetenv("SOURCE_DATE_EPOCH");
  }
};

std::string WriteWith(unsigned threads, const std::string& path, int compress, int entries, Long64_t autoflush) {
  ScopedMT mt(threads);
  WriteTree(path, compress, entries, autoflush);
  return testing_rl::ReadFile(path);
}

}  // namespace

struct IdentityCase {
  int compress;
  Long64_t autoflush;  // 0: the default (by size, 30 MB: never reached here)
};

class TreeMTIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(TreeMTIdentity, FilesAreByteIdenticalToSerial) {
  const IdentityCase c = GetParam();
  testing_rl::ScratchDir dir("treemt");
  std::string path = dir / "t.root";
  const int kEntries = 5000;
  std::string serial = WriteWith(0, path, c.compress, kEntries, c.autoflush);
  ASSERT_FALSE(serial.empty());
  for (unsigned threads : {1u, 2u, 8u}) {
    std::string mt = WriteWith(threads, path, c.compress, kEntries, c.autoflush);
    ASSERT_EQ(mt.size(), serial.size()) << threads << " threads";
    EXPECT_TRUE(mt == serial) << threads << " threads: the file differs from the serial one";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TreeMTIdentity,
    ::testing::Values(IdentityCase{0, 0}, IdentityCase{1, 0}, IdentityCase{9, 0}, IdentityCase{101, 0},
                      IdentityCase{207, 0}, IdentityCase{301, 0}, IdentityCase{404, 0}, IdentityCase{505, 0},
                      // clusters closed by compressed size (the first) and then by entries
                      IdentityCase{101, -20000}, IdentityCase{505, -50000}, IdentityCase{1, 700}),
    [](const ::testing::TestParamInfo<IdentityCase>& i) {
      return "c" + std::to_string(i.param.compress) + (i.param.autoflush < 0   ? "_flushbysize"
                                                       : i.param.autoflush > 0 ? "_flushbyentries"
                                                                               : "");
    });

// Several trees and other records in one file, and a tree deleted before the file is written.
TEST(TreeMT, InterleavedRecordsKeepSerialOrder) {
  testing_rl::ScratchDir dir("treemt");
  std::string path = dir / "m.root";
  auto write = [&](unsigned threads) {
    ScopedMT mt(threads);
    TFile f(path.c_str(), "recreate", "", 101);
    auto* a = new TTree("a", "");
    auto* b = new TTree("b", "");
    auto* gone = new TTree("gone", "");
    double x = 0;
    int n = 0;
    a->Branch("x", &x, "x/D")->SetBasketSize(2000);
    b->Branch("n", &n, "n/I")->SetBasketSize(1000);
    gone->Branch("n", &n, "n/I")->SetBasketSize(1000);
    for (int i = 0; i < 20000; ++i) {
      x = i * 0.25;
      n = i % 77;
      a->Fill();
      b->Fill();
      if (gone) gone->Fill();
      if (i == 9000) {
        delete gone;  // its baskets stay in the file, as serially
        gone = nullptr;
        a->AutoSave();
      }
      if (i % 5000 == 0) f.mkdir(("d" + std::to_string(i)).c_str());
    }
    a->Write();
    b->Write();
    EXPECT_GT(a->GetZipBytes(), 0);
    f.Close();
    return testing_rl::ReadFile(path);
  };
  std::string serial = write(0);
  EXPECT_TRUE(write(2) == serial) << "2 threads";
  EXPECT_TRUE(write(8) == serial) << "8 threads";
}
