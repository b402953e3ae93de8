// TVirtualPad::GetPrimitive and GetPad over divided canvases.
#include <gtest/gtest.h>

#include "TCanvas.h"
#include "TH1F.h"
#include "Testing.h"

TEST(PadLookup, PrimitivesAndSubpadsByNameAndNumber) {
  TH1::AddDirectory(kFALSE);
  TCanvas c("look", "look", 600, 400);
  c.Divide(2, 1);
  TH1F a("ha", "a", 10, 0, 1), b("hb", "b", 10, 0, 1);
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
  EXPECT_EQ(c.GetPad(1)->GetPrimitive("ha"), &a);
  EXPECT_EQ(c.GetPad(1)->GetPrimitive("hb"), nullptr);
  EXPECT_EQ(c.GetPad(0), &c);
  EXPECT_EQ(c.GetPad(3), nullptr);
  c.cd(2)->Divide(1, 2);
  EXPECT_NE(c.GetPad(2)->GetPad(1), nullptr);
  TH1::AddDirectory(kTRUE);
}
