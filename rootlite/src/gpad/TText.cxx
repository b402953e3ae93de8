#include "TText.h"

#include <cstdio>
#include <ostream>

#include "bytes/Buffer.h"
#include "gpad/Primitive.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TText, TNamed, 2)

namespace {
rootlite::ClassRegistrar<TText> gRegTText("TText");
}

TText::TText(Double_t x, Double_t y, const char* text) : TNamed("", text), fX(x), fY(y) {}

TText::~TText() = default;

void TText::Draw(Option_t* option) { rootlite::AppendPad(this, option); }

TText* TText::DrawText(Double_t x, Double_t y, const char* text) {
  auto* t = new TText(*this);
  t->SetText(x, y, text);
  rootlite::AppendOwnedCopy(t, "");
  return t;
}

TText* TText::DrawTextNDC(Double_t x, Double_t y, const char* text) {
  TText* t = DrawText(x, y, text);
  t->SetNDC();
  return t;
}

void TText::Print(Option_t*) const {
  std::printf("Text  X=%f Y=%f Text=%s\n", fX, fY, GetTitle());
}

void TText::SavePrimitive(std::ostream& out, Option_t* option) {
  out << "   TText *text = new TText(" << rootlite::CxxNumber(fX) << "," << rootlite::CxxNumber(fY) << ","
      << rootlite::CxxQuote(GetTitle()) << ");\n";
  if (IsNDC()) out << "   text->SetNDC();\n";
  rootlite::SaveTextAttributes(out, "text", *this, 11, 0, 1, 42, 0.05f);
  out << "   text->Draw(" << rootlite::CxxQuote(option ? option : "") << ");\n";
}

void TText::ReadTextPart(rootlite::RBuffer& b) {
  TNamed::ReadStreamer(b);
  ReadAttText(b);
  fX = b.ReadF64();
  fY = b.ReadF64();
}

void TText::WriteTextPart(rootlite::WBuffer& b) const {
  TNamed::WriteStreamer(b);
  WriteAttText(b);
  b.WriteF64(fX);
  b.WriteF64(fY);
}

// ROOT 6's version 3 adds TAttBBox2D, which holds nothing.
void TText::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TText");
  ReadTextPart(b);
  b.CheckByteCount(h, "TText");
}

void TText::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  WriteTextPart(b);
  b.SetByteCount(c);
}
