// Faults of the device while beamjoin, beamjoin-mkrun and rootcp run, made to happen
// for real: a file-size limit (EFBIG), a full tmpfs (ENOSPC), and EIO from the I/O
// fault hook of test builds. Each fault gives status 1, one diagnostic with the
// system's reason and one line of the program naming the file; the file left behind
// is the one that was there before.
#include <gtest/gtest.h>


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "BeamjoinTesting.h"
#include "TBranch.h"
#include "TFile.h"
#include "TKey.h"
#include "TTree.h"

namespace fs = std::filesystem;

namespace {

#ifdef ROOTLITE_FAULT_INJECTION
constexpr bool kFaultHook = true;
#else
constexpr bool kFaultHook = false;
#endif

// The lines of a text that contain `part`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> v;
  for (auto& l : bjt::Lines(text))
    if (l.find(part) != std::string::npos) v.push_back(l);
  return v;
}

// One diagnostic from the library with the system's reason, then the program's one line,
// last: "PROGRAM: output [file ]FILE: REASON".
void ExpectOneWriteErrorReport(const bjt::Run& r, const std::string& program, const std::string& outputLine,
                               const char* reason) {
  EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
  auto lines = bjt::Lines(r.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), outputLine);
  EXPECT_EQ(LinesWith(r.err, reason).size(), 2u) << "the diagnostic and the program's line:\n" << r.err.substr(0, 2000);
  EXPECT_EQ(bjt::LinesStartingWith(r.err, program + ":").size(), 1u) << r.err.substr(0, 2000);
  EXPECT_EQ(LinesWith(r.err, "SysError").size(), 1u) << r.err.substr(0, 2000);
}

// Where the records of a complete output lie: baskets in file order, and keys.
struct Layout {
  std::vector<Long64_t> baskets;  // seeks of the output tree's baskets, sorted
  Long64_t firstHistogram = 0, middleProjection = 0, tree = 0, size = 0;
  Int_t entries = 0;
};

Layout LayoutOf(const std::string& path) {
  Layout l;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  if (!f) return l;
  l.size = f->GetSize();
  for (TObject* o : *f->GetListOfKeys()) {
    auto* k = static_cast<TKey*>(o);
    std::string name = k->GetName();
    if (name == "hMeanNoise") l.firstHistogram = k->GetSeekKey();
    if (name == "Ch256") l.middleProjection = k->GetSeekKey();
    if (name == "Clusters") l.tree = k->GetSeekKey();
  }
  TTree* t = nullptr;
  f->GetObject("Clusters", t);
  if (!t) return l;
  l.entries = static_cast<Int_t>(t->GetEntries());
  for (TObject* o : *t->GetListOfBranches()) {
    auto* b = static_cast<TBranch*>(o);
    for (Int_t i = 0; i < b->GetWriteBasket(); ++i) l.baskets.push_back(b->GetBasketSeek()[i]);
  }
  std::sort(l.baskets.begin(), l.baskets.end());
  return l;
}

// What a failed run leaves in its folder: the output that was there before it, untouched,
// and no partial file (the output is written under a partial name and renamed only once
// closed without error).
constexpr const char* kOldOutput = "the output of an earlier run\n";
void ExpectOldOutputKept(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"outputfile.root"});
  EXPECT_EQ(testing_rl::ReadFile(folder + "/outputfile.root"), kOldOutput);
}

// One generated run shared by the cases; each case runs beamjoin in a folder of its own.
class BeamjoinFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    inputs_ = new testing_rl::ScratchDir("faults");
    bjt::MakeRun(inputs_->path(), "--seed 17 --triggers 20000");
    fs::create_directory(*inputs_ / "whole");
    bjt::Run r = Join("whole", 0);
    ASSERT_EQ(r.status, 0) << r.err;
    layout_ = LayoutOf(*inputs_ / "whole/outputfile.root");
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }
  // beamjoin on the shared inputs, writing outputfile.root in folder `sub`.
  static bjt::Run Join(const std::string& sub, long long limit, const std::string& env = "") {
    return bjt::RunBeamjoinLimited(*inputs_ / sub, "-i ../dut.root -t ../tp3.root -n ../noise.root", limit, env);
  }
  static std::string Folder(const std::string& sub) {
    fs::create_directories(*inputs_ / sub);
    return *inputs_ / sub;
  }
  // A folder holding the output of an earlier run.
  static std::string FolderWithOldOutput(const std::string& sub) {
    std::string dir = Folder(sub);
    testing_rl::WriteFile(dir + "/outputfile.root", kOldOutput);
    return dir;
  }
  static testing_rl::ScratchDir* inputs_;
  static Layout layout_;
};
testing_rl::ScratchDir* BeamjoinFaults::inputs_ = nullptr;
Layout BeamjoinFaults::layout_;

TEST_F(BeamjoinFaults, FileSizeLimitAtEachStageOfTheRun) {
  const Layout& l = layout_;
  ASSERT_EQ(l.entries, 20000);
  // baskets written during the matching pass lie before the first histogram
  std::vector<Long64_t> early;
  for (Long64_t s : l.baskets)
    if (s < l.firstHistogram) early.push_back(s);
  ASSERT_GE(early.size(), 4u) << "too few baskets are written during the matching pass";
  ASSERT_GT(l.middleProjection, l.firstHistogram);
  ASSERT_GT(l.tree, l.middleProjection);

  struct Case {
    const char* what;
    Long64_t limit;
    const char* writing;  // what the diagnostic says was being written
  } cases[] = {
      {"the first basket", early.front() + 16, "cannot write TBasket "},
      {"the middle of the matching pass", early[early.size() / 2] + 16, "cannot write TBasket "},
      {"the noise histograms", l.middleProjection + 16, "cannot write TH1D Ch256 "},
      {"the final save of the tree", l.tree + 16, "cannot write TTree Clusters "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string sub = "limit" + std::to_string(&c - cases);
    FolderWithOldOutput(sub);
    bjt::Run r = Join(sub, c.limit);
    ExpectOneWriteErrorReport(r, "beamjoin", "beamjoin: output file outputfile.root: File too large",
                              std::strerror(EFBIG));
    EXPECT_EQ(LinesWith(r.err, c.writing).size(), 1u) << r.err.substr(0, 2000);
    ExpectOldOutputKept(*inputs_ / sub);
  }
}

// The output file's own header cannot be written: set-up ends the run.
TEST_F(BeamjoinFaults, FileSizeLimitWhenTheOutputIsCreated) {
  Folder("create");
  bjt::Run r = Join("create", 64);
  ExpectOneWriteErrorReport(r, "beamjoin", "beamjoin: output file outputfile.root: File too large",
                            std::strerror(EFBIG));
  EXPECT_EQ(LinesWith(r.err, "cannot write the file header").size(), 1u) << r.err;
  EXPECT_EQ(r.out.find("Resetting time offset"), std::string::npos) << "a pass ran";
}

TEST_F(BeamjoinFaults, FullDisk) {
  std::string dir = Folder("full");
  testing_rl::SmallTmpfs tmpfs(dir, layout_.size / 2);
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << tmpfs.why() << "); needs root";
  FolderWithOldOutput("full");
  bjt::Run r = Join("full", 0);
  ExpectOneWriteErrorReport(r, "beamjoin", "beamjoin: output file outputfile.root: No space left on device",
                            std::strerror(ENOSPC));
  ExpectOldOutputKept(dir);
}

TEST_F(BeamjoinFaults, DeviceErrors) {
  if (!kFaultHook) GTEST_SKIP() << "built without the I/O fault hook (configure with -DROOTLITE_FAULT_INJECTION=ON)";
  {
    SCOPED_TRACE("a write in the matching pass");
    FolderWithOldOutput("eio");
    bjt::Run r = Join("eio", 0, "ROOTLITE_IO_FAULT=write:" + std::to_string(layout_.baskets[3]) + ":outputfile.root.*");
    ExpectOneWriteErrorReport(r, "beamjoin", "beamjoin: output file outputfile.root: Input/output error",
                              std::strerror(EIO));
    ExpectOldOutputKept(*inputs_ / "eio");
  }
  {
    // everything was written; the device failed when the file was synchronised at Close
    SCOPED_TRACE("at Close");
    FolderWithOldOutput("sync");
    bjt::Run r = Join("sync", 0, "ROOTLITE_IO_FAULT=sync:0:outputfile.root.*");
    ExpectOneWriteErrorReport(r, "beamjoin", "beamjoin: output file outputfile.root: Input/output error",
                              std::strerror(EIO));
    ExpectOldOutputKept(*inputs_ / "sync");
  }
  {
    // a read error of an input is a device error, not damage; the pass ends there
    SCOPED_TRACE("reading the DUT file");
    std::unique_ptr<TFile> f(TFile::Open((*inputs_ / "dut.root").c_str()));
    TTree* t = nullptr;
    ASSERT_TRUE(f);
    f->GetObject("Sarn/Clusters", t);
    ASSERT_TRUE(t);
    TBranch* b = t->GetBranch("timestamps");
    ASSERT_GE(b->GetWriteBasket(), 3);
    const Long64_t seek = b->GetBasketSeek()[2], first = b->GetBasketEntry()[2];
    Folder("readeio");
    bjt::Run r = Join("readeio", 0, "ROOTLITE_IO_FAULT=read:" + std::to_string(seek + 40) + ":dut.root");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(bjt::Lines(r.err).back(), "beamjoin: DUT file ../dut.root: entry " + std::to_string(first) +
                                            " could not be read; the output holds entries 0.." +
                                            std::to_string(first - 1));
    EXPECT_FALSE(LinesWith(r.err, "cannot read ../dut.root at byte " + std::to_string(seek) + ": " +
                                      std::strerror(EIO))
                     .empty())
        << r.err.substr(0, 2000);
    EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err.substr(0, 2000);
    std::string error;
    EXPECT_EQ(bjt::ReadJoin(*inputs_ / "readeio/outputfile.root", &error).size(), static_cast<size_t>(first))
        << error;
  }
}

// beamjoin-mkrun and rootcp report a write error of their output the same way.
TEST_F(BeamjoinFaults, ToolsAtAFileSizeLimit) {
  {
    SCOPED_TRACE("beamjoin-mkrun");
    std::string dir = Folder("mkrun");
    // the DUT and telescope files grow side by side: either or both may reach the limit,
    // each with its diagnostic and its line
    bjt::Run r = bjt::RunLimited(dir, "'" + bjt::MkrunPath() + "' --dir . --triggers 20000", 100 * 1024);
    EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
    auto own = bjt::LinesStartingWith(r.err, "beamjoin-mkrun:");
    ASSERT_GE(own.size(), 1u) << r.err.substr(0, 2000);
    EXPECT_LE(own.size(), 2u) << r.err.substr(0, 2000);
    EXPECT_EQ(LinesWith(r.err, "SysError").size(), own.size()) << r.err.substr(0, 2000);
    EXPECT_EQ(LinesWith(r.err, std::strerror(EFBIG)).size(), 2 * own.size()) << r.err.substr(0, 2000);
    for (const auto& line : own)
      EXPECT_TRUE(line == "beamjoin-mkrun: output ./dut.root: File too large" ||
                  line == "beamjoin-mkrun: output ./tp3.root: File too large")
          << line;
    EXPECT_EQ(bjt::Lines(r.err).back(), own.back());
  }
  {
    SCOPED_TRACE("rootcp");
    std::string dir = Folder("rootcp");
    bjt::Run r = bjt::RunLimited(dir, std::string("'") + ROOTCP_BIN + "' ../dut.root copy.root", 100 * 1024);
    // rootcp shows the library's diagnostics with its own prefix; they name the temporary file
    // the copy is written to, and nothing is left behind
    EXPECT_EQ(r.status, 1);
    auto lines = bjt::Lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0].rfind("rootcp: file copy.root.rootcp-partial-", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(": cannot write "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(std::strerror(EFBIG)), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "rootcp: output copy.root: File too large");
    EXPECT_TRUE(fs::is_empty(dir)) << dir;
  }
}

}  // namespace
