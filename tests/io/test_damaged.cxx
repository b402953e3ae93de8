// Damaged copies of real files: every one is read to the end (keys, directories,
// every tree entry) and must end in diagnostics, never a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "Rootcp.h"
#include "Rootls.h"
#include "TError.h"
#include "TFile.h"
#include "TTree.h"
#include "Testing.h"

namespace {

// Opens the image and walks everything, as rootls --json does. Returns the status.
int WalkImage(const std::string& bytes, const std::string& path, std::string* errText = nullptr) {
  testing_rl::WriteFile(path, bytes);
  std::vector<const char*> argv = {"rootls", "--json", path.c_str()};
  std::ostringstream out, err;
  int rc = rootlite::RunRootls(static_cast<int>(argv.size()), argv.data(), out, err);
  if (errText) *errText = err.str();
  return rc;
}

// Copies the image with rootcp. Returns the status.
int CopyImage(const std::string& bytes, const std::string& path, const std::string& dst) {
  testing_rl::WriteFile(path, bytes);
  std::vector<const char*> argv = {"rootcp", "-f", path.c_str(), dst.c_str()};
  std::ostringstream out, err;
  return rootlite::RunRootcp(static_cast<int>(argv.size()), argv.data(), out, err);
}

// Offsets of interesting places in a file: header fields, key headers of the
// top directory, the keys list and the StreamerInfo record.
std::vector<size_t> HeaderPlaces(const std::string& f) {
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(f[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(f[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(f[at + 2])) << 8) | static_cast<uint8_t>(f[at + 3]);
  };
  std::vector<size_t> v;
  for (size_t i = 0; i < 64; ++i) v.push_back(i);
  for (size_t base : {size_t(100), size_t(be32(37))})
    for (size_t i = 0; i < 80 && base + i < f.size(); ++i) v.push_back(base + i);
  return v;
}

}  // namespace

TEST(Damaged, TruncatedFilesNeverCrash) {
  SKIP_WITHOUT_FIXTURES();
  testing_rl::ScratchDir dir("damaged");
  testing_rl::CaptureDiagnostics quiet;
  for (const char* name : {"uproot-small-flat-tree.root", "uproot-stl_containers.root", "uproot-nesteddirs.root",
                           "uproot-histograms.root", "uproot-sample-6.20.04-lz4.root"}) {
    std::string f = testing_rl::ReadFile(testing_rl::FixtureFile(name));
    ASSERT_FALSE(f.empty()) << name;
    std::vector<size_t> cuts = {0, 1, 4, 50, 99, 100, 150, f.size() / 3, f.size() / 2, f.size() - 100, f.size() - 1};
    for (size_t c = 200; c < f.size(); c += f.size() / 40) cuts.push_back(c);
    for (size_t cut : cuts) {
      int rc = WalkImage(f.substr(0, cut), dir / "cut.root");
      EXPECT_EQ(rc, 1) << name << " cut at " << cut;
      EXPECT_EQ(CopyImage(f.substr(0, cut), dir / "cut.root", dir / "copy.root"), 1) << name << " cut at " << cut;
    }
  }
}

TEST(Damaged, FlippedHeaderBytesNeverCrash) {
  SKIP_WITHOUT_FIXTURES();
  testing_rl::ScratchDir dir("damaged");
  testing_rl::CaptureDiagnostics quiet;
  for (const char* name : {"uproot-small-flat-tree.root", "uproot-simple.root", "uproot-leaflist.root"}) {
    std::string f = testing_rl::ReadFile(testing_rl::FixtureFile(name));
    for (size_t at : HeaderPlaces(f)) {
      for (uint8_t x : {uint8_t(0xff), uint8_t(0x80), uint8_t(0x01)}) {
        std::string g = f;
        g[at] = static_cast<char>(g[at] ^ x);
        WalkImage(g, dir / "flip.root");  // any status; no crash
        if (at % 7 == 0) CopyImage(g, dir / "flip.root", dir / "copy.root");
      }
    }
  }
}

TEST(Damaged, RandomBytesInBasketsNeverCrash) {
  SKIP_WITHOUT_FIXTURES();
  testing_rl::ScratchDir dir("damaged");
  testing_rl::CaptureDiagnostics quiet;
  std::mt19937 rng(7);
  for (const char* name : {"uproot-sample-6.20.04-uncompressed.root", "uproot-sample-5.30.00-zlib.root",
                           "uproot-HZZ.root", "uproot-Zmumu-zstd.root", "uproot-stl_containers.root"}) {
    std::string f = testing_rl::ReadFile(testing_rl::FixtureFile(name));
    std::uniform_int_distribution<size_t> pos(100, f.size() - 1);
    for (int trial = 0; trial < 60; ++trial) {
      std::string g = f;
      for (int k = 0; k < 4; ++k) g[pos(rng)] = static_cast<char>(rng());
      WalkImage(g, dir / "rand.root");
      if (trial % 5 == 0) CopyImage(g, dir / "rand.root", dir / "copy.root");
    }
  }
}

// Inputs the fuzzer found crashing; each now reads to the end with diagnostics.
TEST(Damaged, FuzzerFindingsStayFixed) {
  testing_rl::ScratchDir dir("damaged");
  testing_rl::CaptureDiagnostics quiet;
  std::filesystem::path regressions = std::filesystem::path(testing_rl::SourceDir()) / "tests" / "io" / "regressions";
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(regressions)) {
    std::string bytes = testing_rl::ReadFile(e.path().string());
    WalkImage(bytes, dir / "finding.root");
    CopyImage(bytes, dir / "finding.root", dir / "copy.root");
    ++n;
  }
  EXPECT_GT(n, 0);
}

TEST(Damaged, AbsurdCountsAreErrorsBeforeAllocation) {
  // A keys list claiming two billion keys, and a record claiming 2 GB: both are
  // refused from the sizes alone.
  SKIP_WITHOUT_FIXTURES();
  testing_rl::ScratchDir dir("damaged");
  std::string f = testing_rl::ReadFile(testing_rl::FixtureFile("uproot-simple.root"));
  // top directory record: key at 100, its keylen at 114, then name/title, then the
  // directory record whose fSeekKeys (small form) is at offset 26 of it
  auto rd = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(f[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(f[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(f[at + 2])) << 8) | static_cast<uint8_t>(f[at + 3]);
  };
  uint32_t nbytesName = rd(28);
  size_t dirRec = 100 + nbytesName;
  uint32_t seekKeys = rd(dirRec + 26);
  uint16_t keylen = static_cast<uint16_t>((static_cast<uint8_t>(f[seekKeys + 14]) << 8) | static_cast<uint8_t>(f[seekKeys + 15]));
  std::string g = f;
  g[seekKeys + keylen] = 0x7f;  // nkeys
  std::string err;
  EXPECT_EQ(WalkImage(g, dir / "keys.root", &err), 1);
  EXPECT_NE(err.find("keys list"), std::string::npos) << err;
  std::string h = f;
  for (int i = 0; i < 4; ++i) h[100 + 6 + i] = "\x7f\xff\xff\x00"[i];  // fObjLen of the top record
  EXPECT_EQ(WalkImage(h, dir / "objlen.root", &err), 1);
  EXPECT_NE(err.find("damaged"), std::string::npos) << err;
}

// A tree declaring far more entries than its branches hold (2^32 for 5): rootcp copies what
// they hold and fails, rather than filling on for entries that are not there.
TEST(Damaged, TreeDeclaringMoreEntriesThanItHolds) {
  testing_rl::ScratchDir dir("damaged");
  std::string path = dir / "five.root";
  {
    TFile f(path.c_str(), "RECREATE", "", 0);
    auto* t = new TTree("t", "five entries here");
    Int_t x = 0;
    t->Branch("x", &x, "x/I");
    for (x = 0; x < 5; ++x) t->Fill();
    f.Write();
  }
  std::string bytes = testing_rl::ReadFile(path);
  // fEntries (big-endian, 64 bits) follows the title and attributes in the tree's record
  size_t at = std::string::npos;
  for (size_t title = bytes.find("five entries here"); title != std::string::npos && at == std::string::npos;
       title = bytes.find("five entries here", title + 1)) {
    size_t e = bytes.find(std::string(7, '\0') + "\x05", title);
    if (e != std::string::npos && e < title + 64) at = e;
  }
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 8, std::string("\0\0\0\x01\0\0\0\0", 8));
  std::string dst = dir / "copy.root";
  testing_rl::WriteFile(dir / "more.root", bytes);
  std::string src = dir / "more.root";
  std::vector<const char*> argv = {"rootcp", src.c_str(), dst.c_str()};
  std::ostringstream out, err;
  EXPECT_EQ(rootlite::RunRootcp(static_cast<int>(argv.size()), argv.data(), out, err), 1);
  EXPECT_NE(err.str().find("declares 4294967296 entries, but its branches hold only 5"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dst));
}
