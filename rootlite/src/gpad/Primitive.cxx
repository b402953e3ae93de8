/*
 * Puts drawable objects into the current pad and writes them out again as C++ statements that
 * rebuild them. SaveObject is the way into the writing half: it picks a branch by dynamic type,
 * lets the graphics classes write themselves through SavePrimitive, and handles histograms and
 * formula functions with the helpers here. The output is one stream filled in order, so a
 * declaration has to be written before the statement that uses it. Each object gets its own braces
 * in the macro, which lets fixed names such as hist and fn recur.
 */
#include "gpad/Primitive.h"

#include <cstdio>
#include <ostream>

#include "TAttFill.h"
#include "TAxis.h"
#include "TBox.h"
#include "TF1.h"
#include "TH1.h"
#include "TLine.h"
#include "TMarker.h"
#include "TText.h"
#include "TError.h"
#include "TAttText.h"
#include "TCollection.h"
#include "TColor.h"
#include "TVirtualPad.h"

namespace rootlite {

bool AppendPad(TObject* obj, const char* option) {
  // A pad that is not editable is treated like a missing one: a default canvas is requested, and
  // gPad is tested again because that can fail.
  if (!gPad || !gPad->IsEditable()) TVirtualPad::MakeDefCanvas();
  if (!gPad) return false;
  // In ROOT this bit makes an object's deletion also take it out of the lists holding it, so the
  // pad is not left with a dangling pointer.
  obj->SetBit(TObject::kMustCleanup);
  gPad->GetListOfPrimitives()->Add(obj, option ? option : "");
  gPad->Modified(kTRUE);
  return true;
}

void AppendOwnedCopy(TObject* copy, const char* option) {
  copy->SetBit(TObject::kCanDelete);
  // No pad took the copy, so nothing else owns it. Callers must not use the pointer after this
  // call, as it may already be gone.
  if (!AppendPad(copy, option)) delete copy;
}

std::string CxxQuote(const std::string& s) {
  std::string out = "\"";
  // Read as unsigned so that UTF-8 bytes from 0x80 up pass through unchanged; as negative chars
  // they would fall under the 0x20 test.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          // Three octal digits are the most such an escape can take, so a digit that follows stays
          // separate: byte 1 and then '2' give \0012, read back as those two characters.
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string CxxNumber(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  // shortest form that reads back the same
  for (int prec = 6; prec < 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    double back = 0;
    if (std::sscanf(buf, "%lf", &back) == 1 && back == v) {
      s = buf;
      break;
    }
  }
  if (s == "inf") return "TMath::Infinity()";
  if (s == "-inf") return "-TMath::Infinity()";
  if (s == "nan" || s == "-nan") return "TMath::QuietNaN()";
  return s;
}

std::string CxxColor(int color) {
  // Only indices above 1000 that have a colour object are written by value; anything else is
  // written as the plain index.
  if (const TColor* c = TColor::GetColorByIndex(color); c && color > 1000)
    return std::string("TColor::GetColor(") + CxxQuote(c->AsHexString()) + ")";
  return std::to_string(color);
}

// A value equal to its default writes nothing, so the defaults passed must be those the new object
// has when the macro runs. With a default colour of 2, colour 2 is silent and colour 4 gives
// SetLineColor(4).
void SaveLineAttributes(std::ostream& out, const char* var, const TAttLine& a, int color, int style, int width) {
  if (a.GetLineColor() != color) out << "   " << var << "->SetLineColor(" << CxxColor(a.GetLineColor()) << ");\n";
  if (a.GetLineStyle() != style) out << "   " << var << "->SetLineStyle(" << a.GetLineStyle() << ");\n";
  if (a.GetLineWidth() != width) out << "   " << var << "->SetLineWidth(" << a.GetLineWidth() << ");\n";
}

void SaveFillAttributes(std::ostream& out, const char* var, const TAttFill& a, int color, int style) {
  if (a.GetFillColor() != color) out << "   " << var << "->SetFillColor(" << CxxColor(a.GetFillColor()) << ");\n";
  if (a.GetFillStyle() != style) out << "   " << var << "->SetFillStyle(" << a.GetFillStyle() << ");\n";
}

void SaveMarkerAttributes(std::ostream& out, const char* var, const TAttMarker& a, int color, int style, float size) {
  if (a.GetMarkerColor() != color)
    out << "   " << var << "->SetMarkerColor(" << CxxColor(a.GetMarkerColor()) << ");\n";
  if (a.GetMarkerStyle() != style) out << "   " << var << "->SetMarkerStyle(" << a.GetMarkerStyle() << ");\n";
  // The float is widened to double before printing, so 1.2f appears as 1.2000000476837158.
  if (a.GetMarkerSize() != size) out << "   " << var << "->SetMarkerSize(" << CxxNumber(a.GetMarkerSize()) << ");\n";
}

void SaveTextAttributes(std::ostream& out, const char* var, const TAttText& a, int align, float angle, int color,
                        int font, float size) {
  if (a.GetTextAlign() != align) out << "   " << var << "->SetTextAlign(" << a.GetTextAlign() << ");\n";
  if (a.GetTextAngle() != angle) out << "   " << var << "->SetTextAngle(" << CxxNumber(a.GetTextAngle()) << ");\n";
  if (a.GetTextColor() != color) out << "   " << var << "->SetTextColor(" << CxxColor(a.GetTextColor()) << ");\n";
  if (a.GetTextFont() != font) out << "   " << var << "->SetTextFont(" << a.GetTextFont() << ");\n";
  if (a.GetTextSize() != size) out << "   " << var << "->SetTextSize(" << CxxNumber(a.GetTextSize()) << ");\n";
}

namespace {

// The axis's binning as constructor arguments; variable bins go into an array declared first.
std::string AxisArgs(std::ostream& out, const TAxis& a, const char* array) {
  const TArrayD* bins = a.GetXbins();
  if (bins->GetSize() == 0)
    return std::to_string(a.GetNbins()) + "," + CxxNumber(a.GetXmin()) + "," + CxxNumber(a.GetXmax());
  out << "   Double_t " << array << "[" << bins->GetSize() << "] = {";
  for (Int_t i = 0; i < bins->GetSize(); ++i) out << (i ? "," : "") << CxxNumber(bins->GetAt(i));
  out << "};\n";
  return std::to_string(a.GetNbins()) + "," + array;
}

void SaveAxis(std::ostream& out, const char* var, const char* which, const TAxis& a) {
  if (*a.GetTitle())
    out << "   " << var << "->Get" << which << "axis()->SetTitle(" << CxxQuote(a.GetTitle()) << ");\n";
}

// Writes no braces of its own, so the caller must open a block around var.
void SaveFunction(std::ostream& out, const TF1& f, const char* var) {
  out << "   TF1 *" << var << " = new TF1(" << CxxQuote(f.GetName()) << "," << CxxQuote(f.GetExpFormula()) << ","
      << CxxNumber(f.GetXmin()) << "," << CxxNumber(f.GetXmax()) << ");\n";
  for (Int_t i = 0; i < f.GetNpar(); ++i) {
    out << "   " << var << "->SetParameter(" << i << "," << CxxNumber(f.GetParameter(i)) << ");\n";
    if (f.GetParError(i) != 0) out << "   " << var << "->SetParError(" << i << "," << CxxNumber(f.GetParError(i)) << ");\n";
  }
  if (f.GetChisquare() != 0) out << "   " << var << "->SetChisquare(" << CxxNumber(f.GetChisquare()) << ");\n";
  if (f.GetNDF() != 0) out << "   " << var << "->SetNDF(" << f.GetNDF() << ");\n";
  SaveLineAttributes(out, var, f, 2, 1, 1);
}

bool SaveHistogram(std::ostream& out, const TH1& h, const char* option) {
  const std::string cls = h.ClassName();
  // Accepts four-character names such as TH1D or TH2F. Others are refused before any output, so no
  // half-written block is left behind.
  const bool oneD = cls.rfind("TH1", 0) == 0 && cls.size() == 4, twoD = cls.rfind("TH2", 0) == 0 && cls.size() == 4;
  if (!oneD && !twoD) return false;
  out << "   {\n";
  std::string args = AxisArgs(out, *h.GetXaxis(), "xbins");
  if (twoD) args += "," + AxisArgs(out, *h.GetYaxis(), "ybins");
  out << "   " << cls << " *hist = new " << cls << "(" << CxxQuote(h.GetName()) << "," << CxxQuote(h.GetTitle()) << ","
      << args << ");\n";
  // Detached from the current directory, which in ROOT would otherwise own the histogram and
  // delete it on closing.
  out << "   hist->SetDirectory(nullptr);\n";
  const bool errors = h.GetSumw2N() > 0;
  // Comes while the histogram is still empty, so bins whose zero error is skipped below keep a
  // zero error.
  if (errors) out << "   hist->Sumw2();\n";
  // Cells include underflow and overflow: 10 bins in one dimension give cells 0 to 11, and 10 by 5
  // bins give 84 global numbers.
  for (Int_t bin = 0; bin < h.GetNcells(); ++bin) {
    if (double v = h.GetBinContent(bin); v != 0) out << "   hist->SetBinContent(" << bin << "," << CxxNumber(v) << ");\n";
    if (errors)
      if (double e = h.GetBinError(bin); e != 0) out << "   hist->SetBinError(" << bin << "," << CxxNumber(e) << ");\n";
  }
  // Must follow the bins, because in ROOT SetBinContent itself changes the entry count and resets
  // the stored sums.
  out << "   hist->SetEntries(" << CxxNumber(h.GetEntries()) << ");\n";
  {  // the statistics as they are (they may come from values outside the bins)
    Double_t stats[TH1::kNstat] = {};
    h.GetStats(stats);
    out << "   {\n   Double_t stats[" << TH1::kNstat << "] = {";
    for (int i = 0; i < TH1::kNstat; ++i) out << (i ? "," : "") << CxxNumber(stats[i]);
    out << "};\n   hist->PutStats(stats);\n   }\n";
  }
  if (h.TestBit(TH1::kNoStats)) out << "   hist->SetStats(0);\n";
  // -1111 is ROOT's mark for a limit that was never set, so it is not written.
  if (h.GetMinimumStored() != -1111) out << "   hist->SetMinimum(" << CxxNumber(h.GetMinimumStored()) << ");\n";
  if (h.GetMaximumStored() != -1111) out << "   hist->SetMaximum(" << CxxNumber(h.GetMaximumStored()) << ");\n";
  SaveLineAttributes(out, "hist", h, 602, 1, 1);
  SaveFillAttributes(out, "hist", h, 0, 1001);
  SaveMarkerAttributes(out, "hist", h, 1, 1, 1);
  SaveAxis(out, "hist", "X", *h.GetXaxis());
  SaveAxis(out, "hist", "Y", *h.GetYaxis());
  if (twoD) SaveAxis(out, "hist", "Z", *h.GetZaxis());
  // Functions without formula text, and other objects in the list, are skipped without a warning.
  // The rest are added to the list, not drawn, so they appear with the histogram.
  if (TList* fns = h.GetListOfFunctions())
    for (TObject* o : *fns)
      if (auto* f = dynamic_cast<TF1*>(o); f && *f->GetExpFormula()) {
        out << "   {\n";
        SaveFunction(out, *f, "fn");
        out << "   hist->GetListOfFunctions()->Add(fn);\n   }\n";
      }
  out << "   hist->Draw(" << CxxQuote(option ? option : "") << ");\n   }\n";
  return true;
}

}  // namespace

// The first matching base class wins, so derived classes share its branch. A TF1 without a formula
// falls through to the warning, which reads obj, so obj must not be null.
bool SaveObject(std::ostream& out, TObject* obj, const char* option) {
  bool saved = true;
  if (auto* t = dynamic_cast<TText*>(obj)) {
    out << "   {\n";
    t->SavePrimitive(out, option);
    out << "   }\n";
  } else if (auto* l = dynamic_cast<TLine*>(obj)) {
    out << "   {\n";
    l->SavePrimitive(out, option);
    out << "   }\n";
  } else if (auto* b = dynamic_cast<TBox*>(obj)) {
    out << "   {\n";
    b->SavePrimitive(out, option);
    out << "   }\n";
  } else if (auto* m = dynamic_cast<TMarker*>(obj)) {
    out << "   {\n";
    m->SavePrimitive(out, option);
    out << "   }\n";
  } else if (auto* h = dynamic_cast<TH1*>(obj)) {
    saved = SaveHistogram(out, *h, option);
  } else if (auto* f = dynamic_cast<TF1*>(obj); f && *f->GetExpFormula()) {
    out << "   {\n";
    SaveFunction(out, *f, "fn");
    out << "   fn->Draw(" << CxxQuote(option ? option : "") << ");\n   }\n";
  } else {
    saved = false;
  }
  if (!saved)
    ::Warning("TPad::SaveAs", "%s %s cannot be written into a macro: it is left out", obj->ClassName(),
              obj->GetName());
  return saved;
}

}  // namespace rootlite
