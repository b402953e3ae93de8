// TEfficiency: intervals of every statistic option against scipy's beta and normal
// quantiles (graph_reference.py), filling, graphs, ownership and files (rootdump).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>

#include "TDirectory.h"
#include "TEfficiency.h"
#include "TFile.h"
#include "TGraphAsymmErrors.h"
#include "TH1.h"
#include "TROOT.h"
#include "Testing.h"

namespace {
using nlohmann::json;

// From graph_reference.py: (total, passed) per bin; bounds per method at one sigma
// (0.682689492137) unless named (CP95: 0.95).
constexpr double kEffTotal[] = {10, 10, 10, 1, 50, 200, 7, 3};
// Column by column with kEffTotal, so index 1 is 3 of 10 and index 4 is 17 of 50. Indices 0 and 7
// have no passed event, and 2 and 3 have all passed, where an interval has to stop at 0 or 1.
constexpr double kEffPassed[] = {0, 3, 10, 1, 17, 199, 2, 0};
constexpr double kEffCPLow[] = {0, 0.14167190110719752, 0.83185081386204607, 0.15865525393149998, 0.26746259531558736, 0.98359693050350727, 0.10358525770578803, 0};
constexpr double kEffCPUp[] = {0.16814918613795388, 0.50826248199022472, 1, 1, 0.4197945054584678, 0.99913660404584859, 0.54565216128513416, 0.45864167529628797};
constexpr double kEffWilsonLow[] = {0, 0.17882082075678166, 0.90909090909093848, 0.50000000000008893, 0.27673061089461404, 0.98698609114318092, 0.15055038261415102, 0};
constexpr double kEffWilsonUp[] = {0.090909090909061491, 0.45754281560684296, 1, 0.99999999999999989, 0.40954389890930532, 0.99808853572249268, 0.47444961738583236, 0.24999999999993328};
// The normal approximation has half width sqrt(e(1-e)/n), which is zero when no event or every
// event passed, hence bounds equal to the estimate at indices 0, 2, 3 and 7. For 3 of 10 it is
// sqrt(0.3*0.7/10) = 0.1449, giving 0.1551 and 0.4449.
constexpr double kEffNormalLow[] = {0, 0.15508623253813139, 1, 1, 0.27300746310223506, 0.99001251566418591, 0.11496734152368843, 0};
constexpr double kEffNormalUp[] = {0, 0.44491376746186861, 1, 1, 0.40699253689776499, 0.99998748433581408, 0.45646122990488297, 0};
constexpr double kEffACLow[] = {0, 0.17774673166971647, 0.89174097457205659, 0.44381378215219253, 0.27665799686590686, 0.98646683398077417, 0.1486236174734322, 0};
constexpr double kEffACUp[] = {0.1082590254279434, 0.45861690469390815, 1, 1, 0.40961651293801249, 0.99860779288489943, 0.47637638252655112, 0.29035945694146259};
constexpr double kEffCP95Low[] = {0, 0.066739511177734495, 0.69150289218123917, 0.025000000000000022, 0.21205471343538171, 0.97245810154279433, 0.036692566176085566, 0};
constexpr double kEffCP95Up[] = {0.30849710781876077, 0.65245285005999731, 1, 1, 0.48765248772158837, 0.999873418972133, 0.70957913626265723, 0.70759822617871326};
// A flat prior with a central interval: the lower bound stays above 0 even when nothing passed
// (0.0156 for 0 of 10), unlike the frequentist tables.
constexpr double kEffUniformLow[] = {0.015582210290982001, 0.198874402934727, 0.84589029384418191, 0.3983155205757114, 0.28029638751940572, 0.98367807105938398, 0.17892438584908907, 0.042269106303689213};
constexpr double kEffUniformUp[] = {0.15410970615581809, 0.4687996314526745, 0.98441778970901794, 0.91724846474033417, 0.41205829190217169, 0.99647412003234492, 0.48956680273272679, 0.36887757085038442};
// The posterior mean (passed+1)/(total+2): 3 of 10 gives 4/12, 17 of 50 gives 18/52.
constexpr double kEffUniformMean[] = {0.083333333333333329, 0.33333333333333331, 0.91666666666666663, 0.66666666666666663, 0.34615384615384615, 0.99009900990099009, 0.33333333333333331, 0.20000000000000001};
constexpr double kEffJeffreyLow[] = {0.0019521139378123034, 0.17993225994167139, 0.90766597074227584, 0.4624395606684617, 0.27678232624958898, 0.98710198345136069, 0.15268719305499504, 0.0061274958091483795};
constexpr double kEffJeffreyUp[] = {0.092334029257724187, 0.45775062705437208, 0.99804788606218775, 0.9843916679700252, 0.40954203816397339, 0.99791483710360684, 0.47494359284938165, 0.26229974969350106};
// The posterior mean with half a count added on either side, (passed+0.5)/(total+1): 3 of 10 gives
// 3.5/11 = 0.318.
constexpr double kEffJeffreyMean[] = {0.045454545454545456, 0.31818181818181818, 0.95454545454545459, 0.75, 0.34313725490196079, 0.9925373134328358, 0.3125, 0.125};
// Must equal the length of every table above, because the loops index them all with it.
constexpr int kBins = 8;

// The efficiency of the table: one bin per case.
std::unique_ptr<TEfficiency> TableEfficiency() {
  // Registration is off while the two local histograms are made, so no directory refers to them
  // once they are destroyed on return. The switch is global and is put back at once for the tests
  // that rely on booking.
  TH1::AddDirectory(kFALSE);
  TH1D total("eff_total_in", "total;x;#epsilon", kBins, 0, kBins), passed("eff_passed_in", "passed", kBins, 0, kBins);
  TH1::AddDirectory(kTRUE);
  for (int i = 0; i < kBins; ++i) {
    // Table index i goes to bin i + 1, since bin 0 is the underflow.
    total.SetBinContent(i + 1, kEffTotal[i]);
    passed.SetBinContent(i + 1, kEffPassed[i]);
  }
  // Passed comes first, total second. The inputs die here, so what the tests read later has to
  // come from the efficiency's own histograms.
  return std::make_unique<TEfficiency>(passed, total);
}

TEST(Efficiency, IntervalsOfEveryOptionAgreeWithScipy) {
  auto eff = TableEfficiency();
  // The name is taken from the total histogram, not from the passed one.
  EXPECT_STREQ(eff->GetName(), "eff_total_in_clone");
  EXPECT_EQ(eff->GetDirectory(), nullptr);
  EXPECT_EQ(eff->GetStatisticOption(), TEfficiency::kFCP);  // ROOT's default
  EXPECT_DOUBLE_EQ(eff->GetConfidenceLevel(), 0.682689492137);
  struct Method {
    TEfficiency::EStatOption option;
    double level;
    // A null mean marks a frequentist method. The loop uses it both to choose the expected
    // estimate and to check UsesBayesianStat.
    const double *low, *up, *mean;
  } methods[] = {
      {TEfficiency::kFCP, 0.682689492137, kEffCPLow, kEffCPUp, nullptr},
      {TEfficiency::kFCP, 0.95, kEffCP95Low, kEffCP95Up, nullptr},
      {TEfficiency::kFWilson, 0.682689492137, kEffWilsonLow, kEffWilsonUp, nullptr},
      {TEfficiency::kFNormal, 0.682689492137, kEffNormalLow, kEffNormalUp, nullptr},
      {TEfficiency::kFAC, 0.682689492137, kEffACLow, kEffACUp, nullptr},
      {TEfficiency::kBUniform, 0.682689492137, kEffUniformLow, kEffUniformUp, kEffUniformMean},
      {TEfficiency::kBJeffrey, 0.682689492137, kEffJeffreyLow, kEffJeffreyUp, kEffJeffreyMean},
  };
  for (const Method& m : methods) {
    eff->SetStatisticOption(m.option);
    eff->SetConfidenceLevel(m.level);
    EXPECT_EQ(eff->UsesBayesianStat(), m.mean != nullptr);
    for (int i = 0; i < kBins; ++i) {
      SCOPED_TRACE(testing::Message() << "option " << m.option << " level " << m.level << " total "
                                      << kEffTotal[i] << " passed " << kEffPassed[i]);
      const int bin = i + 1;
      // The central value depends on the method: for 3 of 10 it is 0.3 for the frequentist
      // options, but 0.3333 for kBUniform and 0.3182 for kBJeffrey. The errors below are distances
      // from this value, so a wrong choice would shift both bounds.
      const double e = m.mean ? m.mean[i] : kEffPassed[i] / kEffTotal[i];
      EXPECT_NEAR(eff->GetEfficiency(bin), e, 1e-12);
      // The class returns distances and the tables hold bounds, so the two are joined through e.
      // Clopper-Pearson for 3 of 10 has a lower error of about 0.1583, and 0.3 - 0.1583 = 0.1417.
      EXPECT_NEAR(e - eff->GetEfficiencyErrorLow(bin), m.low[i], 1e-9);
      EXPECT_NEAR(e + eff->GetEfficiencyErrorUp(bin), m.up[i], 1e-9);
    }
  }
  // the static bounds as ROOT's: (total, passed, level, upper)
  EXPECT_NEAR(TEfficiency::ClopperPearson(50, 17, 0.682689492137, kTRUE), kEffCPUp[4], 1e-9);
  EXPECT_NEAR(TEfficiency::Wilson(10, 3, 0.682689492137, kFALSE), kEffWilsonLow[1], 1e-9);
  // The two ones are the prior's parameters, that is the flat prior of kBUniform; index 6 is the
  // case of 2 passed out of 7.
  EXPECT_NEAR(TEfficiency::Bayesian(7, 2, 0.682689492137, 1, 1, kTRUE), kEffUniformUp[6], 1e-9);
  // The mode of Beta(a, b) is (a-1)/(a+b-2): (3-1)/4 = 0.5 here and (4-1)/4 = 0.75 below.
  EXPECT_EQ(TEfficiency::BetaMode(3, 3), 0.5);
  EXPECT_DOUBLE_EQ(TEfficiency::BetaMode(4, 2), 0.75);
  // the posterior's mode instead of its mean
  eff->SetStatisticOption(TEfficiency::kBUniform);
  // The loop ended on kBJeffrey, whose posterior for this bin is Beta(3.5, 7.5) with mode 2.5/9,
  // so the flat prior has to be selected again to get passed/total back.
  eff->SetPosteriorMode();
  EXPECT_NEAR(eff->GetEfficiency(2), 0.3, 1e-12);  // the mode of Beta(4, 8): 3/10
}

TEST(Efficiency, FillBookingAndGraphAsRoot) {
  testing_rl::ScratchDir dir("efficiency");
  TFile f((dir / "eff.root").c_str(), "recreate");
  // Opening the file made it the current directory, which is where the efficiency books itself.
  // The file then owns it: the raw pointer must not be deleted here nor used after f.Close().
  auto* eff = new TEfficiency("eff", "efficiency;x [mm];#epsilon", 4, 0, 4);
  EXPECT_EQ(eff->GetDirectory(), &f);  // booked in the current directory, as a histogram
  EXPECT_EQ(f.GetList()->FindObject("eff"), eff);
  EXPECT_STREQ(eff->GetTotalHistogram()->GetName(), "eff_total");
  EXPECT_STREQ(eff->GetPassedHistogram()->GetName(), "eff_passed");
  EXPECT_STREQ(eff->GetPassedHistogram()->GetTitle(), "efficiency (passed)");
  // The inner histograms belong to the efficiency alone; were they booked in the file too, it
  // would hold them as separate objects.
  EXPECT_EQ(eff->GetTotalHistogram()->GetDirectory(), nullptr);
  // bin b holds 10 events of which 3 b - 2 pass (b = 1..3); bin 4 is empty
  for (int b = 1; b <= 3; ++b)
    for (int k = 0; k < 10; ++k) eff->Fill(k < 3 * b - 2, b - 0.5);
  eff->Fill(true, 7);  // overflow: counted there
  // For b = 2, k < 4 passes 4 of the 10 events, and for b = 3, k < 7 passes 7.
  EXPECT_EQ(eff->GetTotalHistogram()->GetBinContent(2), 10);
  EXPECT_EQ(eff->GetPassedHistogram()->GetBinContent(3), 7);
  EXPECT_EQ(eff->GetTotalHistogram()->GetBinContent(5), 1);
  EXPECT_DOUBLE_EQ(eff->GetEfficiency(1), 0.1);
  // An empty bin gives 0 rather than the NaN of 0/0.
  EXPECT_EQ(eff->GetEfficiency(4), 0);
  EXPECT_NEAR(eff->GetEfficiency(1) - eff->GetEfficiencyErrorLow(1),
              TEfficiency::ClopperPearson(10, 1, 0.682689492137, kFALSE), 1e-15);
  // the graph: bins with events only, x errors the half widths, y errors the intervals
  std::unique_ptr<TGraphAsymmErrors> g(eff->CreateGraph());
  // Points are counted from 0 and bins from 1, so point 1 is bin 2 (centre 1.5, 4 of 10) and point
  // 2 is bin 3. The overflow entry yields no point.
  ASSERT_EQ(g->GetN(), 3);
  EXPECT_EQ(g->GetX()[1], 1.5);
  EXPECT_DOUBLE_EQ(g->GetY()[1], 0.4);
  EXPECT_EQ(g->GetErrorXlow(0), 0.5);
  EXPECT_DOUBLE_EQ(g->GetErrorYhigh(2), eff->GetEfficiencyErrorUp(3));
  EXPECT_STREQ(g->GetXaxis()->GetTitle(), "x [mm]");
  // With "e0" the empty bin 4 becomes a point as well; the overflow still does not.
  std::unique_ptr<TGraphAsymmErrors> all(eff->CreateGraph("e0"));
  EXPECT_EQ(all->GetN(), 4);
  // TGraphAsymmErrors::Divide gives the same points (Clopper-Pearson by default)
  TGraphAsymmErrors divided(eff->GetPassedHistogram(), eff->GetTotalHistogram());
  ASSERT_EQ(divided.GetN(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(divided.GetY()[i], g->GetY()[i]);
    EXPECT_NEAR(divided.GetErrorYlow(i), g->GetErrorYlow(i), 1e-15);
    EXPECT_NEAR(divided.GetErrorYhigh(i), g->GetErrorYhigh(i), 1e-15);
  }

  // inconsistent histograms: one error each, as ROOT
  TH1::AddDirectory(kFALSE);
  // p will hold 3 passed where t has only 2 events, and q has three bins over the same range where
  // t has two, so each pair fails for a different reason.
  TH1D t("t", "", 2, 0, 2), p("p", "", 2, 0, 2), q("q", "", 3, 0, 2);
  TH1::AddDirectory(kTRUE);
  t.SetBinContent(1, 2);
  p.SetBinContent(1, 3);
  {
    testing_rl::CaptureDiagnostics cap;
    EXPECT_FALSE(TEfficiency::CheckConsistency(p, t));
    EXPECT_FALSE(TEfficiency::CheckConsistency(q, t));
    // Counted before the SetPassedEvents calls, so that the number covers just the two failed
    // checks.
    EXPECT_EQ(cap.messages().size(), 2u) << cap.joined();
    // Bin 1 has 10 events: 11 passed is refused, while 10 is the largest value allowed and makes
    // the efficiency 1.
    EXPECT_FALSE(eff->SetPassedEvents(1, 11));
    EXPECT_TRUE(eff->SetPassedEvents(1, 10));
  }
  EXPECT_EQ(eff->GetEfficiency(1), 1);
  eff->SetStatisticOption(TEfficiency::kBJeffrey);
  EXPECT_GT(eff->Write(), 0);
  f.Close();  // deletes the booked efficiency with its file, as a histogram
}

// TEfficiency version 2 as ROOT writes it (the prior parameters as a memberwise
// vector<pair<double,double> >, the functions in place, both histograms): read back here,
// and by JSROOT.
TEST(Efficiency, FilesHoldRootsClassReadByJsroot) {
  testing_rl::ScratchDir dir("efficiency-file");
  const std::string path = dir / "eff.root";
  {
    TFile f(path.c_str(), "recreate");
    // This efficiency is in no directory, so the unique_ptr is its only owner and frees it before
    // f, which was declared earlier, closes.
    auto eff = TableEfficiency();
    // Renaming has to reach the inner histograms too; the read-back below expects "table_total".
    eff->SetName("table");
    eff->SetTitle("table;x;#epsilon");
    eff->SetStatisticOption(TEfficiency::kFWilson);
    eff->SetConfidenceLevel(0.9);
    EXPECT_GT(eff->Write(), 0);
  }
  {
    TFile f(path.c_str());
    // Owned by the file it was read from, so it is not deleted here and is valid only inside this
    // block.
    auto* eff = f.Get<TEfficiency>("table");
    ASSERT_NE(eff, nullptr);
    EXPECT_EQ(eff->GetDirectory(), &f);  // read: the file's, as a histogram
    EXPECT_EQ(eff->GetStatisticOption(), TEfficiency::kFWilson);
    EXPECT_DOUBLE_EQ(eff->GetConfidenceLevel(), 0.9);
    EXPECT_STREQ(eff->GetTotalHistogram()->GetName(), "table_total");
    EXPECT_EQ(eff->GetTotalHistogram()->GetBinContent(5), 50);
    EXPECT_EQ(eff->GetPassedHistogram()->GetBinContent(5), 17);
    // Agrees only if the option, the level and both counts of bin 5 all survived the file.
    EXPECT_DOUBLE_EQ(eff->GetEfficiencyErrorUp(5) + eff->GetEfficiency(5), TEfficiency::Wilson(50, 17, 0.9, kTRUE));
  }
  std::string rootdump = testing_rl::RootdumpPath();
  // Skipped only now, so the checks of reading back have already run without the external tool.
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found";
  std::string out, err;
  ASSERT_EQ(testing_rl::RunCommand("'" + rootdump + "' '" + path + "'", &out, &err), 0) << err << out;
  const json dump = json::parse(out);
  // Exactly one object: the two histograms are stored inside the efficiency, not under keys of
  // their own.
  ASSERT_EQ(dump.at("objects").size(), 1u);
  const json& o = dump.at("objects")[0];
  EXPECT_EQ(o.at("class"), "TEfficiency");
  EXPECT_EQ(o.at("fields").at("fStatisticOption"), TEfficiency::kFWilson);
  EXPECT_EQ(o.at("fields").at("fConfLevel"), 0.9);
  // No bin was given a prior of its own, so the vector is written empty.
  EXPECT_EQ(o.at("fields").at("fBeta_bin_params"), json::array());
}

}  // namespace
