// Pads and canvases without drawing: Divide/cd, gPad, Draw's clearing and "same",
// the default canvas, and objects deleted while drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "TCanvas.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TROOT.h"
#include "Testing.h"

namespace {

struct NoDirectory {
  NoDirectory() { TH1::AddDirectory(kFALSE); }
  ~NoDirectory() { TH1::AddDirectory(kTRUE); }
};

TEST(Canvas, DivideAndCdFollowRoot) {
  TCanvas c("grid", "grid", 800, 600);
  EXPECT_EQ(gPad, &c);
  c.Divide(3, 2);
  ASSERT_EQ(c.GetListOfPrimitives()->GetSize(), 6);
  // numbered 1..6 row by row from the top left, named <canvas>_<n>
  auto* p1 = dynamic_cast<TPad*>(c.GetListOfPrimitives()->At(0));
  auto* p6 = dynamic_cast<TPad*>(c.GetListOfPrimitives()->At(5));
  ASSERT_TRUE(p1 && p6);
  EXPECT_STREQ(p1->GetName(), "grid_1");
  EXPECT_EQ(p6->GetNumber(), 6);
  EXPECT_LT(p1->GetXlowNDC(), p6->GetXlowNDC());
  EXPECT_GT(p1->GetYlowNDC(), p6->GetYlowNDC());
  EXPECT_NEAR(p1->GetAbsWNDC(), 1.0 / 3 - 0.02, 1e-6);
  EXPECT_EQ(p1->GetCanvas(), &c);

  EXPECT_EQ(c.cd(6), p6);
  EXPECT_EQ(gPad, p6);
  EXPECT_EQ(c.cd(7), nullptr);  // no such pad: gPad stays
  EXPECT_EQ(gPad, p6);
  EXPECT_EQ(c.cd(0), &c);

  // dividing again replaces the subpads; a current subpad that goes leaves gPad at the canvas
  c.cd(2);
  c.Divide(1, 2);
  EXPECT_EQ(c.GetListOfPrimitives()->GetSize(), 2);
  EXPECT_EQ(gPad, &c);
}

TEST(Canvas, DrawClearsUnlessSameAndForgetsDeletedObjects) {
  NoDirectory nodir;
  TCanvas c("c", "c");
  TH1F a("a", "a", 10, 0, 1), b("b", "b", 10, 0, 1);
  a.Draw("hist");
  b.Draw("e same");
  TList* prims = c.GetListOfPrimitives();
  ASSERT_EQ(prims->GetSize(), 2);
  EXPECT_STREQ(prims->GetOption(0), "hist");
  EXPECT_STREQ(prims->GetOption(1), "e same");
  b.Draw();  // without "same": the pad is cleared first
  ASSERT_EQ(prims->GetSize(), 1);
  EXPECT_EQ(prims->At(0), &b);
  {
    TH2F h2("h2", "h2", 4, 0, 1, 4, 0, 1);
    h2.Draw("colz same");
    EXPECT_EQ(prims->GetSize(), 2);
  }
  EXPECT_EQ(prims->GetSize(), 1);  // the deleted histogram left the pad

  c.Divide(2, 1);
  c.cd(2);
  auto* h = new TH1F("h", "h", 5, 0, 5);
  h->Draw();
  auto* pad2 = static_cast<TPad*>(c.GetListOfPrimitives()->At(1));
  EXPECT_EQ(pad2->GetListOfPrimitives()->GetSize(), 1);
  delete h;  // also found inside subpads
  EXPECT_EQ(pad2->GetListOfPrimitives()->GetSize(), 0);
}

TEST(Canvas, DrawWithoutCanvasMakesC1) {
  NoDirectory nodir;
  gPad = nullptr;
  TH1F h("h", "h", 10, 0, 1);
  testing_rl::CaptureDiagnostics diag;
  h.Draw("same");  // nothing to superimpose on: drawn alone
  ASSERT_NE(gPad, nullptr);
  EXPECT_STREQ(gPad->GetName(), "c1");
  EXPECT_EQ(gROOT->GetListOfCanvases()->FindObject("c1"), gPad);
  ASSERT_EQ(gPad->GetListOfPrimitives()->GetSize(), 1);
  EXPECT_STREQ(gPad->GetListOfPrimitives()->GetOption(0), "");
  EXPECT_NE(diag.joined().find("created default TCanvas with name c1"), std::string::npos) << diag.joined();

  TCanvas second;  // the next default name
  EXPECT_STREQ(second.GetName(), "c1_n2");
  EXPECT_EQ(gPad, &second);
  delete gROOT->GetListOfCanvases()->FindObject("c1");
  EXPECT_EQ(gROOT->GetListOfCanvases()->FindObject("c1"), nullptr);
  EXPECT_EQ(gPad, &second);  // deleting another canvas keeps the current pad
}

// As ROOT's HFit::StoreAndDrawFitFunction: a fit draws the histogram (a default canvas when
// there is no pad), unless "0" or "N", and never twice into one pad; the canvas is drawn.
TEST(Canvas, FitsDrawTheHistogramAsRootDoes) {
  NoDirectory nodir;
  gPad = nullptr;
  TH1F h("hfit", "h", 20, -3, 3);
  for (int i = 0; i < 20; ++i) h.SetBinContent(i + 1, 100 * std::exp(-0.5 * std::pow(-2.85 + 0.3 * i, 2)));
  testing_rl::CaptureDiagnostics diag;
  h.Fit("gaus", "Q0");
  EXPECT_EQ(gPad, nullptr) << "option 0 draws nothing";
  h.Fit("gaus", "QN");
  EXPECT_EQ(gPad, nullptr) << "option N draws nothing";
  h.Fit("gaus", "Q");
  ASSERT_NE(gPad, nullptr);
  auto* c = dynamic_cast<TCanvas*>(gPad->GetCanvas());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(gPad->GetListOfPrimitives()->GetSize(), 1);
  EXPECT_EQ(gPad->GetListOfPrimitives()->First(), &h);
  c->ResetDrawn();
  h.Fit("gaus", "Q", "E");  // already in the pad: not drawn again, the pad is modified
  EXPECT_EQ(gPad->GetListOfPrimitives()->GetSize(), 1);
  EXPECT_STREQ(gPad->GetListOfPrimitives()->GetOption(0), "");
  EXPECT_TRUE(c->IsDrawn());
  delete c;
}

TEST(Canvas, PadsOutsideACanvasAreRefused) {
  gPad = nullptr;
  testing_rl::CaptureDiagnostics diag;
  TPad orphan("p", "p", 0, 0, 1, 1);
  EXPECT_TRUE(orphan.IsZombie());
  TCanvas c("c", "c");
  TPad bad("q", "q", 0.5, 0, 0.2, 1);
  EXPECT_TRUE(bad.IsZombie());
  EXPECT_EQ(diag.messages().size(), 2u) << diag.joined();
  {
    TPad inner("in", "in", 0.1, 0.1, 0.5, 0.5);
    EXPECT_EQ(c.GetListOfPrimitives()->GetSize(), 1);
  }
  EXPECT_EQ(c.GetListOfPrimitives()->GetSize(), 0);  // a user's pad leaves its mother when deleted
}

}  // namespace
