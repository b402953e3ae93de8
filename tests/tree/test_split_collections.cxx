// Member branches of split collections (TClonesArray, vector<Class>, map) in
// real files: decomposed reading into bound arrays, TTree::Show, and copies
// through CloneTree.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TBranchElement.h"
#include "TFile.h"
#include "TTree.h"
#include "Testing.h"

namespace fs = std::filesystem;

namespace {

// A file of the wide fixtures, or empty when they are absent.
std::string WideFile(const std::string& name) {
  fs::path p = fs::path(testing_rl::FixturesDir()) / "wide" / "rootfiles" / name;
  return fs::exists(p) ? p.string() : std::string();
}

void ForEachBranch(TObjArray* bs, const std::function<void(TBranch*)>& f) {
  for (TObject* o : *bs) {
    auto* b = static_cast<TBranch*>(o);
    f(b);
    ForEachBranch(b->GetListOfBranches(), f);
  }
}

// JSROOT's view of a wide file (its dump in the fixtures).
nlohmann::json WideDump(const std::string& name) {
  fs::path p = fs::path(testing_rl::FixturesDir()) / "wide" / "expected" / (name + ".jsroot.json");
  return fs::exists(p) ? nlohmann::json::parse(testing_rl::ReadFile(p.string())) : nlohmann::json();
}

}  // namespace

// In decomposed reading (SetMakeClass) the branch of a split collection binds
// its element count and each member an array, sized for the most elements an
// entry holds, as MakeClass lays them out: basic values, fixed arrays, strings
// and vectors. Every entry agrees with the independent reader, entries without
// elements included.
TEST(SplitCollections, MemberBranchesFillBoundArrays) {
  enum Kind { kCount, kUShort, kChar, kInt, kUInt, kFloat, kFloat3, kDouble, kString, kVectorDouble };
  struct Case {
    const char* file;
    const char* tree;
    const char* branch;
    Kind kind;
  } cases[] = {
      {"uproot-issue327", "DstTree", "fTracks", kCount},
      {"uproot-issue327", "DstTree", "fTracks.fTrackId", kUShort},
      {"uproot-issue327", "DstTree", "fTracks.fCharge", kChar},
      {"uproot-issue327", "DstTree", "fTracks.fBits", kUInt},
      {"uproot-issue327", "DstTree", "fTracks.fTPCPt", kFloat},
      {"uproot-issue327", "DstTree", "fTracks.fP[3]", kFloat3},
      {"uproot-issue243-new", "triggerList", "triggerMap", kCount},
      {"uproot-issue243-new", "triggerList", "triggerMap.first", kString},
      {"uproot-issue243-new", "triggerList", "triggerMap.second", kDouble},
      {"uproot-issue367", "tree", "weights.first", kString},
      {"uproot-issue367", "tree", "weights.second", kVectorDouble},
      {"uproot-issue-1221", "TrkAna/trkana", "demtch.poca.fCoordinates.fX", kFloat},  // member of a member
      {"uproot-issue-1221", "TrkAna/trkana", "deptchmc.nsim", kInt},                  // no element
  };
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.branch);
    std::string path = WideFile(std::string(c.file) + ".root");
    nlohmann::json dump = WideDump(c.file);
    if (path.empty() || dump.is_null()) continue;
    const nlohmann::json* want = nullptr;
    for (const auto& o : dump["objects"])
      if (o["path"] == c.tree) want = &o["data"][c.branch];
    ASSERT_TRUE(want && want->is_array());
    TFile f(path.c_str());
    auto* t = dynamic_cast<TTree*>(f.Get(c.tree));
    ASSERT_NE(t, nullptr);
    auto* b = dynamic_cast<TBranchElement*>(t->GetBranch(c.branch));
    ASSERT_NE(b, nullptr);
    TBranchElement* coll = c.kind == kCount ? b : b->GetBranchCount();
    ASSERT_NE(coll, nullptr);
    size_t kMax = static_cast<size_t>(std::max(coll->GetMaximum(), 1));
    t->SetMakeClass(1);
    Int_t count = -1;
    std::vector<UShort_t> us(kMax);
    std::vector<Char_t> ch(kMax);
    std::vector<Int_t> in(kMax);
    std::vector<UInt_t> ui(kMax);
    std::vector<Float_t> fl(kMax * 3);
    std::vector<Double_t> db(kMax);
    std::vector<std::string> str(kMax);
    std::vector<std::vector<double>> vec(kMax);
    Int_t rc = 0;
    switch (c.kind) {
      case kCount: rc = t->SetBranchAddress(c.branch, &count); break;
      case kUShort: rc = t->SetBranchAddress(c.branch, us.data()); break;
      case kChar: rc = t->SetBranchAddress(c.branch, ch.data()); break;
      case kInt: rc = t->SetBranchAddress(c.branch, in.data()); break;
      case kUInt: rc = t->SetBranchAddress(c.branch, ui.data()); break;
      case kFloat: case kFloat3: rc = t->SetBranchAddress(c.branch, fl.data()); break;
      case kDouble: rc = t->SetBranchAddress(c.branch, db.data()); break;
      case kString: rc = t->SetBranchAddress(c.branch, str.data()); break;
      case kVectorDouble: rc = t->SetBranchAddress(c.branch, vec.data()); break;
    }
    ASSERT_GE(rc, 0);
    for (size_t i = 0; i < want->size(); ++i) {
      // the branch alone: a member finds its element count without the collection's branch being read
      ASSERT_GE(b->GetEntry(static_cast<Long64_t>(i)), 0) << "entry " << i;
      const nlohmann::json& w = (*want)[i];
      if (c.kind == kCount) {
        EXPECT_EQ(count, w.get<int>()) << "entry " << i;
        continue;
      }
      ASSERT_EQ(b->GetNdata(), static_cast<Int_t>(w.size())) << "entry " << i;
      for (size_t k = 0; k < w.size(); ++k) {
        switch (c.kind) {
          case kUShort: EXPECT_EQ(us[k], w[k].get<unsigned>()); break;
          case kChar: EXPECT_EQ(ch[k], w[k].get<int>()); break;
          case kInt: EXPECT_EQ(in[k], w[k].get<int>()); break;
          case kUInt: EXPECT_EQ(ui[k], w[k].get<unsigned>()); break;
          case kFloat: EXPECT_EQ(fl[k], w[k].get<double>()); break;
          case kFloat3:
            for (size_t j = 0; j < 3; ++j) EXPECT_EQ(fl[3 * k + j], w[k][j].get<double>());
            break;
          case kDouble: EXPECT_EQ(db[k], w[k].get<double>()); break;
          case kString: EXPECT_EQ(str[k], w[k].get<std::string>()); break;
          case kVectorDouble: EXPECT_EQ(vec[k], w[k].get<std::vector<double>>()); break;
          case kCount: break;
        }
      }
    }
    ++checked;
  }
  if (!checked) GTEST_SKIP() << "wide fixtures not found under " << testing_rl::FixturesDir();
}

// TTree::Show prints a split collection's count and, for each member, the
// member of every element as ROOT does: comma-separated in object reading; in
// decomposed reading only bound branches, each as one array (strings and vectors
// by their count).
TEST(SplitCollections, ShowPrintsMembersAsRoot) {
  std::string path = WideFile("uproot-issue243-new.root");
  if (path.empty()) GTEST_SKIP() << "wide fixtures not found under " << testing_rl::FixturesDir();
  TFile f(path.c_str());
  auto* t = dynamic_cast<TTree*>(f.Get("triggerList"));
  ASSERT_NE(t, nullptr);
  testing::internal::CaptureStdout();
  t->Show(12);
  t->Show(0);
  std::string objectMode = testing::internal::GetCapturedStdout();
  EXPECT_NE(objectMode.find(" triggerMap      = 3\n"
                            " triggerMap.first = HLT_2j35_bmv2c2060_split_2j35_L14J15.0ETA25, "
                            "HLT_j100_2j55_bmv2c2060_split, HLT_j225_bmv2c2060_split\n"
                            " triggerMap.second = 1, 1, 1\n"),
            std::string::npos)
      << objectMode;
  // an entry without elements: the count, and no line for the members
  EXPECT_NE(objectMode.find("======> EVENT:0\n triggerMap      = 0\n runNumber       = 284500\n"), std::string::npos)
      << objectMode;

  t->SetMakeClass(1);
  Int_t n = 0;
  Double_t second[8];
  t->SetBranchAddress("triggerMap", &n);
  t->SetBranchAddress("triggerMap.second", second);
  testing::internal::CaptureStdout();
  t->Show(12, 2);
  std::string decomposed = testing::internal::GetCapturedStdout();
  EXPECT_NE(decomposed.find(" triggerMap      = 3\n triggerMap.second = 1 , 1 \n\n runNumber"), std::string::npos)
      << decomposed;
  EXPECT_EQ(decomposed.find("triggerMap.first"), std::string::npos) << decomposed;  // not bound

  // TClonesArray members: scalars comma-separated, fixed arrays one per element, each ended by a new line
  std::string clones = WideFile("uproot-issue327.root");
  if (clones.empty()) return;
  TFile g(clones.c_str());
  auto* d = dynamic_cast<TTree*>(g.Get("DstTree"));
  ASSERT_NE(d, nullptr);
  testing::internal::CaptureStdout();
  d->Show(0);
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find(" fTracks         = 2\n"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find(" fTracks.fTrackId = 4, 13\n"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find(" fTracks.fP[3]   = 1.145844 , 4.305481 , 0.400951 \n, 0.916314 , 1.009579 , 0.819636 \n\n"),
            std::string::npos)
      << text.substr(0, 2000);
}

// Every branch of the copy holds the source's entries, byte for byte: members of
// split collections, TStreamerLoop members, and branches with fewer entries than
// their tree (which a copy must not fill up with stale bytes).
TEST(SplitCollections, CloneTreeCopiesEveryMemberBranchExactly) {
  struct Case {
    const char* file;
    const char* tree;
    Long64_t entries;  // copied (-1: all)
  } cases[] = {
      {"uproot-issue327.root", "DstTree", -1},          // TClonesArray members, empty entries, unfilled branches
      {"uproot-issue243-new.root", "triggerList", 200},  // map<string,double>
      {"uproot-issue367.root", "tree", -1},              // map<string,vector<double> >
      {"uproot-issue-1221.root", "TrkAna/trkana", -1},   // vector<Class>, nested members
      {"uproot-issue-76.root", "KM3NET_TIMESLICE_L1", -1},  // TStreamerLoop member (leaf length -1)
  };
  testing_rl::ScratchDir dir("splitclone");
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = WideFile(c.file);
    if (path.empty()) continue;
    std::string out = dir / (std::string("copy-") + c.file);
    {
      TFile in(path.c_str());
      auto* t = dynamic_cast<TTree*>(in.Get(c.tree));
      ASSERT_NE(t, nullptr);
      TFile o(out.c_str(), "recreate");
      TTree* copy = t->CloneTree(c.entries);
      ASSERT_NE(copy, nullptr);
      copy->Write();
    }
    TFile in(path.c_str());
    TFile o(out.c_str());
    auto* src = dynamic_cast<TTree*>(in.Get(c.tree));
    auto* dst = dynamic_cast<TTree*>(o.Get(std::filesystem::path(c.tree).filename().c_str()));
    ASSERT_NE(src, nullptr);
    ASSERT_NE(dst, nullptr);
    Long64_t n = c.entries < 0 ? src->GetEntries() : std::min(c.entries, src->GetEntries());
    EXPECT_EQ(dst->GetEntries(), n);
    std::vector<TBranch*> a, b;
    ForEachBranch(src->GetListOfBranches(), [&](TBranch* x) { a.push_back(x); });
    ForEachBranch(dst->GetListOfBranches(), [&](TBranch* x) { b.push_back(x); });
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
      ASSERT_STREQ(a[k]->GetName(), b[k]->GetName());
      Long64_t want = std::min(a[k]->GetEntries(), n);
      ASSERT_EQ(b[k]->GetEntries(), want) << a[k]->GetName();
      for (Long64_t i = 0; i < want; ++i) {
        rootlite::EntryBytes x, y;
        ASSERT_TRUE(a[k]->LoadEntryBytes(i, x));
        ASSERT_TRUE(b[k]->LoadEntryBytes(i, y)) << a[k]->GetName() << " entry " << i;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(x.data), x.size),
                  std::string(reinterpret_cast<const char*>(y.data), y.size))
            << a[k]->GetName() << " entry " << i;
      }
    }
    ++checked;
  }
  if (!checked) GTEST_SKIP() << "wide fixtures not found under " << testing_rl::FixturesDir();
}
