// The graphics primitives (TLatex, TLine, TArrow, TBox, TMarker, TPaveText, TLegend, TColor):
// their pad bookkeeping, and their files as ROOT's classes, read back here and by JSROOT
// (rootdump). Drawing them is tested in test_primitives_render.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "TArrow.h"
#include "TBox.h"
#include "TCanvas.h"
#include "TColor.h"
#include "TFile.h"
#include "TH1F.h"
#include "TLatex.h"
#include "TLegend.h"
#include "TLegendEntry.h"
#include "TLine.h"
#include "TMarker.h"
#include "TPaveText.h"
#include "TStyle.h"
#include "Testing.h"

using json = nlohmann::json;

namespace {

// Writes one of each primitive, with attributes away from their defaults.
void WritePrimitives(const std::string& path) {
  // Both reading tests compare against the values set here, so a change to one of them has to be
  // repeated in their expectations.
  TFile f(path.c_str(), "recreate");
  // A fatal assertion returns from this helper only, which is why the helper is void; the calling
  // test carries on after it.
  ASSERT_TRUE(f.IsOpen());
  TLatex lat(0.2, 0.8, "#chi^{2}/ndf = 1.02");
  lat.SetNDC();
  lat.SetTextSize(0.04f);
  lat.SetTextAlign(22);
  lat.SetTextColor(kRed + 1);
  lat.SetTextFont(62);
  lat.SetTextAngle(15);
  lat.Write("lat");
  TLine line(1, 2, 3, 4);
  line.SetLineColor(kBlue);
  line.SetLineStyle(2);
  line.SetLineWidth(3);
  line.Write("line");
  TArrow arrow(0, 0, 5, 5, 0.02f, "<|>");
  arrow.SetAngle(40);
  arrow.Write("arrow");
  TBox box(4, 3, 2, 1);  // corners given in decreasing order
  box.SetFillColor(kGreen);
  box.SetFillStyle(3004);
  box.Write("box");
  TMarker marker(1.5, 2.5, 29);
  marker.SetMarkerSize(2);
  marker.Write("marker");
  TPaveText pt(0.1, 0.6, 0.4, 0.9, "NDC");
  pt.AddText("first line");
  pt.AddText("E = mc^{2}");
  pt.AddLine(0, 0.5, 1, 0.5);
  pt.Write("pt");
  // With its directory set to null, the histogram is not attached to f; it reaches the file only
  // through the legend entry that refers to it.
  TH1F h("hleg", "legend's histogram", 4, 0, 4);
  h.SetDirectory(nullptr);
  h.SetLineColor(kMagenta);
  h.SetMarkerStyle(21);
  TLegend leg(0.6, 0.7, 0.88, 0.88, "Run 42");
  leg.SetNColumns(2);
  leg.AddEntry(&h, "data", "lep");
  // The cast picks the overload that takes an object. AddEntry also accepts a name as a string, so
  // a bare nullptr would be ambiguous.
  leg.AddEntry(static_cast<TObject*>(nullptr), "a comment", "");
  leg.Write("leg");
  TColor col(1500, 0.1f, 0.2f, 0.3f, "steel");
  col.Write("col");
  // The file is closed here because the callers open the same path again as soon as this function
  // returns.
  f.Close();
}

TEST(Primitives, WrittenAsRootsClassesAndReadBack) {
  testing_rl::ScratchDir dir("primitives");
  const std::string path = dir / "prims.root";
  WritePrimitives(path);
  TFile f(path.c_str());
  ASSERT_TRUE(f.IsOpen());
  // The owning pointers are declared after f, so they delete their objects before the file object
  // is destroyed.
  std::unique_ptr<TLatex> lat(f.Get<TLatex>("lat"));  // not a histogram: the reader owns it
  ASSERT_NE(lat, nullptr);
  EXPECT_STREQ(lat->GetTitle(), "#chi^{2}/ndf = 1.02");
  EXPECT_TRUE(lat->IsNDC());
  EXPECT_EQ(lat->GetX(), 0.2);
  // Exact comparison works because the literal is a float like the stored size; 0.04 as a double
  // would differ from it.
  EXPECT_EQ(lat->GetTextSize(), 0.04f);
  EXPECT_EQ(lat->GetTextAlign(), 22);
  EXPECT_EQ(lat->GetTextColor(), kRed + 1);
  EXPECT_EQ(lat->GetTextFont(), 62);
  EXPECT_EQ(lat->GetTextAngle(), 15);
  std::unique_ptr<TLine> line(f.Get<TLine>("line"));  // not a histogram: the reader owns it
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetX2(), 3);
  EXPECT_EQ(line->GetLineStyle(), 2);
  std::unique_ptr<TArrow> arrow(f.Get<TArrow>("arrow"));  // not a histogram: the reader owns it
  ASSERT_NE(arrow, nullptr);
  EXPECT_STREQ(arrow->GetOption(), "<|>");
  EXPECT_EQ(arrow->GetAngle(), 40);
  EXPECT_EQ(arrow->GetArrowSize(), 0.02f);
  EXPECT_EQ(arrow->GetY2(), 5);
  std::unique_ptr<TBox> box(f.Get<TBox>("box"));  // not a histogram: the reader owns it
  ASSERT_NE(box, nullptr);
  // The corners were given as (4, 3) and (2, 1). The box keeps them sorted, so X1 is the smaller
  // x, 2, and Y2 the larger y, 3.
  EXPECT_EQ(box->GetX1(), 2);
  EXPECT_EQ(box->GetY2(), 3);
  EXPECT_EQ(box->GetFillStyle(), 3004);
  std::unique_ptr<TMarker> marker(f.Get<TMarker>("marker"));  // not a histogram: the reader owns it
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->GetMarkerStyle(), 29);
  EXPECT_EQ(marker->GetY(), 2.5);
  std::unique_ptr<TPaveText> pt(f.Get<TPaveText>("pt"));  // not a histogram: the reader owns it
  ASSERT_NE(pt, nullptr);
  // GetSize counts the two texts only, while the list of lines below also holds the separator from
  // AddLine and so has three elements.
  EXPECT_EQ(pt->GetSize(), 2);
  ASSERT_NE(pt->GetLine(1), nullptr);
  EXPECT_STREQ(pt->GetLine(1)->GetTitle(), "E = mc^{2}");
  EXPECT_EQ(pt->GetListOfLines()->GetSize(), 3);
  // The box was created with "NDC" alone; the "br" in front was added by the class.
  EXPECT_STREQ(pt->GetOption(), "brNDC");
  EXPECT_EQ(pt->GetX2NDC(), 0.4);
  std::unique_ptr<TLegend> leg(f.Get<TLegend>("leg"));  // not a histogram: the reader owns it
  ASSERT_NE(leg, nullptr);
  EXPECT_STREQ(leg->GetHeader(), "Run 42");
  EXPECT_EQ(leg->GetNColumns(), 2);
  // The header is stored as the first entry, so "data" is at index 1 and the comment without an
  // object at index 2.
  ASSERT_EQ(leg->GetListOfPrimitives()->GetSize(), 3);
  auto* e = static_cast<TLegendEntry*>(leg->GetListOfPrimitives()->At(1));
  EXPECT_STREQ(e->GetLabel(), "data");
  EXPECT_STREQ(e->GetOption(), "lep");
  // The entry took over the line colour of the histogram when it was added.
  EXPECT_EQ(e->GetLineColor(), kMagenta);
  ASSERT_NE(e->GetObject(), nullptr);  // the histogram travels with its entry
  EXPECT_STREQ(e->GetObject()->GetName(), "hleg");
  EXPECT_EQ(static_cast<TLegendEntry*>(leg->GetListOfPrimitives()->At(2))->GetObject(), nullptr);
  std::unique_ptr<TColor> col(f.Get<TColor>("col"));  // not a histogram: the reader owns it
  ASSERT_NE(col, nullptr);
  EXPECT_EQ(col->GetNumber(), 1500);
  EXPECT_EQ(col->GetGreen(), 0.2f);
}

// JSROOT reads the files through the class descriptions written with them.
TEST(Primitives, ReadByJsroot) {
  // This reader is a separate program, so an error that the writing and reading code here have in
  // common would still show up.
  std::string rootdump = testing_rl::RootdumpPath();
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found";
  testing_rl::ScratchDir dir("primitives_jsroot");
  const std::string path = dir / "prims.root";
  WritePrimitives(path);
  std::string out, err;
  int rc = testing_rl::RunCommand("'" + rootdump + "' '" + path + "'", &out, &err);
  ASSERT_EQ(rc, 0) << err << out.substr(0, 3000);
  json j = json::parse(out);
  std::map<std::string, json> byName;
  // Objects are looked up by name, and a repeated name would overwrite the earlier object.
  // WritePrimitives gives each object a name of its own.
  for (const json& o : j["objects"]) byName[o["name"]] = o;
  // Holding the expected value as json lets one table mix texts, integers and floating-point
  // numbers. Numbers compare by value, so the integer 4 equals a stored 4.0. The 10 for fLongest
  // is the length of "first line" in characters.
  struct Field {
    const char* object;
    const char* cls;
    const char* field;
    json value;
  } table[] = {
      {"lat", "TLatex", "fTitle", "#chi^{2}/ndf = 1.02"},
      {"lat", "TLatex", "fX", 0.2},
      {"lat", "TLatex", "fTextAlign", 22},
      {"lat", "TLatex", "fTextColor", kRed + 1},
      {"lat", "TLatex", "fTextFont", 62},
      {"lat", "TLatex", "fBits", 0x03000000 | TLatex::kTextNDC},
      {"line", "TLine", "fY2", 4},
      {"line", "TLine", "fLineWidth", 3},
      {"arrow", "TArrow", "fOption", "<|>"},
      {"arrow", "TArrow", "fAngle", 40},
      {"box", "TBox", "fX1", 2},
      {"box", "TBox", "fFillStyle", 3004},
      {"marker", "TMarker", "fMarkerStyle", 29},
      {"marker", "TMarker", "fMarkerSize", 2},
      {"pt", "TPaveText", "fOption", "brNDC"},
      {"pt", "TPaveText", "fY2NDC", 0.9},
      {"pt", "TPaveText", "fTextAlign", 22},
      {"pt", "TPaveText", "fLongest", 10},
      {"leg", "TLegend", "fNColumns", 2},
      {"leg", "TLegend", "fBorderSize", 1},
      {"leg", "TLegend", "fX1NDC", 0.6},
      {"col", "TColor", "fNumber", 1500},
      {"col", "TColor", "fName", "steel"},
      {"col", "TColor", "fHue", 210},  // colorsys.rgb_to_hls(0.1, 0.2, 0.3): 210 degrees
  };
  for (const Field& t : table) {
    SCOPED_TRACE(std::string(t.object) + "." + t.field);
    // This check has to come first: operator[] on the map would insert an empty entry for a
    // missing name, and the later checks would then fail less clearly.
    ASSERT_TRUE(byName.count(t.object));
    const json& o = byName[t.object];
    EXPECT_EQ(o["class"], t.cls);
    // Asserted before the access because operator[] on a const json requires the key to exist.
    ASSERT_TRUE(o["fields"].contains(t.field)) << o.dump();
    EXPECT_EQ(o["fields"][t.field], t.value);
  }
}

TEST(Primitives, ColorsByValue) {
  // One capture spans the valid and the malformed colours: it must still be empty after the valid
  // ones, so the four messages counted later come from the four bad strings.
  testing_rl::CaptureDiagnostics diag;
  // ROOT's basic colours are found, not made again
  EXPECT_EQ(TColor::GetColor("#ff0000"), 2);
  // The argument types choose the scale: integers run from 0 to 255, floats from 0 to 1. That is
  // why white is written 1.f below; integer ones would be an almost black colour.
  EXPECT_EQ(TColor::GetColor(0, 0, 255), 4);
  EXPECT_EQ(TColor::GetColor(1.f, 1.f, 1.f), 0);
  EXPECT_EQ(TColor::GetColor(0.35f, 0.83f, 0.33f), 8);
  // a new colour gets a free index once, and its components
  Int_t ci = TColor::GetColor("#1F77B4");
  EXPECT_GE(ci, 1179);
  // 31, 119 and 180 are 1F, 77 and B4 in hexadecimal, so this is the same colour given another way
  // and must return the same index.
  EXPECT_EQ(TColor::GetColor(31, 119, 180), ci);
  TColor* c = TColor::GetColorByIndex(ci);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->AsHexString(), "#1f77b4");
  // One step in blue, B4 to B5, is already a different colour and gets an index of its own.
  EXPECT_NE(TColor::GetColor("#1f77b5"), ci);
  EXPECT_TRUE(diag.messages().empty()) << diag.joined();
  // malformed strings: 0 (white) with one error each
  for (const char* bad : {"1f77b4", "#1f77b", "#12345g", ""}) EXPECT_EQ(TColor::GetColor(bad), 0) << bad;
  EXPECT_EQ(diag.messages().size(), 4u) << diag.joined();
  // HLS as Python's colorsys.rgb_to_hls (hue in degrees)
  struct Hls {
    // First row by hand: the largest component is 0.3 and the smallest 0.1, so the lightness is
    // 0.4 / 2 = 0.2 and the saturation 0.2 / 0.4 = 0.5. Blue is largest, so the hue is 60 * (4 +
    // (0.1 - 0.2) / 0.2) = 210.
    Float_t r, g, b, h, l, s;
  } hls[] = {{0.1f, 0.2f, 0.3f, 210, 0.2f, 0.5f}, {1, 0, 0, 0, 0.5f, 1}, {0.9f, 0.6f, 0.2f, 34.285714f, 0.55f, 0.7777778f},
             {0.5f, 0.5f, 0.5f, 0, 0.5f, 0}};
  for (const Hls& k : hls) {
    Float_t h, l, s, r, g, b;
    TColor::RGB2HLS(k.r, k.g, k.b, h, l, s);
    EXPECT_NEAR(std::fmod(h, 360.f), k.h, 1e-3);  // ROOT says 360 where colorsys says 0
    EXPECT_NEAR(l, k.l, 1e-6);
    EXPECT_NEAR(s, k.s, 1e-6);
    // The way back uses the hue exactly as RGB2HLS returned it, not the value folded by fmod, so a
    // hue of 360 must work as input too.
    TColor::HLS2RGB(h, l, s, r, g, b);
    EXPECT_NEAR(r, k.r, 1e-6);
    EXPECT_NEAR(g, k.g, 1e-6);
    EXPECT_NEAR(b, k.b, 1e-6);
  }
  // a gradient palette: nb new colours, first and last at the end stops, made current
  Double_t stops[] = {0, 1}, red[] = {0, 1}, green[] = {0, 0}, blue[] = {1, 0};
  // The palette runs from blue at 0 to red at 1. Five colours lie at 0, 0.25, 0.5, 0.75 and 1, so
  // the one at index 2 has half red and half blue: 127.5 rounds to 128, which is 80 in
  // hexadecimal.
  Int_t first = TColor::CreateGradientColorTable(2, stops, red, green, blue, 5);
  ASSERT_GT(first, 0);
  ASSERT_EQ(gStyle->GetPaletteColors().size(), 5u);
  EXPECT_EQ(gStyle->GetPaletteColors()[0], first);
  EXPECT_STREQ(TColor::GetColorByIndex(gStyle->GetPaletteColors()[0])->AsHexString(), "#0000ff");
  EXPECT_STREQ(TColor::GetColorByIndex(gStyle->GetPaletteColors()[2])->AsHexString(), "#800080");
  EXPECT_STREQ(TColor::GetColorByIndex(gStyle->GetPaletteColors()[4])->AsHexString(), "#ff0000");
  // Choosing a numbered palette drops the list of custom colours. gStyle is global, so this also
  // keeps the gradient from staying current in later tests.
  gStyle->SetPalette(57);
  EXPECT_TRUE(gStyle->GetPaletteColors().empty());
}

TEST(Primitives, LegendEntriesFollowTheirObjects) {
  TCanvas c("leg", "leg", 400, 300);
  // Created with new because the test deletes it halfway to see what the legend does.
  auto* h = new TH1F("hl", "measured", 10, 0, 1);
  h->SetDirectory(nullptr);
  h->SetLineColor(kRed);
  h->SetFillColor(kYellow);
  h->SetMarkerStyle(20);
  // The histogram belongs to no directory, so it must be in the current pad for AddEntry("hl",
  // ...) to find it by name.
  h->Draw();
  TLegend leg(0.6, 0.6, 0.9, 0.9);
  TLegendEntry* byObject = leg.AddEntry(h, "", "lpf");
  EXPECT_STREQ(byObject->GetLabel(), "measured");  // the title, without a label
  EXPECT_EQ(byObject->GetLineColor(), kRed);
  EXPECT_EQ(byObject->GetFillColor(), kYellow);
  EXPECT_EQ(byObject->GetMarkerStyle(), 20);
  TLegendEntry* byName = leg.AddEntry("hl", "by name", "l");
  EXPECT_EQ(byName->GetObject(), h);
  {
    testing_rl::CaptureDiagnostics diag;
    // An unknown name still adds an entry, without an object and labelled with the name itself. It
    // is therefore counted in the sizes checked below.
    TLegendEntry* missing = leg.AddEntry("nothere", "", "l");
    EXPECT_EQ(missing->GetObject(), nullptr);
    EXPECT_STREQ(missing->GetLabel(), "nothere");
    EXPECT_NE(diag.joined().find("nothere not found"), std::string::npos) << diag.joined();
    // Zero columns is refused with a message and becomes 1. That is the second message in this
    // capture, after the one for the missing name.
    leg.SetNColumns(0);
    EXPECT_EQ(leg.GetNColumns(), 1);
    EXPECT_EQ(diag.messages().size(), 2u) << diag.joined();
  }
  leg.SetHeader("Header", "C");
  leg.SetHeader("Header 2");  // replaces it
  EXPECT_STREQ(leg.GetHeader(), "Header 2");
  EXPECT_EQ(leg.GetListOfPrimitives()->GetSize(), 4);
  // In one column this is one row for the header and one for each of the three entries.
  EXPECT_EQ(leg.GetNRows(), 4);
  leg.SetNColumns(2);
  EXPECT_EQ(leg.GetNRows(), 3);  // the header, then 3 entries in 2 columns
  // The legend has to be in the pad before h is deleted, since the pad is how its entries learn of
  // the deletion. Afterwards the legend is the only primitive left.
  leg.Draw();
  delete h;  // the entries drawn in a pad forget it
  EXPECT_EQ(byObject->GetObject(), nullptr);
  EXPECT_EQ(byName->GetObject(), nullptr);
  EXPECT_EQ(c.GetListOfPrimitives()->GetSize(), 1);
}

TEST(Primitives, BuildLegendListsThePadsObjects) {
  TCanvas c("build", "build", 400, 300);
  // The second histogram has an empty title on purpose for the labels below: its entry falls back
  // to the name "bb".
  TH1F a("ba", "first", 10, 0, 1), b("bb", "", 10, 0, 1);
  a.SetDirectory(nullptr);
  b.SetDirectory(nullptr);
  TLine cut(0.5, 0, 0.5, 1);
  a.Draw();
  b.Draw("same");
  cut.Draw();
  // Both corners are the same point, so the box has no size, and the legend picks its own place
  // instead.
  TLegend* leg = c.BuildLegend(0.3, 0.21, 0.3, 0.21, "Title");
  ASSERT_NE(leg, nullptr);
  EXPECT_EQ(c.GetListOfPrimitives()->Last(), leg);
  EXPECT_STREQ(leg->GetHeader(), "Title");
  const char* labels[] = {"Title", "first", "bb", "TLine"};  // title, else name, else class
  ASSERT_EQ(leg->GetListOfPrimitives()->GetSize(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_STREQ(static_cast<TLegendEntry*>(leg->GetListOfPrimitives()->At(i))->GetLabel(), labels[i]);
  // No option was passed to BuildLegend, so the histogram's entry gets "lpf".
  EXPECT_STREQ(static_cast<TLegendEntry*>(leg->GetListOfPrimitives()->At(1))->GetOption(), "lpf");
  EXPECT_GT(leg->GetX1NDC(), 0.3);  // the default place: top right
  // Here the corners differ, so the given place is kept and the given option is used. The empty
  // title adds no header, which makes the first entry that of an object.
  TLegend* only = gPad->BuildLegend(0.1, 0.1, 0.3, 0.3, "", "l");
  ASSERT_NE(only, nullptr);
  EXPECT_STREQ(static_cast<TLegendEntry*>(only->GetListOfPrimitives()->First())->GetOption(), "l");
  EXPECT_EQ(only->GetX1NDC(), 0.1);
  TCanvas empty("nothing", "nothing", 400, 300);
  testing_rl::CaptureDiagnostics diag;
  EXPECT_EQ(empty.BuildLegend(), nullptr);
  EXPECT_NE(diag.joined().find("No object(s) to build a TLegend"), std::string::npos) << diag.joined();
}

TEST(Primitives, DrawCopiesBelongToThePad) {
  TCanvas c("copies", "copies", 400, 300);
  TLatex proto;
  proto.SetNDC();
  proto.SetTextColor(kBlue);
  // DrawLatex leaves proto alone and puts a new object with its attributes into the current pad.
  // The kCanDelete bit checked below marks it as one the pad deletes when cleared.
  TLatex* t = proto.DrawLatex(0.1, 0.9, "a");
  EXPECT_TRUE(t->IsNDC());  // as the prototype
  EXPECT_EQ(t->GetTextColor(), kBlue);
  EXPECT_TRUE(t->TestBit(TObject::kCanDelete));
  TLine proto2;
  proto2.SetLineColor(kRed);
  TLine* l = proto2.DrawLine(0, 0, 1, 1);
  EXPECT_EQ(l->GetLineColor(), kRed);
  // The prototypes in these three statements are temporaries that are gone at the end of each
  // line; the returned copies live on in the pad.
  TBox* b = TBox().DrawBox(0, 0, 1, 1);
  TMarker* m = TMarker(0, 0, 20).DrawMarker(0.5, 0.5);
  TArrow* a = TArrow(0, 0, 1, 1).DrawArrow(0, 0, 2, 2, 0.1f, "|>");
  EXPECT_STREQ(a->GetOption(), "|>");
  EXPECT_EQ(c.GetListOfPrimitives()->GetSize(), 5);
  // The casts give the list a single element type, which a braced list in a range-based for needs.
  for (TObject* o : {static_cast<TObject*>(t), static_cast<TObject*>(l), static_cast<TObject*>(b),
                     static_cast<TObject*>(m), static_cast<TObject*>(a)})
    EXPECT_NE(c.GetListOfPrimitives()->FindObject(o), nullptr);
  // From here on the five pointers refer to deleted objects and must not be used.
  c.Clear();  // deletes them (LeakSanitizer)
  EXPECT_EQ(c.GetListOfPrimitives()->GetSize(), 0);
}

TEST(Primitives, CanvasSavedAsRootFileAndMacro) {
  testing_rl::ScratchDir dir("canvas_files");
  TCanvas c("saved", "saved canvas", 500, 400);
  c.SetLogy();
  TH1F h("hs", "saved histogram;x [mm];entries", 4, 0, 4);
  h.SetDirectory(nullptr);
  // The contents are 1, 4, 9 and 16, which is where SetBinContent(4,16) in the expected macro
  // comes from.
  for (int i = 1; i <= 4; ++i) h.SetBinContent(i, i * i);
  h.Draw("hist");
  TLegend leg(0.2, 0.7, 0.5, 0.9);
  leg.AddEntry(&h, "squares", "l");
  leg.Draw();
  testing_rl::CaptureDiagnostics diag;
  c.SaveAs((dir / "saved.root").c_str());
  c.SaveAs((dir / "saved.C").c_str());
  // With the type given separately, the extension is added to the name, so the file opened below
  // is named.root.
  c.Print((dir / "named").c_str(), "root");
  EXPECT_NE(diag.joined().find("ROOT file " + (dir / "saved.root") + " has been created"), std::string::npos)
      << diag.joined();
  EXPECT_NE(diag.joined().find("C++ Macro file: " + (dir / "saved.C") + " has been generated"), std::string::npos);
  {
    TFile f((dir / "named.root").c_str());
    ASSERT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.GetListOfKeys()->FindObject("saved"));
  }
  const std::string macro = testing_rl::ReadFile(dir / "saved.C");
  // Each piece is searched for on its own, so their order in the macro is not checked, but the
  // spelling and spacing within a piece must match exactly.
  for (const char* piece :
       {"void saved()", "new TCanvas(\"saved\",\"saved canvas\",10,10,500,400)", "saved->SetLogy(1);",
        "new TH1F(\"hs\",\"saved histogram\",4,0,4)", "hist->SetBinContent(4,16);", "hist->Draw(\"hist\");",
        "GetXaxis()->SetTitle(\"x [mm]\")", "leg->AddEntry(\"hs\",\"squares\",\"l\")", "leg->Draw();"})
    EXPECT_NE(macro.find(piece), std::string::npos) << piece << "\n" << macro;
  std::string rootdump = testing_rl::RootdumpPath();
  // Skipping only here means that the messages, the key in named.root and the macro have already
  // been checked without rootdump.
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found";
  std::string out, err;
  int rc = testing_rl::RunCommand("'" + rootdump + "' '" + (dir / "saved.root") + "'", &out, &err);
  ASSERT_EQ(rc, 0) << err << out.substr(0, 3000);  // read without complaint
  json j = json::parse(out);
  // The canvas is the only object at the top level; the histogram and the legend are stored as
  // part of it.
  ASSERT_EQ(j["objects"].size(), 1u);
  EXPECT_EQ(j["objects"][0]["class"], "TCanvas");
  EXPECT_EQ(j["objects"][0]["fields"]["fCw"], 500);
  EXPECT_EQ(j["objects"][0]["fields"]["fLogy"], 1);
}

TEST(Primitives, UnwritableTargetLeavesNothing) {
  testing_rl::ScratchDir dir("canvas_unwritable");
  TCanvas c("u", "u", 300, 200);
  testing_rl::CaptureDiagnostics diag;
  // Saving does not create missing folders. Each of the two calls must report exactly one message,
  // and the last check makes sure that not even the first folder was made.
  c.SaveAs((dir / "missing/folder/u.root").c_str());
  c.SaveAs((dir / "missing/folder/u.C").c_str());
  EXPECT_EQ(diag.messages().size(), 2u) << diag.joined();
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
