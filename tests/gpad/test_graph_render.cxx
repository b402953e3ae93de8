// Graphs, multigraphs and efficiencies drawn through JSROOT: the axes, titles, points,
// error bars and fitted functions each picture must show.
#include <gtest/gtest.h>

#include <string>

#include "RJsroot.h"
#include "TCanvas.h"
#include "TEfficiency.h"
#include "TF1.h"
#include "TGraphErrors.h"
#include "TH1.h"
#include "TMultiGraph.h"
#include "Testing.h"

namespace {

#define SKIP_WITHOUT_RENDERER()                                                                         \
  do {                                                                                                   \
    if (rootlite::RJsroot::Node().empty()) GTEST_SKIP() << "node not found: drawing not tested";        \
    if (rootlite::RJsroot::Dir().empty()) GTEST_SKIP() << "jsroot not set up (npm): drawing not tested"; \
  } while (0)

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(GraphRender, GraphsMultigraphsAndEfficiencies) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("graph-render");
  TCanvas c("graphs", "graphs", 600, 400);
  const double x[] = {1, 2, 3, 4, 5}, y[] = {2, 4.1, 5.9, 8.2, 9.7}, ex[] = {0.1, 0.1, 0.2, 0.1, 0.1},
               ey[] = {0.3, 0.2, 0.3, 0.4, 0.3};

  // "AP": axes with the graph's axis titles, one error bar per point, the fit in red
  auto* ge = new TGraphErrors(5, x, y, ex, ey);
  ge->SetTitle("measured;distance [mm];signal [ADC]");
  ge->SetMarkerStyle(20);
  ge->Fit("pol1", "Q");
  ge->Draw("AP");
  c.SaveAs((dir / "errors.svg").c_str());
  std::string svg = testing_rl::ReadFile(dir / "errors.svg");
  EXPECT_NE(svg.find(">distance [mm]<"), std::string::npos) << svg.substr(0, 3000);
  EXPECT_NE(svg.find(">signal [ADC]<"), std::string::npos);
  EXPECT_NE(svg.find(">measured<"), std::string::npos);
  EXPECT_EQ(Count(svg, "m0,3v-6M0,0H"), 5u);  // the error bars with their end marks
  EXPECT_EQ(Count(svg, "stroke: red"), 1u);   // the fitted line

  // "A" of a multigraph: both graphs (a red line, blue markers), the multigraph's titles
  auto* mg = new TMultiGraph("mg", "two graphs;mx;my");
  auto* g1 = new TGraph(5, x, y);
  g1->SetLineColor(kRed);
  auto* g2 = new TGraph(5, y, x);
  g2->SetMarkerColor(kBlue);
  g2->SetMarkerStyle(21);
  mg->Add(g1, "L");
  mg->Add(g2, "P");
  mg->Draw("A");
  c.SaveAs((dir / "multi.svg").c_str());
  svg = testing_rl::ReadFile(dir / "multi.svg");
  EXPECT_NE(svg.find(">mx<"), std::string::npos) << svg.substr(0, 3000);
  EXPECT_NE(svg.find(">two graphs<"), std::string::npos);
  EXPECT_NE(svg.find("stroke: rgb(255, 0, 0)"), std::string::npos);
  EXPECT_NE(svg.find("rgb(0, 0, 255)"), std::string::npos);

  // over a histogram, without "A": both stay in the pad
  TH1::AddDirectory(kFALSE);
  TH1F h("frame", "frame;hx;hy", 10, 0, 6);
  TH1::AddDirectory(kTRUE);
  h.SetMaximum(12);
  h.Draw();
  auto* g3 = new TGraph(5, x, y);
  g3->SetMarkerStyle(29);
  g3->Draw("P");
  ASSERT_EQ(c.GetListOfPrimitives()->GetSize(), 2);
  c.SaveAs((dir / "over.svg").c_str());
  svg = testing_rl::ReadFile(dir / "over.svg");
  EXPECT_NE(svg.find(">hx<"), std::string::npos);
  EXPECT_GE(Count(svg, "<path"), 4u);

  // an efficiency ("AP" by default): its title and axis titles, a point per filled bin
  auto* eff = new TEfficiency("eff", "efficiency;x [mm];efficiency", 5, 0, 5);
  eff->SetDirectory(nullptr);
  for (int i = 0; i < 60; ++i) eff->Fill(i % 3 != 0, (i * 7) % 4 + 0.5);  // bins 1..4
  eff->Draw();
  c.SaveAs((dir / "eff.svg").c_str());
  svg = testing_rl::ReadFile(dir / "eff.svg");
  EXPECT_NE(svg.find(">x [mm]<"), std::string::npos) << svg.substr(0, 3000);
  EXPECT_NE(svg.find(">efficiency<"), std::string::npos);
  EXPECT_EQ(Count(svg, "m0,3v-6M0,0H"), 4u);

  // "A*": stars, to PNG and PDF
  g1->Draw("A*");
  EXPECT_EQ(g1->GetMarkerStyle(), 3);
  c.SaveAs((dir / "stars.png").c_str());
  c.SaveAs((dir / "stars.pdf").c_str());
  EXPECT_EQ(testing_rl::ReadFile(dir / "stars.png").substr(0, 4), "\x89PNG");
  EXPECT_EQ(testing_rl::ReadFile(dir / "stars.pdf").substr(0, 5), "%PDF-");

  c.Clear();
  delete ge;
  delete mg;  // with g1 and g2
  delete g3;
  delete eff;
}

}  // namespace
