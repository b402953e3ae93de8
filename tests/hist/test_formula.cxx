// TFormula/TF1 of ROOT 6's syntax and of C++ callables, and TF1's numerical analysis,
// checked against the same functions written directly in C++ (and closed forms).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TF1.h"
#include "TFile.h"
#include "TFormula.h"
#include "TH1.h"
#include "TList.h"
#include "TRandom.h"
#include "Testing.h"

namespace {

const double kPi = 3.14159265358979323846;

double Gaus(double x, const double* p) { return p[0] * std::exp(-0.5 * std::pow((x - p[1]) / p[2], 2)); }

struct Case {
  const char* formula;
  int npar;
  std::function<double(double, const double*)> expected;
};

// Formulas against their meaning written out, at several points and parameter sets.
TEST(Formula, SyntaxAndBuiltinsEvaluateAsWritten) {
  const std::vector<Case> cases = {
      {"[0]*exp(-x/[1])", 2, [](double x, const double* p) { return p[0] * std::exp(-x / p[1]); }},
      {"gaus", 3, [](double x, const double* p) { return Gaus(x, p); }},
      {"gaus(0)+pol1(3)", 5, [](double x, const double* p) { return Gaus(x, p) + p[3] + p[4] * x; }},
      {"pol1(0)+gaus(2)", 5, [](double x, const double* p) { return p[0] + p[1] * x + Gaus(x, p + 2); }},
      {"gaus+pol0", 4, [](double x, const double* p) { return Gaus(x, p) + p[3]; }},
      {"gausn", 3,
       [](double x, const double* p) { return Gaus(x, p) / (std::sqrt(2 * kPi) * p[2]); }},
      {"expo", 2, [](double x, const double* p) { return std::exp(p[0] + p[1] * x); }},
      {"expo(1)", 3, [](double x, const double* p) { return std::exp(p[1] + p[2] * x); }},
      {"pol0", 1, [](double, const double* p) { return p[0]; }},
      {"pol3", 4,
       [](double x, const double* p) { return p[0] + p[1] * x + p[2] * x * x + p[3] * x * x * x; }},
      {"pol9", 10,
       [](double x, const double* p) {
         double s = 0;
         for (int i = 0; i < 10; ++i) s += p[i] * std::pow(x, i);
         return s;
       }},
      {"x^2+x**3-2*pi", 0, [](double x, const double*) { return x * x + x * x * x - 2 * kPi; }},
      {"e^x", 0, [](double x, const double*) { return std::exp(x); }},
      {"TMath::Sqrt(abs(x))+sin(x)*TMath::Cos(x)+TMath::Pi()", 0,
       [](double x, const double*) { return std::sqrt(std::fabs(x)) + std::sin(x) * std::cos(x) + kPi; }},
      {"-x^2", 0, [](double x, const double*) { return -x * x; }},
      {"[2]*x", 3, [](double x, const double* p) { return p[2] * x; }},
  };
  const double params[][10] = {{2, 0.5, 1.5, -0.25, 0.125, 0.3, -0.2, 0.1, 0.05, -0.01},
                               {-1, 1.25, 0.75, 3, -2, 1, 0.5, -0.5, 0.25, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    TF1 f("formula_case", c.formula, -3, 3);
    ASSERT_TRUE(f.IsValid());
    EXPECT_EQ(f.GetNpar(), c.npar);
    EXPECT_EQ(f.GetNdim(), 1);
    for (const auto& p : params) {
      f.SetParameters(p);
      for (double x : {-2.5, -1.0, 0.0, 0.3, 1.7, 2.9}) {
        double want = c.expected(x, p);
        EXPECT_NEAR(f.Eval(x), want, 1e-12 * std::max(1.0, std::fabs(want))) << "x=" << x;
        EXPECT_NEAR(f.EvalPar(&x, p), want, 1e-12 * std::max(1.0, std::fabs(want))) << "x=" << x;
      }
    }
  }
}

// ROOT 6's parameter order and names: numbered first, named alphabetically; built-ins' names.
TEST(Formula, ParameterNamesAndOrder) {
  TF1 f("formula_named", "[tau]*x+[norm]*exp(-x/[tau])+[0]", 0, 10);
  ASSERT_TRUE(f.IsValid());
  ASSERT_EQ(f.GetNpar(), 3);
  EXPECT_STREQ(f.GetParName(0), "p0");
  EXPECT_STREQ(f.GetParName(1), "norm");
  EXPECT_STREQ(f.GetParName(2), "tau");
  f.SetParameter("norm", 5);
  f.SetParameter("tau", 2);
  f.SetParameter(0, 1);
  EXPECT_DOUBLE_EQ(f.Eval(1), 2 * 1 + 5 * std::exp(-0.5) + 1);
  EXPECT_EQ(f.GetParNumber("tau"), 2);
  EXPECT_DOUBLE_EQ(f.GetParameter("norm"), 5);
  {
    testing_rl::CaptureDiagnostics cap;
    f.SetParameter("nosuch", 1);
    EXPECT_EQ(cap.messages().size(), 1u);
  }
  f.SetParNames("a", "b", "c");
  EXPECT_STREQ(f.GetParName(2), "c");
  f.SetParameter("c", 4);
  EXPECT_DOUBLE_EQ(f.GetParameter(2), 4);

  struct Names {
    const char* formula;
    std::vector<std::string> names;
  };
  for (const Names& n : std::vector<Names>{{"gaus", {"Constant", "Mean", "Sigma"}},
                                           {"expo", {"Constant", "Slope"}},
                                           {"pol2", {"p0", "p1", "p2"}},
                                           {"gaus(0)+pol1(3)", {"p0", "p1", "p2", "p3", "p4"}}}) {
    TF1 g("formula_names", n.formula, 0, 1);
    ASSERT_EQ(g.GetNpar(), static_cast<int>(n.names.size())) << n.formula;
    for (size_t i = 0; i < n.names.size(); ++i) EXPECT_EQ(g.GetParName(i), n.names[i]) << n.formula;
  }
  // more dimensions
  TFormula xy("formula_xy", "x*y+z-t");
  ASSERT_TRUE(xy.IsValid());
  EXPECT_EQ(xy.GetNdim(), 4);
  EXPECT_DOUBLE_EQ(xy.Eval(2, 3, 4, 1), 9);
  // copies evaluate on their own parameters
  TF1 copy(f);
  copy.SetParameter(0, 100);
  EXPECT_DOUBLE_EQ(copy.Eval(1) - f.Eval(1), 99);
}

double PointerFunction(double* x, double* p) { return p[0] * x[0] * x[0]; }

struct Functor {
  double offset;
  double operator()(double* x, double* p) const { return offset + p[0] * x[0]; }
};

TEST(Formula, CallablesLambdasFunctorsAndPointers) {
  TF1 lam("formula_lambda", [](double* x, double* p) { return p[0] * std::sin(p[1] * x[0]); }, 0, 10, 2);
  ASSERT_TRUE(lam.IsValid());
  EXPECT_EQ(lam.GetNpar(), 2);
  lam.SetParameters(2, 0.5);
  EXPECT_DOUBLE_EQ(lam.Eval(1), 2 * std::sin(0.5));
  TF1 ptr("formula_ptr", PointerFunction, 0, 10, 1);
  ptr.SetParameter(0, 3);
  EXPECT_DOUBLE_EQ(ptr(2), 12);
  TF1 fun("formula_functor", Functor{1.5}, 0, 10, 1);
  fun.SetParameter(0, 2);
  EXPECT_DOUBLE_EQ(fun.Eval(2), 5.5);
  TF1 copy(lam);
  copy.SetParameter(0, 1);
  EXPECT_DOUBLE_EQ(copy.Eval(1), std::sin(0.5));
  EXPECT_DOUBLE_EQ(lam.Eval(1), 2 * std::sin(0.5));
}

// Integral, Derivative, GetX and the extrema against closed forms.
TEST(Formula, NumericalAnalysis) {
  TF1 g("formula_na_gaus", "gaus", -10, 10);
  g.SetParameters(3, 1, 2);
  EXPECT_NEAR(g.Integral(-10, 10), 3 * 2 * std::sqrt(2 * kPi) * std::erf(4.5 / std::sqrt(2)) / 2 +
                                       3 * 2 * std::sqrt(2 * kPi) * std::erf(5.5 / std::sqrt(2)) / 2,
              1e-9);
  EXPECT_NEAR(g.GetMaximum(), 3, 1e-12);
  EXPECT_NEAR(g.GetMaximumX(), 1, 1e-6);
  EXPECT_NEAR(g.GetMinimumX(-10, 0), -10, 1e-12);
  // the derivative of a Gaussian: -(x-m)/s^2 f
  for (double x : {-1.0, 0.5, 2.5}) EXPECT_NEAR(g.Derivative(x), -(x - 1) / 4 * g.Eval(x), 1e-7);
  // GetX: the half maximum at m + s*sqrt(2 ln 2)
  EXPECT_NEAR(g.GetX(1.5, 1, 10), 1 + 2 * std::sqrt(2 * std::log(2.0)), 1e-8);
  EXPECT_TRUE(std::isnan(g.GetX(10, -10, 10)));

  TF1 p("formula_na_pol", "pol3", -2, 2);
  p.SetParameters(1, -1, 0.5, 2);
  // integral of 1 - x + x^2/2 + 2 x^3 over [-1, 1.5]
  auto prim = [](double x) { return x - x * x / 2 + x * x * x / 6 + x * x * x * x / 2; };
  EXPECT_NEAR(p.Integral(-1, 1.5), prim(1.5) - prim(-1), 1e-12);
  EXPECT_NEAR(p.Integral(1.5, -1), prim(-1) - prim(1.5), 1e-12);
  EXPECT_NEAR(p.Derivative(0.7), -1 + 0.7 + 6 * 0.49, 1e-8);
  TF1 sinus("formula_na_sin", "sin(x)", 0, 2 * kPi);
  EXPECT_NEAR(sinus.GetMinimumX(), 1.5 * kPi, 1e-6);
  EXPECT_NEAR(sinus.GetMinimum(), -1, 1e-12);
  EXPECT_NEAR(sinus.GetX(0.5, 0, 1.5), kPi / 6, 1e-9);
}

// GetRandom follows the function: the mean and variance of a linear density.
TEST(Formula, GetRandomFollowsTheFunction) {
  TF1 f("formula_random", "x", 0, 1);
  const int n = 20000;
  double s = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    double x = f.GetRandom();
    ASSERT_GE(x, 0);
    ASSERT_LE(x, 1);
    s += x;
    s2 += x * x;
  }
  // density 2x: mean 2/3, variance 1/18
  double mean = s / n;
  EXPECT_NEAR(mean, 2. / 3, 5 * std::sqrt(1. / 18 / n));
  EXPECT_NEAR(s2 / n - mean * mean, 1. / 18, 0.003);
}

}  // namespace

namespace {
// A histogram with a general formula and a callable among its functions, and the
// formula as a key of its own: written in ROOT 5's TF1 form (the expression in the
// title and fExpr, the sampled points in fSave), read back here and by JSROOT.
TEST(Formula, GeneralFunctionsAreWrittenReadably) {
  testing_rl::ScratchDir dir("formula-write");
  std::string path = dir / "formula.root";
  {
    TFile out(path.c_str(), "recreate");
    auto* h = new TH1D("hform", "", 20, 0, 10);
    for (int i = 1; i <= 20; ++i) h->SetBinContent(i, 30 * std::exp(-0.5 * i) + 2);
    auto* f = new TF1("fexp", "[norm]*exp(-x/[tau])+pol0(0)", 0, 10);
    f->SetParameters(2, 30, 4);
    f->SetParent(h);
    f->Save(0, 10);
    h->GetListOfFunctions()->Add(f);
    auto* l = new TF1("flam", [](double* x, double* p) { return p[0] * x[0]; }, 0, 10, 1);
    l->SetParameter(0, 2);
    l->Save(0, 10);
    h->GetListOfFunctions()->Add(l);
    h->Write();
    TF1 key("fkey", "sin(x)*[amp]", 0, 3);
    key.SetParameter(0, 1.5);
    key.Write();
  }
  {
    TFile in(path.c_str());
    auto* key = dynamic_cast<TF1*>(in.Get("fkey"));
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->IsValid());
    EXPECT_STREQ(key->GetParName(0), "amp");
    EXPECT_DOUBLE_EQ(key->Eval(1), 1.5 * std::sin(1.0));
    auto* h = dynamic_cast<TH1*>(in.Get("hform"));
    ASSERT_NE(h, nullptr);
    TF1* f = h->GetFunction("fexp");
    ASSERT_NE(f, nullptr);
    EXPECT_DOUBLE_EQ(f->Eval(2), 2 + 30 * std::exp(-0.5));
    TF1* l = h->GetFunction("flam");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetNsave(), 100 + 3);
  }
  std::string rootdump = testing_rl::RootdumpPath();
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found";
  std::string out, err;
  int rc = testing_rl::RunCommand("'" + rootdump + "' '" + path + "'", &out, &err);
  ASSERT_EQ(rc, 0) << err << out.substr(0, 2000);
  EXPECT_NE(out.find("fkey"), std::string::npos);
  EXPECT_NE(out.find("hform"), std::string::npos);
  EXPECT_EQ(err.find("rror"), std::string::npos) << err;
}
}  // namespace
