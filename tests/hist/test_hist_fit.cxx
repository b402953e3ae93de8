// TH1::Fit as ROOT's default chi-square fit, and TF1 with ROOT's built-in Gaussian.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "HistTesting.h"
#include "TF1.h"
#include "TFile.h"
#include "TH1.h"
#include "TH2.h"
#include "Testing.h"

namespace {

double Gauss(double x, double a, double m, double s) { return a * std::exp(-0.5 * ((x - m) / s) * ((x - m) / s)); }

// Bin contents round(a*gauss(centre)) + offset, filled at the bin centres.
void FillGauss(TH1& h, double a, double m, double s, double offset = 0) {
  for (int b = 1; b <= h.GetNbinsX(); ++b) {
    double c = h.GetBinCenter(b);
    double w = std::floor(Gauss(c, a, m, s) + 0.5) + offset;
    // unit fills: a weighted fill would create the sum of squares
    for (int i = 0; i < static_cast<int>(w); ++i) h.Fill(c);
  }
}

double Chi2Of(const TH1& h, const TF1& f, int first, int last) {
  double chi2 = 0;
  for (int b = first; b <= last; ++b) {
    double e = h.GetBinError(b);
    if (e <= 0) continue;
    double d = (h.GetBinContent(b) - f.Eval(h.GetBinCenter(b))) / e;
    chi2 += d * d;
  }
  return chi2;
}

}  // namespace

TEST(HistFit, GaussianFitStoresResultsAndAFunctionCopy) {
  TH1D h("fit_basic", "", 100, -5, 5);
  FillGauss(h, 500, 0.2, 1.1);
  TF1 f("fit_basic_g", "gaus(0)", -3, 3);
  f.SetParameters(400, 0, 1);
  TFitResultPtr r = h.Fit(&f, "RQ", "", 0, 0);
  EXPECT_EQ(static_cast<int>(r), 0);
  EXPECT_NEAR(f.GetParameter(0), 500, 5);
  EXPECT_NEAR(f.GetParameter(1), 0.2, 0.01);
  EXPECT_NEAR(f.GetParameter(2), 1.1, 0.01);
  for (int i = 0; i < 3; ++i) EXPECT_GT(f.GetParError(i), 0);
  // bins 21..80: centres -2.95 .. 2.95 inside [-3, 3]
  EXPECT_EQ(f.GetNumberFitPoints(), 60);
  EXPECT_EQ(f.GetNDF(), 57);
  EXPECT_NEAR(f.GetChisquare(), Chi2Of(h, f, 21, 80), 1e-9 * f.GetChisquare());
  EXPECT_TRUE(r->IsValid());
  EXPECT_EQ(r->Chi2(), f.GetChisquare());
  EXPECT_EQ(r->Ndf(), 57);
  EXPECT_EQ(r->Parameter(1), f.GetParameter(1));
  EXPECT_EQ(r->ParError(2), f.GetParError(2));

  ASSERT_EQ(h.GetListOfFunctions()->GetSize(), 1);
  TF1* copy = h.GetFunction("fit_basic_g");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &f);
  EXPECT_EQ(copy->GetParent(), &h);
  EXPECT_TRUE(copy->TestBit(TFormula::kNotGlobal));
  EXPECT_FALSE(f.TestBit(TFormula::kNotGlobal));
  EXPECT_FALSE(copy->TestBit(TF1::kNotDraw));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->GetParameter(i), f.GetParameter(i));
    EXPECT_EQ(copy->GetParError(i), f.GetParError(i));
  }
  EXPECT_EQ(copy->GetChisquare(), f.GetChisquare());
  EXPECT_EQ(copy->GetXmin(), -3);
  EXPECT_EQ(copy->GetXmax(), 3);
  // fNpx+1 samples over the fit range, then the range
  ASSERT_EQ(copy->GetNsave(), 103);
  EXPECT_EQ(copy->GetSave()[0], copy->Eval(-3));
  EXPECT_EQ(copy->GetSave()[50], copy->Eval(-3 + 0.06 * 50));
  EXPECT_EQ(copy->GetSave()[101], -3);
  EXPECT_EQ(copy->GetSave()[102], 3);
  EXPECT_EQ(f.GetNsave(), 0);
  EXPECT_EQ(TF1::GetFunction("fit_basic_g"), &f);
}

// Option R keeps the bins whose centres lie inside the function range (never the
// underflow or overflow); an empty function range means no range at all.
TEST(HistFit, RangeSelectsBinsByCentre) {
  struct Case {
    double xmin, xmax;
    int axisFirst, axisLast;  // 0,0: no axis range
    int points;
  } cases[] = {
      {2, 7, 0, 0, 5},        // bins 3..7: the bin starting at 7 has its centre outside
      {2.4, 7.5, 0, 0, 6},    // bins 3..8: centres 2.5 and 7.5 on the inside
      {2.6, 7.4, 0, 0, 4},    // bins 4..7
      {-5, 20, 0, 0, 10},     // clipped to the regular bins
      {2.5, 2.5, 0, 0, 10},   // degenerate: the whole axis range
      {6, 3, 0, 0, 10},       // reversed: no range either
      {-5, 20, 2, 9, 8},      // the axis range limits the bins first
      {4.5, 4.5, 3, 8, 6},    // degenerate inside an axis range: the axis range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.xmin << ", " << c.xmax << "] axis " << c.axisFirst << ".."
                                    << c.axisLast);
    TH1D h("fit_range", "", 10, 0, 10);
    FillGauss(h, 100, 5, 2, 1);
    for (int i = 0; i < 50; ++i) {
      h.Fill(-1);
      h.Fill(11);
    }
    if (c.axisFirst) h.GetXaxis()->SetRange(c.axisFirst, c.axisLast);
    TF1 f("fit_range_g", "gaus(0)", 0, 10);
    f.SetParameters(90, 5, 2);
    f.SetRange(c.xmin, c.xmax);
    h.Fit(&f, "RQ");
    EXPECT_EQ(f.GetNumberFitPoints(), c.points);
    EXPECT_EQ(f.GetNDF(), c.points - 3);
  }
}

// Bins with zero error are left out: empty bins without Sumw2, and with Sumw2 the bins
// whose sum of squares is zero; the errors weigh the points.
TEST(HistFit, ZeroErrorBinsAreLeftOut) {
  TH1D h("fit_zero", "", 20, -10, 10);
  FillGauss(h, 80, 0.5, 3);
  for (int b = 1; b <= 20; b += 2) h.SetBinContent(b, 0);  // every other bin empty
  int nonEmpty = 0;
  for (int b = 1; b <= 20; ++b) nonEmpty += h.GetBinContent(b) != 0;
  TF1 f("fit_zero_g", "gaus(0)", -10, 10);
  f.SetParameters(70, 0, 2);
  h.Fit(&f, "Q");
  EXPECT_EQ(f.GetNumberFitPoints(), nonEmpty);
  EXPECT_NEAR(f.GetChisquare(), Chi2Of(h, f, 1, 20), 1e-9 * (1 + f.GetChisquare()));

  TH1D w("fit_zero_w", "", 20, -10, 10);
  FillGauss(w, 80, 0.5, 3);
  w.Sumw2();
  w.SetBinError(10, 0);   // content, no error: left out
  w.SetBinContent(1, 0);  // empty with an error: kept
  w.SetBinError(1, 2);
  for (int b = 2; b <= 20; ++b)
    if (w.GetBinContent(b) != 0 && b != 10) w.SetBinError(b, 0.5 * std::sqrt(w.GetBinContent(b)) + 1);
  int withError = 0;
  for (int b = 1; b <= 20; ++b) withError += w.GetBinError(b) > 0;
  TF1 g("fit_zero_wg", "gaus(0)", -10, 10);
  g.SetParameters(70, 0, 2);
  w.Fit(&g, "Q");
  EXPECT_EQ(g.GetNumberFitPoints(), withError);
  EXPECT_NEAR(g.GetChisquare(), Chi2Of(w, g, 1, 20), 1e-9 * (1 + g.GetChisquare()));
}

// No bin left: a warning, -1, and the function exactly as it was.
TEST(HistFit, EmptyDataLeavesTheFunctionUntouched) {
  struct Case {
    const char* what;
    double xmin, xmax;
  } cases[] = {{"empty histogram", 0, 10}, {"range outside the histogram", 20, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TH1D h("fit_empty", "", 10, 0, 10);
    if (c.xmin > 10) FillGauss(h, 10, 5, 2);
    TF1 f("fit_empty_g", "gaus(0)", c.xmin, c.xmax);
    f.SetParameters(1, 2, 3);
    f.SetParError(1, 0.25);
    f.SetChisquare(7);
    f.SetNDF(4);
    f.SetNumberFitPoints(7);
    testing_rl::CaptureDiagnostics cap;
    EXPECT_EQ(static_cast<int>(h.Fit(&f, "RQ")), -1);
    EXPECT_NE(cap.joined().find("Fit data is empty"), std::string::npos) << cap.joined();
    EXPECT_EQ(f.GetParameter(0), 1);
    EXPECT_EQ(f.GetParameter(1), 2);
    EXPECT_EQ(f.GetParameter(2), 3);
    EXPECT_EQ(f.GetParError(1), 0.25);
    EXPECT_EQ(f.GetChisquare(), 7);
    EXPECT_EQ(f.GetNDF(), 4);
    EXPECT_EQ(f.GetNumberFitPoints(), 7);
    EXPECT_EQ(h.GetListOfFunctions()->GetSize(), 0);
  }
}

TEST(HistFit, StoringOptions) {
  TH1D h("fit_store", "", 40, -4, 4);
  FillGauss(h, 300, 0, 1);
  auto* other = new TF1("fit_store_other", "gaus", -1, 1);
  h.GetListOfFunctions()->Add(other);
  TF1 f("fit_store_g", "gaus(0)", -4, 4);
  f.SetParameters(200, 0.1, 1.2);
  h.Fit(&f, "QN");
  EXPECT_EQ(h.GetListOfFunctions()->GetSize(), 1);  // N: nothing stored, nothing removed
  h.Fit(&f, "Q0");
  ASSERT_EQ(h.GetListOfFunctions()->GetSize(), 1);  // every earlier TF1 removed
  EXPECT_NE(h.GetFunction("fit_store_g"), nullptr);
  EXPECT_TRUE(h.GetFunction("fit_store_g")->TestBit(TF1::kNotDraw));
  TF1 f2("fit_store_g2", "gaus(0)", -2, 2);
  f2.SetParameters(200, 0.1, 1.2);
  h.Fit(&f2, "Q+");
  EXPECT_EQ(h.GetListOfFunctions()->GetSize(), 2);
  h.Fit(&f, "Q");
  EXPECT_EQ(h.GetListOfFunctions()->GetSize(), 1);
}

// The same function object fitted again keeps only the latest copy; W gives errors 1
// scaled by sqrt(chi2/ndf).
TEST(HistFit, RepeatedFitsAndUnitWeights) {
  TH1D h("fit_again", "", 30, -3, 3);
  FillGauss(h, 100, 0, 1, 1);
  TF1 f("fit_again_g", "gaus(0)", -3, 3);
  for (int i = 0; i < 3; ++i) {
    f.SetParameters(80, 0.1, 0.8);
    EXPECT_EQ(static_cast<int>(h.Fit(&f, "Q")), 0);
  }
  EXPECT_EQ(h.GetListOfFunctions()->GetSize(), 1);
  TF1 w("fit_again_w", "gaus(0)", -3, 3);
  w.SetParameters(80, 0.1, 0.8);
  h.Fit(&w, "QW");
  EXPECT_EQ(w.GetNumberFitPoints(), 30);
  double chi2 = 0;
  for (int b = 1; b <= 30; ++b) {
    double d = h.GetBinContent(b) - w.Eval(h.GetBinCenter(b));
    chi2 += d * d;
  }
  EXPECT_NEAR(w.GetChisquare(), chi2, 1e-9 * chi2);
}

// ROOT's "gaus": number 100, named parameters, seeds computed from the data.
TEST(HistFit, BuiltinGausSeedsItself) {
  TF1 g("fit_builtin", "gaus", -10, 10);
  EXPECT_EQ(g.GetNumber(), 100);
  EXPECT_STREQ(g.GetParName(0), "Constant");
  EXPECT_STREQ(g.GetParName(1), "Mean");
  EXPECT_STREQ(g.GetParName(2), "Sigma");
  TF1 g0("fit_builtin0", "gaus(0)", -10, 10);
  EXPECT_EQ(g0.GetNumber(), 0);
  EXPECT_STREQ(g0.GetParName(1), "p1");
  ASSERT_EQ(g0.GetOperators().size(), 1u);
  EXPECT_EQ(g0.GetOperators()[0], 110 << 23);
  EXPECT_EQ(g0.GetExpressions()[0], "gaus(0)");

  TH1D h("fit_builtin_h", "", 50, -10, 10);
  FillGauss(h, 200, -1.5, 2.5);
  g.SetParameters(1, 100, 1000);  // replaced by the seeds from the data
  EXPECT_EQ(static_cast<int>(h.Fit(&g, "Q")), 0);
  EXPECT_NEAR(g.GetParameter(1), -1.5, 0.05);
  EXPECT_NEAR(g.GetParameter(2), 2.5, 0.05);
  Double_t lo, hi;
  g.GetParLimits(2, lo, hi);  // as ROOT's InitGaus leaves them
  EXPECT_EQ(lo, 0);
  EXPECT_GT(hi, 0);
  // "B" keeps the given seeds
  TF1 b("fit_builtin_b", "gaus", -10, 10);
  b.SetParameters(190, -1, 2);
  h.Fit(&b, "QB");
  EXPECT_NEAR(b.GetParameter(1), g.GetParameter(1), 1e-6);
  // by name: "gaus" exists once created
  TH1D h2("fit_byname", "", 50, -10, 10);
  FillGauss(h2, 200, 1, 2);
  EXPECT_EQ(static_cast<int>(h2.Fit("gaus", "Q")), 0);
  ASSERT_NE(h2.GetFunction("gaus"), nullptr);
  EXPECT_NEAR(h2.GetFunction("gaus")->GetParameter(1), 1, 0.05);
  testing_rl::CaptureDiagnostics cap;
  EXPECT_EQ(static_cast<int>(h2.Fit("no_such_function", "Q")), -1);
}

// A bad formula is an error and an invalid function, never a silent zero, that the fit refuses.
TEST(HistFit, OtherFormulasAreRefused) {
  for (const char* formula : {"[0]*", "cheb11", "gaus(-1)", "nosuch(x)", "x+q", "sin(x"}) {
    SCOPED_TRACE(formula);
    testing_rl::CaptureDiagnostics cap;
    TF1 f("fit_bad", formula, 0, 1);
    EXPECT_NE(cap.joined().find("invalid"), std::string::npos) << cap.joined();
    EXPECT_EQ(cap.messages().size(), 1u) << cap.joined();
    EXPECT_FALSE(f.IsValid());
    EXPECT_TRUE(f.IsZombie());
    EXPECT_TRUE(std::isnan(f.Eval(0.5)));
    EXPECT_EQ(TF1::GetFunction("fit_bad"), nullptr);
    TH1D h("fit_bad_h", "", 10, 0, 1);
    FillGauss(h, 10, 0.5, 0.2);
    EXPECT_LT(static_cast<int>(h.Fit(&f, "Q")), 0);
    EXPECT_EQ(h.GetListOfFunctions()->GetSize(), 0);
  }
  testing_rl::CaptureDiagnostics cap;
  TH1D h("fit_null", "", 10, 0, 1);
  EXPECT_EQ(static_cast<int>(h.Fit(static_cast<TF1*>(nullptr), "Q")), -1);
}

// A positive range wider than a factor fNpx is sampled at the histogram's bin centres.
TEST(HistFit, SavedPointsOverAWideRangeUseBinCentres) {
  TH1D h("fit_wide", "", 200, 0, 200);
  FillGauss(h, 100, 60, 20, 1);
  TF1 f("fit_wide_g", "gaus(0)", 0.5, 150);
  f.SetParameters(90, 55, 25);
  h.Fit(&f, "RQ");
  TF1* copy = h.GetFunction("fit_wide_g");
  ASSERT_NE(copy, nullptr);
  // bins 1 (holding 0.5) .. 151 (holding 150), then xmin, xmax, xmax
  ASSERT_EQ(copy->GetNsave(), 151 - 1 + 4);
  EXPECT_EQ(copy->GetSave()[0], copy->Eval(0.5));
  EXPECT_EQ(copy->GetSave()[150], copy->Eval(150.5));
  EXPECT_EQ(copy->GetSave()[151], 0.5);
  EXPECT_EQ(copy->GetSave()[152], 150);
  EXPECT_EQ(copy->GetSave()[153], 150);
}

// All values in one bin (rms 0): the range [mean, mean] is no range, the one point does
// not determine three parameters; the function holds what it had, the copy is stored.
TEST(HistFit, SingleBinDegenerateFit) {
  TH1D h("fit_one", "", 400, -400, 400);
  for (int i = 0; i < 25; ++i) h.Fill(10.5);
  h.GetXaxis()->SetRangeUser(-200, 200);
  double max = h.GetMaximum(), mean = h.GetMean(), rms = h.GetRMS();
  EXPECT_EQ(max, 25);
  EXPECT_EQ(mean, 11);
  EXPECT_EQ(rms, 0);
  TF1 f("fit_one_g", "gaus(0)", -120, 120);
  f.SetParameters(max, mean, rms);
  f.SetRange(mean - 3 * rms, mean + 3 * rms);
  int status = h.Fit(&f, "RQ");
  EXPECT_LT(status, 0);
  EXPECT_EQ(f.GetNumberFitPoints(), 1);
  EXPECT_EQ(f.GetNDF(), -2);
  EXPECT_EQ(f.GetParameter(0), 25);
  EXPECT_EQ(f.GetParameter(1), 11);
  EXPECT_EQ(f.GetParameter(2), 0);
  EXPECT_EQ(f.GetParError(1), 0);
  TF1* copy = h.GetFunction("fit_one_g");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetXmin(), -200);  // the axis range
  EXPECT_EQ(copy->GetXmax(), 200);
  EXPECT_EQ(copy->GetNsave(), 103);
  EXPECT_EQ(f.GetXmin(), 11);
  EXPECT_EQ(f.GetXmax(), 11);
}

// The noise-fit sequence on a 2-D histogram: projections of single channels (channel
// 0 is the X underflow), ranges, seeds from the range, quiet fits, results stored in
// bins l of result histograms, everything written and read back.
TEST(HistFit, ChannelNoiseFitSequence) {
  testing_rl::ScratchDir dir("hist-noise");
  std::string path = dir / "noise.root";
  const int kCh = 12;
  std::vector<double> trueMean(kCh), trueWidth(kCh);
  {
    TFile out(path.c_str(), "recreate");
    TH1::AddDirectory(kFALSE);
    TH2F noise("CMSData_vs_channel", "noise", kCh, 0, kCh, 400, -400, 400);
    TH1::AddDirectory(kTRUE);
    for (int l = 1; l < kCh; ++l) {
      trueMean[l] = 0.5 * (l % 5) - 1;
      trueWidth[l] = 15 + 2 * l;
      for (int b = 1; b <= 400; ++b) {
        double y = noise.GetYaxis()->GetBinCenter(b);
        double w = std::floor(Gauss(y, 300, trueMean[l], trueWidth[l]) + 0.5);
        for (int i = 0; i < w; ++i) noise.Fill(l - 0.5, y);  // X bin l
      }
    }
    noise.Fill(kCh - 1.5, 300, 1);  // channel kCh-1: one entry outside the user range
    // channel 3 with 9 entries, channel 4 with 10
    for (int l : {3, 4})
      for (int b = 1; b <= 400; ++b) noise.SetBinContent(l, b, 0);
    for (int i = 0; i < 9; ++i) noise.Fill(2.5, -5 + i);
    for (int i = 0; i < 10; ++i) noise.Fill(3.5, -5 + i);
    for (int i = 0; i < 30; ++i) noise.Fill(-1, 0);  // X underflow: what channel 0 reads

    auto* hMean = new TH1F("hMeanNoise", "Mean of noise, CM subtracted", kCh, 0, kCh);
    auto* hWidth = new TH1F("hWidthNoise", "Gaussian noise, CM subtracted", kCh, 0, kCh);
    TF1* gau = new TF1("gau", "gaus(0)", -120, 120);
    gau->SetParameters(10000, 0, 40);
    std::vector<TH1D*> proj(kCh);
    for (int l = 0; l < kCh; ++l) {
      TH1D* p = noise.ProjectionY(Form("px%d", l), l, l, "");
      ASSERT_NE(p, nullptr);
      proj[l] = p;
      p->GetXaxis()->SetRangeUser(-200, 200);
      p->SetTitle(Form("Channel %d", l));
      p->SetName(Form("Ch%d", l));
      if (p->GetEntries() < 10) {
        hMean->SetBinContent(l, -1000);
        continue;
      }
      double max = p->GetMaximum(), mean = p->GetMean(), rms = p->GetRMS();
      gau->SetParameters(max, mean, rms);
      gau->SetRange(mean - 3 * rms, mean + 3 * rms);
      p->Fit(gau, "RQ", "", 0, 0);
      hMean->SetBinContent(l, gau->GetParameter(1));
      hMean->SetBinError(l, gau->GetParError(1));
      hWidth->SetBinContent(l, gau->GetParameter(2));
      hWidth->SetBinError(l, gau->GetParError(2));
    }
    EXPECT_EQ(out.FindObject("px0"), nullptr);
    EXPECT_EQ(out.FindObject("Ch5"), proj[5]);
    hMean->Write();
    hWidth->Write();
    for (TH1D* p : proj) p->Write();
    delete gau;
  }
  TFile in(path.c_str());
  auto* keys = in.GetListOfKeys();
  ASSERT_EQ(keys->GetSize(), 2 + kCh);
  EXPECT_STREQ(keys->At(0)->GetName(), "hMeanNoise");
  EXPECT_STREQ(keys->At(1)->GetName(), "hWidthNoise");
  for (int l = 0; l < kCh; ++l) EXPECT_STREQ(keys->At(2 + l)->GetName(), Form("Ch%d", l));
  auto* hMean = dynamic_cast<TH1F*>(in.Get("hMeanNoise"));
  auto* hWidth = dynamic_cast<TH1F*>(in.Get("hWidthNoise"));
  ASSERT_NE(hMean, nullptr);
  ASSERT_NE(hWidth, nullptr);
  EXPECT_EQ(hMean->GetBinContent(3), -1000);  // 9 entries: marked
  EXPECT_EQ(hWidth->GetBinContent(3), 0);
  EXPECT_NE(hMean->GetBinContent(4), -1000);  // exactly 10: fitted
  EXPECT_EQ(hMean->GetBinContent(kCh), 0);     // the last regular bin is never set
  for (int l : {1, 2, 5, 6, 7, 8, 9, 10}) {
    SCOPED_TRACE(l);
    EXPECT_NEAR(hMean->GetBinContent(l), trueMean[l], 0.05);
    EXPECT_NEAR(hWidth->GetBinContent(l), trueWidth[l], 0.3);
    EXPECT_GT(hMean->GetBinError(l), 0);
    auto* p = dynamic_cast<TH1D*>(in.Get(Form("Ch%d", l)));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetTitle(), Form("Channel %d", l));
    EXPECT_EQ(p->GetXaxis()->GetFirst(), 101);
    EXPECT_EQ(p->GetXaxis()->GetLast(), 300);
    TF1* f = p->GetFunction("gau");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(static_cast<Float_t>(f->GetParameter(1)), static_cast<Float_t>(hMean->GetBinContent(l)));
  }
  auto* ch0 = dynamic_cast<TH1D*>(in.Get("Ch0"));
  ASSERT_NE(ch0, nullptr);
  EXPECT_EQ(ch0->GetEntries(), 30);
  auto* ch3 = dynamic_cast<TH1D*>(in.Get("Ch3"));
  ASSERT_NE(ch3, nullptr);
  EXPECT_EQ(ch3->GetEntries(), 9);
  EXPECT_EQ(ch3->GetListOfFunctions()->GetSize(), 0);
  // the entry at 300 counts in the entries of channel 11, not in its fit range
  auto* ch11 = dynamic_cast<TH1D*>(in.Get("Ch11"));
  ASSERT_NE(ch11, nullptr);
  EXPECT_EQ(ch11->GetBinContent(ch11->FindBin(300)), 1);
}
