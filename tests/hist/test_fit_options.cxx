// TH1::Fit's options against iminuit on the same bins (tests/fit/minuit_reference.py):
// Poisson likelihood (L), parameter limits (SetParLimits, and the width limits ROOT's
// built-ins set themselves), MINOS errors (E), bin integrals (I), IMPROVE (M), fits of
// TH2 with TF2; refused options leave the histogram as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TF1.h"
#include "TF2.h"
#include "TFile.h"
#include "TFitResult.h"
#include "TFitResultPtr.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TList.h"
#include "TMath.h"
#include "Testing.h"

namespace {
using nlohmann::json;
// Needs iminuit importable by this interpreter; otherwise the comparison is skipped rather than
// failed.
const char* kPython = "/usr/bin/python3";

// Draws each bin from a Poisson distribution with mean mu at the bin centre. The fixed seed makes
// the data repeatable, and mu has to be positive at every centre. An empty bin gets error 0, which
// later keeps it out of chi-square fits.
void FillPoisson1(TH1& h, const std::function<double(double)>& mu, unsigned seed) {
  std::mt19937 rng(seed);
  for (int i = 1; i <= h.GetNbinsX(); ++i) {
    std::poisson_distribution<int> pois(mu(h.GetBinCenter(i)));
    h.SetBinContent(i, pois(rng));
    h.SetBinError(i, std::sqrt(h.GetBinContent(i)));
  }
}

void FillPoisson2(TH2& h, const std::function<double(double, double)>& mu, unsigned seed) {
  std::mt19937 rng(seed);
  for (int i = 1; i <= h.GetNbinsX(); ++i)
    for (int j = 1; j <= h.GetNbinsY(); ++j) {
      std::poisson_distribution<int> pois(mu(h.GetXaxis()->GetBinCenter(i), h.GetYaxis()->GetBinCenter(j)));
      // GetBin folds the pair (i, j) into the single global bin number that SetBinContent and
      // SetBinError take here.
      const int b = h.GetBin(i, j);
      h.SetBinContent(b, pois(rng));
      h.SetBinError(b, std::sqrt(h.GetBinContent(b)));
    }
}

// One fit: the histogram, the function (or its name), the option, the reference's model.
struct FitRun {
  FitRun(std::string n, std::string o, std::string m, std::string c = "chi2")
      : name(std::move(n)), option(std::move(o)), model(std::move(m)), cost(std::move(c)) {}
  // The model is the name the Python reference knows and may differ from what is fitted:
  // chi2_integral fits a written-out formula, but its model is "gaus".
  std::string name, option, model, cost;
  std::unique_ptr<TH1> h;
  std::unique_ptr<TF1> own;  // null: fitted by name
  std::string byName;
  std::vector<double> init;  // iminuit's start (independent of rootlite's seeding)
  bool integral = false, minos = false;
  TFitResultPtr res;
  // Not owned: it points into the function list of h and is valid as long as h lives. Moving the
  // FitRun does not disturb it, because h stays where it is on the heap.
  TF1* fitted = nullptr;
};

// Builds every run before any fit. The unique_ptr members make a FitRun movable only, hence the
// moves throughout. Histograms are created with directory registration off, so that each
// unique_ptr is the sole owner, and the global switch is restored before returning.
std::vector<FitRun> MakeRuns() {
  std::vector<FitRun> runs;
  auto add = [&](FitRun r) { runs.push_back(std::move(r)); };
  TH1::AddDirectory(kFALSE);
  {  // a sparse Gaussian by name: ROOT seeds it and limits the width to [0, 10 rms]
    // The S in each option string makes Fit hand back the full result, which the test dereferences
    // as r.res; without it only a status would be there.
    FitRun r{"like_gaus", "QSL", "gaus", "poisson"};
    r.h = std::make_unique<TH1D>("fo_like_gaus", "", 40, -4, 4);
    // The width is 1.2 (1.44 squared out), and in the outermost bins only about 0.03 events are
    // expected. Many bins are therefore empty, which is where a likelihood fit differs from a
    // chi-square fit.
    FillPoisson1(*r.h, [](double x) { return 6 * std::exp(-0.5 * x * x / 1.44); }, 3);
    r.byName = "gaus";
    r.init = {5, 0.2, 1.1};
    add(std::move(r));
  }
  {
    FitRun r{"like_expo", "QSL", "expo", "poisson"};
    r.h = std::make_unique<TH1D>("fo_like_expo", "", 30, 0, 10);
    FillPoisson1(*r.h, [](double x) { return 30 * std::exp(-x / 2); }, 4);
    r.byName = "expo";
    // Close to the truth in the form exp(a + b x): ln 30 = 3.4 and -1/2.
    r.init = {3, -0.4};
    add(std::move(r));
  }
  {  // likelihood with MINOS, and a lower limit only on the background
    FitRun r{"like_minos_lower_limit", "QSLE", "[0]*exp(-x/[1])+[2]", "poisson"};
    r.h = std::make_unique<TH1D>("fo_like_minos", "", 25, 0, 10);
    FillPoisson1(*r.h, [](double x) { return 20 * std::exp(-x / 2.5) + 0.8; }, 5);
    r.own = std::make_unique<TF1>("fo_f_like_minos", "[0]*exp(-x/[1])+[2]", 0, 10);
    r.own->SetParameters(15, 2, 1);
    // An infinite upper bound leaves that side open; Describe sends this pair as [0, null].
    r.own->SetParLimits(2, 0, TMath::Infinity());
    r.init = {15, 2, 1};
    r.minos = true;
    add(std::move(r));
  }
  {  // chi-square with limits on both sides, one of them near the minimum
    FitRun r{"chi2_limits", "QS", "gaus(0)+pol0(3)"};
    r.h = std::make_unique<TH1D>("fo_chi2_limits", "", 50, -5, 5);
    FillPoisson1(*r.h, [](double x) { return 100 * std::exp(-0.5 * x * x) + 12; }, 6);
    r.own = std::make_unique<TF1>("fo_f_chi2_limits", "gaus(0)+pol0(3)", -5, 5);
    r.own->SetParameters(80, 0.2, 1.2, 10);
    r.own->SetParLimits(2, 0.5, 3);
    // The true background is 12, so the fit has to work close to the upper bound of 12.5.
    r.own->SetParLimits(3, 0, 12.5);
    r.init = {80, 0.2, 1.2, 10};
    add(std::move(r));
  }
  {  // the analytic Gaussian with MINOS
    FitRun r{"chi2_minos", "QSE", "gaus"};
    r.h = std::make_unique<TH1D>("fo_chi2_minos", "", 30, -3, 3);
    FillPoisson1(*r.h, [](double x) { return 40 * std::exp(-0.5 * x * x / 0.64); }, 7);
    r.own = std::make_unique<TF1>("fo_f_chi2_minos", "gaus(0)", -3, 3);
    r.own->SetParameters(30, 0.1, 1);
    r.init = {30, 0.1, 1};
    r.minos = true;
    add(std::move(r));
  }
  {  // bin means: wide bins of a narrow Gaussian
    FitRun r{"chi2_integral", "QSI", "gaus"};
    r.h = std::make_unique<TH1D>("fo_chi2_integral", "", 12, -3, 3);
    // Bins are 0.5 wide for a Gaussian of width 0.6, so the mean over a bin differs clearly from
    // the value at its centre. The contents are still drawn from centre values: the fit need not
    // recover the truth, as both minimisers only have to agree on the same points.
    FillPoisson1(*r.h, [](double x) { return 500 * std::exp(-0.5 * x * x / 0.36); }, 8);
    r.own = std::make_unique<TF1>("fo_f_chi2_integral", "[0]*exp(-0.5*((x-[1])/[2])^2)", -3, 3);
    r.own->SetParameters(400, 0.1, 0.5);
    r.init = {400, 0.1, 0.5};
    // Makes Describe send both bin edges instead of the centre, so that the reference can average
    // the model over the bin.
    r.integral = true;
    add(std::move(r));
  }
  {  // IMPROVE from the minimum finds nothing lower
    FitRun r{"like_improve", "QSLM", "gaus", "poisson"};
    r.h = std::make_unique<TH1D>("fo_like_improve", "", 40, -4, 4);
    FillPoisson1(*r.h, [](double x) { return 9 * std::exp(-0.5 * x * x); }, 9);
    r.byName = "gaus";
    r.init = {8, 0, 1};
    add(std::move(r));
  }
  {  // a TH2 by name: Init2DGaus seeds it and limits both widths
    FitRun r{"th2_xygaus", "QS", "xygaus"};
    // Kept as a TH2D until it is filled, because FillPoisson2 needs a TH2 and r.h is only a TH1
    // pointer.
    auto h = std::make_unique<TH2D>("fo_th2_xygaus", "", 20, -3, 3, 16, -2, 6);
    FillPoisson2(*h, [](double x, double y) { return 50 * std::exp(-0.5 * x * x - 0.5 * std::pow((y - 2) / 1.5, 2)); },
                 10);
    r.h = std::move(h);
    r.byName = "xygaus";
    // In the order of xygaus: constant, mean and width in x, mean and width in y.
    r.init = {45, 0.1, 1.1, 1.8, 1.4};
    add(std::move(r));
  }
  {  // a correlated TH2 by likelihood with the user's seeds (B) and a limit on rho
    FitRun r{"th2_bigaus_like", "QSLB", "bigaus", "poisson"};
    auto h = std::make_unique<TH2D>("fo_th2_bigaus", "", 16, -4, 4, 16, -4, 4);
    FillPoisson2(*h,
                 [](double x, double y) {
                   const double u = x / 1.2, v = (y - 0.5) / 0.9, rho = 0.4;
                   // Expected count per bin: 300 events times the bin area 0.5 * 0.5 = 0.25 times
                   // the normalised density of the correlated Gaussian.
                   return 300 * 0.25 * std::exp(-(u * u - 2 * rho * u * v + v * v) / (2 * (1 - rho * rho))) /
                          (2 * M_PI * 1.2 * 0.9 * std::sqrt(1 - rho * rho));
                 },
                 11);
    r.h = std::move(h);
    auto f = std::make_unique<TF2>("fo_f_bigaus", "bigaus", -4, 4, -4, 4);
    f->SetParameters(250, 0.1, 1, 0.4, 1, 0.2);
    // Parameter 5 is the correlation. At 1 or -1 the factor 1 - rho^2 would vanish and the density
    // divide by zero; the limit keeps it at 0.0975 or more.
    f->SetParLimits(5, -0.95, 0.95);
    r.own = std::move(f);
    r.init = {250, 0.1, 1, 0.4, 1, 0.2};
    add(std::move(r));
  }
  {  // a weighted histogram by the weighted likelihood (WL), with ROOT's error correction
    FitRun r{"weighted_like", "QSWL", "gaus", "wpoisson"};
    auto h = std::make_unique<TH1D>("fo_weighted", "", 30, -3, 3);
    // Called before filling, so that each bin accumulates its squared weights and its error is the
    // root of their sum.
    h->Sumw2();
    std::mt19937 rng(14);
    std::normal_distribution<double> gaus(0.2, 0.9);
    std::uniform_real_distribution<double> weight(0.5, 1.5);
    for (int i = 0; i < 600; ++i) h->Fill(gaus(rng), weight(rng));
    r.h = std::move(h);
    r.own = std::make_unique<TF1>("fo_f_weighted", "gaus(0)", -3, 3);
    r.own->SetParameters(20, 0, 1);
    r.init = {20, 0, 1};
    add(std::move(r));
  }
  // Back on, because FittedTF2IsWrittenAndReadBack counts on a new histogram joining the open
  // file.
  TH1::AddDirectory(kTRUE);
  return runs;
}

// The reference's description of a run after rootlite fitted it (limits as the fit had them).
json Describe(const FitRun& r) {
  const TH1& h = *r.h;
  // True for both "poisson" and "wpoisson". Likelihood fits keep empty bins, since seeing nothing
  // where events are expected is information; chi-square fits drop bins whose error is 0.
  const bool like = r.cost != "chi2";
  // A point is [x, content, error] in one dimension, [low, high, content, error] with bin
  // integrals and [x, y, content, error] for a TH2. The last two have the same length, so the
  // "integral" and "dim" keys set at the end tell them apart.
  json pts = json::array();
  if (h.GetDimension() == 2) {
    for (int i = 1; i <= h.GetNbinsX(); ++i)
      for (int j = 1; j <= h.GetNbinsY(); ++j) {
        const int b = h.GetBin(i, j);
        if (!like && !(h.GetBinError(b) > 0)) continue;
        pts.push_back({h.GetXaxis()->GetBinCenter(i), h.GetYaxis()->GetBinCenter(j), h.GetBinContent(b),
                       h.GetBinError(b) > 0 ? h.GetBinError(b) : 1.0});
      }
  } else {
    for (int i = 1; i <= h.GetNbinsX(); ++i) {
      if (!like && !(h.GetBinError(i) > 0)) continue;
      // An empty bin kept for a likelihood fit has no error of its own, so 1 stands in and the
      // field is never zero.
      const double e = h.GetBinError(i) > 0 ? h.GetBinError(i) : 1.0;
      if (r.integral)
        pts.push_back({h.GetXaxis()->GetBinLowEdge(i), h.GetXaxis()->GetBinUpEdge(i), h.GetBinContent(i), e});
      else
        pts.push_back({h.GetBinCenter(i), h.GetBinContent(i), e});
    }
  }
  json limits = json::array();
  // Read from the fitted function rather than from r.own, so that limits a built-in set for
  // itself, as on a Gaussian's width, reach the reference as well.
  for (int i = 0; i < r.fitted->GetNpar(); ++i) {
    double lo, hi;
    r.fitted->GetParLimits(i, lo, hi);
    // Limits count only when lo < hi; otherwise the whole entry is null. Within a pair an infinite
    // side becomes null, because JSON has no infinity.
    if (lo < hi)
      limits.push_back({std::isfinite(lo) ? json(lo) : json(nullptr), std::isfinite(hi) ? json(hi) : json(nullptr)});
    else
      limits.push_back(nullptr);
  }
  const std::string model = r.model == "gaus(0)+pol0(3)" ? "gaus(0)+pol0(3)" : r.model;
  json c = {{"name", r.name}, {"model", model},  {"points", pts},   {"init", r.init},
            {"cost", r.cost}, {"limits", limits}, {"minos", r.minos}};
  if (r.integral) c["integral"] = true;
  if (h.GetDimension() == 2) c["dim"] = 2;
  return c;
}

TEST(FitOptions, AgreeWithMinuit) {
  std::string out, err;
  if (testing_rl::RunCommand(std::string(kPython) + " " + MINUIT_REFERENCE + " --check", &out, &err) != 0)
    GTEST_SKIP() << kPython << " cannot import iminuit: " << out << err;
  std::vector<FitRun> runs = MakeRuns();
  json input = json::array();
  for (FitRun& r : runs) {
    SCOPED_TRACE(r.name);
    // Runs without a function of their own are fitted by name and rely on the built-in's seeding;
    // r.init goes only to the reference.
    r.res = r.own ? r.h->Fit(r.own.get(), r.option.c_str()) : r.h->Fit(r.byName.c_str(), r.option.c_str());
    ASSERT_EQ(static_cast<int>(r.res), 0);
    r.fitted = r.h->GetFunction(r.own ? r.own->GetName() : r.byName.c_str());
    ASSERT_NE(r.fitted, nullptr);
    // Has to follow the fit, because Describe reads the limits from r.fitted.
    input.push_back(Describe(r));
  }
  testing_rl::ScratchDir dir("fit-options-minuit");
  testing_rl::WriteFile(dir / "cases.json", input.dump());
  // The / binds tighter than +, so the path is joined before it is appended to the command. All
  // runs go to Python in one call.
  ASSERT_EQ(testing_rl::RunCommand(std::string(kPython) + " " + MINUIT_REFERENCE + " " + dir / "cases.json", &out, &err),
            0)
      << err;
  const json ref = json::parse(out);
  // Results are paired with runs by position alone, so the sizes have to match before the loop.
  ASSERT_EQ(ref.size(), runs.size());
  for (size_t k = 0; k < runs.size(); ++k) {
    const FitRun& r = runs[k];
    SCOPED_TRACE(r.name);
    const json& m = ref[k];
    ASSERT_TRUE(m.at("valid").get<bool>());
    const auto p = m.at("params").get<std::vector<double>>();
    const auto e = m.at("errors").get<std::vector<double>>();
    const TF1& f = *r.fitted;
    ASSERT_EQ(f.GetNpar(), static_cast<int>(p.size()));
    for (size_t i = 0; i < p.size(); ++i) {
      // The relative part allows 0.01 on a value of 100. The small share of the error keeps the
      // tolerance from collapsing to zero for a parameter close to 0, such as a mean.
      EXPECT_NEAR(f.GetParameter(i), p[i], 1e-4 * std::fabs(p[i]) + 1e-6 * e[i]) << "parameter " << i;
      EXPECT_NEAR(f.GetParError(i), e[i], 1e-3 * e[i]) << "error " << i;
      EXPECT_DOUBLE_EQ(r.res->ParError(i), f.GetParError(i));
    }
    // the chi-square as ROOT reports it: Baker and Cousins' 2 NLL for a likelihood fit
    const double fval = m.at("fval").get<double>();
    const bool like = r.cost != "chi2";
    // For a likelihood the reference returns the NLL itself, so 15 there must appear as a
    // chi-square of 30, while MinFcnValue keeps the 15.
    EXPECT_NEAR(f.GetChisquare(), like ? 2 * fval : fval, 1e-6 * fval + 1e-9);
    EXPECT_NEAR(r.res->MinFcnValue(), fval, 1e-6 * fval + 1e-9);
    // No parameter is fixed in these runs, so every one costs a degree of freedom: like_gaus has
    // 40 bins, empty ones included, and 3 parameters, which leaves 37.
    EXPECT_EQ(f.GetNDF(), static_cast<int>(input[k]["points"].size() - p.size()));
    EXPECT_EQ(f.GetNumberFitPoints(), static_cast<int>(input[k]["points"].size()));
    EXPECT_DOUBLE_EQ(f.GetProb(), TMath::Prob(f.GetChisquare(), f.GetNDF()));
    EXPECT_DOUBLE_EQ(r.res->Prob(), f.GetProb());
    if (r.minos) {
      const json& lo = m.at("minos_lower");
      const json& up = m.at("minos_upper");
      for (size_t i = 0; i < p.size(); ++i) {
        ASSERT_FALSE(lo[i].is_null() || up[i].is_null()) << "iminuit's MINOS failed for " << i;
        EXPECT_TRUE(r.res->HasMinosError(i));
        // Measured against the symmetric error, with twice the tolerance allowed for that error
        // itself.
        EXPECT_NEAR(r.res->LowerError(i), lo[i].get<double>(), 2e-3 * e[i]) << "lower " << i;
        EXPECT_NEAR(r.res->UpperError(i), up[i].get<double>(), 2e-3 * e[i]) << "upper " << i;
      }
    } else {
      EXPECT_FALSE(r.res->HasMinosError(0));
      // Without MINOS the upper error falls back to the symmetric one.
      EXPECT_DOUBLE_EQ(r.res->UpperError(0), f.GetParError(0));
    }
  }
}
}  // namespace

namespace {
// A refused option or function is one error and leaves the histogram and the function as
// they were.
TEST(FitOptions, RefusedOptionsLeaveTheHistogram) {
  TH1D h("fo_refused", "", 20, -3, 3);
  FillPoisson1(h, [](double x) { return 50 * std::exp(-0.5 * x * x); }, 12);
  // This accepted fit is the state that every refusal below has to leave untouched.
  ASSERT_EQ(static_cast<int>(h.Fit("gaus", "Q")), 0);
  const double mean = h.GetFunction("gaus")->GetParameter(1);
  TF1 f("fo_refused_f", "gaus(0)+pol0(3)", -3, 3);
  f.SetParameters(40, 0.1, 1, 2);
  const struct {
    // Each option starts with a valid Q, so it is the rest that is refused; "says" is a piece of
    // text the message must contain. A single L is accepted in MakeRuns, a double one is not.
    const char* option;
    const char* says;
  } cases[] = {{"QZ", "unknown fit option 'Z'"}, {"QU", "SetFCN"}, {"QLL", "LL"}, {"Q?", "'?'"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // Fitting by name and by function pointer are separate calls, and both have to refuse before
    // changing anything.
    for (bool byName : {false, true}) {
      testing_rl::CaptureDiagnostics cap;
      const int status = byName ? static_cast<int>(h.Fit("pol1", c.option)) : static_cast<int>(h.Fit(&f, c.option));
      EXPECT_EQ(status, -1);
      ASSERT_EQ(cap.messages().size(), 1u) << cap.joined();
      EXPECT_NE(cap.joined().find(c.says), std::string::npos) << cap.joined();
      // Still just "gaus": neither "pol1" nor f may have been added, and the earlier fit not
      // removed.
      EXPECT_EQ(h.GetListOfFunctions()->GetSize(), 1);
      ASSERT_NE(h.GetFunction("gaus"), nullptr);
      EXPECT_EQ(h.GetFunction("gaus")->GetParameter(1), mean);
      EXPECT_EQ(f.GetParameter(1), 0.1);
    }
  }
  // a TH2 takes a TF2; an unknown name is refused there too
  TH2D h2("fo_refused_2d", "", 5, 0, 1, 5, 0, 1);
  // One entry, so that the histogram is not empty and the refusals below are due to the function.
  h2.Fill(0.5, 0.5);
  testing_rl::CaptureDiagnostics cap;
  // f is one-dimensional. For this case only a negative status is required, while the unknown name
  // gives exactly -1; each adds one message.
  EXPECT_LT(static_cast<int>(h2.Fit(&f, "Q")), 0);
  EXPECT_EQ(static_cast<int>(h2.Fit("no_such_2d", "Q")), -1);
  EXPECT_EQ(cap.messages().size(), 2u) << cap.joined();
  EXPECT_EQ(h2.GetListOfFunctions()->GetSize(), 0);
}

// A TH2 fitted with a TF2 keeps a TF2 (ROOT 5's layout, v4) that rootlite and JSROOT read.
TEST(FitOptions, FittedTF2IsWrittenAndReadBack) {
  testing_rl::ScratchDir dir("fit-tf2-write");
  const std::string path = dir / "tf2.root";
  // Filled in the writing block and compared after the file is closed, since the histogram and its
  // function are gone by then.
  double params[5];
  {
    TFile out(path.c_str(), "recreate");
    // Booked in the open file, which frees it when it closes at the end of this block.
    auto* h = new TH2D("fo_h2w", "", 12, -3, 3, 12, -3, 3);
    FillPoisson2(*h, [](double x, double y) { return 40 * std::exp(-0.5 * (x * x + y * y)); }, 13);
    ASSERT_EQ(static_cast<int>(h->Fit("xygaus", "Q")), 0);
    TF1* f = h->GetFunction("xygaus");
    ASSERT_NE(dynamic_cast<TF2*>(f), nullptr);
    // The function is sampled at 31 points per axis: 31 * 31 = 961 values, plus six that describe
    // the grid, 967 in all.
    EXPECT_EQ(f->GetNsave(), (30 + 1) * (30 + 1) + 6);
    f->GetParameters(params);
    h->Write();
  }
  {
    TFile in(path.c_str());
    auto* h = dynamic_cast<TH2*>(in.Get("fo_h2w"));
    ASSERT_NE(h, nullptr);
    auto* f = dynamic_cast<TF2*>(h->GetFunction("xygaus"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsValid());
    EXPECT_EQ(f->GetYmin(), -3);
    // Compared exactly: the parameters are stored as doubles and must come back bit for bit.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f->GetParameter(i), params[i]);
    // Recomputes the Gaussian from the saved parameters, so it also checks their order: constant,
    // then mean and width in x, then in y.
    EXPECT_DOUBLE_EQ(f->Eval(0.3, -0.2), params[0] * std::exp(-0.5 * std::pow((0.3 - params[1]) / params[2], 2) -
                                                              0.5 * std::pow((-0.2 - params[3]) / params[4], 2)));
  }
  const std::string rootdump = testing_rl::RootdumpPath();
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found";
  std::string out, err;
  ASSERT_EQ(testing_rl::RunCommand("'" + rootdump + "' '" + path + "'", &out, &err), 0) << err << out.substr(0, 2000);
  // The searches for the name and the parameter count start from this position, so that they
  // cannot match something printed before the TF2.
  const size_t at = out.find("\"class\": \"TF2\"");
  ASSERT_NE(at, std::string::npos) << out.substr(0, 3000);
  EXPECT_NE(out.find("\"name\": \"xygaus\"", at), std::string::npos);
  EXPECT_NE(out.find("\"npar\": 5", at), std::string::npos);
  // Leaving out the first letter matches both "Error" and "error".
  EXPECT_EQ(err.find("rror"), std::string::npos) << err;
}
}  // namespace
