// TFormula/TF1 of ROOT 6's syntax and of C++ callables, and TF1's numerical analysis,
// checked against the same functions written directly in C++ (and closed forms).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TF1.h"
#include "TFile.h"
#include "TFormula.h"
#include "TH1.h"
#include "TFitResultPtr.h"
#include "TList.h"
#include <nlohmann/json.hpp>
#include "TRandom.h"
#include "Testing.h"

namespace {

const double kPi = 3.14159265358979323846;

// Reads three values from p, so a caller shifts the pointer for a Gaussian that starts later: p +
// 2 is gaus(2).
double Gaus(double x, const double* p) { return p[0] * std::exp(-0.5 * std::pow((x - p[1]) / p[2], 2)); }

struct Case {
  const char* formula;
  // The count TF1 must report, which is the highest index used plus one rather than the number of
  // parameters that appear: "[2]*x" has 3, and so does "expo(1)".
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
         // Summed power by power with no shortcut, to be independent of how the formula evaluates
         // pol9. At x = 0 only p[0] remains, since pow(0, 0) is 1.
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
  // Ten values because pol9 needs them all; shorter formulas use the leading ones. Entries 1, 2
  // and 4 serve as divisors in some cases (the decay length, the widths of gaus and gaus(2)) and
  // therefore must not be zero.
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
      // Negative points matter for precedence: "-x^2" at -2.5 has to give -6.25, not 6.25.
      for (double x : {-2.5, -1.0, 0.0, 0.3, 1.7, 2.9}) {
        double want = c.expected(x, p);
        // The tolerance is relative for large values and absolute below 1, so that results near
        // zero do not ask for impossible precision. EvalPar then gets the parameters passed in
        // rather than using the stored ones.
        EXPECT_NEAR(f.Eval(x), want, 1e-12 * std::max(1.0, std::fabs(want))) << "x=" << x;
        EXPECT_NEAR(f.EvalPar(&x, p), want, 1e-12 * std::max(1.0, std::fabs(want))) << "x=" << x;
      }
    }
  }
}

// ROOT 6's parameter order and names: numbered first, named alphabetically; built-ins' names.
TEST(Formula, ParameterNamesAndOrder) {
  // The names appear as tau, norm, 0 in the text but are numbered 0, norm, tau, so that a caller
  // using indices cannot go by the order of reading.
  TF1 f("formula_named", "[tau]*x+[norm]*exp(-x/[tau])+[0]", 0, 10);
  ASSERT_TRUE(f.IsValid());
  ASSERT_EQ(f.GetNpar(), 3);
  EXPECT_STREQ(f.GetParName(0), "p0");
  EXPECT_STREQ(f.GetParName(1), "norm");
  EXPECT_STREQ(f.GetParName(2), "tau");
  f.SetParameter("norm", 5);
  f.SetParameter("tau", 2);
  f.SetParameter(0, 1);
  // With tau = 2, norm = 5 and [0] = 1, the three terms at x = 1 are 2, 5 exp(-1/2) = 3.03 and 1.
  EXPECT_DOUBLE_EQ(f.Eval(1), 2 * 1 + 5 * std::exp(-0.5) + 1);
  EXPECT_EQ(f.GetParNumber("tau"), 2);
  EXPECT_DOUBLE_EQ(f.GetParameter("norm"), 5);
  {
    testing_rl::CaptureDiagnostics cap;
    // An unknown name is reported once; the values set before are still the ones used further
    // down.
    f.SetParameter("nosuch", 1);
    EXPECT_EQ(cap.messages().size(), 1u);
  }
  f.SetParNames("a", "b", "c");
  EXPECT_STREQ(f.GetParName(2), "c");
  // Renaming changes only the label: "c" is still index 2, the former tau.
  f.SetParameter("c", 4);
  EXPECT_DOUBLE_EQ(f.GetParameter(2), 4);

  struct Names {
    const char* formula;
    std::vector<std::string> names;
  };
  // A lone gaus or expo gets descriptive names, while a sum with explicit offsets falls back to
  // p0, p1 and so on.
  for (const Names& n : std::vector<Names>{{"gaus", {"Constant", "Mean", "Sigma"}},
                                           {"expo", {"Constant", "Slope"}},
                                           {"pol2", {"p0", "p1", "p2"}},
                                           {"gaus(0)+pol1(3)", {"p0", "p1", "p2", "p3", "p4"}}}) {
    TF1 g("formula_names", n.formula, 0, 1);
    // Has to stop the test on a mismatch, because the loop below indexes the parameters by the
    // expected count.
    ASSERT_EQ(g.GetNpar(), static_cast<int>(n.names.size())) << n.formula;
    for (size_t i = 0; i < n.names.size(); ++i) EXPECT_EQ(g.GetParName(i), n.names[i]) << n.formula;
  }
  // more dimensions
  TFormula xy("formula_xy", "x*y+z-t");
  ASSERT_TRUE(xy.IsValid());
  // Using t is enough to make the formula four-dimensional; the value below is 2 * 3 + 4 - 1 = 9.
  EXPECT_EQ(xy.GetNdim(), 4);
  EXPECT_DOUBLE_EQ(xy.Eval(2, 3, 4, 1), 9);
  // copies evaluate on their own parameters
  TF1 copy(f);
  // Only the additive constant differs, 100 against 1, so the two functions are 99 apart. A shared
  // parameter array would make the difference 0.
  copy.SetParameter(0, 100);
  EXPECT_DOUBLE_EQ(copy.Eval(1) - f.Eval(1), 99);
}

double PointerFunction(double* x, double* p) { return p[0] * x[0] * x[0]; }

// Carries a value of its own besides the parameters, to show that TF1 keeps the object's state and
// not just a function address.
struct Functor {
  double offset;
  double operator()(double* x, double* p) const { return offset + p[0] * x[0]; }
};

TEST(Formula, CallablesLambdasFunctorsAndPointers) {
  // The last argument is the number of parameters, which has to be given because it cannot be
  // found out from a callable.
  TF1 lam("formula_lambda", [](double* x, double* p) { return p[0] * std::sin(p[1] * x[0]); }, 0, 10, 2);
  ASSERT_TRUE(lam.IsValid());
  EXPECT_EQ(lam.GetNpar(), 2);
  lam.SetParameters(2, 0.5);
  EXPECT_DOUBLE_EQ(lam.Eval(1), 2 * std::sin(0.5));
  TF1 ptr("formula_ptr", PointerFunction, 0, 10, 1);
  ptr.SetParameter(0, 3);
  EXPECT_DOUBLE_EQ(ptr(2), 12);
  // The functor is a temporary that is gone after this statement, so the Eval below works only on
  // a copy held by the TF1: 1.5 + 2 * 2 = 5.5.
  TF1 fun("formula_functor", Functor{1.5}, 0, 10, 1);
  fun.SetParameter(0, 2);
  EXPECT_DOUBLE_EQ(fun.Eval(2), 5.5);
  TF1 copy(lam);
  // The copy runs the same lambda with its own parameters: its amplitude drops to 1, and the
  // original must still give 2 sin(0.5).
  copy.SetParameter(0, 1);
  EXPECT_DOUBLE_EQ(copy.Eval(1), std::sin(0.5));
  EXPECT_DOUBLE_EQ(lam.Eval(1), 2 * std::sin(0.5));
}

// Integral, Derivative, GetX and the extrema against closed forms.
TEST(Formula, NumericalAnalysis) {
  TF1 g("formula_na_gaus", "gaus", -10, 10);
  g.SetParameters(3, 1, 2);
  // The range ends lie (10-1)/2 = 4.5 and (10+1)/2 = 5.5 widths from the mean, so the two sides
  // are added as separate error functions.
  EXPECT_NEAR(g.Integral(-10, 10), 3 * 2 * std::sqrt(2 * kPi) * std::erf(4.5 / std::sqrt(2)) / 2 +
                                       3 * 2 * std::sqrt(2 * kPi) * std::erf(5.5 / std::sqrt(2)) / 2,
              1e-9);
  EXPECT_NEAR(g.GetMaximum(), 3, 1e-12);
  EXPECT_NEAR(g.GetMaximumX(), 1, 1e-6);
  // The function rises all the way up to its mean at 1, so on [-10, 0] the minimum is the left end
  // itself, which has to be returned exactly.
  EXPECT_NEAR(g.GetMinimumX(-10, 0), -10, 1e-12);
  // the derivative of a Gaussian: -(x-m)/s^2 f
  for (double x : {-1.0, 0.5, 2.5}) EXPECT_NEAR(g.Derivative(x), -(x - 1) / 4 * g.Eval(x), 1e-7);
  // GetX: the half maximum at m + s*sqrt(2 ln 2)
  EXPECT_NEAR(g.GetX(1.5, 1, 10), 1 + 2 * std::sqrt(2 * std::log(2.0)), 1e-8);
  // The maximum is 3, so 10 is never reached and the answer is NaN rather than some end of the
  // range.
  EXPECT_TRUE(std::isnan(g.GetX(10, -10, 10)));

  TF1 p("formula_na_pol", "pol3", -2, 2);
  p.SetParameters(1, -1, 0.5, 2);
  // integral of 1 - x + x^2/2 + 2 x^3 over [-1, 1.5]
  auto prim = [](double x) { return x - x * x / 2 + x * x * x / 6 + x * x * x * x / 2; };
  EXPECT_NEAR(p.Integral(-1, 1.5), prim(1.5) - prim(-1), 1e-12);
  // Swapped limits have to change the sign, not be sorted.
  EXPECT_NEAR(p.Integral(1.5, -1), prim(-1) - prim(1.5), 1e-12);
  // The derivative is -1 + x + 6 x^2, which at 0.7 is -1 + 0.7 + 2.94 = 2.64.
  EXPECT_NEAR(p.Derivative(0.7), -1 + 0.7 + 6 * 0.49, 1e-8);
  TF1 sinus("formula_na_sin", "sin(x)", 0, 2 * kPi);
  EXPECT_NEAR(sinus.GetMinimumX(), 1.5 * kPi, 1e-6);
  EXPECT_NEAR(sinus.GetMinimum(), -1, 1e-12);
  // The range stops short of pi/2, where the sine still rises, so pi/6 is the only solution.
  EXPECT_NEAR(sinus.GetX(0.5, 0, 1.5), kPi / 6, 1e-9);
}

// GetRandom follows the function: the mean and variance of a linear density.
TEST(Formula, GetRandomFollowsTheFunction) {
  // The formula is not normalised: its integral over [0, 1] is 1/2, so GetRandom has to scale it
  // to the density 2x.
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
  // Five standard errors of the mean: sqrt(1/18/20000) = 0.00167, so 0.0083 is allowed. That is
  // wide enough for a correct generator to pass, yet far below the distance to the 1/2 of a
  // uniform one.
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
    // Becomes the current directory, so the histogram below is booked in it and both Write calls
    // go there.
    TFile out(path.c_str(), "recreate");
    auto* h = new TH1D("hform", "", 20, 0, 10);
    for (int i = 1; i <= 20; ++i) h->SetBinContent(i, 30 * std::exp(-0.5 * i) + 2);
    auto* f = new TF1("fexp", "[norm]*exp(-x/[tau])+pol0(0)", 0, 10);
    // The order is [0], norm, tau: pol0(0) adds the numbered parameter, which comes before the
    // named ones.
    f->SetParameters(2, 30, 4);
    f->SetParent(h);
    // Samples the function over the range into its saved points, which has to happen before the
    // histogram is written.
    f->Save(0, 10);
    h->GetListOfFunctions()->Add(f);
    auto* l = new TF1("flam", [](double* x, double* p) { return p[0] * x[0]; }, 0, 10, 1);
    l->SetParameter(0, 2);
    // A lambda has no expression that could be stored, so these samples are all that a reader of
    // the file gets of its shape.
    l->Save(0, 10);
    h->GetListOfFunctions()->Add(l);
    h->Write();
    TF1 key("fkey", "sin(x)*[amp]", 0, 3);
    key.SetParameter(0, 1.5);
    // No Save before this one: the expression alone has to be enough to evaluate the function
    // after reading.
    key.Write();
  }
  {
    TFile in(path.c_str());
    std::unique_ptr<TF1> key(dynamic_cast<TF1*>(in.Get("fkey")));  // a TF1 belongs to no directory
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->IsValid());
    EXPECT_STREQ(key->GetParName(0), "amp");
    EXPECT_DOUBLE_EQ(key->Eval(1), 1.5 * std::sin(1.0));
    auto* h = dynamic_cast<TH1*>(in.Get("hform"));
    ASSERT_NE(h, nullptr);
    TF1* f = h->GetFunction("fexp");
    ASSERT_NE(f, nullptr);
    // With tau = 4 the exponent at x = 2 is -1/2, and the constant adds 2.
    EXPECT_DOUBLE_EQ(f->Eval(2), 2 + 30 * std::exp(-0.5));
    TF1* l = h->GetFunction("flam");
    ASSERT_NE(l, nullptr);
    // 100 steps give 101 sampled points, and the two ends of the range are stored after them, 103
    // in all.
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

namespace {
using nlohmann::json;

struct FitCase {
  std::string name;     // also the histogram's
  std::string formula;  // as given to Fit
  std::string model;    // minuit_reference.py's model
  // Decides who uses the seeds: a fit by name starts from the built-in's own estimate, and the
  // seeds then go only to iminuit.
  bool byName;          // h.Fit("formula") rather than h.Fit(&f) with seeds
  std::vector<double> seeds;
  std::function<double(double)> truth;
  int nbins;
  double xmin, xmax;
  // Last and with a default, so that most cases can leave it out. The value held is the seed, not
  // the truth: fit_gaus_fixed_mean keeps the slope at 0.5 although the data rise with slope 1,
  // which is fine because both fitters get the same constraint.
  std::vector<int> fixed = {};  // FixParameter at the seed
};

std::vector<FitCase> FitCases() {
  return {
      {"fit_pol1", "pol1", "pol", true, {0, 0}, [](double x) { return 40 + 3 * x; }, 40, 0, 20},
      {"fit_pol2", "pol2", "pol", true, {0, 0, 0}, [](double x) { return 50 - 2 * x + 0.3 * x * x; }, 30, -5, 10},
      {"fit_expo", "expo", "expo", true, {5, -0.2}, [](double x) { return 400 * std::exp(-x / 3); }, 40, 0, 10},
      {"fit_gaus_pol0", "gaus(0)+pol0(3)", "gaus(0)+pol0(3)", false, {80, 0.2, 1.2, 10},
       [](double x) { return 100 * std::exp(-0.5 * x * x) + 12; }, 50, -5, 5},
      {"fit_gaus_pol1", "gaus(0)+pol1(3)", "gaus(0)+pol1(3)", false, {150, 4.5, 1.5, 15, 0.5},
       [](double x) { return 120 * std::exp(-0.5 * std::pow((x - 5) / 1.2, 2)) + 20 + x; }, 60, 0, 12},
      {"fit_gaus_fixed_pol0", "gaus(0)+pol0(3)", "gaus(0)+pol0(3)", false, {80, 0.2, 1.2, 12},
       [](double x) { return 100 * std::exp(-0.5 * x * x) + 12; }, 50, -5, 5, {3}},
      {"fit_gaus_fixed_mean", "gaus(0)+pol1(3)", "gaus(0)+pol1(3)", false, {150, 5, 1.5, 15, 0.5},
       [](double x) { return 120 * std::exp(-0.5 * std::pow((x - 5) / 1.2, 2)) + 20 + x; }, 60, 0, 12, {1, 4}},
      {"fit_named", "[norm]*exp(-x/[tau])", "[norm]*exp(-x/[tau])", false, {200, 2},
       [](double x) { return 300 * std::exp(-x / 2.5); }, 30, 0, 8},
  };
}

// Fills bin contents with Poisson fluctuations around truth at the bin centres.
void FillCase(TH1D& h, const FitCase& c, unsigned seed) {
  std::mt19937 rng(seed);
  for (int i = 1; i <= h.GetNbinsX(); ++i) {
    std::poisson_distribution<int> pois(c.truth(h.GetBinCenter(i)));
    h.SetBinContent(i, pois(rng));
    // An empty bin gets error 0 and is left out of the points sent to iminuit.
    h.SetBinError(i, std::sqrt(h.GetBinContent(i)));
  }
}

// TH1::Fit with formulas by name and as functions: Minuit's minimum and HESSE errors
// (iminuit on the same points) within 1e-4 and 1e-3 relative.
TEST(Formula, FitsAgreeWithMinuit) {
  const char* kPython = "/usr/bin/python3";
  const std::string script = MINUIT_REFERENCE;
  std::string out, err;
  if (testing_rl::RunCommand(std::string(kPython) + " " + script + " --check", &out, &err) != 0)
    GTEST_SKIP() << kPython << " cannot import iminuit: " << out << err;
  std::vector<FitCase> cases = FitCases();
  std::vector<std::unique_ptr<TH1D>> hists;
  json input = json::array();
  // No assertion stands between this and the call that turns registration back on, so an early
  // return cannot leave the global switch off for later tests.
  TH1::AddDirectory(kFALSE);
  unsigned seed = 11;
  for (const FitCase& c : cases) {
    hists.push_back(std::make_unique<TH1D>(c.name.c_str(), "", c.nbins, c.xmin, c.xmax));
    // Each case takes the next seed, so inserting one in the middle changes the data of all that
    // follow it; new cases disturb least at the end.
    FillCase(*hists.back(), c, seed++);
    json pts = json::array();
    for (int i = 1; i <= c.nbins; ++i)
      if (hists.back()->GetBinError(i) > 0)
        pts.push_back({hists.back()->GetBinCenter(i), hists.back()->GetBinContent(i), hists.back()->GetBinError(i)});
    input.push_back({{"name", c.name}, {"model", c.model}, {"points", pts}, {"init", c.seeds}, {"fixed", c.fixed}});
  }
  TH1::AddDirectory(kTRUE);
  testing_rl::ScratchDir dir("formula-minuit");
  testing_rl::WriteFile(dir / "cases.json", input.dump());
  ASSERT_EQ(testing_rl::RunCommand(std::string(kPython) + " " + script + " " + dir / "cases.json", &out, &err), 0)
      << err;
  json ref = json::parse(out);
  ASSERT_EQ(ref.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    const FitCase& c = cases[k];
    SCOPED_TRACE(c.name);
    TH1D& h = *hists[k];
    const json& r = ref[k];
    // Without a valid minimum in the reference there is nothing to compare with, so the test stops
    // here.
    ASSERT_TRUE(r.at("valid").get<bool>());
    TFitResultPtr res;
    std::unique_ptr<TF1> own;
    if (c.byName) {
      res = h.Fit(c.formula.c_str(), "QS");
    } else {
      own = std::make_unique<TF1>((c.name + "_f").c_str(), c.formula.c_str(), c.xmin, c.xmax);
      // Copies as many values as the formula has parameters, so the seeds must be at least that
      // long.
      own->SetParameters(c.seeds.data());
      for (int i : c.fixed) own->FixParameter(i, c.seeds[i]);
      res = h.Fit(own.get(), "QS");
    }
    ASSERT_EQ(static_cast<int>(res), 0);
    // The result is looked up in the histogram under the built-in's name or the "_f" name given
    // above, not read from own.
    TF1* f = h.GetFunction(c.byName ? c.formula.c_str() : (c.name + "_f").c_str());
    ASSERT_NE(f, nullptr);
    const auto p = r.at("params").get<std::vector<double>>();
    const auto e = r.at("errors").get<std::vector<double>>();
    ASSERT_EQ(f->GetNpar(), static_cast<int>(p.size()));
    // The reference lists fixed parameters too, so they are taken off: 5 - 2 = 3 free ones in
    // fit_gaus_fixed_mean.
    EXPECT_EQ(res->NFreeParameters(), static_cast<int>(p.size() - c.fixed.size()));
    for (size_t i = 0; i < p.size(); ++i) {
      // A fixed parameter must be the seed exactly, with error 0. The tolerances below scale with
      // the value and the error and would not ask for that.
      if (std::find(c.fixed.begin(), c.fixed.end(), static_cast<int>(i)) != c.fixed.end()) {
        EXPECT_EQ(f->GetParameter(i), c.seeds[i]);
        EXPECT_EQ(f->GetParError(i), 0);
        continue;
      }
      EXPECT_NEAR(f->GetParameter(i), p[i], 1e-4 * std::fabs(p[i]) + 1e-6 * e[i]) << "parameter " << i;
      EXPECT_NEAR(f->GetParError(i), e[i], 1e-3 * e[i]) << "error " << i;
    }
    EXPECT_NEAR(f->GetChisquare(), r.at("fval").get<double>(), 1e-6 * r.at("fval").get<double>());
    // Fixed parameters cost no degree of freedom: 60 points with 5 parameters of which 2 are fixed
    // give 57.
    EXPECT_EQ(f->GetNDF(), static_cast<int>(input[k]["points"].size() - p.size() + c.fixed.size()));
  }
}

// An unknown name is one error and leaves the histogram as it was.
TEST(Formula, FitWithAnUnknownNameLeavesTheHistogram) {
  TH1D h("fit_unknown_formula", "", 10, 0, 10);
  for (int i = 1; i <= 10; ++i) h.SetBinContent(i, 5 + i);
  ASSERT_EQ(static_cast<int>(h.Fit("pol1", "Q")), 0);
  const double p1 = h.GetFunction("pol1")->GetParameter(1);
  EXPECT_NEAR(p1, 1, 1e-9);
  testing_rl::CaptureDiagnostics cap;
  // The name is unknown and its bracket is left open as well; the fit has to fail before it
  // removes the earlier "pol1" from the list.
  EXPECT_EQ(static_cast<int>(h.Fit("nosuchfunction(3", "Q")), -1);
  EXPECT_EQ(cap.messages().size(), 1u) << cap.joined();
  ASSERT_NE(h.GetFunction("pol1"), nullptr);
  EXPECT_EQ(h.GetFunction("pol1")->GetParameter(1), p1);
}
}  // namespace
