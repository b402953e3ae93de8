#include "TProfile2D.h"

#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TProfile2D, TH2D, 8)
static rootlite::ClassRegistrar<TProfile2D> gRegTProfile2D("TProfile2D");

TProfile2D::TProfile2D() = default;
TProfile2D::~TProfile2D() = default;

// TH2D, then the per-bin weights and the Z sums (fTsumwz from version 5, fBinSumw2 from 7).
void TProfile2D::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TProfile2D");
  if (h.version < 3) rootlite::ThrowFormat("TProfile2D version %d is not supported", h.version);
  TH2D::ReadStreamer(b);
  fBinEntries.ReadArrayBody(b);
  fErrorMode = b.ReadI32();
  fZmin = b.ReadF64();
  fZmax = b.ReadF64();
  if (h.version >= 5) {
    fTsumwz = b.ReadF64();
    fTsumwz2 = b.ReadF64();
  }
  if (h.version >= 7) fBinSumw2.ReadArrayBody(b);
  b.CheckByteCount(h, "TProfile2D");
  if (fBinEntries.GetSize() != 0 && fBinEntries.GetSize() != GetNcells())
    rootlite::ThrowFormat("TProfile2D %s has %d bin entries for %d bins", GetName(), fBinEntries.GetSize(), GetNcells());
}

void TProfile2D::WriteStreamer(rootlite::WBuffer&) const {
  rootlite::ThrowFormat("writing TProfile2D is not supported");
}
