// The analysis macro of issue 25 (analysis_macro.C: histograms filled from gRandom, a fit of
// "gaus(0)+pol1(3)", a TGraphErrors with a legend, 20 PNGs) run unchanged at the prompt and
// compiled: the pictures are valid and show the legend, both runs give the same fit, and
// the fit is iminuit's on the same bins.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "RJsroot.h"
#include "TCanvas.h"
#include "TF1.h"
#include "TFile.h"
#include "TGraphErrors.h"
#include "TH1F.h"
#include "TROOT.h"
#include "Testing.h"

#include "analysis_macro.C"

using json = nlohmann::json;

namespace {

bool HaveRenderer() { return !rootlite::RJsroot::Node().empty() && !rootlite::RJsroot::Dir().empty(); }

uint32_t BigEndian32(const std::string& s, size_t at) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

void ExpectPictures(const testing_rl::ScratchDir& dir) {
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "plot_%02d.png", i);
    SCOPED_TRACE(name);
    const std::string png = testing_rl::ReadFile(dir / name);
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(BigEndian32(png, 16), 800u);
    EXPECT_EQ(BigEndian32(png, 20), 600u);
  }
}

struct FitOutcome {
  std::vector<double> params, errors, x, y, ey;
  double chi2 = 0;
  int ndf = 0, runs = 0;
};

FitOutcome ReadOutcome(const std::string& path) {
  FitOutcome o;
  TFile f(path.c_str());
  EXPECT_TRUE(f.IsOpen());
  auto* mass = f.Get<TH1F>("mass");
  auto* runs = f.Get<TGraphErrors>("runs");
  if (!mass || !runs) {
    ADD_FAILURE() << "mass or runs missing in " << path;
    return o;
  }
  TF1* model = mass->GetFunction("model");
  if (!model) {
    ADD_FAILURE() << "the fitted function is missing";
    return o;
  }
  for (int i = 0; i < model->GetNpar(); ++i) {
    o.params.push_back(model->GetParameter(i));
    o.errors.push_back(model->GetParError(i));
  }
  o.chi2 = model->GetChisquare();
  o.ndf = model->GetNDF();
  for (int i = 1; i <= mass->GetNbinsX(); ++i)
    if (mass->GetBinError(i) > 0) {
      o.x.push_back(mass->GetBinCenter(i));
      o.y.push_back(mass->GetBinContent(i));
      o.ey.push_back(mass->GetBinError(i));
    }
  o.runs = runs->GetN();
  return o;
}

TEST(AnalysisMacro, RunsAtThePromptAndCompiledWithMinuitsFit) {
  if (!HaveRenderer()) GTEST_SKIP() << "node or jsroot (npm) not found: drawing not tested";
  testing_rl::ScratchDir prompt("macro_prompt"), compiled("macro_compiled");
  std::filesystem::copy_file(ANALYSIS_MACRO, prompt / "analysis_macro.C");
  // the canvas as SVG after the macro, for its legend
  testing_rl::WriteFile(prompt / "last.C",
                        "void last() { ((TCanvas*)gROOT->GetListOfCanvases()->FindObject(\"c\"))->SaveAs(\"last.svg\"); }\n");
  std::string out, err;
  int rc = testing_rl::RunCommand("cd '" + prompt.path() + "' && timeout 300 '" + std::string(ROOTLITE_PROMPT_BIN) +
                                      "' -b -q analysis_macro.C last.C",
                                  &out, &err);
  ASSERT_EQ(rc, 0) << out << err;
  EXPECT_EQ(err.find("Error"), std::string::npos) << err;
  ExpectPictures(prompt);
  const std::string svg = testing_rl::ReadFile(prompt / "last.svg");
  for (const char* text : {">8 runs<", ">peak position<", ">Peak position per run<"})
    EXPECT_NE(svg.find(text), std::string::npos) << text;

  // the same macro compiled into this test
  {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(compiled.path().c_str()), 0);
    analysis_macro();
    ASSERT_EQ(chdir(cwd), 0);
  }
  ExpectPictures(compiled);
  const FitOutcome a = ReadOutcome(prompt / "analysis.root"), b = ReadOutcome(compiled / "analysis.root");
  ASSERT_EQ(a.params.size(), 5u);
  EXPECT_EQ(a.params, b.params);  // the same numbers from gRandom, the same fit
  EXPECT_EQ(a.errors, b.errors);
  EXPECT_EQ(a.runs, 8);

  const char* kPython = "/usr/bin/python3";
  const std::string script = MINUIT_REFERENCE;
  if (testing_rl::RunCommand(std::string(kPython) + " " + script + " --check", &out, &err) != 0)
    GTEST_SKIP() << kPython << " cannot import iminuit: " << out << err;
  json points = json::array();
  for (size_t i = 0; i < a.x.size(); ++i) points.push_back({a.x[i], a.y[i], a.ey[i]});
  json input = {{"name", "mass"}, {"model", "gaus(0)+pol1(3)"}, {"points", points}, {"init", {200, 3, 0.5, 100, 0}}};
  testing_rl::WriteFile(prompt / "case.json", input.dump());
  ASSERT_EQ(testing_rl::RunCommand(std::string(kPython) + " " + script + " " + prompt / "case.json", &out, &err), 0)
      << err;
  json ref = json::parse(out);
  const json& r = ref.is_array() ? ref[0] : ref;
  ASSERT_TRUE(r.at("valid").get<bool>());
  const auto p = r.at("params").get<std::vector<double>>();
  const auto e = r.at("errors").get<std::vector<double>>();
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_NEAR(a.params[i], p[i], 1e-4 * std::fabs(p[i]) + 1e-6 * e[i]) << "parameter " << i;
    EXPECT_NEAR(a.errors[i], e[i], 1e-3 * e[i]) << "error " << i;
  }
  EXPECT_NEAR(a.chi2, r.at("fval").get<double>(), 1e-6 * r.at("fval").get<double>());
  EXPECT_EQ(a.ndf, static_cast<int>(a.x.size()) - 5);
}

}  // namespace
