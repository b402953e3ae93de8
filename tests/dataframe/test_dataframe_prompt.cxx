// RDataFrame at the prompt and in a macro: the templates instantiated by the interpreter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "TFile.h"
#include "TTree.h"
#include "Testing.h"

namespace {

// x = 3 sin(1.3 k), i = k % 7 - 3, k < 1000: the expected values are computed here from the same formulas.
void Write(const std::string& path) {
  TFile f(path.c_str(), "recreate");
  // Owned by f, as the current directory, and deleted with it.
  auto* t = new TTree("T", "prompt");
  double x;
  int i;
  t->Branch("x", &x, "x/D");
  t->Branch("i", &i, "i/I");
  for (int k = 0; k < 1000; ++k) {
    x = 3 * std::sin(k * 1.3);
    i = k % 7 - 3;
    t->Fill();
  }
  t->Write();
}

// Feeds a script to the prompt as a separate process and checks its output against values computed
// here. The script and the macro open t.root by its bare name, so the command first changes to the
// scratch directory.
TEST(DataFramePrompt, StringsCallablesAndMacros) {
  testing_rl::ScratchDir dir("dataframe_prompt");
  Write(dir / "t.root");
  testing_rl::WriteFile(dir / "rdf.C",
                        "double rdf(int cut) {\n"
                        "  ROOT::RDataFrame df(\"T\", \"t.root\");\n"
                        "  return *df.Filter([cut](int i) { return i > cut; }, {\"i\"}).Sum<double>(\"x\");\n"
                        "}\n");
  testing_rl::WriteFile(dir / "script.txt",
                        "ROOT::RDataFrame df(\"T\", \"t.root\");\n"
                        "auto h = df.Filter(\"x > 0\").Histo1D({\"h\", \"x\", 10, 0, 3}, \"x\");\n"
                        "auto n = df.Define(\"xi\", [](double x, int i) { return x * i; }, {\"x\", \"i\"})"
                        ".Filter([](double v) { return v > 0; }, {\"xi\"}).Count();\n"
                        "printf(\"%.0f %llu\\n\", h->GetEntries(), (unsigned long long)*n);\n"
                        "df.Filter(\"x > 0\", \"positive\").Report()->Print();\n"
                        ".x rdf.C(0)\n");
  std::string out, err;
  // HOME points at the scratch directory to keep the user's own startup files out. The -l option
  // suppresses the banner, which matters because the output is compared from its first character.
  const int status = testing_rl::RunCommand("cd '" + dir.path() + "' && HOME='" + dir.path() + "' '" ROOTLITE_PROMPT
                                            "' -l -b < script.txt",
                                            &out, &err);
  EXPECT_EQ(status, 0) << err;
  int positive = 0, xiPositive = 0;
  double sumCut = 0;
  for (int k = 0; k < 1000; ++k) {
    const double x = 3 * std::sin(k * 1.3);
    const int i = k % 7 - 3;
    positive += x > 0;
    // True when x and i have the same sign; entries with i = 0 never count.
    xiPositive += x * i > 0;
    if (i > 0) sumCut += x;
  }
  char want[512];
  std::snprintf(want, sizeof want,
                "%d %d\n"
                "positive  : pass=%-10d all=%-10d -- eff=%3.2f %% cumulative eff=%3.2f %%\n",
                positive, xiPositive, positive, 1000, 100.f * (positive / 1000.f), 100.f * positive / 1000.f);
  // Only the beginning is compared, since the macro's value follows it.
  EXPECT_EQ(out.substr(0, std::string(want).size()), want) << err;
  // the macro's value, as the prompt prints it
  const size_t at = out.find("(double) ");
  ASSERT_NE(at, std::string::npos) << out << err;
  // The marker is 9 characters long, so the number starts at at + 9. The prompt prints a limited
  // number of digits, hence the relative tolerance of 1e-4.
  EXPECT_NEAR(std::stod(out.substr(at + 9)), sumCut, 1e-4 * std::abs(sumCut)) << out;
}

}  // namespace
