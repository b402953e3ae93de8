// Double32_t and Float16_t values in real files: TLeafD32/TLeafF16 leaves and
// members of split objects unpacked as ROOT does, and copied through CloneTree
// as stored.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TBranchElement.h"
#include "TFile.h"
#include "TLeafD32.h"
#include "TLeafF16.h"
#include "TTree.h"
#include "Testing.h"

namespace fs = std::filesystem;

namespace {

std::string WideFile(const std::string& name) {
  fs::path p = fs::path(testing_rl::FixturesDir()) / "wide" / "rootfiles" / name;
  return fs::exists(p) ? p.string() : std::string();
}

nlohmann::json WideData(const std::string& name, const char* reader) {
  fs::path p = fs::path(testing_rl::FixturesDir()) / "wide" / "expected" / (name + "." + reader + ".json");
  return nlohmann::json::parse(testing_rl::ReadFile(p.string()))["objects"][0]["data"];
}

}  // namespace

// TLeafD32/TLeafF16 leaves bind a double or float and read the values their
// range spec packs; where the spec gives fewer than 32 bits the values equal the
// independent reader's bit for bit. Leaves keep their class and type name.
TEST(PackedValues, LeavesUnpackAsTheirRangeSpecSays) {
  std::string path = WideFile("uproot-double32-float16.root");
  if (path.empty()) GTEST_SKIP() << "wide fixtures not found under " << testing_rl::FixturesDir();
  nlohmann::json want = WideData("uproot-double32-float16", "uproot");
  TFile f(path.c_str());
  auto* t = dynamic_cast<TTree*>(f.Get("tree"));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(dynamic_cast<TLeafD32*>(t->GetLeaf("double32_20")), nullptr);
  ASSERT_NE(dynamic_cast<TLeafF16*>(t->GetLeaf("float16_3")), nullptr);
  EXPECT_STREQ(t->GetLeaf("array_30")->GetTypeName(), "Double32_t");
  const char* doubles[] = {"double32_30", "double32_20", "double32_10", "double32_5", "double32_3"};
  std::vector<Double_t> d(std::size(doubles));
  for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(t->SetBranchAddress(doubles[i], &d[i]), 0) << doubles[i];
  Double_t arr[3];
  Float_t f3 = 0;
  ASSERT_EQ(t->SetBranchAddress("array_30", arr), 0);
  ASSERT_EQ(t->SetBranchAddress("float16_3", &f3), 0);
  for (Long64_t e = 0; e < t->GetEntries(); ++e) {
    ASSERT_GT(t->GetEntry(e), 0);
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i], want[doubles[i]][e].get<double>()) << doubles[i] << " " << e;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(arr[k], want["array_30"][e][k].get<double>()) << e;
    EXPECT_EQ(t->GetLeaf("double32_20")->GetValue(), d[1]);
  }
  t->GetEntry(0);
  EXPECT_EQ(f3, -2.71f);  // the lower end of the range
}

// A split object's Double32_t members, bound in decomposed reading, take the
// packing of their class description (scaled integers, truncated mantissas, floats).
TEST(PackedValues, SplitMembersUnpackByTheirDescription) {
  std::string path = WideFile("uproot-demo-double32.root");
  if (path.empty()) GTEST_SKIP() << "wide fixtures not found under " << testing_rl::FixturesDir();
  nlohmann::json want = WideData("uproot-demo-double32", "jsroot");
  TFile f(path.c_str());
  auto* t = dynamic_cast<TTree*>(f.Get("T"));
  ASSERT_NE(t, nullptr);
  t->SetMakeClass(1);
  const char* members[] = {"fF32", "fI30", "fI16", "fI2", "fR14", "fR2"};
  std::vector<Double_t> v(std::size(members), -99);
  for (size_t i = 0; i < v.size(); ++i) ASSERT_GE(t->SetBranchAddress(members[i], &v[i]), 0) << members[i];
  for (Long64_t e = 0; e < 100; ++e) {
    ASSERT_GT(t->GetEntry(e), 0);
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], want[members[i]][e].get<double>()) << members[i] << " " << e;
  }
}

// A clone keeps packed branches as stored: the same bytes per entry, the same
// leaf classes, and values that read back the same from the written copy.
TEST(PackedValues, CloneTreeKeepsStoredBytes) {
  std::string path = WideFile("uproot-double32-float16.root");
  if (path.empty()) GTEST_SKIP() << "wide fixtures not found under " << testing_rl::FixturesDir();
  testing_rl::ScratchDir dir("packedclone");
  std::string copy = dir / "copy.root";
  {
    TFile in(path.c_str());
    auto* t = dynamic_cast<TTree*>(in.Get("tree"));
    ASSERT_NE(t, nullptr);
    TFile out(copy.c_str(), "RECREATE");
    TTree* c = t->CloneTree(-1);
    ASSERT_NE(c, nullptr);
    c->Write();
    out.Close();
  }
  TFile a(path.c_str()), b(copy.c_str());
  auto* ta = dynamic_cast<TTree*>(a.Get("tree"));
  auto* tb = dynamic_cast<TTree*>(b.Get("tree"));
  ASSERT_NE(tb, nullptr);
  ASSERT_EQ(tb->GetEntries(), ta->GetEntries());
  for (TObject* o : *ta->GetListOfBranches()) {
    auto* ba = static_cast<TBranch*>(o);
    TBranch* bb = tb->GetBranch(ba->GetName());
    ASSERT_NE(bb, nullptr) << ba->GetName();
    TLeaf* la = static_cast<TLeaf*>(ba->GetListOfLeaves()->At(0));
    TLeaf* lb = static_cast<TLeaf*>(bb->GetListOfLeaves()->At(0));
    EXPECT_STREQ(lb->ClassName(), la->ClassName());
    EXPECT_STREQ(lb->GetTitle(), la->GetTitle());
    for (Long64_t e = 0; e < ta->GetEntries(); ++e) {
      rootlite::EntryBytes x, y;
      ASSERT_TRUE(ba->LoadEntryBytes(e, x) && bb->LoadEntryBytes(e, y)) << ba->GetName();
      ASSERT_EQ(std::vector<uint8_t>(x.data, x.data + x.size), std::vector<uint8_t>(y.data, y.data + y.size))
          << ba->GetName() << " entry " << e;
    }
  }
}
