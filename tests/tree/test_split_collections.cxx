// Member branches of split collections (TClonesArray, vector<Class>, map) in
// real files: copies through CloneTree.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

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

}  // namespace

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
