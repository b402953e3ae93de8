// TVirtualPad::GetPrimitive and GetPad over divided canvases; copies drawn into a pad
// (DrawCopy, DrawNormalized) belong to it.
#include <gtest/gtest.h>

#include "TCanvas.h"
#include "TH1F.h"
#include "TStyle.h"
#include "Testing.h"

TEST(PadLookup, PrimitivesAndSubpadsByNameAndNumber) {
  // This switch is shared by the whole process, so the last line of the test turns it back on for
  // the tests that follow.
  TH1::AddDirectory(kFALSE);
  TCanvas c("look", "look", 600, 400);
  c.Divide(2, 1);
  TH1F a("ha", "a", 10, 0, 1), b("hb", "b", 10, 0, 1);
  // After cd(1) the subpad is current and Draw adds to its list, not to the canvas's own. The
  // canvas holds just its two subpads, so finding "ha" from c means searching down into them.
  c.cd(1);
  a.Draw();
  c.cd(2);
  b.Draw();
  EXPECT_EQ(c.GetPrimitive("ha"), &a);  // found in a subpad
  EXPECT_EQ(c.GetPrimitive("hb"), &b);
  EXPECT_EQ(c.GetPrimitive("look_2"), c.GetPad(2));
  EXPECT_EQ(c.GetPrimitive("nothing"), nullptr);
  EXPECT_EQ(c.GetPrimitive(nullptr), nullptr);
  ASSERT_NE(c.GetPad(1), nullptr);
  // The search goes downwards only: pad 1 finds its own histogram but not the one in its sibling.
  EXPECT_EQ(c.GetPad(1)->GetPrimitive("ha"), &a);
  EXPECT_EQ(c.GetPad(1)->GetPrimitive("hb"), nullptr);
  EXPECT_EQ(c.GetPad(0), &c);
  EXPECT_EQ(c.GetPad(3), nullptr);
  c.cd(2)->Divide(1, 2);
  EXPECT_NE(c.GetPad(2)->GetPad(1), nullptr);
  TH1::AddDirectory(kTRUE);
}

TEST(PadLookup, DrawCopyAndDrawNormalizedBelongToThePad) {
  TH1::AddDirectory(kFALSE);
  TH1F a("ha", "a", 20, 0, 10), b("hb", "b", 20, 0, 10);
  for (int i = 0; i < 500; ++i) {
    a.Fill(i % 10);
    if (i < 300) b.Fill(i % 7);
  }
  // The members are references, so p.a.Reset() further down empties a itself.
  struct P { TH1F& a; TH1F& b; } p{a, b};
  TCanvas c("cdraw", "", 400, 300);
  TH1* copy = p.a.DrawCopy("hist");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName(), "ha_copy");
  EXPECT_EQ(copy->GetDirectory(), nullptr);
  EXPECT_EQ(c.GetPrimitive("ha_copy"), copy);
  // "same" keeps the first copy in the pad, hence the two primitives below. The 300 entries of b
  // all lie within the axis range, so each is scaled by 10/300.
  TH1* norm = p.b.DrawNormalized("same", 10);
  ASSERT_NE(norm, nullptr);
  EXPECT_NEAR(norm->Integral(), 10, 1e-5);  // float bins
  EXPECT_EQ(c.GetListOfPrimitives()->GetSize(), 2);
  p.a.Reset();  // the copy is independent of the original
  EXPECT_EQ(copy->GetEntries(), 500);
  // The pad owns both copies, so the test must not delete them, and copy and norm must not be used
  // after this line.
  c.Clear();  // deletes the copies (ASan checks that nothing leaks or is freed twice)
  EXPECT_EQ(c.GetListOfPrimitives()->GetSize(), 0);
  TH1::AddDirectory(kTRUE);
}

// gStyle's options as ROOT encodes them, and ROOT's colour and style names.
TEST(PadLookup, StyleOptionsAndColourNames) {
  // A local style is changed here, so gStyle still has its default 1111 when it is checked below.
  TStyle s;
  s.SetOptStat("nemr");
  EXPECT_EQ(s.GetOptStat(), 1111);
  // Each letter sets one decimal digit, and a capital M or R sets 2 instead of 1: n 1, e 10, M
  // 200, R 2000, u 10000 and o 100000 add up to 112211.
  s.SetOptStat("neMRou");
  EXPECT_EQ(s.GetOptStat(), 112211);
  s.SetOptStat(0);
  EXPECT_EQ(s.GetOptStat(), 0);
  // A plain 1 is shorthand and is stored as 111, while 1111 is kept as given. SetPalette likewise
  // turns 1 into 55 but keeps 112.
  s.SetOptFit(1);
  EXPECT_EQ(s.GetOptFit(), 111);
  s.SetOptFit(1111);
  EXPECT_EQ(s.GetOptFit(), 1111);
  s.SetPalette(1);
  EXPECT_EQ(s.GetPalette(), 55);
  s.SetPalette(112);
  EXPECT_EQ(s.GetPalette(), 112);
  EXPECT_NE(s.ToJson().find("\"fOptStat\":0"), std::string::npos);
  ASSERT_NE(gStyle, nullptr);
  EXPECT_EQ(gStyle->GetOptStat(), 1111);
  EXPECT_EQ(kRed, 632);
  EXPECT_EQ(kBlue + 2, 602);
  EXPECT_EQ(kFullCircle, 20);
  EXPECT_EQ(kDashed, 2);
  TH1F h("hcol", "", 10, 0, 1);
  h.SetDirectory(nullptr);
  h.SetLineColor(kAzure - 3);
  h.SetMarkerStyle(kOpenSquare);
  h.SetLineStyle(kDotted);
  EXPECT_EQ(h.GetLineColor(), 857);
  EXPECT_EQ(h.GetMarkerStyle(), 25);
  EXPECT_EQ(h.GetLineStyle(), 3);
}
