// TTree::Draw, Scan, GetEntries(cut), Project over trees written here, against
// numpy over the same files read by JSROOT (draw_expected.py), and ROOT's formats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TChain.h"
#include "TChainElement.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TFriendElement.h"
#include "TH1.h"
#include "TH2.h"
#include "TH3.h"
#include "TH3D.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "TROOT.h"
#include "TTree.h"
#include "Testing.h"

namespace {

const char* kPython = "/usr/bin/python3";

// vd and vi are handed to the tree by the address of the pointer, so they can be null when the
// branches are booked. Make dereferences both, so it may run only once the Branch calls in
// WriteMain have given them a vector.
struct Row {
  double x;
  float y;
  int i, n;
  float a[8];
  double fix[3];
  float m[2][3];
  std::vector<double>* vd = nullptr;
  std::vector<int>* vi = nullptr;
};

// Each value is a pure function of the entry number k, which lets the tests below recompute what
// they expect without reading the file. For k = 7: i is -3, n is 2, a starts 0.35, 1.35, vd holds
// 0.7, -0.3, -1.3 and vi holds the single value -1. A formula changed here must be changed in
// those loops too.
void Make(Row& r, int k) {
  r.x = 3 * std::sin(k * 1.3);
  r.y = static_cast<float>(2 * std::cos(k * 0.7));
  r.i = k % 7 - 3;
  r.n = k % 5;
  // Only the first n elements are written, and n is at most 4, within the 8 slots of a. Later
  // slots keep values from earlier entries, which do not reach the file because the branch is
  // declared a[n].
  for (int j = 0; j < r.n; ++j) r.a[j] = static_cast<float>(0.5 * k / 10 + j);
  for (int j = 0; j < 3; ++j) r.fix[j] = k + j * 0.25;
  for (int p = 0; p < 2; ++p)
    for (int q = 0; q < 3; ++q) r.m[p][q] = static_cast<float>(k * 10 + p * 3 + q);
  // Every fourth entry leaves vd empty and every third leaves vi empty, so expressions over these
  // columns meet entries with no instance at all.
  r.vd->assign(k % 4, 0);
  for (size_t j = 0; j < r.vd->size(); ++j) (*r.vd)[j] = k * 0.1 - static_cast<double>(j);
  r.vi->assign(k % 3, 0);
  for (size_t j = 0; j < r.vi->size(); ++j) (*r.vi)[j] = static_cast<int>(j) - k % 2;
}

// Entries [from, to) of the tree "T".
void WriteMain(const std::string& path, int from, int to) {
  TFile f(path.c_str(), "recreate");
  // The tree attaches itself to the file just opened and is owned by it, so there is no delete
  // here. It has to be written before f goes out of scope, since closing the file destroys it.
  auto* t = new TTree("T", "tree expressions");
  static Row r;
  // r is static and still carries the pointers left by the previous call. Clearing them makes each
  // new tree start from null instead of taking over a vector that was set up for another tree.
  r.vd = nullptr;
  r.vi = nullptr;
  t->Branch("x", &r.x, "x/D");
  t->Branch("y", &r.y, "y/F");
  t->Branch("i", &r.i, "i/I");
  t->Branch("n", &r.n, "n/I");
  // The length of a is looked up in the leaf n, so n is booked first. The leaf list also fixes the
  // stored type: /F keeps 32-bit floats, which is why expected values for such columns are cast to
  // float.
  t->Branch("a", r.a, "a[n]/F");
  t->Branch("fix", r.fix, "fix[3]/D");
  t->Branch("m", r.m, "m[2][3]/F");
  t->Branch("vd", &r.vd);
  t->Branch("vi", &r.vi);
  for (int k = from; k < to; ++k) {
    Make(r, k);
    t->Fill();
  }
  t->Write();
}

// The friend tree has one entry per entry of the main tree, since friends are matched by entry
// number: entry 7 of T sees fx = 0.49.
void WriteFriend(const std::string& path, int entries) {
  TFile f(path.c_str(), "recreate");
  auto* t = new TTree("F", "friend");
  double fx;
  t->Branch("fx", &fx, "fx/D");
  for (int k = 0; k < entries; ++k) {
    fx = k * k * 0.01;
    t->Fill();
  }
  t->Write();
}

constexpr int kEntries = 200;

// The files are written once for the whole suite and the tests only open them for reading, so the
// tests do not depend on each other's order. Histograms made by a test land in the directory of
// the file that test opened and disappear with it.
class TreeDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_rl::ScratchDir("tree_draw");
    WriteMain(*dir_ / "main.root", 0, kEntries);
    // The two parts carry on the same numbering of k, 0 to 119 and then 120 to 199, so entry e of
    // a chain over both equals entry e of main.root and one set of expected results serves for
    // both.
    WriteMain(*dir_ / "part1.root", 0, 120);
    WriteMain(*dir_ / "part2.root", 120, kEntries);
    WriteFriend(*dir_ / "friend.root", kEntries);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static testing_rl::ScratchDir* dir_;
};
testing_rl::ScratchDir* TreeDraw::dir_ = nullptr;

// Draw's selected rows, values and weights against the expected case.
void ExpectDraw(TTree* t, const nlohmann::json& c) {
  std::string varexp = c["varexp"], sel = c["selection"];
  SCOPED_TRACE(varexp + " | " + sel);
  Long64_t n = t->Draw(varexp.c_str(), sel.c_str(), "goff");
  // There is one weight per selected row, so the length of this list is the expected row count.
  // Both row checks are ASSERTs because the loops below index the result arrays up to n.
  const auto& w = c["weights"];
  ASSERT_EQ(n, static_cast<Long64_t>(w.size()));
  ASSERT_EQ(t->GetSelectedRows(), n);
  const auto& vals = c["values"];
  for (size_t col = 0; col < vals.size(); ++col) {
    const Double_t* v = t->GetVal(static_cast<Int_t>(col));
    // With no selected rows a null column pointer is accepted, as the loop below then reads
    // nothing.
    ASSERT_TRUE(n == 0 || v);
    for (Long64_t r = 0; r < n; ++r) {
      double want = vals[col][r];
      // The tolerance is relative for values above 1 in magnitude and absolute below: 5000 may
      // differ by 5e-9, while 0.001 may differ by 1e-12. A purely relative bound would be too
      // tight for results that cancel to nearly zero.
      EXPECT_NEAR(v[r], want, 1e-12 * std::max(1.0, std::fabs(want))) << "column " << col << " row " << r;
    }
  }
  for (Long64_t r = 0; r < n; ++r) EXPECT_DOUBLE_EQ(t->GetW()[r], static_cast<double>(w[r])) << "row " << r;
}

nlohmann::json Expected(const testing_rl::ScratchDir& dir) {
  std::string out, err;
  // The script path is a macro joined to its neighbours as a string literal, so it must expand to
  // one. The slash operator binds tighter than +, so each file path is built before it is appended
  // to the command.
  int rc = testing_rl::RunCommand(std::string(kPython) + " '" DRAW_EXPECTED_PY "' '" + testing_rl::RootdumpPath() +
                                      "' '" + dir / "main.root" + "' '" + dir / "friend.root" + "'",
                                  &out, &err);
  EXPECT_EQ(rc, 0) << err;
  // ASSERT macros need a function returning void, so a failed script is recorded by the EXPECT
  // above and an empty array is returned. The caller's check on the number of cases then ends the
  // test.
  return rc == 0 ? nlohmann::json::parse(out) : nlohmann::json::array();
}

TEST_F(TreeDraw, ExpressionsMatchNumpy) {
  if (testing_rl::RootdumpPath().empty()) GTEST_SKIP() << "rootdump not found";
  nlohmann::json cases = Expected(*dir_);
  ASSERT_GT(cases.size(), 20u);
  TFile f((*dir_ / "main.root").c_str());
  auto* t = f.Get<TTree>("T");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->AddFriend("F", (*dir_ / "friend.root").c_str()), nullptr);
  // ExpectDraw reads back every row, and in ROOT the estimate bounds how many rows the value
  // arrays keep. Drawing all of m gives 6 x 200 = 1200 rows, far below this limit.
  t->SetEstimate(100000);
  for (const auto& c : cases) ExpectDraw(t, c);

  // the same over a chain of two files (the friend's cases aside)
  TChain ch("T");
  ch.Add((*dir_ / "part1.root").c_str());
  ch.Add((*dir_ / "part2.root").c_str());
  ch.SetEstimate(100000);
  for (const auto& c : cases) {
    std::string v = c["varexp"], s = c["selection"];
    // No friend is attached to the chain yet, so fx could not be resolved. The substring test does
    // not catch the branch fix, whose letters are not adjacent in that way.
    if (v.find("fx") != std::string::npos || s.find("fx") != std::string::npos) continue;
    ExpectDraw(&ch, c);
  }
  // its files
  TObjArray* files = ch.GetListOfFiles();
  ASSERT_EQ(files->GetEntriesFast(), 2);
  EXPECT_STREQ(files->At(1)->GetTitle(), (*dir_ / "part2.root").c_str());
  EXPECT_STREQ(files->At(1)->GetName(), "T");
  // A ROOT chain learns a file's entry count when it loads the file, so the counts and offsets are
  // read after the draws above. The offset of the second tree is the number of entries before it,
  // 120.
  EXPECT_EQ(static_cast<TChainElement*>(files->At(0))->GetEntries(), 120);
  EXPECT_EQ(static_cast<TChainElement*>(files->At(1))->GetEntries(), kEntries - 120);
  EXPECT_EQ(ch.GetTreeOffset()[1], 120);
  // a chain with a friend
  ch.AddFriend("F", (*dir_ / "friend.root").c_str());
  ASSERT_NE(ch.GetListOfFriends(), nullptr);
  EXPECT_STREQ(ch.GetListOfFriends()->At(0)->GetName(), "F");
  EXPECT_STREQ(static_cast<TFriendElement*>(ch.GetListOfFriends()->At(0))->GetTreeName(), "F");
  for (const auto& c : cases) {
    std::string v = c["varexp"];
    if (v.find("fx") != std::string::npos) ExpectDraw(&ch, c);
  }
}

TEST_F(TreeDraw, HistogramsAsRootBooksThem) {
  TFile f((*dir_ / "main.root").c_str());
  auto* t = f.Get<TTree>("T");
  // htemp: 100 bins over ROOT's rounded range of x (|x| <= 3): [-3.5, 3.5] after widening by 10%
  ASSERT_EQ(t->Draw("x", "", "goff"), kEntries);
  auto* h = dynamic_cast<TH1F*>(gDirectory->Get("htemp"));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetNbinsX(), 100);
  double mn = 1e9, mx = -1e9;
  for (int k = 0; k < kEntries; ++k) mn = std::min(mn, 3 * std::sin(k * 1.3)), mx = std::max(mx, 3 * std::sin(k * 1.3));
  // hand-applied THLimitsFinder: widen by 10% of the range, width rounded to 0.1 (range/100 -> 0.066 -> 0.1)
  double lo = std::floor((mn - 0.1 * (mx - mn)) / 0.1) * 0.1, hi = std::floor((mx + 0.1 * (mx - mn)) / 0.1 + 1.00001) * 0.1;
  // The widened limits are cut inwards to a multiple of 0.1. If mn were -2.999 and mx 2.999, the
  // widened minimum would be -3.5988 and lo -3.6; that lies 0.0012 outside, more than 1e-5, so the
  // expected edge moves up to -3.5. The upper edge mirrors this, from 3.6 to 3.5.
  EXPECT_NEAR(h->GetXaxis()->GetXmin(), lo + (mn - 0.1 * (mx - mn) - lo >= 1e-5 ? 0.1 : 0), 1e-9);
  EXPECT_NEAR(h->GetXaxis()->GetXmax(), hi - (hi - (mx + 0.1 * (mx - mn)) >= 1e-5 ? 0.1 : 0), 1e-9);
  EXPECT_STREQ(h->GetTitle(), "x");
  EXPECT_STREQ(h->GetXaxis()->GetTitle(), "x");
  EXPECT_DOUBLE_EQ(h->GetEntries(), kEntries);
  // an integer variable: integer bin edges (i in [-3, 3])
  ASSERT_EQ(t->Draw("i", "", "goff"), kEntries);
  // The next Draw may replace htemp, so the pointer is fetched again after each one and the
  // earlier one is not used.
  h = dynamic_cast<TH1F*>(gDirectory->Get("htemp"));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetXaxis()->GetXmin(), std::floor(h->GetXaxis()->GetXmin()));
  // A whole-number width keeps neighbouring integers from sharing bins unevenly. With the final 8
  // bins over [-4, 4] the width is 1 and each of the seven values of i has a bin of its own.
  EXPECT_EQ(h->GetBinWidth(1), std::floor(h->GetBinWidth(1)));
  EXPECT_LE(h->GetXaxis()->GetXmin(), -3);
  EXPECT_GT(h->GetXaxis()->GetXmax(), 3);
  // ROOT's integer rule for [-3, 3] in 100 bins: widened by 5 bins' worth, rounded: [-4, 4] in 8 bins
  EXPECT_EQ(h->GetNbinsX(), 8);
  EXPECT_EQ(h->GetXaxis()->GetXmin(), -4);
  EXPECT_EQ(h->GetXaxis()->GetXmax(), 4);

  // >>h(nbins, lo, hi) with the selection's weight; >>+h adds
  Long64_t positive = 0;
  for (int k = 0; k < kEntries; ++k) positive += k % 7 - 3 > 0;
  ASSERT_EQ(t->Draw("x>>hx(10,-3,3)", "i>0", "goff"), positive);
  auto* hx = dynamic_cast<TH1F*>(gDirectory->Get("hx"));
  ASSERT_NE(hx, nullptr);
  EXPECT_EQ(hx->GetNbinsX(), 10);
  EXPECT_EQ(hx->GetXaxis()->GetXmin(), -3);
  EXPECT_STREQ(hx->GetTitle(), "x {i>0}");
  // Index 0 is the underflow, 1 to 10 are the bins and 11 is the overflow, matching
  // GetBinContent's numbering.
  std::vector<double> want(12, 0);
  for (int k = 0; k < kEntries; ++k)
    if (k % 7 - 3 > 0) {
      double x = 3 * std::sin(k * 1.3);
      // Bins include their lower edge and exclude the upper one, so x = 3 would be overflow. For x
      // = 0.5, 3.5 / 0.6 is 5.83, which truncates to 5 and gives bin 6.
      int b = x < -3 ? 0 : x >= 3 ? 11 : 1 + static_cast<int>((x + 3) / 0.6);
      want[b] += 1;
    }
  for (int b = 0; b < 12; ++b) EXPECT_DOUBLE_EQ(hx->GetBinContent(b), want[b]) << b;
  ASSERT_GT(t->Draw("x>>+hx", "i>0", "goff"), 0);
  // The same pointer shows that the existing histogram was filled in place and not replaced by a
  // new one of that name.
  EXPECT_EQ(gDirectory->Get("hx"), hx);
  for (int b = 0; b < 12; ++b) EXPECT_DOUBLE_EQ(hx->GetBinContent(b), 2 * want[b]) << b;
  ASSERT_GT(t->Draw("x>>hx", "i>0", "goff"), 0);  // without "+": reset first
  for (int b = 0; b < 12; ++b) EXPECT_DOUBLE_EQ(hx->GetBinContent(b), want[b]) << b;

  // y:x into a TH2F with given binning, weighted
  ASSERT_EQ(t->Draw("y:x>>h2(6,-3,3,4,-2,2)", "n", "goff"), kEntries - kEntries / 5);
  auto* h2 = dynamic_cast<TH2F*>(gDirectory->Get("h2"));
  ASSERT_NE(h2, nullptr);
  // Six by four bins plus an underflow and an overflow on each axis make 8 x 6 cells, indexed by *
  // 8 + bx.
  std::vector<double> cells(8 * 6, 0);
  for (int k = 0; k < kEntries; ++k) {
    double x = 3 * std::sin(k * 1.3), y = static_cast<float>(2 * std::cos(k * 0.7));
    int bx = x < -3 ? 0 : x >= 3 ? 7 : 1 + static_cast<int>((x + 3) / 1.0);
    int by = y < -2 ? 0 : y >= 2 ? 5 : 1 + static_cast<int>((y + 2) / 1.0);
    cells[by * 8 + bx] += k % 5;
  }
  for (int by = 0; by < 6; ++by)
    for (int bx = 0; bx < 8; ++bx) EXPECT_DOUBLE_EQ(h2->GetBinContent(bx, by), cells[by * 8 + bx]) << bx << "," << by;
  // the automatic 2D histogram: 40 x 40
  ASSERT_EQ(t->Draw("y:x", "", "goff"), kEntries);
  auto* ht = dynamic_cast<TH2F*>(gDirectory->Get("htemp"));
  ASSERT_NE(ht, nullptr);
  EXPECT_EQ(ht->GetNbinsX(), 40);
  EXPECT_EQ(ht->GetNbinsY(), 40);
  EXPECT_STREQ(ht->GetXaxis()->GetTitle(), "x");
  EXPECT_STREQ(ht->GetYaxis()->GetTitle(), "y");

  // Project, GetEntries(cut), GetMinimum/GetMaximum
  auto* hp = new TH1F("hp", "", 20, -5, 5);
  EXPECT_EQ(t->Project("hp", "a", "a>1"), t->Draw("a", "a>1", "goff"));
  // Entries count every filled row, including those outside the axis: a reaches 12.95 at k = 199,
  // beyond the upper limit of 5. The two calls compared above use the same cut, so the selected
  // row count is the same whichever ran last.
  EXPECT_DOUBLE_EQ(hp->GetEntries(), static_cast<double>(t->GetSelectedRows()));
  Long64_t withA = 0, iPos = 0;
  for (int k = 0; k < kEntries; ++k) withA += k % 5 > 0, iPos += k % 7 - 3 > 0;
  EXPECT_EQ(t->GetEntries("n>0"), withA);
  EXPECT_EQ(t->GetEntries("i>0"), iPos);
  // GetEntries counts entries, not rows. Entry 14 has a = 0.7, 1.7, 2.7, 3.7: two instances pass
  // a>2, yet it adds only one, just as the maximum over its instances does.
  EXPECT_EQ(t->GetEntries("a>2"), t->GetEntries("Max$(a)>2"));  // any instance
  EXPECT_EQ(t->GetEntries(""), kEntries);
  EXPECT_DOUBLE_EQ(t->GetMaximum("fix[2]"), kEntries - 1 + 0.5);
  EXPECT_DOUBLE_EQ(t->GetMinimum("i"), -3);

  // aliases
  t->SetAlias("r2", "x*x+y*y");
  EXPECT_STREQ(t->GetAlias("r2"), "x*x+y*y");
  // Rows and entries can be compared here because x and y are scalars, giving one row per passing
  // entry.
  ASSERT_EQ(t->Draw("sqrt(r2)", "r2<4", "goff"), t->GetEntries("x*x+y*y<4"));
}

// "z:y:x" into a TH3F, "prof"/"profs" into a TProfile (y:x) or TProfile2D (z:y:x), with
// and without a binning, against numpy over the tree as JSROOT reads it.
TEST_F(TreeDraw, ThreeDimensionsAndProfilesMatchNumpy) {
  if (testing_rl::RootdumpPath().empty()) GTEST_SKIP() << "rootdump not found";
  std::string out, err;
  ASSERT_EQ(testing_rl::RunCommand(std::string(kPython) + " '" HIST3_DRAW_EXPECTED_PY "' '" +
                                       testing_rl::RootdumpPath() + "' '" + *dir_ / "main.root" + "'",
                                   &out, &err),
            0)
      << err;
  const nlohmann::json want = nlohmann::json::parse(out);
  TFile f((*dir_ / "main.root").c_str());
  auto* t = f.Get<TTree>("T");
  ASSERT_NE(t, nullptr);
  auto near = [](double got, double w, const std::string& what) {
    EXPECT_NEAR(got, w, 1e-9 * std::max(1.0, std::fabs(w))) << what;
  };

  // Columns run z:y:x, so i is on the x axis, where the half-integer limits centre each integer in
  // a bin. With the flow bins there are 9 x 6 x 8 = 432 cells, and the script must list them in
  // ROOT's global bin order with x running fastest.
  ASSERT_EQ(t->Draw("x:y:i>>h3(7,-3.5,3.5,4,-2,2,6,-3,3)", "n", "goff"), kEntries - kEntries / 5);
  auto* h3 = dynamic_cast<TH3F*>(gDirectory->Get("h3"));
  ASSERT_NE(h3, nullptr);
  EXPECT_EQ(h3->GetNbinsX(), 7);
  EXPECT_EQ(h3->GetNbinsZ(), 6);
  ASSERT_EQ(static_cast<size_t>(h3->GetNcells()), want["h3"].size());
  for (int c = 0; c < h3->GetNcells(); ++c) near(h3->GetBinContent(c), want["h3"][c], "h3 cell " + std::to_string(c));

  struct P {
    const char* varexp;
    const char* sel;
    const char* option;
    const char* name;
    // An empty option makes the bin error the error of the mean, while "s" makes it the spread of
    // the values, so the expected errors differ between the two kinds.
    const char* errorOption;
  } profiles[] = {{"y:x>>p(6,-3,3)", "n>0", "prof goff", "p", ""},
                  {"y:x>>ps(6,-3,3,1,-1,1)", "n", "profs goff", "ps", "s"},
                  {"fix[0]:y:x>>p2(3,-3,3,2,-2,2)", "", "prof goff", "p2", ""}};
  for (const P& c : profiles) {
    SCOPED_TRACE(c.varexp);
    ASSERT_GT(t->Draw(c.varexp, c.sel, c.option), 0);
    auto* h = dynamic_cast<TH1*>(gDirectory->Get(c.name));
    ASSERT_NE(h, nullptr);
    const nlohmann::json& w = want[c.name];
    ASSERT_EQ(static_cast<size_t>(h->GetNcells()), w["mean"].size());
    // Both profile classes are reached through TH1, which has no GetBinEntries, so the concrete
    // type is needed to read the entries per bin. Whatever is not a TProfile must be a TProfile2D.
    if (auto* p1 = dynamic_cast<TProfile*>(h)) {
      EXPECT_STREQ(p1->GetErrorOption(), c.errorOption);
      for (int b = 0; b < h->GetNcells(); ++b) near(p1->GetBinEntries(b), w["entries"][b], "entries");
    } else {
      auto* p2 = dynamic_cast<TProfile2D*>(h);
      ASSERT_NE(p2, nullptr) << h->ClassName();
      for (int b = 0; b < h->GetNcells(); ++b) near(p2->GetBinEntries(b), w["entries"][b], "entries");
    }
    for (int b = 0; b < h->GetNcells(); ++b) {
      near(h->GetBinContent(b), w["mean"][b], "mean of cell " + std::to_string(b));
      near(h->GetBinError(b), w["error"][b], "error of cell " + std::to_string(b));
    }
  }

  // Project into histograms booked by the user: a TProfile is filled as a profile, a TH3D
  // as a 3-D histogram (the same numbers as Draw's own)
  auto* up = new TProfile("up", "user profile", 6, -3, 3);
  ASSERT_EQ(t->Project("up", "y:x", "n>0"), kEntries - kEntries / 5);
  EXPECT_EQ(gDirectory->Get("up"), up);
  for (int b = 0; b < up->GetNcells(); ++b) {
    near(up->GetBinContent(b), want["p"]["mean"][b], "projected profile mean");
    near(up->GetBinError(b), want["p"]["error"][b], "projected profile error");
  }
  auto* u3 = new TH3D("u3", "user 3-D", 7, -3.5, 3.5, 4, -2, 2, 6, -3, 3);
  ASSERT_GT(t->Project("u3", "x:y:i", "n"), 0);
  EXPECT_EQ(gDirectory->Get("u3"), u3);
  for (int c = 0; c < u3->GetNcells(); ++c) near(u3->GetBinContent(c), want["h3"][c], "projected h3 cell");

  // booked by Draw: a 20 x 20 x 20 TH3F over the values' range, the axes titled by column
  ASSERT_EQ(t->Draw("x:y:i", "", "goff"), kEntries);
  auto* ht = dynamic_cast<TH3F*>(gDirectory->Get("htemp"));
  ASSERT_NE(ht, nullptr);
  EXPECT_EQ(ht->GetNbinsY(), 20);
  EXPECT_EQ(ht->GetNbinsZ(), 20);
  EXPECT_STREQ(ht->GetXaxis()->GetTitle(), "i");
  EXPECT_STREQ(ht->GetYaxis()->GetTitle(), "y");
  EXPECT_STREQ(ht->GetZaxis()->GetTitle(), "x");
  // Integral leaves out the underflow and overflow bins while GetEntries counts them, so the two
  // agreeing on 200 shows that nothing fell outside.
  EXPECT_DOUBLE_EQ(ht->Integral(), kEntries);  // every value inside the limits found
  EXPECT_DOUBLE_EQ(ht->GetEntries(), kEntries);
  // a TProfile of 100 bins, and a TProfile2D of 20 x 20
  ASSERT_EQ(t->Draw("y:x", "", "prof goff"), kEntries);
  auto* hp = dynamic_cast<TProfile*>(gDirectory->Get("htemp"));
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(hp->GetNbinsX(), 100);
  double entries = 0;
  for (int b = 1; b <= 100; ++b) entries += hp->GetBinEntries(b);
  EXPECT_DOUBLE_EQ(entries, kEntries);
  ASSERT_EQ(t->Draw("fix[0]:y:x", "", "prof goff"), kEntries);
  auto* hp2 = dynamic_cast<TProfile2D*>(gDirectory->Get("htemp"));
  ASSERT_NE(hp2, nullptr);
  EXPECT_EQ(hp2->GetNbinsX(), 20);
  EXPECT_EQ(hp2->GetNbinsY(), 20);
  double sumk = 0;
  for (int k = 0; k < kEntries; ++k) sumk += k;
  // The profiled column is fix[0], which equals k, so its mean along the third axis is 19900 / 200
  // = 99.5 whatever the binning.
  EXPECT_NEAR(hp2->GetMean(3), sumk / kEntries, 1e-9);
  // the values of the rows are kept as for every Draw
  EXPECT_EQ(t->GetSelectedRows(), kEntries);
  // Without a selection and with one value per entry, row 7 is entry 7. V1 is the first column of
  // the expression, fix[0], and V3 the third, x.
  EXPECT_EQ(t->GetV1()[7], 7.0);
  EXPECT_DOUBLE_EQ(t->GetV3()[7], 3 * std::sin(7 * 1.3));
}

TEST_F(TreeDraw, BadExpressionsAreErrors) {
  TFile f((*dir_ / "main.root").c_str());
  auto* t = f.Get<TTree>("T");
  // Each case must return -1 and give exactly one message, so an error may not be reported again
  // further up. The five-column case also fixes an order: most of its names do not exist, yet the
  // column count is what gets reported.
  struct E {
    const char* varexp;
    const char* sel;
    const char* message;
  } cases[] = {
      {"nosuch", "", "unknown name \"nosuch\""},
      {"x", "nosuch>0", "unknown name \"nosuch\""},
      {"x+", "", "syntax error in \"x+\""},
      {"x:y:", "", "empty column"},
      {"sqrt(x,y)", "", "wrong number of arguments"},
      {"x[2]", "", "x is not an array"},
      {"m[0][5]", "", "out of range for dimension 2"},
      {"x>>h(", "", "bad histogram"},
      {"a:b:c:d:e", "", "too many variables"},
      {"F.fx", "", "unknown name \"F.fx\""},  // no friend here
  };
  for (const E& c : cases) {
    SCOPED_TRACE(c.varexp);
    // The capture lives for one pass of the loop, so each case starts counting messages from zero.
    testing_rl::CaptureDiagnostics d;
    EXPECT_EQ(t->Draw(c.varexp, c.sel, "goff"), -1);
    ASSERT_EQ(d.messages().size(), 1u) << d.joined();
    EXPECT_NE(d.messages()[0].find(c.message), std::string::npos) << d.joined();
  }
  testing_rl::CaptureDiagnostics d;
  EXPECT_EQ(t->GetEntries("nosuch"), -1);
  EXPECT_EQ(t->Scan("x:nosuch"), -1);
  EXPECT_EQ(d.messages().size(), 2u) << d.joined();
}

// Standard output of f().
template <class F>
std::string Stdout(F f) {
  // Text already buffered is flushed to the real output first, or it would end up in the capture.
  // The flush after f() has to come before descriptor 1 is restored, or the captured text would go
  // to the real output instead.
  std::fflush(stdout);
  // A writable array is needed because mkstemp replaces the X characters with the name it picked,
  // which is then used to read and remove the file.
  char path[] = "/tmp/scanXXXXXX";
  int fd = mkstemp(path);
  int saved = dup(1);
  dup2(fd, 1);
  f();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(fd);
  std::string out = testing_rl::ReadFile(path);
  std::remove(path);
  return out;
}

// Scan's table as ROOT prints it (TTreePlayer::Scan: '*' borders, "%9.9g" cells
// cut to 9 characters, the Instance column with arrays, scalars on every instance),
// written out by hand from the fixtures' values as JSROOT and uproot read them.
TEST(TreeScan, RootTableOnFixtures) {
  SKIP_WITHOUT_FIXTURES();
  {
    TFile f(testing_rl::FixtureFile("uproot-simple.root").c_str());
    auto* t = f.Get<TTree>("tree");  // one: 1..4 (Int_t), two: 1.1f..4.4f
    ASSERT_NE(t, nullptr);
    // -2 is neither a row count nor the error value -1, so a Scan whose result was not stored
    // shows up in the check.
    Long64_t n = -2;
    // The Row column shows the entry number, so the first line is 1. The float 2.2 prints as
    // 2.20000005 with nine digits and loses its last character to the column width, leaving
    // 2.2000000.
    std::string out = Stdout([&] { n = t->Scan("one:two", "one>1"); });
    EXPECT_EQ(n, 3);
    EXPECT_EQ(out,
              "************************************\n"
              "*    Row   *       one *       two *\n"
              "************************************\n"
              "*        1 *         2 * 2.2000000 *\n"
              "*        2 *         3 * 3.2999999 *\n"
              "*        3 *         4 * 4.4000001 *\n"
              "************************************\n"
              "==> 3 selected entries\n");
    // The last two arguments are a count of 2 and a first entry of 1, so entries 1 and 2 are
    // shown. No closing count is expected here: in these tables it appears only for scans with a
    // selection.
    out = Stdout([&] { n = t->Scan("two", "", "colsize=12 precision=4", 2, 1); });
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out,
              "***************************\n"
              "*    Row   *          two *\n"
              "***************************\n"
              "*        1 *          2.2 *\n"
              "*        2 *          3.3 *\n"
              "***************************\n");
    // no columns: the first 8 leaves; strings shown as strings
    out = Stdout([&] { n = t->Scan("", "", "", 2); });
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out,
              "************************************************\n"
              "*    Row   *       one *       two *     three *\n"
              "************************************************\n"
              "*        0 *         1 * 1.1000000 *       uno *\n"
              "*        1 *         2 * 2.2000000 *       dos *\n"
              "************************************************\n");
    // The heading is cut to nine characters like any cell. The product 4000000000 has ten digits,
    // one more than the precision, so it switches to 4e+09; it also exceeds a 32-bit integer, so
    // it must not be computed as one.
    out = Stdout([&] { n = t->Scan("one*1000000000", "one==4"); });
    EXPECT_EQ(out,
              "************************\n"
              "*    Row   * one*10000 *\n"
              "************************\n"
              "*        3 *     4e+09 *\n"
              "************************\n"
              "==> 1 selected entry\n");
  }
  {
    TFile f(testing_rl::FixtureFile("uproot-sample-6.20.04-zlib.root").c_str());
    auto* t = f.Get<TTree>("sample");  // n: 0, 1, 2; Ai4[n]: [], [-15], [-15, -13]; f8: -14.9, -13.9, -12.9
    ASSERT_NE(t, nullptr);
    Long64_t n = -2;
    std::string out = Stdout([&] { n = t->Scan("n:Ai4:f8", "", "", 3); });
    // The result counts printed rows. Entry 0 has an empty array but still gets one row with a
    // blank cell because n and f8 have values, so the total is 1 + 1 + 2 = 4.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(out,
              "***********************************************************\n"
              "*    Row   * Instance *         n *       Ai4 *        f8 *\n"
              "***********************************************************\n"
              "*        0 *        0 *         0 *           *     -14.9 *\n"
              "*        1 *        0 *         1 *       -15 *     -13.9 *\n"
              "*        2 *        0 *         2 *       -15 *     -12.9 *\n"
              "*        2 *        1 *         2 *       -13 *     -12.9 *\n"
              "***********************************************************\n");
  }
}

// TTree::Print in ROOT's layout: 78-column lines, numbered branches with their
// type, sizes, baskets and the compression factor (bytes / bytes in the file).
TEST(TreePrint, RootLayoutOnAFixture) {
  SKIP_WITHOUT_FIXTURES();
  TFile f(testing_rl::FixtureFile("uproot-HZZ.root").c_str());
  auto* t = f.Get<TTree>("events");
  ASSERT_NE(t, nullptr);
  std::string out = Stdout([&] { t->Print(); });
  std::vector<std::string> lines;
  // Lines are taken up to each newline, so text after the last newline would not be seen.
  for (size_t p = 0, q; (q = out.find('\n', p)) != std::string::npos; p = q + 1) lines.push_back(out.substr(p, q - p));
  ASSERT_GT(lines.size(), 9u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.size(), 78u) << l;
    EXPECT_EQ(l.front(), '*');
    EXPECT_EQ(l.back(), '*');
  }
  EXPECT_EQ(lines[0], std::string(78, '*'));
  EXPECT_EQ(lines[1], "*Tree    :events    :                                                        *");
  EXPECT_EQ(lines[2].substr(0, 22), "*Entries :     2421 : ");
  char cx[96];
  // The ratio is formed from the tree's own byte counts, so this line checks the layout and the
  // formula and not a number tied to the fixture.
  std::snprintf(cx, sizeof cx, "*        :          : Tree compression factor = %6.2f                       *",
                (t->GetTotBytes() + 0.00001) / t->GetZipBytes());
  EXPECT_EQ(lines[3], cx);
  EXPECT_EQ(lines[5], "*Br    0 :NJet      : NJet/I                                                 *");
  EXPECT_EQ(lines[6].substr(0, 22), "*Entries :     2421 : ");
  TBranch* b = t->GetBranch("NJet");
  char baskets[96];
  std::snprintf(baskets, sizeof baskets, "*Baskets :%9d : Basket Size=%11d bytes  Compression= %6.2f     *",
                b->GetWriteBasket(), b->GetBasketSize(), (b->GetTotBytes() + 0.00001) / b->GetZipBytes());
  EXPECT_EQ(lines[7], baskets);
  char file[32];
  std::snprintf(file, sizeof file, "File Size  = %10lld *", static_cast<long long>(b->GetZipBytes()));
  // The file size is compared at the end of the line, since the text before it holds other sizes
  // that are not checked here.
  EXPECT_EQ(lines[6].substr(lines[6].size() - std::strlen(file)), file);
  EXPECT_EQ(lines[8], "*" + std::string(76, '.') + "*");
  EXPECT_EQ(lines[9], "*Br    1 :Jet_Px    : Jet_Px[NJet]/F                                         *");
}

}  // namespace
