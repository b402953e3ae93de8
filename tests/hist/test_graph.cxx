// TGraph, TGraphErrors, TGraphAsymmErrors, TMultiGraph: points, interpolation and
// statistics against numpy/scipy (graph_reference.py), fits against iminuit
// (graph_fit_reference.py, run here), and files read back and by JSROOT (rootdump).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TDirectory.h"
#include "TF1.h"
#include "TFile.h"
#include "TGraph.h"
#include "TGraphAsymmErrors.h"
#include "TGraphErrors.h"
#include "TH1.h"
#include "TKey.h"
#include "TMultiGraph.h"
#include "Testing.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

namespace {
using nlohmann::json;

// From graph_reference.py: the unsorted graph gx, gy evaluated at kEvalAt.
constexpr double kGx[] = {3.0, 0.5, 2.0, 5.5, 4.0, 1.0, 7.0};
constexpr double kGy[] = {1.2, -0.4, 2.5, 0.3, 3.3, 0.9, -1.0};
constexpr double kEvalAt[] = {-1, 0.5, 0.75, 1.7, 3.8999999999999999, 5.5, 6.2000000000000002, 9};
constexpr double kEvalLinear[] = {-4.3000000000000007, -0.40000000000000002, 0.25, 2.02, 3.0899999999999994, 0.29999999999999999, -0.30666666666666681, -2.7333333333333334};
constexpr double kEvalSpline[] = {2.7625000000000224, -0.40000000000000002, 0.2129991319444442, 2.4137499999999998, 3.1459749999999995, 0.29999999999999999, -1.5561061728395065, 29.396450617283953};
constexpr double kEvalSpline4[] = {-3.4799999999999769, -0.40000000000000002, 0.2671874999999998, 2.2389600000000001, -4.0033200000000004, -27.075000000000003, -44.346240000000009, -172.78000000000003};
constexpr double kMeanRms[] = {3.2857142857142856, 2.2015764296317775, 0.97142857142857142, 1.4159441935272992, -0.74183673469387756, -0.23797340863973132};

TEST(Graph, PointsAndErrorsAsRoot) {
  const Int_t ix[] = {1, 2, 3};
  const Float_t fy[] = {0.5f, 1.5f, 2.5f};
  TGraph gi(3, ix, ix);
  EXPECT_EQ(gi.GetN(), 3);
  EXPECT_EQ(gi.GetY()[2], 3);
  TGraph gf(3, fy, fy);
  EXPECT_EQ(gf.GetX()[1], 1.5);

  TGraph g;
  EXPECT_EQ(g.GetN(), 0);
  EXPECT_EQ(g.GetX(), nullptr);
  g.SetPoint(3, 4, 40);  // extends: points 0..2 at zero
  ASSERT_EQ(g.GetN(), 4);
  double x = -9, y = -9;
  EXPECT_EQ(g.GetPoint(1, x, y), 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(g.GetPoint(4, x, y), -1);
  EXPECT_EQ(g.GetPoint(-1, x, y), -1);
  g.AddPoint(5, 50);
  EXPECT_EQ(g.GetN(), 5);
  EXPECT_EQ(g.GetPointY(4), 50);
  EXPECT_EQ(g.RemovePoint(0), 0);
  EXPECT_EQ(g.RemovePoint(7), -1);
  EXPECT_EQ(g.GetN(), 4);
  EXPECT_EQ(g.GetPointX(2), 4);
  EXPECT_EQ(g.GetErrorX(0), -1);  // no errors, as ROOT
  EXPECT_EQ(g.GetEY(), nullptr);

  TGraphErrors ge(2);
  ge.SetPointError(3, 0.5, 0.25);  // extends the points and the errors
  ASSERT_EQ(ge.GetN(), 4);
  EXPECT_EQ(ge.GetErrorX(3), 0.5);
  EXPECT_EQ(ge.GetErrorY(3), 0.25);
  EXPECT_EQ(ge.GetErrorY(1), 0);
  EXPECT_EQ(ge.GetErrorYhigh(3), 0.25);
  ge.AddPointError(9, 8, 0.1, 0.2);
  EXPECT_EQ(ge.GetN(), 5);
  EXPECT_EQ(ge.GetEX()[4], 0.1);

  const double ax[] = {1, 2}, ay[] = {3, 4}, exl[] = {0.1, 0.2}, exh[] = {0.3, 0.4}, eyl[] = {1, 2}, eyh[] = {3, 4};
  TGraphAsymmErrors ga(2, ax, ay, exl, exh, eyl, eyh);
  EXPECT_EQ(ga.GetErrorYlow(1), 2);
  EXPECT_EQ(ga.GetErrorXhigh(0), 0.3);
  EXPECT_DOUBLE_EQ(ga.GetErrorY(0), std::sqrt((1 + 9) / 2.0));  // ROOT's symmetric error
  EXPECT_EQ(ga.GetEX(), nullptr);

  // Sort by x: the errors follow their points; by y, descending
  const double sx[] = {3, 1, 2}, sy[] = {30, 10, 20}, sex[] = {0.3, 0.1, 0.2}, sey[] = {3, 1, 2};
  TGraphErrors gs(3, sx, sy, sex, sey);
  gs.Sort();
  EXPECT_TRUE(gs.TestBit(TGraph::kIsSortedX));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gs.GetX()[i], i + 1);
    EXPECT_EQ(gs.GetY()[i], 10 * (i + 1));
    EXPECT_DOUBLE_EQ(gs.GetEX()[i], 0.1 * (i + 1));
    EXPECT_EQ(gs.GetEY()[i], i + 1);
  }
  gs.Sort(&TGraph::CompareY, kFALSE);
  EXPECT_EQ(gs.GetY()[0], 30);
  EXPECT_EQ(gs.GetEY()[0], 3);

  // from a histogram: centres, contents, half widths and errors
  TH1::AddDirectory(kFALSE);
  TH1D h("graph_from_h", "from h;x;y", 4, 0, 8);
  TH1::AddDirectory(kTRUE);
  for (int i = 1; i <= 4; ++i) h.SetBinContent(i, i * i);
  TGraphErrors gh(&h);
  ASSERT_EQ(gh.GetN(), 4);
  EXPECT_EQ(gh.GetX()[1], 3);
  EXPECT_EQ(gh.GetY()[3], 16);
  EXPECT_EQ(gh.GetEX()[0], 1);
  EXPECT_EQ(gh.GetEY()[2], 3);
  EXPECT_STREQ(gh.GetName(), "Graph_from_graph_from_h");

  // from a function: its values at the centres of fNpx steps, or the running integral
  TF1 line("graph_line", "2*x+1", 0, 4);
  line.SetNpx(4);
  TGraph gl(&line);
  ASSERT_EQ(gl.GetN(), 4);
  EXPECT_DOUBLE_EQ(gl.GetX()[0], 0.5);
  EXPECT_DOUBLE_EQ(gl.GetY()[3], 8);
  TGraph gint(&line, "i");
  ASSERT_EQ(gint.GetN(), 5);
  EXPECT_DOUBLE_EQ(gint.GetX()[4], 3.2);  // ROOT's steps: (xmax - xmin) / (fNpx + 1)
  EXPECT_NEAR(gint.GetY()[4], 3.2 * 3.2 + 3.2, 1e-9);  // x^2 + x
}

TEST(Graph, EvalAndStatisticsAgreeWithNumpy) {
  TGraph g(7, kGx, kGy);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(kEvalAt[k]);
    EXPECT_NEAR(g.Eval(kEvalAt[k]), kEvalLinear[k], 1e-12);
    EXPECT_NEAR(g.Eval(kEvalAt[k], nullptr, "S"), kEvalSpline[k], 1e-9 * (1 + std::fabs(kEvalSpline[k])));
  }
  EXPECT_NEAR(g.GetMean(1), kMeanRms[0], 1e-12);
  EXPECT_NEAR(g.GetRMS(1), kMeanRms[1], 1e-12);
  EXPECT_NEAR(g.GetMean(2), kMeanRms[2], 1e-12);
  EXPECT_NEAR(g.GetRMS(2), kMeanRms[3], 1e-12);
  EXPECT_NEAR(g.GetCovariance(), kMeanRms[4], 1e-12);
  EXPECT_NEAR(g.GetCorrelationFactor(), kMeanRms[5], 1e-12);
  EXPECT_EQ(g.GetMean(3), 0);
  // sorted, Eval searches by bisection: the same values
  TGraph sorted(g);
  sorted.Sort();
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(sorted.Eval(kEvalAt[k]), kEvalLinear[k], 1e-12) << kEvalAt[k];
  // four points (x 0.5, 1, 2, 3): the not-a-knot spline is the cubic through them
  const double x4[] = {3.0, 0.5, 2.0, 1.0}, y4[] = {1.2, -0.4, 2.5, 0.9};
  TGraph g4(4, x4, y4);
  for (int k = 0; k < 8; ++k)
    EXPECT_NEAR(g4.Eval(kEvalAt[k], nullptr, "S"), kEvalSpline4[k], 1e-9 * (1 + std::fabs(kEvalSpline4[k])));
  // no point, one point
  TGraph empty;
  EXPECT_EQ(empty.Eval(1), 0);
  TGraph one(1, kGx, kGy);
  EXPECT_EQ(one.Eval(100), kGy[0]);
}

// The graphs of the fit cases: deterministic pseudo-random points about a truth.
struct FitCase {
  std::string name, formula, model, mode, option;
  std::vector<double> init;  // seeds, for both fits
  std::unique_ptr<TGraph> graph;
  double xmin = 0, xmax = 0;  // Fit's range
};

std::vector<FitCase> MakeFitCases() {
  std::mt19937 rng(20270102);
  std::normal_distribution<double> gauss(0, 1);
  auto points = [&](int n, double x0, double x1, auto truth, double ex, double ey, bool asym, bool withX) {
    std::vector<double> x(n), y(n), exl(n), exh(n), eyl(n), eyh(n);
    for (int i = 0; i < n; ++i) {
      x[i] = x0 + (x1 - x0) * i / (n - 1);
      const double s = ey * (1 + 0.3 * std::sin(i));
      y[i] = truth(x[i]) + s * gauss(rng);
      exl[i] = exh[i] = withX ? ex * (1 + 0.5 * std::cos(i)) : 0;
      eyl[i] = s;
      eyh[i] = asym ? s * (1.5 + 0.4 * std::sin(2 * i)) : s;
    }
    return std::vector<std::vector<double>>{x, y, exl, exh, eyl, eyh};
  };
  auto line = [](double x) { return 1.5 + 0.8 * x; };
  auto peak = [](double x) { return 20 * std::exp(-0.5 * std::pow((x - 5) / 1.3, 2)); };
  auto decay = [](double x) { return std::exp(3 - 0.4 * x); };
  std::vector<FitCase> cases;
  auto add = [&](std::string name, std::string formula, std::string model, std::string mode, std::string option,
                 std::vector<double> init, TGraph* g, double xmin = 0, double xmax = 0) {
    FitCase c;
    c.name = name, c.formula = formula, c.model = model, c.mode = mode, c.option = option, c.init = init;
    c.graph.reset(g);
    c.xmin = xmin, c.xmax = xmax;
    cases.push_back(std::move(c));
  };
  {
    auto p = points(15, 0, 10, line, 0, 0.5, false, false);
    add("no_errors_pol1", "pol1", "pol1", "ones", "Q", {0, 0}, new TGraph(15, p[0].data(), p[1].data()));
  }
  {
    auto p = points(25, 0, 10, peak, 0, 0.8, false, false);
    add("y_errors_gaus", "gaus", "gaus", "plain", "Q", {18, 4.8, 1.5},
        new TGraphErrors(25, p[0].data(), p[1].data(), p[2].data(), p[4].data()));
  }
  {
    auto p = points(20, 0, 10, line, 0.3, 0.4, false, true);
    add("effective_pol1", "pol1", "pol1", "effective", "Q", {1, 1},
        new TGraphErrors(20, p[0].data(), p[1].data(), p[2].data(), p[4].data()));
    add("ex0_pol1", "pol1", "pol1", "plain", "Q EX0", {1, 1},
        new TGraphErrors(20, p[0].data(), p[1].data(), p[2].data(), p[4].data()));
    add("range_pol1", "pol1", "pol1", "effective", "Q", {1, 1},
        new TGraphErrors(20, p[0].data(), p[1].data(), p[2].data(), p[4].data()), 2, 8);
  }
  {
    auto p = points(30, 0, 10, peak, 0.2, 0.6, false, true);
    add("effective_gaus", "gaus(0)", "gaus", "effective", "Q", {18, 4.8, 1.5},
        new TGraphErrors(30, p[0].data(), p[1].data(), p[2].data(), p[4].data()));
  }
  {
    auto p = points(20, 0, 8, decay, 0.15, 0.5, true, true);
    add("asym_expo", "expo", "expo", "asym", "Q", {2.5, -0.3},
        new TGraphAsymmErrors(20, p[0].data(), p[1].data(), p[2].data(), p[3].data(), p[4].data(), p[5].data()));
  }
  {
    auto p = points(20, 0, 10, [](double x) { return 2 - 0.3 * x + 0.05 * x * x; }, 0, 0.3, true, false);
    add("asym_pol2", "pol2", "pol2", "asym", "Q", {1, 0, 0},
        new TGraphAsymmErrors(20, p[0].data(), p[1].data(), p[2].data(), p[3].data(), p[4].data(), p[5].data()));
  }
  return cases;
}

// TGraph::Fit as ROOT (chi-square with the graph's errors, the effective variance with x
// errors, ey low/high by the residual's sign, errors of 1 scaled by sqrt(chi2/ndf)):
// Minuit's minimum within 1e-4 and its HESSE errors within 1e-3 (iminuit on the same
// points and chi-square).
TEST(Graph, FitsAgreeWithMinuit) {
  const char* kPython = "/usr/bin/python3";
  const std::string script = testing_rl::SourceDir() + "/tests/hist/graph_fit_reference.py";
  std::string out, err;
  if (testing_rl::RunCommand(std::string(kPython) + " " + script + " --check", &out, &err) != 0)
    GTEST_SKIP() << kPython << " cannot import iminuit: " << out << err;
  std::vector<FitCase> cases = MakeFitCases();
  json input = json::array();
  for (const FitCase& c : cases) {
    json pts = json::array();
    const TGraph& g = *c.graph;
    for (int i = 0; i < g.GetN(); ++i) {
      const double x = g.GetX()[i];
      if (c.xmin < c.xmax && (x < c.xmin || x > c.xmax)) continue;
      const double ex = c.option.find("EX0") == std::string::npos && g.GetErrorXlow(i) > 0
                            ? 0.5 * (g.GetErrorXlow(i) + g.GetErrorXhigh(i))
                            : 0;
      const double eyl = g.GetErrorYlow(i) > 0 ? g.GetErrorYlow(i) : 1;
      const double eyh = g.GetErrorYhigh(i) > 0 ? g.GetErrorYhigh(i) : 1;
      pts.push_back({x, g.GetY()[i], ex, eyl, eyh});
    }
    input.push_back({{"name", c.name}, {"model", c.model}, {"mode", c.mode}, {"init", c.init}, {"points", pts}});
  }
  testing_rl::ScratchDir dir("graph-minuit");
  testing_rl::WriteFile(dir / "cases.json", input.dump());
  ASSERT_EQ(testing_rl::RunCommand(std::string(kPython) + " " + script + " " + dir / "cases.json", &out, &err), 0)
      << err;
  const json ref = json::parse(out);
  ASSERT_EQ(ref.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    FitCase& c = cases[k];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ref[k].at("valid").get<bool>());
    TF1 f((c.name + "_f").c_str(), c.formula.c_str(), -100, 100);
    f.SetParameters(c.init.data());
    TFitResultPtr r = c.graph->Fit(&f, (c.option + " S").c_str(), "", c.xmin, c.xmax);
    ASSERT_EQ(static_cast<int>(r), 0);
    const auto p = ref[k].at("params").get<std::vector<double>>();
    const auto e = ref[k].at("errors").get<std::vector<double>>();
    ASSERT_EQ(f.GetNpar(), static_cast<int>(p.size()));
    for (size_t i = 0; i < p.size(); ++i) {
      EXPECT_NEAR(f.GetParameter(i), p[i], 1e-4 * std::fabs(p[i]) + 1e-6 * e[i]) << "parameter " << i;
      EXPECT_NEAR(f.GetParError(i), e[i], 1e-3 * e[i]) << "error " << i;
      EXPECT_NEAR(r->Parameter(i), p[i], 1e-4 * std::fabs(p[i]) + 1e-6 * e[i]);
    }
    const double fval = ref[k].at("fval").get<double>();
    EXPECT_NEAR(f.GetChisquare(), fval, 1e-6 * fval);
    EXPECT_EQ(f.GetNDF(), static_cast<int>(input[k]["points"].size() - p.size()));
    TF1* stored = c.graph->GetFunction(f.GetName());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetParameter(0), f.GetParameter(0));
    EXPECT_EQ(stored->GetParent(), c.graph.get());
  }
}

TEST(Graph, FitByNameStoresFunctionsAsRoot) {
  const double x[] = {0, 1, 2, 3, 4, 5}, y[] = {1.1, 2.9, 5.2, 7.1, 8.8, 11.2};
  TGraph g(6, x, y);
  ASSERT_EQ(static_cast<int>(g.Fit("pol1", "Q")), 0);
  TF1* f = g.GetFunction("pol1");
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(f->GetParameter(1), 2.0028571428571418, 1e-9);  // numpy.polyfit(x, y, 1)
  EXPECT_NEAR(f->GetParameter(0), 1.0428571428571405, 1e-9);
  // the stored copy spans the axis of the graph: its range plus 10%, as ROOT draws it
  Double_t a, b;
  f->GetRange(a, b);
  EXPECT_DOUBLE_EQ(a, 0);  // ROOT stops at 0 for points that are all >= 0
  EXPECT_DOUBLE_EQ(b, 5.5);
  EXPECT_EQ(g.GetListOfFunctions()->GetSize(), 1);
  g.Fit("pol2", "Q+");  // "+": both kept
  EXPECT_EQ(g.GetListOfFunctions()->GetSize(), 2);
  g.Fit("pol0", "Q");  // replaces the fitted ones
  EXPECT_EQ(g.GetListOfFunctions()->GetSize(), 1);
  EXPECT_NE(g.GetFunction("pol0"), nullptr);
  g.Fit("pol1", "QN");  // not stored
  EXPECT_EQ(g.GetFunction("pol1"), nullptr);

  testing_rl::CaptureDiagnostics cap;
  EXPECT_EQ(static_cast<int>(g.Fit("nosuchfunction(", "Q")), -1);
  EXPECT_EQ(static_cast<int>(g.Fit("pol1", "Q", "", 20, 30)), -1);  // no point in the range
  EXPECT_EQ(static_cast<int>(g.Fit("pol1", "QL")), -1);             // likelihood: refused
  EXPECT_EQ(cap.messages().size(), 3u) << cap.joined();
  EXPECT_NE(g.GetFunction("pol0"), nullptr);  // the earlier fit stays

  // points without error are left out; all without errors: errors of 1
  const double ey[] = {0.1, 0.1, 0, 0.1, 0.1, 0.1};
  TGraphErrors ge(6, x, y, nullptr, ey);
  ASSERT_EQ(static_cast<int>(ge.Fit("pol1", "Q")), 0);
  EXPECT_EQ(ge.GetFunction("pol1")->GetNDF(), 5 - 2);
  TGraphErrors none(6, x, y);
  ASSERT_EQ(static_cast<int>(none.Fit("pol1", "Q")), 0);
  EXPECT_EQ(none.GetFunction("pol1")->GetNDF(), 6 - 2);
}

TEST(Graph, MultiGraphFitsAndOwnsItsGraphs) {
  const double x1[] = {0, 1, 2, 3}, y1[] = {1, 3.1, 4.9, 7.2}, x2[] = {4, 5, 6}, y2[] = {9.1, 10.8, 13.0};
  const double e1[] = {0.2, 0.2, 0.2, 0.2}, e2[] = {0.3, 0.3, 0.3};
  auto* mg = new TMultiGraph("mg", "two;x;y");
  auto* g1 = new TGraphErrors(4, x1, y1, nullptr, e1);
  auto* g2 = new TGraphErrors(3, x2, y2, nullptr, e2);
  mg->Add(g1, "P");
  mg->Add(g2);
  ASSERT_EQ(mg->GetListOfGraphs()->GetSize(), 2);
  EXPECT_STREQ(mg->GetListOfGraphs()->GetOption(0), "P");
  ASSERT_EQ(static_cast<int>(mg->Fit("pol1", "Q")), 0);
  // one straight line through the seven points: numpy's weighted least squares
  // (numpy.polyfit(x, y, 1, w=1/e)) gives slope 1.9924961715160792, intercept 1.0469882593159772
  TF1* f = mg->GetFunction("pol1");
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(f->GetParameter(1), 1.9924961715160792, 1e-8);
  EXPECT_NEAR(f->GetParameter(0), 1.0469882593159772, 1e-8);
  EXPECT_EQ(f->GetNDF(), 5);
  ASSERT_NE(mg->GetXaxis(), nullptr);
  mg->GetXaxis()->SetTitle("mx");
  testing_rl::ScratchDir dir("multigraph");
  {
    TFile out((dir / "mg.root").c_str(), "recreate");
    mg->Write();
  }
  delete mg;  // deletes its graphs, as ROOT (ASan would see a leak or a double delete)
  TFile in((dir / "mg.root").c_str());
  auto* back = in.Get<TMultiGraph>("mg");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetListOfGraphs()->GetSize(), 2);
  auto* b2 = dynamic_cast<TGraphErrors*>(back->GetListOfGraphs()->At(1));
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->GetY()[2], 13.0);
  EXPECT_EQ(b2->GetEY()[0], 0.3);
  EXPECT_STREQ(back->GetListOfGraphs()->GetOption(0), "P");
  ASSERT_NE(back->GetFunction("pol1"), nullptr);
  EXPECT_STREQ(back->GetXaxis()->GetTitle(), "mx");
  delete back;  // the caller's, as ROOT's TMultiGraph read from a file
}

// Written graphs are ROOT's classes (TGraph v4, TGraphErrors v3, TGraphAsymmErrors v3)
// that JSROOT reads with the file's class descriptions; read back here they are the
// caller's objects, as in ROOT (no directory holds them).
TEST(Graph, FilesHoldRootsClassesReadByJsroot) {
  testing_rl::ScratchDir dir("graph-files");
  const std::string path = dir / "graphs.root";
  const double x[] = {1, 2, 3, 4}, y[] = {2, 4.1, 5.9, 8.2}, ex[] = {0.1, 0.1, 0.2, 0.1},
               ey[] = {0.3, 0.2, 0.3, 0.4}, eh[] = {0.5, 0.6, 0.7, 0.8};
  {
    TFile f(path.c_str(), "recreate");
    TGraph g(4, x, y);
    g.SetName("g");
    g.SetTitle("plain;the x;the y");
    g.SetMarkerStyle(20);
    g.GetXaxis()->SetTitle("the x");  // a histogram of the axes, written with the graph
    TGraphErrors ge(4, x, y, ex, ey);
    ge.SetName("ge");
    ge.Fit("pol1", "Q");
    TGraphAsymmErrors ga(4, x, y, ex, ex, ey, eh);
    ga.SetName("ga");
    EXPECT_GT(g.Write(), 0);
    EXPECT_GT(f.WriteObject(&ge, "ge"), 0);
    EXPECT_GT(f.WriteTObject(&ga), 0);
    EXPECT_EQ(f.GetList()->FindObject("g"), nullptr);  // graphs join no directory
  }
  TGraphErrors* ge = nullptr;
  {
    TFile f(path.c_str());
    for (const char* name : {"g", "ge", "ga"}) {  // class versions in the payload: TGraph 4 inside
      std::vector<uint8_t> rec;
      TKey* key = f.GetKey(name);
      ASSERT_NE(key, nullptr);
      ASSERT_TRUE(key->ReadRecord(rec));
      const size_t at = key->GetKeylen();
      const int version = rec[at + 4] << 8 | rec[at + 5];
      EXPECT_EQ(version, std::string(name) == "g" ? 4 : 3) << name;
    }
    auto* g = f.Get<TGraph>("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetN(), 4);
    EXPECT_EQ(g->GetY()[3], 8.2);
    EXPECT_EQ(g->GetMarkerStyle(), 20);
    EXPECT_STREQ(g->GetTitle(), "plain;the x;the y");
    EXPECT_STREQ(g->GetXaxis()->GetTitle(), "the x");
    delete g;
    f.GetObject("ge", ge);
    ASSERT_NE(ge, nullptr);
    EXPECT_EQ(ge->GetEX()[2], 0.2);
    EXPECT_EQ(ge->GetEY()[3], 0.4);
    ASSERT_NE(ge->GetFunction("pol1"), nullptr);
    EXPECT_NEAR(ge->GetFunction("pol1")->GetParameter(1), 2.0, 0.2);
    auto* ga = f.Get<TGraphAsymmErrors>("ga");
    ASSERT_NE(ga, nullptr);
    EXPECT_EQ(ga->GetEYhigh()[1], 0.6);
    EXPECT_EQ(ga->GetEXlow()[2], 0.2);
    delete ga;
  }
  // the file is closed: the graph read from it lives on (it is the caller's)
  EXPECT_EQ(ge->GetN(), 4);
  EXPECT_EQ(ge->Eval(2.5), (4.1 + 5.9) / 2);
  delete ge;

  std::string rootdump = testing_rl::RootdumpPath();
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found";
  std::string out, err;
  ASSERT_EQ(testing_rl::RunCommand("'" + rootdump + "' '" + path + "'", &out, &err), 0) << err << out;
  const json dump = json::parse(out);
  std::map<std::string, json> by;
  for (const json& o : dump.at("objects")) by[o.at("name").get<std::string>()] = o;
  ASSERT_EQ(by.count("g") + by.count("ge") + by.count("ga"), 3u) << out;
  EXPECT_EQ(by["g"].at("class"), "TGraph");
  EXPECT_EQ(by["g"].at("fields").at("fY"), json({2, 4.1, 5.9, 8.2}));
  EXPECT_EQ(by["g"].at("fields").at("fMarkerStyle"), 20);
  EXPECT_EQ(by["ge"].at("class"), "TGraphErrors");
  EXPECT_EQ(by["ge"].at("fields").at("fEX"), json({0.1, 0.1, 0.2, 0.1}));
  EXPECT_EQ(by["ga"].at("class"), "TGraphAsymmErrors");
  EXPECT_EQ(by["ga"].at("fields").at("fEYhigh"), json({0.5, 0.6, 0.7, 0.8}));
  EXPECT_EQ(by["ga"].at("fields").at("fNpoints"), 4);
}

// A record whose point count exceeds what it holds is refused, not read past its end.
TEST(Graph, DamagedPointCountIsRefused) {
  TGraph g(3, kGx, kGy);
  rootlite::WBuffer wb;
  rootlite::MapTopObject(wb, &g);
  g.WriteStreamer(wb);
  std::vector<uint8_t> bytes = wb.bytes();
  // fNpoints follows TGraph's header, TNamed and the three attribute parts
  // TGraph's count and version; TNamed (count, version, TObject's 10 bytes, two empty
  // strings); TAttLine, TAttFill, TAttMarker with their counts and versions
  const size_t at = 6 + 18 + 12 + 10 + 14;
  ASSERT_EQ(bytes[at + 3], 3);
  bytes[at] = 0x10;  // 268435459 points
  rootlite::RBuffer rb(bytes.data(), bytes.size());
  TGraph back;
  rootlite::MapTopObject(rb, &back);
  EXPECT_THROW(back.ReadStreamer(rb), rootlite::FormatError);
}

}  // namespace
