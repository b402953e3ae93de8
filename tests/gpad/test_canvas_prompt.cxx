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

}  // namespace
