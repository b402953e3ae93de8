/*
 * Implements a box given by two corners, with line and fill attributes. The constructor puts the
 * corners in order, and DrawBox makes a new box that takes its look from this one. The streamers
 * wrap a version and a byte count around ReadBoxPart and WriteBoxPart, which hold the fields
 * themselves.
 */
#include "TBox.h"

#include <cstdio>
#include <ostream>

#include "bytes/Buffer.h"
#include "gpad/Primitive.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TBox, TObject, 2)

namespace {
rootlite::ClassRegistrar<TBox> gRegTBox("TBox");
}

// The corners may come in either order: (5, 1) and (2, 3) are stored as (2, 1) and (5, 3).
TBox::TBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
  // as ROOT: the corners in increasing order
  fX1 = x1 < x2 ? x1 : x2, fX2 = x1 < x2 ? x2 : x1;
  fY1 = y1 < y2 ? y1 : y2, fY2 = y1 < y2 ? y2 : y1;
}

TBox::~TBox() = default;

void TBox::Draw(Option_t* option) { rootlite::AppendPad(this, option); }

TBox* TBox::DrawBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
  auto* b = new TBox(x1, y1, x2, y2);
  // Only the line and fill attributes carry over; the position comes from the arguments.
  static_cast<TAttLine&>(*b) = *this;
  static_cast<TAttFill&>(*b) = *this;
  rootlite::AppendOwnedCopy(b, "");
  return b;
}

void TBox::Print(Option_t*) const {
  std::printf("%s  X1= %f Y1=%f X2=%f Y2=%f\n", ClassName(), fX1, fY1, fX2, fY2);
}

void TBox::SavePrimitive(std::ostream& out, Option_t* option) {
  out << "   TBox *box = new TBox(" << rootlite::CxxNumber(fX1) << "," << rootlite::CxxNumber(fY1) << ","
      << rootlite::CxxNumber(fX2) << "," << rootlite::CxxNumber(fY2) << ");\n";
  rootlite::SaveFillAttributes(out, "box", *this, 1, 1001);
  rootlite::SaveLineAttributes(out, "box", *this, 1, 1, 1);
  out << "   box->Draw(" << rootlite::CxxQuote(option ? option : "") << ");\n";
}

// Reads the fields without a version header or byte count, which the caller handles. The order
// must stay that of WriteBoxPart.
void TBox::ReadBoxPart(rootlite::RBuffer& b) {
  ReadTObject(b);
  ReadAttLine(b);
  ReadAttFill(b);
  fX1 = b.ReadF64();
  fY1 = b.ReadF64();
  fX2 = b.ReadF64();
  fY2 = b.ReadF64();
}

void TBox::WriteBoxPart(rootlite::WBuffer& b) const {
  WriteTObject(b);
  WriteAttLine(b);
  WriteAttFill(b);
  b.WriteF64(fX1);
  b.WriteF64(fY1);
  b.WriteF64(fX2);
  b.WriteF64(fY2);
}

void TBox::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TBox");
  ReadBoxPart(b);
  b.CheckByteCount(h, "TBox");
}

void TBox::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  WriteBoxPart(b);
  b.SetByteCount(c);
}
