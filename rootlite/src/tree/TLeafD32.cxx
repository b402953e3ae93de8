#include "TLeafD32.h"

#include <cstring>

#include "objects/ObjectIO.h"
#include "objects/PackedReal.h"

RL_CLASS_IMPL(TLeafD32, TLeaf, 1)
static rootlite::ClassRegistrar<TLeafD32> gRegTLeafD32("TLeafD32");

void TLeafD32::InitPacking() const {
  rootlite::PackedReal p = rootlite::PackedReal::FromSpec(GetTitle(), false);
  fPackXmin = p.Xmin();
  fPackXmax = p.Xmax();
  fPackFactor = p.Factor();
  fPackReady = true;
}

// fMinimum and fMaximum are Double32_t themselves, stored without a range spec.
void TLeafD32::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion(ClassName());
  ReadLeafBase(b);
  rootlite::PackedReal plain(false);
  fMinimum = static_cast<Double_t>(plain.Read(b));
  fMaximum = static_cast<Double_t>(plain.Read(b));
  b.CheckByteCount(h, ClassName());
  // the values are unpacked into memory of this size
  if (fLenType != static_cast<Int_t>(sizeof(Double_t)))
    rootlite::ThrowFormat("leaf %s declares %d-byte values, not %zu", GetName(), fLenType, sizeof(Double_t));
  InitPacking();
}

size_t TLeafD32::PackedSize() const {
  if (!fPackReady) InitPacking();
  return rootlite::PackedReal::FromFactor(fPackXmin, fPackXmax, fPackFactor, false).Size();
}

void TLeafD32::UnpackValues(const uint8_t* src, size_t n) {
  if (!fPackReady) InitPacking();
  rootlite::PackedReal p = rootlite::PackedReal::FromFactor(fPackXmin, fPackXmax, fPackFactor, false);
  size_t size = p.Size();
  auto* dst = static_cast<Double_t*>(fAddress);
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<Double_t>(p.Decode(src + i * size));
}

void TLeafD32::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  WriteLeafBase(b);
  rootlite::PackedReal plain(false);
  plain.Write(b, fMinimum);
  plain.Write(b, fMaximum);
  b.SetByteCount(c);
}
