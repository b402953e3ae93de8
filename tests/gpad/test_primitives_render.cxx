// The primitives drawn by JSROOT: each element in the SVG (legend labels, texts, user
// colours, palettes), TH1::Draw options passed through, and a canvas saved as .root that
// JSROOT draws again and as .C that the prompt runs.
#include <gtest/gtest.h>

#include <string>

#include "RJsroot.h"
#include "TArrow.h"
#include "TBox.h"
#include "TCanvas.h"
#include "TColor.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TLatex.h"
#include "TLegend.h"
#include "TLine.h"
#include "TMarker.h"
#include "TPaveText.h"
#include "TStyle.h"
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

// A histogram with a legend, a pave of text, a LaTeX label, a line, an arrow, a box and a
// marker, in a user colour.
struct Figure {
  Figure() : c("fig", "fig", 700, 500), h("h", "Energy;E [GeV];events", 20, 0, 10) {
    h.SetDirectory(nullptr);
    for (int i = 0; i < 200; ++i) h.Fill((i * 37 % 100) / 10.0);
    h.SetLineColor(TColor::GetColor("#1f77b4"));
    h.Draw("hist");
    leg = new TLegend(0.6, 0.7, 0.88, 0.88, "Run 42");
    leg->AddEntry(&h, "beam data", "l");
    leg->SetBit(TObject::kCanDelete);
    leg->Draw();
    TLatex lat;
    lat.SetNDC();
    lat.SetTextSize(0.04f);
    lat.DrawLatex(0.15, 0.85, "#chi^{2}/ndf = 1.02");
    (new TLine(2, 0, 2, 10))->Draw();
    (new TArrow(4, 8, 6, 4, 0.03f, "|>"))->Draw();
    auto* box = new TBox(7, 1, 8, 3);
    box->SetFillColor(kGreen);
    box->Draw();
    (new TMarker(5, 5, 20))->Draw();
    auto* pt = new TPaveText(0.15, 0.5, 0.4, 0.65, "NDC");
    pt->AddText("first line");
    pt->AddText("second line");
    pt->Draw();
    for (TObject* o : *c.GetListOfPrimitives())
      if (o != &h) o->SetBit(TObject::kCanDelete);
  }
  TCanvas c;
  TH1F h;
  TLegend* leg;
};

void ExpectFigure(const std::string& svg) {
  ASSERT_NE(svg.find("<svg"), std::string::npos);
  for (const char* text : {">Run 42<", ">beam data<", ">first line<", ">second line<", ">/ndf = 1.02<", ">Energy<"})
    EXPECT_EQ(Count(svg, text), 1u) << text;
  EXPECT_NE(svg.find("χ"), std::string::npos);  // #chi
  EXPECT_GE(Count(svg, "rgb(31, 119, 180)"), 2u);  // the user colour: histogram and legend line
  EXPECT_GE(Count(svg, "rgb(0, 255, 0)"), 1u);     // the box (kGreen)
}

TEST(PrimitivesRender, EveryElementInTheDrawing) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("prim_render");
  Figure fig;
  fig.c.SaveAs((dir / "fig.svg").c_str());
  ExpectFigure(testing_rl::ReadFile(dir / "fig.svg"));
  fig.c.SaveAs((dir / "fig.png").c_str());
  fig.c.SaveAs((dir / "fig.pdf").c_str());
  EXPECT_EQ(testing_rl::ReadFile(dir / "fig.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(testing_rl::ReadFile(dir / "fig.pdf").substr(0, 5), "%PDF-");
}

// JSROOT reads the .root canvas and draws it as the pad was drawn.
TEST(PrimitivesRender, RootFileDrawnByJsroot) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("prim_rootfile");
  Figure fig;
  fig.c.SaveAs((dir / "fig.root").c_str());
  const std::string script = dir / "draw.mjs";
  testing_rl::WriteFile(script,
                        "import fs from 'node:fs';\n"
                        "const [,, jsroot, file, key, out] = process.argv;\n"
                        "const { openFile, makeSVG } = await import(jsroot + '/modules/main.mjs');\n"
                        "console.log = () => {};\n"
                        "const obj = await (await openFile(file)).readObject(key);\n"
                        "if (obj._typename !== 'TCanvas') throw new Error('not a canvas: ' + obj._typename);\n"
                        "fs.writeFileSync(out, await makeSVG({ object: obj, option: '', width: obj.fCw, height: obj.fCh }));\n");
  std::string out, err;
  int rc = testing_rl::RunCommand("timeout 120 '" + rootlite::RJsroot::Node() + "' '" + script + "' '" +
                                      rootlite::RJsroot::JsrootDir() + "' '" + (dir / "fig.root") + "' fig '" +
                                      (dir / "again.svg") + "'",
                                  &out, &err);
  ASSERT_EQ(rc, 0) << out << err;
  ExpectFigure(testing_rl::ReadFile(dir / "again.svg"));
}

// The .C macro runs at our own prompt and draws the same figure.
TEST(PrimitivesRender, MacroRunsAtThePrompt) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("prim_macro");
  Figure fig;
  fig.c.SaveAs((dir / "fig.C").c_str());
  testing_rl::WriteFile(dir / "save.C", "void save() { gPad->GetCanvas()->SaveAs(\"" + (dir / "again.svg") + "\"); }\n");
  std::string out, err;
  int rc = testing_rl::RunCommand("cd '" + dir.path() + "' && timeout 120 '" + std::string(ROOTLITE_PROMPT_BIN) +
                                      "' -b -q fig.C save.C",
                                  &out, &err);
  ASSERT_EQ(rc, 0) << out << err;
  EXPECT_EQ(err.find("Error"), std::string::npos) << err;
  ExpectFigure(testing_rl::ReadFile(dir / "again.svg"));
}

// TH1::Draw options reach JSROOT: each drawing shows what its option asks for.
TEST(PrimitivesRender, DrawOptionsPassedThrough) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("prim_options");
  TH1F h("h", "one", 5, 0, 5), g("g", "two", 5, 0, 5);
  TH2F m("m", "map", 4, 0, 4, 4, 0, 4);
  for (TH1* x : {static_cast<TH1*>(&h), static_cast<TH1*>(&g), static_cast<TH1*>(&m)}) x->SetDirectory(nullptr);
  for (int i = 0; i < 5; ++i) h.SetBinContent(i + 1, 10 + 7 * i), g.SetBinContent(i + 1, 40 - 5 * i);
  g.SetLineColor(kRed);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) m.SetBinContent(i, j, i * 10 + j);
  auto draw = [&](TH1& x, const char* option, const char* file, TH1* over = nullptr) {
    TCanvas c("o", "o", 400, 300);
    x.Draw(option);
    if (over) over->Draw("hist same");
    c.SaveAs((dir / file).c_str());
    return testing_rl::ReadFile(dir / file);
  };
  const std::string hist = draw(h, "hist", "hist.svg");
  const std::string text = draw(h, "hist text", "text.svg");
  EXPECT_EQ(Count(hist, ">17<"), 0u);
  EXPECT_EQ(Count(text, ">17<"), 1u);  // the second bin's content
  const std::string errors = draw(h, "e", "e.svg");
  EXPECT_NE(errors, hist);
  const std::string same = draw(h, "hist", "same.svg", &g);
  EXPECT_EQ(Count(hist, "rgb(255, 0, 0)") + Count(hist, "\"red\""), 0u);
  EXPECT_GE(Count(same, "rgb(255, 0, 0)") + Count(same, "\"red\""), 1u);  // both histograms
  const std::string plain = draw(m, "", "plain2.svg");
  const std::string colz = draw(m, "colz", "colz.svg");
  EXPECT_GT(Count(colz, "<path"), Count(plain, "<path") + 16);  // 16 cells and the palette
  const std::string lego = draw(m, "lego", "lego.svg");
  EXPECT_GT(Count(lego, "<path"), 100u);
  const std::string text2 = draw(m, "text", "text2.svg");
  EXPECT_EQ(Count(text2, ">23<"), 1u);
}

// A user palette (CreateGradientColorTable) colours COLZ.
TEST(PrimitivesRender, UserPalette) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("prim_palette");
  TH2F m("m", "map", 4, 0, 4, 4, 0, 4);
  m.SetDirectory(nullptr);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) m.SetBinContent(i, j, i * 4 + j);
  Double_t stops[] = {0, 1}, red[] = {0, 1}, green[] = {0, 0}, blue[] = {1, 0};
  TColor::CreateGradientColorTable(2, stops, red, green, blue, 3);
  TCanvas c("p", "p", 400, 300);
  m.Draw("colz");
  c.SaveAs((dir / "pal.svg").c_str());
  gStyle->SetPalette(57);
  const std::string svg = testing_rl::ReadFile(dir / "pal.svg");
  EXPECT_GE(Count(svg, "rgb(0, 0, 255)") + Count(svg, "\"blue\""), 1u);
  EXPECT_GE(Count(svg, "rgb(128, 0, 128)"), 1u);
  EXPECT_GE(Count(svg, "rgb(255, 0, 0)") + Count(svg, "\"red\""), 1u);
}

}  // namespace
