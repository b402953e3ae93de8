// TCanvas::SaveAs through the JSROOT renderer: valid SVG, PNG and PDF files that hold
// what was drawn, and the errors of a bad file type or a missing renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "RJsroot.h"
#include "TCanvas.h"
#include "TF1.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TH3F.h"
#include "TProfile.h"
#include "Testing.h"

namespace {

#define SKIP_WITHOUT_RENDERER()                                                                         \
  do {                                                                                                   \
    if (rootlite::RJsroot::Node().empty()) GTEST_SKIP() << "node not found: drawing not tested";        \
    if (rootlite::RJsroot::Dir().empty()) GTEST_SKIP() << "jsroot not set up (npm): drawing not tested"; \
  } while (0)

uint32_t BigEndian32(const std::string& s, size_t at) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// A canvas of two pads: a fitted Gaussian ("e") and a 2D histogram ("colz").
struct TwoPads {
  TwoPads() : c("fig", "fig", 600, 300), g("g", "Gaussian;x [mm];entries", 40, -4, 4), m("m", "map;x;y", 8, 0, 8, 8, 0, 8) {
    g.SetDirectory(nullptr);
    m.SetDirectory(nullptr);
    for (int i = 0; i < 4000; ++i) g.Fill(((i * 7919) % 1000) / 1000.0 * 6 - 3, 1.0 / (1 + ((i * 31) % 7)));
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) m.SetBinContent(i + 1, j + 1, i * j);
    g.Fit("gaus", "Q");
    c.Divide(2, 1);
    c.cd(1);
    g.Draw("e");
    c.cd(2);
    m.Draw("colz");
  }
  TCanvas c;
  TH1F g;
  TH2F m;
};

TEST(CanvasRender, SaveAsWritesValidFiles) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("saveas");
  TwoPads fig;
  struct Case {
    const char* name;
    std::string magic;
  } cases[] = {{"fig.svg", "<svg"}, {"fig.png", "\x89PNG\r\n\x1a\n"}, {"fig.pdf", "%PDF-"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing_rl::CaptureDiagnostics diag;
    fig.c.SaveAs((dir / k.name).c_str());
    EXPECT_NE(diag.joined().find("has been created"), std::string::npos) << diag.joined();
    std::string bytes = testing_rl::ReadFile(dir / k.name);
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, k.magic.size()), k.magic);
    std::string ext = k.name + 4;
    if (ext == "png") {  // IHDR: the canvas's size
      EXPECT_EQ(bytes.substr(12, 4), "IHDR");
      EXPECT_EQ(BigEndian32(bytes, 16), 600u);
      EXPECT_EQ(BigEndian32(bytes, 20), 300u);
    } else if (ext == "pdf") {
      EXPECT_NE(bytes.find("%%EOF", bytes.size() - 16), std::string::npos);
    } else {
      EXPECT_NE(bytes.find("</svg>"), std::string::npos);
      // both pads: the titles, the statistics box, an axis title
      for (const char* text : {"Gaussian", "map", "x [mm]", "Std Dev"})
        EXPECT_NE(bytes.find(text), std::string::npos) << text;
      // drawn, not just framed: the error bars and the fitted curve are long paths; the
      // 64 cells of the map and the palette are filled
      std::regex longPath("<path[^>]* d=\"[^\"]{200,}\"");
      EXPECT_GE(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), longPath), std::sregex_iterator()), 2);
      EXPECT_GE(Count(bytes, "fill=\"rgb("), 5u);
    }
  }
}

TEST(CanvasRender, SubpadAndDefaultCanvas) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("subpad");
  TwoPads fig;
  // one pad alone, at its share of the canvas
  fig.c.cd(1);
  gPad->SaveAs((dir / "left.png").c_str());
  std::string png = testing_rl::ReadFile(dir / "left.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(BigEndian32(png, 16), static_cast<uint32_t>(600 * (0.5 - 0.02) + 0.5));

  // the prompt's idiom: h.Draw() with no canvas, then c1->SaveAs
  gPad = nullptr;
  TH1F h("h", "drawn alone", 10, 0, 10);
  h.SetDirectory(nullptr);
  h.Fill(3);
  testing_rl::CaptureDiagnostics diag;
  h.Draw("hist");
  ASSERT_NE(gPad, nullptr);
  gPad->SaveAs((dir / "c1.svg").c_str());
  EXPECT_NE(testing_rl::ReadFile(dir / "c1.svg").find("drawn alone"), std::string::npos);
  delete gPad->GetCanvas();
}

TEST(CanvasRender, ErrorsAreReportedAndWriteNothing) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("errors");
  TwoPads fig;
  {
    testing_rl::CaptureDiagnostics diag;
    fig.c.SaveAs((dir / "fig.gif").c_str());
    ASSERT_EQ(diag.messages().size(), 1u) << diag.joined();
    EXPECT_NE(diag.joined().find("unknown file type .gif"), std::string::npos) << diag.joined();
  }
  {
    setenv("ROOTLITE_NODE", (dir / "no-node").c_str(), 1);
    testing_rl::CaptureDiagnostics diag;
    fig.c.SaveAs((dir / "fig.svg").c_str());
    unsetenv("ROOTLITE_NODE");
    ASSERT_EQ(diag.messages().size(), 1u) << diag.joined();
    EXPECT_NE(diag.joined().find("Node.js not found"), std::string::npos) << diag.joined();
  }
  {
    setenv("ROOTLITE_JS_DIR", dir.path().c_str(), 1);
    testing_rl::CaptureDiagnostics diag;
    fig.c.SaveAs((dir / "fig.svg").c_str());
    unsetenv("ROOTLITE_JS_DIR");
    ASSERT_EQ(diag.messages().size(), 1u) << diag.joined();
    EXPECT_NE(diag.joined().find("renderer"), std::string::npos) << diag.joined();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace

namespace {

// pdfinfo's page count of a file; -1 when it does not read it as a PDF.
int PdfPages(const std::string& file) {
  std::string out, err;
  if (testing_rl::RunCommand("pdfinfo '" + file + "'", &out, &err) != 0) return -1;
  std::smatch m;
  return std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

#define SKIP_WITHOUT_PDFINFO()                                                                          \
  do {                                                                                                   \
    if (testing_rl::RunCommand("command -v pdfinfo > /dev/null") != 0)                                  \
      GTEST_SKIP() << "pdfinfo (poppler-utils) not found";                                              \
  } while (0)

}  // namespace

// TCanvas::Print and TPad::Print save as SaveAs does, and write ROOT's multi-page PDF.
TEST(CanvasRender, PrintWritesFilesAndMultiPagePdf) {
  SKIP_WITHOUT_RENDERER();
  SKIP_WITHOUT_PDFINFO();
  testing_rl::ScratchDir dir("print");
  TwoPads fig;
  const std::string one = dir / "one.pdf", three = dir / "three.pdf", two = dir / "two.pdf";
  fig.c.Print(one.c_str());
  EXPECT_EQ(PdfPages(one), 1);
  fig.c.Print((dir / "fig.svg").c_str());
  EXPECT_NE(testing_rl::ReadFile(dir / "fig.svg").find("<svg"), std::string::npos);
  fig.c.Print((dir / "typed").c_str(), "png");
  EXPECT_EQ(testing_rl::ReadFile(dir / "typed.png").substr(1, 3), "PNG");
  {
    testing_rl::CaptureDiagnostics diag;
    fig.c.Print((three + "[").c_str());
    fig.c.Print(three.c_str());
    fig.c.cd(1)->Print(three.c_str());  // a pad as a page of its own
    fig.g.SetLineColor(2);
    fig.c.Print(three.c_str());
    EXPECT_FALSE(std::filesystem::exists(three)) << "written before it was closed";
    fig.c.Print((three + "]").c_str());
    for (const auto& m : diag.messages()) EXPECT_EQ(m.rfind("Info", 0), 0u) << m;
    EXPECT_NE(diag.joined().find("with 3 pages"), std::string::npos) << diag.joined();
  }
  EXPECT_EQ(PdfPages(three), 3);
  fig.c.Print((two + "(").c_str());
  fig.c.Print((two + ")").c_str());
  EXPECT_EQ(PdfPages(two), 2);
  // Print() without a file name describes the pad
  testing::internal::CaptureStdout();
  fig.c.Print();
  std::string described = testing::internal::GetCapturedStdout();
  EXPECT_NE(described.find("TCanvas"), std::string::npos) << described;
  EXPECT_NE(described.find("fig"), std::string::npos) << described;
}

TEST(CanvasRender, PrintErrorsAreReportedAndWriteNothing) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("print-errors");
  TwoPads fig;
  struct Case {
    std::vector<std::string> prints;  // printed in order; the last one fails
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"plots.gif"}, "unknown file type .gif"},
      {{"plots"}, "unknown file type (none)"},
      {{"plots.png["}, "only PDF files have several pages"},
      {{"plots.pdf]"}, "plots.pdf is not open"},
      {{"plots.pdf[", "plots.pdf]"}, "nothing was printed into"},
      {{"plots.pdf[", "plots.pdf["}, "already open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prints.back());
    testing_rl::CaptureDiagnostics diag;
    for (const auto& p : c.prints) fig.c.Print((dir / p).c_str());
    ASSERT_EQ(diag.messages().size(), 1u) << diag.joined();
    EXPECT_EQ(diag.messages()[0].rfind("Error in <TCanvas::Print>", 0), 0u) << diag.joined();
    EXPECT_NE(diag.joined().find(c.message), std::string::npos) << diag.joined();
    fig.c.Print((dir / "plots.pdf]").c_str());  // whatever is still open
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A TH3F (boxes) and a TProfile (means with errors) are drawn as JSROOT draws ROOT's.
TEST(CanvasRender, ThreeDimensionalHistogramAndProfile) {
  SKIP_WITHOUT_RENDERER();
  testing_rl::ScratchDir dir("canvas-h3");
  TCanvas c("c3", "c3", 600, 300);
  TH3F h("h3", "cube of points", 4, 0, 4, 4, 0, 4, 4, 0, 4);
  TProfile p("prof", "mean of y", 8, 0, 8);
  h.SetDirectory(nullptr);
  p.SetDirectory(nullptr);
  for (int i = 0; i < 200; ++i) {
    h.Fill(i % 4 + 0.5, (i / 4) % 4 + 0.5, (i / 16) % 4 + 0.5);
    p.Fill(i % 8 + 0.5, (i % 8) * 0.5 + (i % 3));
  }
  c.Divide(2, 1);
  c.cd(1);
  h.Draw("box");
  c.cd(2);
  p.Draw();
  c.SaveAs((dir / "h3.svg").c_str());
  const std::string svg = testing_rl::ReadFile(dir / "h3.svg");
  ASSERT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // the statistics box of the TH3: JSROOT read its three axes
  EXPECT_NE(svg.find(">Mean z<"), std::string::npos);
  EXPECT_NE(svg.find("mean of y"), std::string::npos);
}
