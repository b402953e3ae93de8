// TNtuple and TNtupleD: booked from "a:b:c", filled, written as ROOT's classes and read
// back by the library and by the independent reader (JSROOT).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "TFile.h"
#include "TLeaf.h"
#include "TNtuple.h"
#include "Testing.h"

using json = nlohmann::json;

namespace {
// The remainder runs from 0 to 999, so results lie between -50 and about 92.7; row 1, column 0
// gives 919 / 7 - 50, about 81.29. Such a fraction is rounded in a float, which is why float
// columns are compared with Float_t(Value(r, c)) and double columns with Value itself.
double Value(int row, int col) { return ((row * 7919 + col * 104729) % 1000) / 7.0 - 50; }
constexpr int kRows = 40;
}  // namespace

TEST(Ntuple, ColumnsFillWriteAndReadBack) {
  testing_rl::ScratchDir dir("ntuple");
  std::string path = dir / "nt.root";
  {
    TFile out(path.c_str(), "recreate");
    // Neither ntuple is written by name: out.Write() stores both, which depends on their belonging
    // to the file opened just before them.
    auto* nt = new TNtuple("nt", "float columns", "x:y:energy");
    ASSERT_EQ(nt->GetNvar(), 3);
    ASSERT_EQ(nt->GetListOfBranches()->GetEntriesFast(), 3);
    // A float column's branch title is the bare name, while a TNtupleD column carries its type, as
    // in "a/D".
    EXPECT_STREQ(nt->GetBranch("energy")->GetTitle(), "energy");
    EXPECT_STREQ(nt->GetLeaf("y")->GetTypeName(), "Float_t");
    auto* nd = new TNtupleD("nd", "double columns", "a:b");
    ASSERT_EQ(nd->GetNvar(), 2);
    EXPECT_STREQ(nd->GetBranch("a")->GetTitle(), "a/D");
    EXPECT_STREQ(nd->GetLeaf("b")->GetTypeName(), "Double_t");
    for (int r = 0; r < kRows; ++r) {
      // Odd rows use the overload taking separate values and even rows the one taking an array, so
      // both must store the same layout.
      if (r % 2) {
        nt->Fill(Value(r, 0), Value(r, 1), Value(r, 2));
      } else {
        const Float_t row[3] = {Float_t(Value(r, 0)), Float_t(Value(r, 1)), Float_t(Value(r, 2))};
        nt->Fill(row);
      }
      EXPECT_GT(nd->Fill(Value(r, 0), Value(r, 1)), 0);
    }
    // fewer values than columns: the others are 0
    nt->Fill(1.5);
    // The short row becomes entry 40 of nt alone; nd stays at 40 entries.
    EXPECT_EQ(nt->GetEntries(), kRows + 1);
    out.Write();
  }
  TFile in(path.c_str());
  auto* nt = dynamic_cast<TNtuple*>(in.Get("nt"));
  auto* nd = dynamic_cast<TNtupleD*>(in.Get("nd"));
  ASSERT_NE(nt, nullptr);
  ASSERT_NE(nd, nullptr);
  EXPECT_EQ(nt->GetNvar(), 3);
  EXPECT_EQ(nt->GetEntries(), kRows + 1);
  EXPECT_EQ(nd->GetEntries(), kRows);
  for (int r = 0; r < kRows; ++r) {
    nt->GetEntry(r);
    nd->GetEntry(r);
    // No address is bound here: GetEntry fills the ntuple's own row buffer, which GetArgs exposes.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(nt->GetArgs()[c], Float_t(Value(r, c))) << r << " " << c;
    for (int c = 0; c < 2; ++c) EXPECT_EQ(nd->GetArgs()[c], Value(r, c)) << r << " " << c;
  }
  nt->GetEntry(kRows);
  EXPECT_EQ(nt->GetArgs()[0], 1.5f);
  EXPECT_EQ(nt->GetArgs()[2], 0.0f);

  std::string rootdump = testing_rl::RootdumpPath();
  // The library's own read-back has already been checked by now; only the comparison with the
  // independent reader is skipped.
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found";
  std::string out, err;
  ASSERT_EQ(testing_rl::RunCommand("'" + rootdump + "' '" + path + "'", &out, &err), 0) << err << out.substr(0, 2000);
  json j = json::parse(out);
  ASSERT_EQ(j["objects"].size(), 2u);
  const json& t = j["objects"][0];
  EXPECT_EQ(t["class"], "TNtuple");
  EXPECT_EQ(t["entries"], kRows + 1);
  ASSERT_EQ(t["branches"].size(), 3u);
  EXPECT_EQ(t["branches"][2]["name"], "energy");
  EXPECT_EQ(t["branches"][2]["leaves"][0]["type"], "Float_t");
  // The expected value is narrowed and widened again, since the dump shows the stored float as a
  // double.
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(t["data"]["energy"][r].get<double>(), double(Float_t(Value(r, 2)))) << r;
  const json& d = j["objects"][1];
  EXPECT_EQ(d["class"], "TNtupleD");
  EXPECT_EQ(d["branches"][1]["leaves"][0]["type"], "Double_t");
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(d["data"]["b"][r].get<double>(), Value(r, 1)) << r;
}
