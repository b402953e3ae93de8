/*
 * A box with border, shadow, corner radius, name and a draw option that also tells how its
 * coordinates are meant. Positions are held twice, as plain and as NDC values, and the constructor
 * and setters keep the two equal while the option contains NDC. ReadPavePart and WritePavePart
 * stream the body, and the streamer methods add the version and byte count.
 */
#include "TPave.h"

#include <cctype>
#include <cstdio>
#include <ostream>

#include "bytes/Buffer.h"
#include "gpad/Primitive.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TPave, TBox, 3)

namespace {
rootlite::ClassRegistrar<TPave> gRegTPave("TPave");
}

TPave::TPave() { SetFillColor(0); }

TPave::TPave(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Int_t bordersize, Option_t* option)
    : TBox(x1, y1, x2, y2), fBorderSize(bordersize), fOption(option ? option : "") {
  // This must come before the coordinates are copied below, as IsNDCOption reads fOption.
  if (fOption == "NDC" || fOption == "ndc") fOption = "brNDC";
  // ROOT 6's style: white paves with a black border and shadow
  SetFillColor(0);
  SetFillStyle(1001);
  // The shadow starts out in the line color; SavePaveAttributes counts on that and writes it only
  // when the two differ.
  fShadowColor = GetLineColor();
  if (IsNDCOption()) fX1NDC = fX1, fY1NDC = fY1, fX2NDC = fX2, fY2NDC = fY2;
}

TPave::~TPave() = default;

bool TPave::IsNDCOption() const {
  std::string o = fOption;
  // Works on an upper-case copy, so "brndc" counts as well and fOption itself keeps its spelling.
  for (char& c : o) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return o.find("NDC") != std::string::npos;
}

void TPave::SetX1(Double_t x1) {
  fX1 = x1;
  // The four setters update the NDC value only in NDC mode; otherwise it keeps what it had.
  if (IsNDCOption()) fX1NDC = x1;
}
void TPave::SetX2(Double_t x2) {
  fX2 = x2;
  if (IsNDCOption()) fX2NDC = x2;
}
void TPave::SetY1(Double_t y1) {
  fY1 = y1;
  if (IsNDCOption()) fY1NDC = y1;
}
void TPave::SetY2(Double_t y2) {
  fY2 = y2;
  if (IsNDCOption()) fY2NDC = y2;
}

void TPave::Draw(Option_t* option) {
  rootlite::AppendPad(this, option && *option ? option : fOption.c_str());
}

TPave* TPave::DrawPave(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Int_t bordersize, Option_t* option) {
  auto* p = new TPave(x1, y1, x2, y2, bordersize, option);
  // Only line and fill attributes come from this pave; the shadow color and corner radius are
  // those the constructor gives.
  static_cast<TAttLine&>(*p) = *this;
  static_cast<TAttFill&>(*p) = *this;
  rootlite::AppendOwnedCopy(p, option);
  return p;
}

void TPave::Print(Option_t*) const {
  std::printf("%s  X1= %f Y1=%f X2=%f Y2=%f\n", ClassName(), fX1, fY1, fX2, fY2);
}

void TPave::SavePaveAttributes(std::ostream& out, const char* var) const {
  // Writes just what differs from the defaults. A border size of 4 is one of them, so a
  // constructor call that omits the size needs no extra statement.
  if (fBorderSize != 4) out << "   " << var << "->SetBorderSize(" << fBorderSize << ");\n";
  if (fName != ClassName() && !fName.empty()) out << "   " << var << "->SetName(" << rootlite::CxxQuote(fName) << ");\n";
  rootlite::SaveFillAttributes(out, var, *this, 0, 1001);
  rootlite::SaveLineAttributes(out, var, *this, 1, 1, 1);
  if (fShadowColor != GetLineColor()) out << "   " << var << "->SetShadowColor(" << fShadowColor << ");\n";
  if (fCornerRadius != 0) out << "   " << var << "->SetCornerRadius(" << rootlite::CxxNumber(fCornerRadius) << ");\n";
}

void TPave::SavePrimitive(std::ostream& out, Option_t*) {
  out << "   TPave *pave = new TPave(" << rootlite::CxxNumber(fX1) << "," << rootlite::CxxNumber(fY1) << ","
      << rootlite::CxxNumber(fX2) << "," << rootlite::CxxNumber(fY2) << "," << fBorderSize << ","
      << rootlite::CxxQuote(fOption) << ");\n";
  SavePaveAttributes(out, "pave");
  out << "   pave->Draw();\n";
}

void TPave::ReadPavePart(rootlite::RBuffer& b, int version) {
  TBox::ReadStreamer(b);
  fX1NDC = b.ReadF64();
  fY1NDC = b.ReadF64();
  fX2NDC = b.ReadF64();
  fY2NDC = b.ReadF64();
  fBorderSize = b.ReadI32();
  fInit = b.ReadI32();
  fShadowColor = b.ReadI32();
  // The corner radius came with version 2 and the name with version 3. For older data the members
  // keep their present values, and reading them anyway would run past the record.
  if (version >= 2) fCornerRadius = b.ReadF64();
  fOption = b.ReadTString();
  if (version >= 3) fName = b.ReadTString();
}

void TPave::WritePavePart(rootlite::WBuffer& b) const {
  // The box goes in as a complete record with its own version, which is how ReadPavePart takes it
  // back.
  TBox::WriteStreamer(b);
  b.WriteF64(fX1NDC);
  b.WriteF64(fY1NDC);
  b.WriteF64(fX2NDC);
  b.WriteF64(fY2NDC);
  b.WriteI32(fBorderSize);
  b.WriteI32(fInit);
  b.WriteI32(fShadowColor);
  b.WriteF64(fCornerRadius);
  b.WriteTString(fOption);
  b.WriteTString(fName);
}

void TPave::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TPave");
  ReadPavePart(b, h.version);
  b.CheckByteCount(h, "TPave");
}

void TPave::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(3);
  WritePavePart(b);
  b.SetByteCount(c);
}
