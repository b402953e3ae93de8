/*
 * Implements a text with line attributes on top of TText. DrawLatex and DrawLatexNDC use the
 * object as a template and put a copy with its own position and text in the pad. The macro output
 * and the binary streamers extend what TText has by the line attributes, and the streamers also
 * carry two size fields.
 */
#include "TLatex.h"

#include <ostream>

#include "bytes/Buffer.h"
#include "gpad/Primitive.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TLatex, TText, 2)

namespace {
rootlite::ClassRegistrar<TLatex> gRegTLatex("TLatex");
}

TLatex::TLatex(Double_t x, Double_t y, const char* text) : TText(x, y, text) { SetLineWidth(2); }

TLatex::TLatex() { SetLineWidth(2); }

TLatex::~TLatex() = default;

TLatex* TLatex::DrawLatex(Double_t x, Double_t y, const char* text) {
  auto* t = new TLatex(*this);
  t->SetText(x, y, text);
  rootlite::AppendOwnedCopy(t, "");
  return t;
}

// The copy is already in the pad when the flag is set; this object itself stays unchanged.
TLatex* TLatex::DrawLatexNDC(Double_t x, Double_t y, const char* text) {
  TLatex* t = DrawLatex(x, y, text);
  t->SetNDC();
  return t;
}

void TLatex::SavePrimitive(std::ostream& out, Option_t* option) {
  out << "   TLatex *tex = new TLatex(" << rootlite::CxxNumber(fX) << "," << rootlite::CxxNumber(fY) << ","
      << rootlite::CxxQuote(GetTitle()) << ");\n";
  if (IsNDC()) out << "   tex->SetNDC();\n";
  rootlite::SaveTextAttributes(out, "tex", *this, 11, 0, 1, 42, 0.05f);
  // The default width passed here is 2 because the constructors set it, unlike for the other
  // primitives.
  rootlite::SaveLineAttributes(out, "tex", *this, 1, 1, 2);
  out << "   tex->Draw(" << rootlite::CxxQuote(option ? option : "") << ");\n";
}

void TLatex::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TLatex");
  if (h.version >= 1) {
    TText::ReadStreamer(b);
    ReadAttLine(b);
    // Version 1 ends after the line attributes, so the two size fields keep the values they had.
    if (h.version >= 2) {
      fLimitFactorSize = b.ReadI32();
      fOriginSize = b.ReadF64();
    }
  }
  b.CheckByteCount(h, "TLatex");
}

void TLatex::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  TText::WriteStreamer(b);
  WriteAttLine(b);
  b.WriteI32(fLimitFactorSize);
  b.WriteF64(fOriginSize);
  b.SetByteCount(c);
}
