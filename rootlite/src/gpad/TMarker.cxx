/*
 * A single point with marker attributes that can be drawn, copied into a pad, written as C++
 * source and streamed. Reading accepts an older layout with narrower coordinates, while writing
 * uses one layout.
 */
#include "TMarker.h"

#include <cstdio>
#include <ostream>

#include "bytes/Buffer.h"
#include "gpad/Primitive.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TMarker, TObject, 3)

namespace {
rootlite::ClassRegistrar<TMarker> gRegTMarker("TMarker");
}

TMarker::TMarker(Double_t x, Double_t y, Int_t marker) : fX(x), fY(y) { SetMarkerStyle(static_cast<Style_t>(marker)); }

TMarker::~TMarker() = default;

void TMarker::Draw(Option_t* option) { rootlite::AppendPad(this, option); }

TMarker* TMarker::DrawMarker(Double_t x, Double_t y) {
  auto* m = new TMarker(*this);
  m->fX = x, m->fY = y;
  rootlite::AppendOwnedCopy(m, "");
  return m;
}

void TMarker::Print(Option_t*) const {
  std::printf("Marker X=%f Y=%f marker type=%d\n", fX, fY, GetMarkerStyle());
}

void TMarker::SavePrimitive(std::ostream& out, Option_t* option) {
  out << "   TMarker *marker = new TMarker(" << rootlite::CxxNumber(fX) << "," << rootlite::CxxNumber(fY) << ","
      << GetMarkerStyle() << ");\n";
  if (TestBit(kMarkerNDC)) out << "   marker->SetNDC();\n";
  // The style is passed as its own default because the constructor call written above already
  // carries it.
  rootlite::SaveMarkerAttributes(out, "marker", *this, 1, GetMarkerStyle(), 1);
  out << "   marker->Draw(" << rootlite::CxxQuote(option ? option : "") << ");\n";
}

void TMarker::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TMarker");
  ReadTObject(b);
  ReadAttMarker(b);
  // Before version 2 the coordinates took 4 bytes each instead of 8. Reading the wrong width would
  // shift the position and upset the byte count check below.
  if (h.version >= 2) {
    fX = b.ReadF64();
    fY = b.ReadF64();
  } else {
    fX = b.ReadF32();
    fY = b.ReadF32();
  }
  b.CheckByteCount(h, "TMarker");
}

void TMarker::WriteStreamer(rootlite::WBuffer& b) const {
  // Version 3 makes ReadStreamer take the 64-bit branch, which matches the WriteF64 calls here.
  size_t c = b.WriteVersion(3);
  WriteTObject(b);
  WriteAttMarker(b);
  b.WriteF64(fX);
  b.WriteF64(fY);
  b.SetByteCount(c);
}
