// TH1/TH2 arithmetic, random filling, quantiles and tests against numpy and scipy: the
// references come from arithmetic_reference.py (/usr/bin/python3, Debian's python3-scipy),
// which fills the same samples with numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TF1.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TRandom3.h"
#include "Testing.h"

namespace {

  // Checks histogram arithmetic, rebinning, quantiles, random filling, comparison tests and
  // covariance against constant reference tables. Most tests start from a fixture holding two
  // histograms filled from one deterministic sample, the second one shifted and shorter. Results
  // are compared with the tables for inner bins, while outflows are checked separately where they
  // matter. Operations that modify in place are mostly run on clones, so the fixture can serve
  // several checks within a test.
  constexpr double kAddContent[] = {25, 15, 16, 16.5, 17.5, 17, 16.5, 16, 16, 16, 16.5, 17.5, 18.5, 16.5, 15.5, 16.5, 16, 17.5, 18, 26};
  constexpr double kAddError[] = {5, 5.3385391260156556, 5.2915026221291814, 5.4083269131959844, 5.5, 5.3851648071345037, 5.4083269131959844, 5.2915026221291814, 5.2915026221291814, 5.2915026221291814, 5.4083269131959844, 5.5, 5.4543560573178569, 5.4083269131959844, 5.315072906367325, 5.4083269131959844, 5.4313902456001077, 5.5, 5.4772255750516612, 5.0990195135927845};
  // The variances add with the squared factor: bin 2 has 24 and 18 entries, so its error is
  // sqrt(24 + 0.25 * 18) = 5.3385.
  constexpr double kMulContent[] = {0, 432, 384, 425, 442, 400, 425, 384, 384, 384, 425, 442, 390, 425, 408, 425, 450, 442, 416, 0};
  // For the same bin, sqrt(24 * 18 * 18 + 18 * 24 * 24) = 134.70.
  constexpr double kMulError[] = {0, 134.69966592386189, 123.93546707863734, 133.60389215887386, 137.86225009044355, 128.06248474865697, 133.60389215887386, 123.93546707863734, 123.93546707863734, 123.93546707863734, 133.60389215887386, 137.86225009044355, 126.45157175772866, 133.60389215887386, 129.33676971379793, 133.60389215887386, 139.10427743243557, 137.86225009044355, 132.18169313486644, 0};
  // The first and last bins are empty in the divisor, and the quotient and its error are then
  // defined as zero.
  constexpr double kDivContent[] = {0, 1.3333333333333333, 1.5, 1.4705882352941178, 1.5294117647058822, 1.5625, 1.4705882352941178, 1.5, 1.5, 1.5, 1.4705882352941178, 1.5294117647058822, 1.7333333333333334, 1.4705882352941178, 1.411764705882353, 1.4705882352941178, 1.3888888888888888, 1.5294117647058822, 1.625, 0};
  constexpr double kDivError[] = {0, 0.41573970964154905, 0.48412291827592713, 0.46229720470198571, 0.47703200723336864, 0.50024408104944129, 0.46229720470198571, 0.48412291827592713, 0.48412291827592713, 0.48412291827592713, 0.46229720470198571, 0.47703200723336864, 0.56200698558990514, 0.46229720470198571, 0.44753207513424892, 0.46229720470198571, 0.42933418960628256, 0.47703200723336864, 0.51633473880807201, 0};
  constexpr double kEffContent[] = {0, 0.66666666666666663, 0.625, 0.6470588235294118, 0.6470588235294118, 0.75, 0.6470588235294118, 0.625, 0.625, 0.75, 0.6470588235294118, 0.6470588235294118, 0.66666666666666663, 0.70588235294117652, 0.70588235294117652, 0.6470588235294118, 0.66666666666666663, 0.6470588235294118, 0.6875, 0};
  constexpr double kEffError[] = {0, 0.11111111111111112, 0.12103072956898178, 0.11590404307573859, 0.11590404307573859, 0.10825317547305482, 0.11590404307573859, 0.12103072956898178, 0.12103072956898178, 0.10825317547305482, 0.11590404307573859, 0.11590404307573859, 0.12171612389003691, 0.11051016901502637, 0.11051016901502637, 0.11590404307573859, 0.11111111111111112, 0.11590404307573859, 0.11587810136086973, 0};
  constexpr double kRebinContent[] = {73, 76, 73, 75, 75, 76, 52};
  constexpr double kQuantiles[] = {1.0208333333333333, 2.52, 5.0800000000000001, 9.0384615384615383, 10};
  constexpr double kKolmogorov[] = {0.052000000000000046, 0.69111114026011633};
  constexpr double kChi2UU[] = {33.247777867811898, 19, 0.022504973681128942};
  constexpr double kFillRandomGaus[] = {0, 2, 12, 12, 26, 33, 45, 51, 51, 78, 109, 104, 130, 170, 149, 160, 161, 140, 130, 107, 92, 66, 53, 34, 27, 24, 13, 10, 7, 4};
  constexpr double kCov[] = {0.79937869351457758, 1.3416212238765284, 0.81102507555320347, 0.76633818741059423};

// Returns values in [0, scale). The multipliers used share no factor with 1000, so remainders do
// not repeat within the entries drawn.
double Sample(int i, int mul, int off, double scale) { return ((i * mul + off) % 1000) / 1000.0 * scale; }

// Keeps new histograms out of the current directory for its lifetime, so that the tests own them;
// the destructor turns registration on again.
struct NoDirectory {
  NoDirectory() { TH1::AddDirectory(kFALSE); }
  ~NoDirectory() { TH1::AddDirectory(kTRUE); }
};

// a: 500 entries, b: 300 entries of a shifted sample, both 20 bins on [0, 10).
struct Pair {
  Pair() : a("ha", "a", 20, 0, 10), b("hb", "b", 20, 0, 10) {
    for (int i = 0; i < 500; ++i) {
      double x = Sample(i, 7919, 13, 10.0);
      a.Fill(x);
      // Maps [0, 10) to [0.5, 9.5), which leaves the first and last bins of b empty.
      if (i < 300) b.Fill(x * 0.9 + 0.5);
    }
  }
  // Must stay declared before the histograms: members are built in declaration order, so
  // registration is already off when they are created. It is also destroyed last.
  NoDirectory nd;
  TH1D a, b;
};

// Table index 0 is bin 1, so outflows are not compared. A null error table skips the error check,
// and the tolerance is relative for values above 1.
template <size_t N>
void ExpectBins(const TH1& h, const double (&content)[N], const double* error, double tol, const char* what) {
  for (size_t i = 0; i < N; ++i) {
    EXPECT_NEAR(h.GetBinContent(Int_t(i) + 1), content[i], tol * std::max(1.0, std::fabs(content[i])))
        << what << " bin " << i + 1;
    if (error != nullptr) {
      EXPECT_NEAR(h.GetBinError(Int_t(i) + 1), error[i], tol * std::max(1.0, std::fabs(error[i])))
          << what << " error of bin " << i + 1;
    }
  }
}

}  // namespace

// Runs each operation in place and, for sums and ratios, also in the form taking two inputs; both
// forms must match the same table.
TEST(HistArithmetic, AddMultiplyDivideMatchNumpy) {
  Pair p;
  TH1D add("add", "", 20, 0, 10);
  add.Sumw2();
  add.Add(&p.a);
  add.Add(&p.b, -0.5);
  ExpectBins(add, kAddContent, kAddError, 1e-12, "a - b/2");
  // Entries follow the factors too: 500 - 150 = 350.
  EXPECT_DOUBLE_EQ(add.GetEntries(), 500 - 0.5 * 300);
  TH1D sum("sum", "", 20, 0, 10);
  // Gives the same errors as above although Sumw2 was not called on this histogram.
  sum.Add(&p.a, &p.b, 1, -0.5);
  ExpectBins(sum, kAddContent, kAddError, 1e-12, "Add(a, b, 1, -0.5)");

  std::unique_ptr<TH1D> mul(static_cast<TH1D*>(p.a.Clone("mul")));
  mul->Multiply(&p.b);
  ExpectBins(*mul, kMulContent, kMulError, 1e-12, "a * b");
  EXPECT_EQ(mul->GetEntries(), 500);

  std::unique_ptr<TH1D> div(static_cast<TH1D*>(p.a.Clone("div")));
  div->Divide(&p.b);
  ExpectBins(*div, kDivContent, kDivError, 1e-12, "a / b");
  TH1D div2("div2", "", 20, 0, 10);
  div2.Divide(&p.a, &p.b);
  ExpectBins(div2, kDivContent, kDivError, 1e-12, "Divide(a, b)");

  // Binomial errors of an efficiency.
  TH1D pass("pass", "", 20, 0, 10), eff("eff", "", 20, 0, 10);
  // Keeps two of every three entries of b, at the same positions, so pass is a true subset of it
  // as binomial errors require.
  for (int i = 0; i < 300; ++i)
    if (i % 3) pass.Fill(Sample(i, 7919, 13, 10.0) * 0.9 + 0.5);
  // Option "B" gives sqrt(e * (1 - e) / n): with 12 of 18 passing in bin 2, e = 2/3 and the error
  // is 0.1111.
  eff.Divide(&pass, &p.b, 1, 1, "B");
  ExpectBins(eff, kEffContent, kEffError, 1e-12, "efficiency");

  // Incompatible binning: an error, nothing changed.
  TH1D other("other", "", 10, 0, 10);
  double before = add.GetBinContent(3);
  {
    testing_rl::CaptureDiagnostics diag;
    EXPECT_FALSE(add.Add(&other));
    EXPECT_FALSE(add.Divide(&other));
    EXPECT_EQ(diag.messages().size(), 2u) << diag.joined();
  }
  EXPECT_EQ(add.GetBinContent(3), before);
}

// Scaling and rebinning change bins but must leave the mean and RMS gathered at filling time
// alone.
TEST(HistArithmetic, ScaleAndRebinKeepTheStatistics) {
  Pair p;
  double mean = p.a.GetMean(), rms = p.a.GetRMS();
  std::unique_ptr<TH1D> s(static_cast<TH1D*>(p.a.Clone("scaled")));
  s->Scale(2.5);
  EXPECT_DOUBLE_EQ(s->GetBinContent(4), 2.5 * p.a.GetBinContent(4));
  // The error scales with the factor itself; the root of the scaled content would be too small.
  EXPECT_DOUBLE_EQ(s->GetBinError(4), 2.5 * std::sqrt(p.a.GetBinContent(4)));
  EXPECT_EQ(s->GetEntries(), 500);
  EXPECT_NEAR(s->GetMean(), mean, 1e-12);
  EXPECT_NEAR(s->GetRMS(), rms, 1e-12);
  EXPECT_NEAR(s->Integral(), 2.5 * 500 - 2.5 * (p.a.GetBinContent(0) + p.a.GetBinContent(21)), 1e-9);
  std::unique_ptr<TH1D> w(static_cast<TH1D*>(p.a.Clone("width")));
  w->Scale(1.0, "width");  // bins of 0.5: densities
  EXPECT_DOUBLE_EQ(w->GetBinContent(4), p.a.GetBinContent(4) / 0.5);
  EXPECT_NEAR(w->Integral("width"), p.a.Integral(), 1e-9);

  // Rebin(3) of 20 bins: 6 bins of 1.5 and the last two bins in the overflow.
  TH1* r = p.a.Rebin(3, "rebinned");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetNbinsX(), 6);
  EXPECT_DOUBLE_EQ(r->GetXaxis()->GetXmax(), 9.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r->GetBinContent(i + 1), kRebinContent[i]) << i;
  // The leftover bins 19 and 20 hold 26 entries each, hence 52.
  EXPECT_EQ(r->GetBinContent(7), kRebinContent[6]);
  EXPECT_EQ(r->GetEntries(), 500);
  EXPECT_NEAR(r->GetMean(), mean, 1e-12);  // the fill statistics are kept
  EXPECT_EQ(p.a.GetNbinsX(), 20);           // a new histogram: the original is untouched
  delete r;
  // In place, and to given edges.
  p.b.Rebin(4);
  EXPECT_EQ(p.b.GetNbinsX(), 5);
  EXPECT_EQ(p.b.Integral(), 300 - p.b.GetBinContent(0) - p.b.GetBinContent(6));
  const double edges[] = {0, 1, 5, 10};
  // With edges given, the 3 is the number of new bins and not a group size. The edges coincide
  // with old bin edges, so no bin has to be split.
  TH1* v = p.a.Rebin(3, "variable", edges);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetNbinsX(), 3);
  // The new bin [1, 5) covers the old bins 3 to 10 of width 0.5.
  EXPECT_DOUBLE_EQ(v->GetBinContent(2), p.a.Integral(3, 10));
  delete v;
}

TEST(HistArithmetic, QuantilesAndRandomFillingMatchNumpy) {
  Pair p;
  const double probs[] = {0.1, 0.25, 0.5, 0.9, 1.0};
  double q[5];
  // Interpolates linearly inside a bin: 10% is 50 entries, bins 1 and 2 hold 49, and one of the 24
  // in bin 3 gives 1 + 0.5 / 24 = 1.0208.
  EXPECT_EQ(p.a.GetQuantiles(5, q, probs), 5);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(q[i], kQuantiles[i], 1e-12) << probs[i];

  TH1D g("g", "", 30, -3, 3);
  TRandom3 r(1234);
  TF1 unit("unit_gaus", "gaus", -3, 3);  // not "gaus": earlier fits leave their parameters there
  unit.SetParameters(1, 0, 1);
  g.FillRandom("unit_gaus", 2000, &r);
  EXPECT_EQ(g.GetEntries(), 2000);
  // Exact equality depends on the seed, the generator and the order in which it is used.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(g.GetBinContent(i + 1), kFillRandomGaus[i]) << "bin " << i + 1;

  // From a histogram: the same shape, and an unknown function is an error.
  TH1D copy("copy", "", 30, -3, 3);
  TRandom3 r2(99);
  copy.FillRandom(&g, 20000, &r2);
  EXPECT_EQ(copy.GetEntries(), 20000);
  // A statistical check: the standard error for 20000 draws is about 0.007, so 0.03 leaves ample
  // room.
  EXPECT_NEAR(copy.GetMean(), g.GetMean(), 0.03);
  EXPECT_GT(copy.KolmogorovTest(&g), 0.01);
  testing_rl::CaptureDiagnostics diag;
  // The failed call must leave the entries untouched and report once.
  copy.FillRandom("no_such_function", 10);
  EXPECT_EQ(diag.messages().size(), 1u);
  EXPECT_EQ(copy.GetEntries(), 20000);
}

TEST(HistArithmetic, KolmogorovAndChi2TestsMatchScipy) {
  Pair p;
  // Option "M" returns the largest distance between the cumulative distributions; without it the
  // result is the probability.
  EXPECT_NEAR(p.a.KolmogorovTest(&p.b, "M"), kKolmogorov[0], 1e-12);
  EXPECT_NEAR(p.a.KolmogorovTest(&p.b), kKolmogorov[1], 1e-6);
  double chi2 = 0;
  int ndf = 0, igood = 0;
  // Returns the probability and delivers the other three results through its reference arguments.
  // Twenty bins give 19 degrees of freedom.
  double prob = p.a.Chi2TestX(&p.b, chi2, ndf, igood);
  EXPECT_NEAR(chi2, kChi2UU[0], 1e-9);
  EXPECT_EQ(ndf, int(kChi2UU[1]));
  EXPECT_NEAR(prob, kChi2UU[2], 1e-9);
  EXPECT_NEAR(p.a.Chi2Test(&p.b, "UU CHI2"), kChi2UU[0], 1e-9);
  EXPECT_NEAR(p.a.Chi2Test(&p.b, "UU CHI2/NDF"), kChi2UU[0] / kChi2UU[1], 1e-9);
  EXPECT_NEAR(p.a.Chi2Test(&p.a), 1.0, 1e-12);  // identical histograms
}

TEST(HistArithmetic, CovarianceAndCorrelationMatchNumpy) {
  NoDirectory nd;
  // x lies in [-2, 2) and y within 2.2 of zero, so nothing reaches an outflow.
  TH2D h("h2cov", "", 40, -2, 2, 60, -3, 3);  // every entry inside: the statistics are the fills'
  for (int i = 0; i < 400; ++i) {
    double x = Sample(i, 7919, 5, 4.0) - 2;
    double y = 0.6 * x + Sample(i, 104729, 77, 2.0) - 1;
    h.Fill(x, y, 1.0 + i % 3);
  }
  EXPECT_NEAR(h.GetCovariance(), kCov[0], 1e-12);
  EXPECT_NEAR(h.GetCovariance(1, 1), kCov[1], 1e-12);
  EXPECT_NEAR(h.GetCovariance(2, 2), kCov[2], 1e-12);
  // The covariance over the root of both variances: 0.79938 / sqrt(1.34162 * 0.81103) = 0.76634.
  EXPECT_NEAR(h.GetCorrelationFactor(), kCov[3], 1e-12);
  EXPECT_EQ(h.GetCorrelationFactor(1, 1), 1);
}
