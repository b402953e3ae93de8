// Drawing at the prompt: the ROOT idiom h.Draw() with the default canvas, and a divided
// canvas, saved from typed code.
#include <gtest/gtest.h>

#include "RJsroot.h"
#include "Testing.h"

namespace {

TEST(CanvasPrompt, DrawAndSaveAsFromTypedCode) {
  if (rootlite::RJsroot::Node().empty() || rootlite::RJsroot::Dir().empty())
    GTEST_SKIP() << "node or jsroot (npm) not found: drawing not tested";
  testing_rl::ScratchDir dir("prompt");
  const std::string input = dir / "input.C";
  testing_rl::WriteFile(input,
                        "TH1F h(\"h\", \"typed;x;entries\", 20, -3, 3);\n"
                        "for (int i = 0; i < 1000; ++i) h.Fill(std::sin(i * 0.37) * 2);\n"
                        "h.Draw(\"hist\");\n"
                        "gPad->SaveAs(\"" + (dir / "default.png") + "\");\n"
                        "TCanvas c(\"grid\", \"grid\", 600, 300);\n"
                        "c.Divide(2, 1);\n"
                        "c.cd(1); h.Draw(\"e\");\n"
                        "c.cd(2); h.Draw();\n"
                        "c.SaveAs(\"" + (dir / "grid.svg") + "\");\n"
                        ".q\n");
  std::string out, err;
  int rc = testing_rl::RunCommand("timeout 120 '" + std::string(ROOTLITE_PROMPT_BIN) + "' < '" + input + "'", &out, &err);
  EXPECT_EQ(rc, 0) << out << err;
  EXPECT_NE(err.find("created default TCanvas with name c1"), std::string::npos) << err;
  EXPECT_EQ(testing_rl::ReadFile(dir / "default.png").substr(0, 4), "\x89PNG");
  const std::string svg = testing_rl::ReadFile(dir / "grid.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos) << out << err;
  size_t titles = 0;
  for (size_t at = svg.find(">typed<"); at != std::string::npos; at = svg.find(">typed<", at + 1)) ++titles;
  EXPECT_EQ(titles, 2u);  // drawn in both pads
}

// Graphs and efficiencies are known at the prompt without an #include, as in ROOT.
TEST(CanvasPrompt, GraphsAndEfficienciesFromTypedCode) {
  testing_rl::ScratchDir dir("prompt-graphs");
  const std::string input = dir / "input.C";
  testing_rl::WriteFile(input,
                        "double gx[] = {0, 1, 2, 3}, gy[] = {1, 3, 5, 7.5}, gey[] = {0.5, 0.5, 0.5, 0.5};\n"
                        "TGraphErrors g(4, gx, gy, nullptr, gey);\n"
                        "g.Fit(\"pol1\", \"Q\");\n"
                        "printf(\"slope %.4f n %d eval %.3f\\n\", g.GetFunction(\"pol1\")->GetParameter(1), g.GetN(), g.Eval(1.5));\n"
                        "TEfficiency e(\"e\", \"e\", 2, 0, 2);\n"
                        "for (int i = 0; i < 10; ++i) e.Fill(i < 4, 0.5);\n"
                        "printf(\"eff %.2f low %.4f\\n\", e.GetEfficiency(1), e.GetEfficiencyErrorLow(1));\n"
                        "TMultiGraph mg; mg.Add(new TGraph(g)); printf(\"graphs %d\\n\", mg.GetListOfGraphs()->GetSize());\n"
                        ".q\n");
  std::string out, err;
  int rc = testing_rl::RunCommand("timeout 120 '" + std::string(ROOTLITE_PROMPT_BIN) + "' -b < '" + input + "'", &out, &err);
  EXPECT_EQ(rc, 0) << out << err;
  EXPECT_NE(out.find("slope 2.1500 n 4 eval 4.000"), std::string::npos) << out << err;  // numpy.polyfit: 2.15
  // 4 of 10: 0.4, 0.4 minus Clopper-Pearson's lower bound scipy.stats.beta.ppf(0.158655, 4, 7): 0.1800
  EXPECT_NE(out.find("eff 0.40 low 0.1800"), std::string::npos) << out << err;
  EXPECT_NE(out.find("graphs 1"), std::string::npos) << out << err;
}

}  // namespace
