// Fit bookkeeping a macro relies on: unknown functions refused without touching the
// histogram, free-parameter counts and the fit probability.
#include <gtest/gtest.h>

#include <cmath>

#include "TF1.h"
#include "TH1F.h"
#include "TMath.h"
#include "TRandom3.h"
#include "Testing.h"

TEST(FitToolkit, UnknownFunctionIsAnErrorAndLeavesTheHistogram) {
  TH1::AddDirectory(kFALSE);
  TH1F h("hexpo", "", 40, -4, 4);
  TRandom3 r(11);
  for (int i = 0; i < 2000; ++i) h.Fill(r.Gaus(0.3, 1.1));
  ASSERT_EQ(int(h.Fit("gaus", "Q")), 0);
  double mean = h.GetFunction("gaus")->GetParameter(1);
  double content = h.GetBinContent(20), entries = h.GetEntries();
  {
    testing_rl::CaptureDiagnostics diag;
    TFitResultPtr res = h.Fit("no_such_function_xyz");
    EXPECT_EQ(int(res), -1);
    ASSERT_EQ(diag.messages().size(), 1u) << diag.joined();
    EXPECT_NE(diag.messages()[0].find("Unknown function: no_such_function_xyz"), std::string::npos);
  }
  ASSERT_NE(h.GetFunction("gaus"), nullptr);
  EXPECT_EQ(h.GetFunction("gaus")->GetParameter(1), mean);
  EXPECT_EQ(h.GetBinContent(20), content);
  EXPECT_EQ(h.GetEntries(), entries);
  EXPECT_EQ(h.GetListOfFunctions()->GetSize(), 1);
  TH1::AddDirectory(kTRUE);
}

TEST(FitToolkit, FreeParametersAndProbability) {
  TH1::AddDirectory(kFALSE);
  TF1 f("gfree", "gaus", -4, 4);
  EXPECT_EQ(f.GetNumberFreeParameters(), 3);
  f.FixParameter(1, 0.0);  // fixed at zero: limits (1, 0)
  EXPECT_EQ(f.GetNumberFreeParameters(), 2);
  f.FixParameter(2, 1.2);
  EXPECT_EQ(f.GetNumberFreeParameters(), 1);
  f.ReleaseParameter(1);
  f.SetParLimits(0, 0, 1000);  // a range is not a fix
  EXPECT_EQ(f.GetNumberFreeParameters(), 2);

  TH1F h("hprob", "", 40, -4, 4);
  TRandom3 r(5);
  for (int i = 0; i < 5000; ++i) h.Fill(r.Gaus());
  TFitResultPtr res = h.Fit("gaus", "QS");
  ASSERT_EQ(int(res), 0);
  EXPECT_DOUBLE_EQ(res->Prob(), TMath::Prob(res->Chi2(), res->Ndf()));
  EXPECT_GT(res->Prob(), 0.0);
  EXPECT_LT(res->Prob(), 1.0);
  TH1::AddDirectory(kTRUE);
}
