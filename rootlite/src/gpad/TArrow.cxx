/*
 * Implements an arrow as a line that also has a fill, an angle, a head size and an option string.
 * An arrow is either drawn itself with Draw or used as a template by DrawArrow, which puts a
 * changed copy in the pad. SavePrimitive writes it as macro code, while ReadStreamer and
 * WriteStreamer handle the binary form and must keep the same field order.
 */
#include "TArrow.h"

#include <ostream>

#include "bytes/Buffer.h"
#include "gpad/Primitive.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TArrow, TLine, 1)

namespace {
rootlite::ClassRegistrar<TArrow> gRegTArrow("TArrow");
}

TArrow::TArrow(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Float_t arrowsize, Option_t* option)
    : TLine(x1, y1, x2, y2), fArrowSize(arrowsize), fOption(option ? option : "") {
  SetFillColor(GetLineColor());
}

TArrow::~TArrow() = default;

void TArrow::Draw(Option_t* option) {
  // A null or empty option leaves the stored one as it is.
  if (option && *option) SetOption(option);
  rootlite::AppendPad(this, option);
}

TArrow* TArrow::DrawArrow(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Float_t arrowsize, Option_t* option) {
  // The copy brings along the attributes and the angle; a size of 0 or less, or an empty option,
  // also keeps this arrow's value.
  auto* a = new TArrow(*this);
  a->fX1 = x1, a->fY1 = y1, a->fX2 = x2, a->fY2 = y2;
  if (arrowsize > 0) a->fArrowSize = arrowsize;
  if (option && *option) a->fOption = option;
  rootlite::AppendOwnedCopy(a, a->fOption.c_str());
  return a;
}

void TArrow::SavePrimitive(std::ostream& out, Option_t*) {
  out << "   TArrow *arrow = new TArrow(" << rootlite::CxxNumber(fX1) << "," << rootlite::CxxNumber(fY1) << ","
      << rootlite::CxxNumber(fX2) << "," << rootlite::CxxNumber(fY2) << "," << rootlite::CxxNumber(fArrowSize)
      << "," << rootlite::CxxQuote(fOption) << ");\n";
  rootlite::SaveLineAttributes(out, "arrow", *this, 1, 1, 1);
  rootlite::SaveFillAttributes(out, "arrow", *this, GetLineColor(), 1001);
  if (fAngle != 60) out << "   arrow->SetAngle(" << rootlite::CxxNumber(fAngle) << ");\n";
  // Draw needs no option here, because the constructor call above already carries it.
  out << "   arrow->Draw();\n";
}

void TArrow::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TArrow");
  TLine::ReadStreamer(b);
  ReadAttFill(b);
  fAngle = b.ReadF32();
  fArrowSize = b.ReadF32();
  fOption = b.ReadTString();
  b.CheckByteCount(h, "TArrow");
}

void TArrow::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  TLine::WriteStreamer(b);
  WriteAttFill(b);
  b.WriteF32(fAngle);
  b.WriteF32(fArrowSize);
  b.WriteTString(fOption);
  b.SetByteCount(c);
}
