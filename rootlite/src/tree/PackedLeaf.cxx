/*
 * Reads, unpacks and writes leaves whose values are stored packed and held in memory as plain T.
 * The packing is worked out from the leaf's title: InitPacking caches its range and factor in the
 * fPack fields, and PackedSize and UnpackValues rebuild a PackedReal from them, running
 * InitPacking first when that has not happened yet.
 */
#include "RPackedLeaf.h"

#include "objects/ObjectIO.h"
#include "objects/PackedReal.h"

namespace rootlite {

template <typename T, char Letter, EDataType Code, bool Float16>
void PackedLeaf<T, Letter, Code, Float16>::InitPacking() const {
  PackedReal p = PackedReal::FromSpec(this->GetTitle(), Float16);
  fPackXmin = p.Xmin();
  fPackXmax = p.Xmax();
  fPackFactor = p.Factor();
  fPackReady = true;
}

template <typename T, char Letter, EDataType Code, bool Float16>
void PackedLeaf<T, Letter, Code, Float16>::ReadStreamer(RBuffer& b) {
  auto h = b.ReadVersion(this->ClassName());
  this->ReadLeafBase(b);
  // The minimum and maximum go through a PackedReal built without the title's spec, here and in
  // WriteStreamer, so the two must change together.
  PackedReal plain(Float16);
  this->fMinimum = static_cast<T>(plain.Read(b));
  this->fMaximum = static_cast<T>(plain.Read(b));
  b.CheckByteCount(h, this->ClassName());
  // the values are unpacked into memory of this size
  if (this->fLenType != static_cast<Int_t>(sizeof(T)))
    ThrowFormat("leaf %s declares %d-byte values, not %zu", this->GetName(), this->fLenType, sizeof(T));
  InitPacking();
}

template <typename T, char Letter, EDataType Code, bool Float16>
size_t PackedLeaf<T, Letter, Code, Float16>::PackedSize() const {
  if (!fPackReady) InitPacking();
  return PackedReal::FromFactor(fPackXmin, fPackXmax, fPackFactor, Float16).Size();
}

template <typename T, char Letter, EDataType Code, bool Float16>
void PackedLeaf<T, Letter, Code, Float16>::UnpackValues(const uint8_t* src, size_t n) {
  if (!fPackReady) InitPacking();
  PackedReal p = PackedReal::FromFactor(fPackXmin, fPackXmax, fPackFactor, Float16);
  size_t size = p.Size();
  auto* dst = static_cast<T*>(this->fAddress);
  // Stored values lie size bytes apart, not sizeof(T): with size 3, value 2 starts at src + 6. The
  // caller must have made room for n values at fAddress.
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<T>(p.Decode(src + i * size));
}

template <typename T, char Letter, EDataType Code, bool Float16>
void PackedLeaf<T, Letter, Code, Float16>::WriteStreamer(WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  this->WriteLeafBase(b);
  PackedReal plain(Float16);
  plain.Write(b, this->fMinimum);
  plain.Write(b, this->fMaximum);
  b.SetByteCount(c);
}

template class PackedLeaf<Double_t, 'd', kDouble32_t, false>;
template class PackedLeaf<Float_t, 'f', kFloat16_t, true>;

}  // namespace rootlite
