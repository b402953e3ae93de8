#include "TLeafF16.h"

#include <cstring>

#include "objects/ObjectIO.h"
#include "objects/PackedReal.h"

RL_CLASS_IMPL(TLeafF16, TLeaf, 1)
static rootlite::ClassRegistrar<TLeafF16> gRegTLeafF16("TLeafF16");

void TLeafF16::InitPacking() const {
  rootlite::PackedReal p = rootlite::PackedReal::FromSpec(GetTitle(), true);
  fPackXmin = p.Xmin();
  fPackXmax = p.Xmax();
  fPackFactor = p.Factor();
  fPackReady = true;
}

// fMinimum and fMaximum are Float16_t themselves, stored without a range spec.
void TLeafF16::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion(ClassName());
  ReadLeafBase(b);
  rootlite::PackedReal plain(true);
  fMinimum = static_cast<Float_t>(plain.Read(b));
  fMaximum = static_cast<Float_t>(plain.Read(b));
  b.CheckByteCount(h, ClassName());
  // the values are unpacked into memory of this size
  if (fLenType != static_cast<Int_t>(sizeof(Float_t)))
    rootlite::ThrowFormat("leaf %s declares %d-byte values, not %zu", GetName(), fLenType, sizeof(Float_t));
  InitPacking();
}

size_t TLeafF16::PackedSize() const {
  if (!fPackReady) InitPacking();
  return rootlite::PackedReal::FromFactor(fPackXmin, fPackXmax, fPackFactor, true).Size();
}

void TLeafF16::UnpackValues(const uint8_t* src, size_t n) {
  if (!fPackReady) InitPacking();
  rootlite::PackedReal p = rootlite::PackedReal::FromFactor(fPackXmin, fPackXmax, fPackFactor, true);
  size_t size = p.Size();
  auto* dst = static_cast<Float_t*>(fAddress);
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<Float_t>(p.Decode(src + i * size));
}

void TLeafF16::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  WriteLeafBase(b);
  rootlite::PackedReal plain(true);
  plain.Write(b, fMinimum);
  plain.Write(b, fMaximum);
  b.SetByteCount(c);
}
