/*
 * A line segment with its own attributes that can be drawn, copied into a pad, written as C++
 * source and streamed. ReadLinePart and WriteLinePart handle the body alone, while the streamer
 * methods put the version and byte count around it. The two parts must keep the same field order.
 */
#include "TLine.h"

#include <cstdio>
#include <ostream>

#include "bytes/Buffer.h"
#include "gpad/Primitive.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TLine, TObject, 2)

namespace {
rootlite::ClassRegistrar<TLine> gRegTLine("TLine");
}

TLine::~TLine() = default;

void TLine::Draw(Option_t* option) { rootlite::AppendPad(this, option); }

TLine* TLine::DrawLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
  // Copying this line gives the new one its attributes, so the object acts as a template and stays
  // unchanged itself.
  auto* l = new TLine(*this);
  l->fX1 = x1, l->fY1 = y1, l->fX2 = x2, l->fY2 = y2;
  // The template may be in NDC mode, but these coordinates are not; DrawLineNDC turns the flag on
  // again afterwards.
  l->SetNDC(kFALSE);
  rootlite::AppendOwnedCopy(l, "");
  return l;
}

TLine* TLine::DrawLineNDC(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
  TLine* l = DrawLine(x1, y1, x2, y2);
  l->SetNDC();
  return l;
}

void TLine::Print(Option_t*) const {
  std::printf("%s  X1=%f Y1=%f X2=%f Y2=%f\n", ClassName(), fX1, fY1, fX2, fY2);
}

void TLine::SavePrimitive(std::ostream& out, Option_t* option) {
  out << "   TLine *line = new TLine(" << rootlite::CxxNumber(fX1) << "," << rootlite::CxxNumber(fY1) << ","
      << rootlite::CxxNumber(fX2) << "," << rootlite::CxxNumber(fY2) << ");\n";
  // The constructor takes no NDC argument, so the flag needs a statement of its own.
  if (IsNDC()) out << "   line->SetNDC();\n";
  rootlite::SaveLineAttributes(out, "line", *this, 1, 1, 1);
  out << "   line->Draw(" << rootlite::CxxQuote(option ? option : "") << ");\n";
}

void TLine::ReadLinePart(rootlite::RBuffer& b) {
  ReadTObject(b);
  ReadAttLine(b);
  fX1 = b.ReadF64();
  fY1 = b.ReadF64();
  fX2 = b.ReadF64();
  fY2 = b.ReadF64();
}

void TLine::WriteLinePart(rootlite::WBuffer& b) const {
  WriteTObject(b);
  WriteAttLine(b);
  b.WriteF64(fX1);
  b.WriteF64(fY1);
  b.WriteF64(fX2);
  b.WriteF64(fY2);
}

void TLine::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TLine");
  ReadLinePart(b);
  b.CheckByteCount(h, "TLine");
}

void TLine::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  WriteLinePart(b);
  b.SetByteCount(c);
}
