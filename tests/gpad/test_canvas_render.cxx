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
