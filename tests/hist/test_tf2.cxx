// The built-ins landau, landaun, chebN, xygaus, bigaus, xylandau and TF2 (formulas and
// callables, Integral over a rectangle, GetRandom2), against closed forms, scipy's values
// and ROOT's documented numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TF1.h"
#include "TF2.h"
#include "TMath.h"
#include "TRandom.h"
#include "Testing.h"

namespace {

double T(int k, double x) { return std::cos(k * std::acos(x)); }

// One-dimensional built-ins as ROOT defines them.
TEST(Builtins, LandauAndChebyshevFollowRootsDefinitions) {
  TF1 l("b_landau", "landau", -5, 20);
  ASSERT_TRUE(l.IsValid());
  EXPECT_EQ(l.GetNpar(), 3);
  EXPECT_EQ(l.GetNumber(), 400);
  EXPECT_STREQ(l.GetParName(1), "MPV");
  l.SetParameters(2, 0, 1);
  // ROOT's DENLAN at 0 is its coefficient 0.1788541609; the maximum lies at -0.22278298
  EXPECT_NEAR(l.Eval(0), 2 * 0.1788541609, 1e-10);
  EXPECT_NEAR(l.GetMaximumX(-2, 2), -0.22278298, 1e-6);
  l.SetParameters(1, 3, 2);
  TF1 n("b_landaun", "landaun", -5, 20);
  n.SetParameters(1, 3, 2);
  for (double x : {-1.0, 0.5, 3.0, 7.5, 15.0}) {
    EXPECT_NEAR(n.Eval(x), l.Eval(x) / 2, 1e-15) << x;
    EXPECT_DOUBLE_EQ(l.Eval(x), TMath::Landau(x, 3, 2));
  }
  // landaun is normalised: its 1/l^2 tail beyond l = (x - mpv)/sigma holds about 1/l
  EXPECT_NEAR(n.Integral(-20, 2000), 1 - 2. / (2000 - 3), 5e-5);

  for (const char* name : {"cheb3", "chebyshev3"}) {
    TF1 c((std::string("b_") + name).c_str(), name, -1, 1);
    ASSERT_TRUE(c.IsValid()) << name;
    ASSERT_EQ(c.GetNpar(), 4);
    c.SetParameters(0.5, -1, 2, 0.25);
    for (double x : {-0.9, -0.3, 0.0, 0.4, 0.99})
      EXPECT_NEAR(c.Eval(x), 0.5 * T(0, x) - T(1, x) + 2 * T(2, x) + 0.25 * T(3, x), 1e-13) << name << " " << x;
  }
  TF1 sum("b_chebsum", "cheb1(0)+landau(2)", -1, 1);
  EXPECT_EQ(sum.GetNpar(), 5);
  testing_rl::CaptureDiagnostics cap;
  TF1 bad("b_cheb11", "cheb11", -1, 1);
  EXPECT_FALSE(bad.IsValid());
}

// xygaus, bigaus (normalised, ROOT's own check: bigaus with rho 0 is xygaus over its
// integral) and xylandau; TF2 from formulas and a lambda; Integral over rectangles.
TEST(Builtins, TwoDimensionalFunctions) {
  TF2 xy("b_xygaus", "xygaus", -10, 10, -20, 20);
  ASSERT_TRUE(xy.IsValid());
  EXPECT_EQ(xy.GetNumber(), 110);
  EXPECT_EQ(xy.GetNdim(), 2);
  xy.SetParameters(1, 0, 1, 1, 2);
  TF2 bi("b_bigaus", "bigaus", -10, 10, -10, 10);
  ASSERT_TRUE(bi.IsValid());
  EXPECT_EQ(bi.GetNumber(), 112);
  EXPECT_STREQ(bi.GetParName(5), "Rho");
  bi.SetParameters(1, 0, 1, 1, 2, 0.);
  const double integral = xy.Integral(-10, 10, -20, 20);
  EXPECT_NEAR(integral, 2 * TMath::Pi() * 1 * 2, 1e-8);
  EXPECT_NEAR(bi.Eval(0, 0), xy.Eval(0, 0) / integral, 1e-12);
  // correlated: scipy.stats.multivariate_normal([1, -1], [[1, 1], [1, 4]]).pdf([1.5, -2.25]) * 3
  bi.SetParameters(3, 1, 1, -1, 2, 0.5);
  EXPECT_NEAR(bi.Eval(1.5, -2.25), 3 * 0.04867450596653169, 1e-14);
  EXPECT_NEAR(bi.Integral(-9, 11, -21, 19, 1e-10), 3, 1e-8);
  // a rectangle of xygaus: products of erf differences
  xy.SetParameters(5, 0.5, 1.5, -1, 0.8);
  auto phi = [](double a, double b, double m, double s) {
    return 0.5 * (std::erf((b - m) / (s * std::sqrt(2.))) - std::erf((a - m) / (s * std::sqrt(2.))));
  };
  const double want = 5 * 2 * TMath::Pi() * 1.5 * 0.8 * phi(-1, 2, 0.5, 1.5) * phi(-2, 0.3, -1, 0.8);
  EXPECT_NEAR(xy.Integral(-1, 2, -2, 0.3, 1e-10), want, 1e-9 * want);

  TF2 xl("b_xylandau", "xylandau", -5, 20, -5, 20);
  xl.SetParameters(2, 1, 1, 0, 2);
  EXPECT_DOUBLE_EQ(xl.Eval(1.5, 3), 2 * TMath::Landau(1.5, 1, 1) * TMath::Landau(3, 0, 2));

  TF2 f("b_xy", "[0]*x*y + y", 0, 1, 0, 2);
  f.SetParameter(0, 3);
  EXPECT_DOUBLE_EQ(f.Eval(0.5, 1.5), 3 * 0.5 * 1.5 + 1.5);
  EXPECT_NEAR(f.Integral(0, 1, 0, 2), 3 * 0.5 * 2 + 2, 1e-12);
  TF2 lam("b_lambda", [](double* x, double* p) { return p[0] * x[0] * x[0] + x[1]; }, 0, 2, -1, 1, 1);
  lam.SetParameter(0, 1.5);
  EXPECT_DOUBLE_EQ(lam.Eval(2, 0.25), 1.5 * 4 + 0.25);
  EXPECT_NEAR(lam.Integral(0, 2, -1, 1), 1.5 * 8. / 3 * 2, 1e-12);
  double x0 = 0, y0 = 0;
  const double inside[2] = {1, 0}, outside[2] = {1, 1.5};
  EXPECT_TRUE(lam.IsInside(inside));
  EXPECT_FALSE(lam.IsInside(outside));
  lam.GetRange(x0, y0, x0, y0);
  EXPECT_EQ(y0, 1);

  testing_rl::CaptureDiagnostics cap;
  TF2 three("b_xyz", "x*y*z", 0, 1, 0, 1);
  EXPECT_FALSE(three.IsValid());
  TF1 one("b_not1d", "x*y", 0, 1);
  EXPECT_FALSE(one.IsValid());
  EXPECT_EQ(cap.messages().size(), 2u) << cap.joined();
}

// GetRandom2 follows the function: moments of xygaus samples.
TEST(Builtins, GetRandom2FollowsTheFunction) {
  TF2 g("b_random2", "xygaus", -6, 6, -4, 8);
  g.SetParameters(1, 0.5, 1, 2, 1.5);
  g.SetNpx(120);
  g.SetNpy(120);
  gRandom->SetSeed(12345);
  const int n = 40000;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    double x, y;
    g.GetRandom2(x, y);
    ASSERT_TRUE(x >= -6 && x <= 6 && y >= -4 && y <= 8);
    sx += x;
    sy += y;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
  }
  const double mx = sx / n, my = sy / n;
  EXPECT_NEAR(mx, 0.5, 5 * 1 / std::sqrt(n));
  EXPECT_NEAR(my, 2, 5 * 1.5 / std::sqrt(n));
  // the cells (0.1 wide) add their width^2/12 to the variances
  EXPECT_NEAR(sxx / n - mx * mx, 1 + 0.01 / 12, 0.03);
  EXPECT_NEAR(syy / n - my * my, 2.25 + 0.01 / 12, 0.06);
  EXPECT_NEAR(sxy / n - mx * my, 0, 0.04);
}

}  // namespace
