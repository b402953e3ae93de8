// Implicit multithreading in the tree layer: files byte-identical to serial
// writing, reads identical to serial reading (diagnostics included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

namespace {

// Reads `order` entries of Sarn/T (the every-kind tree) and returns, per entry, what
// GetEntry returned and the values it gave, with the diagnostics printed.
std::string ReadEveryKind(unsigned threads, const std::string& path, const std::vector<Long64_t>& order) {
  ScopedMT mt(threads);
  testing_rl::CaptureDiagnostics diag;
  TFile f(path.c_str());
  TTree* t = nullptr;
  f.GetObject("Sarn/T", t);
  if (!t) return "no tree";
  Row r{};
  r.vd = nullptr;
  r.vi = nullptr;
  t->SetBranchAddress("b", &r.b);
  t->SetBranchAddress("ul", &r.ul);
  t->SetBranchAddress("d", &r.d);
  t->SetBranchAddress("n", &r.n);
  t->SetBranchAddress("var", r.var);
  t->SetBranchAddress("fix", &r.fix[0][0]);
  t->SetBranchAddress("str", r.str);
  t->SetBranchAddress("vd", &r.vd);
  t->SetBranchStatus("vi", 0);
  std::string out;
  char line[256];
  for (Long64_t k : order) {
    int n = t->GetEntry(k);
    std::snprintf(line, sizeof line, "%lld:%d %d %llu %.17g %d %s %zu|", static_cast<long long>(k), n, r.b,
                  static_cast<unsigned long long>(r.ul), r.d, r.n, r.str, r.vd ? r.vd->size() : 0);
    out += line;
    for (int j = 0; j < r.n && j < 8; ++j) out += std::to_string(r.var[j]) + ",";
    out += std::to_string(r.fix[1][2]) + "\n";
  }
  return out + "diagnostics:\n" + diag.joined();
}

std::vector<Long64_t> ReadOrder(Long64_t entries) {
  std::vector<Long64_t> order;
  for (Long64_t k = 0; k < entries; ++k) order.push_back(k);
  for (Long64_t k = entries - 1; k >= entries - 700; --k) order.push_back(k);  // back across basket boundaries
  for (Long64_t k = 0; k < entries; k += 977) order.push_back(k);              // jumps forward
  for (Long64_t k = entries - 1; k >= 0; k -= 1313) order.push_back(k);        // and back
  order.push_back(entries);                                                    // past the end
  return order;
}

}  // namespace

TEST(TreeMT, ReadsGiveTheSerialResults) {
  testing_rl::ScratchDir dir("treemt");
  std::string path = dir / "r.root";
  const int kEntries = 40000;  // 10 baskets of the double branch
  for (int compress : {0, 101, 404}) {
    WriteWith(0, path, compress, kEntries, 0);
    std::vector<Long64_t> order = ReadOrder(kEntries);
    std::string serial = ReadEveryKind(0, path, order);
    ASSERT_NE(serial.find("39999:"), std::string::npos);
    for (unsigned threads : {1u, 2u, 8u})
      EXPECT_TRUE(ReadEveryKind(threads, path, order) == serial) << threads << " threads, compression " << compress;
  }
}

// A tree read back, and its file's size and end asked, while its baskets are still being
// written: what the file reports is what serial writing reports at every point, and the
// file is the serial one.
TEST(TreeMT, ReadingWhileWritingSeesTheSerialState) {
  testing_rl::ScratchDir dir("treemt");
  std::string path = dir / "w.root";
  auto write = [&](unsigned threads) {
    ScopedMT mt(threads);
    std::string log;
    TFile f(path.c_str(), "recreate", "", 404);
    auto* t = new TTree("t", "");
    double x = 0, y = 0;
    int n = 0;
    t->Branch("x", &x, "x/D")->SetBasketSize(1000);
    t->Branch("n", &n, "n/I")->SetBasketSize(500);
    for (int i = 0; i < 12000; ++i) {
      x = i * 0.5;
      n = i % 101;
      t->Fill();
      if (i % 1500 == 1499) {
        Long64_t size = f.GetSize();
        Long64_t end = f.GetEND();
        t->SetBranchAddress("x", &y);
        int got = t->GetEntry(i - 700);  // in a basket that may still be queued
        t->SetBranchAddress("x", &x);
        log += std::to_string(got) + " " + std::to_string(y) + " " + std::to_string(size) + " " +
               std::to_string(end) + "\n";
      }
    }
    t->Write();
    f.Close();
    return log + testing_rl::ReadFile(path);
  };
  std::string serial = write(0);
  ASSERT_NE(serial.find("5649.500000"), std::string::npos) << serial.substr(0, 400);
  for (unsigned threads : {2u, 8u}) EXPECT_TRUE(write(threads) == serial) << threads << " threads";
}

// Damaged baskets read ahead on the pool are reported where serial reading reports
// them, once, with the same diagnostic; the baskets around them read.
TEST(TreeMT, DamagedBasketsAreReportedAsSerial) {
  testing_rl::ScratchDir dir("treemt");
  std::string path = dir / "bad.root";
  const int kEntries = 40000;
  WriteWith(0, path, 101, kEntries, 0);
  std::vector<Long64_t> seeks;
  {
    TFile f(path.c_str());
    TTree* t = nullptr;
    f.GetObject("Sarn/T", t);
    ASSERT_TRUE(t);
    TBranch* d = t->GetBranch("d");
    ASSERT_GE(d->GetWriteBasket(), 5);
    seeks = {d->GetBasketSeek()[1], d->GetBasketSeek()[3], t->GetBranch("str")->GetBasketSeek()[2]};
  }
  std::string bytes = testing_rl::ReadFile(path);
  for (size_t i = 0; i < 16; ++i) bytes[static_cast<size_t>(seeks[0]) + 90 + i] ^= 0x5a;  // compressed payload
  bytes[static_cast<size_t>(seeks[1]) + 3] ^= 0x10;                                    // the record's length
  for (size_t i = 0; i < 8; ++i) bytes[static_cast<size_t>(seeks[2]) + 100 + i] ^= 0x33;
  testing_rl::WriteFile(path, bytes);

  std::vector<Long64_t> order = ReadOrder(kEntries);
  std::string serial = ReadEveryKind(0, path, order);
  size_t diagAt = serial.find("diagnostics:\n");
  ASSERT_NE(diagAt, std::string::npos);
  std::string diags = serial.substr(diagAt);
  EXPECT_EQ(std::count(diags.begin(), diags.end(), '\n'), 4) << diags;  // the heading and one per damaged basket
  EXPECT_NE(serial.find(":-1 "), std::string::npos);
  for (unsigned threads : {1u, 2u, 8u}) {
    std::string mt = ReadEveryKind(threads, path, order);
    EXPECT_TRUE(mt == serial) << threads << " threads\n" << mt.substr(mt.find("diagnostics:\n"));
  }
}

// A tree with one basket per branch (as uproot writes one call's arrays): the branches'
// baskets are read side by side on the pool. Values, return codes and diagnostics equal
// serial reading, also when one branch's basket is damaged and another's record length is.
TEST(TreeMT, OneBasketPerBranchReadsAsSerial) {
  testing_rl::ScratchDir dir("treemt");
  std::string path = dir / "one.root";
  const int kEntries = 30000;
  {
    ScopedMT mt(0);
    TFile f(path.c_str(), "recreate", "", 101);
    auto* t = new TTree("t", "");
    double v[6] = {};
    int n = 0;
    for (int b = 0; b < 6; ++b)
      t->Branch(("v" + std::to_string(b)).c_str(), &v[b], ("v" + std::to_string(b) + "/D").c_str())
          ->SetBasketSize(kEntries * 8 + 1000);
    t->Branch("n", &n, "n/I")->SetBasketSize(kEntries * 4 + 1000);
    for (int i = 0; i < kEntries; ++i) {
      for (int b = 0; b < 6; ++b) v[b] = i * (b + 1) + 0.25;
      n = i % 1000;
      t->Fill();
    }
    t->Write();
  }
  auto read = [&](unsigned threads) {
    ScopedMT mt(threads);
    testing_rl::CaptureDiagnostics diag;
    TFile f(path.c_str());
    TTree* t = nullptr;
    f.GetObject("t", t);
    if (!t) return std::string("no tree");
    double v[6] = {};
    int n = -1;
    for (int b = 0; b < 6; ++b) t->SetBranchAddress(("v" + std::to_string(b)).c_str(), &v[b]);
    t->SetBranchAddress("n", &n);
    std::string out;
    double sum = 0;
    long nsum = 0;
    for (Long64_t k = 0; k < kEntries; ++k) {
      int got = t->GetEntry(k);
      if (k % 5000 == 0 || got <= 0) out += std::to_string(k) + ":" + std::to_string(got) + " ";
      for (double x : v) sum += x;
      nsum += n;
    }
    char line[64];
    std::snprintf(line, sizeof line, "%.17g %ld\n", sum, nsum);
    return out + line + "diagnostics:\n" + diag.joined();
  };
  std::string serial = read(0);
  // every value read: sum over b of (b+1)*sum(i) + 6*0.25*N, and sum of i%1000
  const double si = 0.5 * kEntries * (kEntries - 1.0);
  char expect[64];
  std::snprintf(expect, sizeof expect, "%.17g %ld\n", 21 * si + 1.5 * kEntries, 30L * 499500);
  EXPECT_NE(serial.find(expect), std::string::npos) << serial;
  for (unsigned threads : {2u, 8u}) EXPECT_TRUE(read(threads) == serial) << threads << " threads";

  std::vector<Long64_t> seeks;
  {
    TFile f(path.c_str());
    TTree* t = nullptr;
    f.GetObject("t", t);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->GetBranch("v2")->GetWriteBasket(), 1);
    seeks = {t->GetBranch("v2")->GetBasketSeek()[0], t->GetBranch("v4")->GetBasketSeek()[0]};
  }
  std::string bytes = testing_rl::ReadFile(path);
  for (size_t i = 0; i < 16; ++i) bytes[static_cast<size_t>(seeks[0]) + 200 + i] ^= 0x5a;  // compressed payload
  bytes[static_cast<size_t>(seeks[1]) + 3] ^= 0x10;                                     // the record's length
  testing_rl::WriteFile(path, bytes);
  serial = read(0);
  EXPECT_NE(serial.find("0:-1 "), std::string::npos) << serial;
  for (unsigned threads : {2u, 8u}) {
    std::string mt = read(threads);
    EXPECT_TRUE(mt == serial) << threads << " threads\n" << mt.substr(0, 300) << "\nserial:\n" << serial.substr(0, 300);
  }
}
