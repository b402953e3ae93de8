// On beamjoin's output: c->Draw("vec_trk_x:clusterPos", "n_tp3_tracks==1", "colz")
// fills the TH2F numpy fills from the same tree (clusters_expected.py).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "TFile.h"
#include "TH2.h"
#include "TTree.h"
#include "TVirtualPad.h"
#include "Testing.h"

// Runs a whole chain in a scratch directory: one program makes input files for 3000 triggers, a
// second joins them, and a Python script prints the expected points as JSON. The test then draws
// the joined tree and compares the histogram cell by cell with those points. A second draw with
// "same" must reuse the first one's axes and leave both histograms on the pad.
TEST(DrawBeamjoin, ClustersAgainstNumpy) {
  if (testing_rl::RootdumpPath().empty()) GTEST_SKIP() << "rootdump not found";
  testing_rl::ScratchDir dir("draw_beamjoin");
  std::string out, err;
  ASSERT_EQ(testing_rl::RunCommand("'" BEAMJOIN_MKRUN_BIN "' --dir '" + dir.path() + "' --triggers 3000", &out, &err), 0)
      << err;
  // The file names are relative, so the cd is what puts joined.root in the scratch directory.
  ASSERT_EQ(testing_rl::RunCommand("cd '" + dir.path() + "' && '" BEAMJOIN_BIN
                                   "' -i dut.root -t tp3.root -n noise.root -o joined.root",
                                   &out, &err),
            0)
      << err;
  ASSERT_EQ(testing_rl::RunCommand("/usr/bin/python3 '" CLUSTERS_EXPECTED_PY "' '" + testing_rl::RootdumpPath() + "' '" +
                                       dir / "joined.root" + "'",
                                   &out, &err),
            0)
      << err;
  nlohmann::json rows = nlohmann::json::parse(out);
  // Guards against a comparison that passes because next to nothing was selected.
  ASSERT_GT(rows.size(), 100u);

  TFile f((dir / "joined.root").c_str());
  TTree* c = nullptr;
  f.GetObject("Sarn/Clusters", c);
  if (!c) c = f.Get<TTree>("Clusters");
  ASSERT_NE(c, nullptr);
  // The expression reads y:x, while each row holds x first, then y.
  ASSERT_EQ(c->Draw("vec_trk_x:clusterPos", "n_tp3_tracks==1", "colz"), static_cast<Long64_t>(rows.size()));
  auto* h = dynamic_cast<TH2F*>(c->GetHistogram());
  ASSERT_NE(h, nullptr);
  ASSERT_NE(gPad, nullptr);
  EXPECT_NE(gPad->GetListOfPrimitives()->FindObject(h), nullptr);
  EXPECT_EQ(h->GetNbinsX(), 40);
  EXPECT_EQ(h->GetNbinsY(), 40);
  // the same rows into the same bins: numpy's values, our axes
  const int nx = h->GetNbinsX(), ny = h->GetNbinsY();
  // Two extra cells per axis hold underflow and overflow. With 40 bins the stride is 42, so bin
  // (3, 2) is cell 2 * 42 + 3 = 87.
  std::vector<double> cells((nx + 2) * (ny + 2), 0);
  double xmin = 1e300, xmax = -1e300;
  for (const auto& r : rows) {
    double x = r[0], y = r[1];
    xmin = std::min(xmin, x), xmax = std::max(xmax, x);
    cells[h->GetYaxis()->FindBin(y) * (nx + 2) + h->GetXaxis()->FindBin(x)] += 1;
  }
  // the axis holds every value (ROOT's limits: the range widened, then rounded out)
  EXPECT_LT(h->GetXaxis()->GetXmin(), xmin);
  EXPECT_GT(h->GetXaxis()->GetXmax(), xmax);
  // Runs from 0 to n + 1 so that a value misplaced outside the axes also shows up.
  for (int by = 0; by <= ny + 1; ++by)
    for (int bx = 0; bx <= nx + 1; ++bx)
      ASSERT_EQ(h->GetBinContent(bx, by), cells[by * (nx + 2) + bx]) << bx << "," << by;
  EXPECT_DOUBLE_EQ(h->GetEntries(), static_cast<double>(rows.size()));
  // "same": drawn over it with its axes
  ASSERT_GE(c->Draw("vec_trk_x:clusterPos", "n_tp3_tracks==2", "same"), 0);
  auto* again = dynamic_cast<TH2F*>(c->GetHistogram());
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, h);
  // Compared exactly, since limits worked out afresh from the other selection could differ.
  EXPECT_EQ(again->GetXaxis()->GetXmin(), h->GetXaxis()->GetXmin());
  EXPECT_EQ(again->GetXaxis()->GetXmax(), h->GetXaxis()->GetXmax());
  EXPECT_EQ(again->GetYaxis()->GetXmax(), h->GetYaxis()->GetXmax());
  EXPECT_NE(gPad->GetListOfPrimitives()->FindObject(h), nullptr);
  EXPECT_NE(gPad->GetListOfPrimitives()->FindObject(again), nullptr);
}
