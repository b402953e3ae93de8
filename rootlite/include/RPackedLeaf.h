// rootlite::PackedLeaf: what TLeafD32 (Double32_t) and TLeafF16 (Float16_t) share: a
// leaf of T in memory whose values are stored packed as the range spec of its title
// says ("x/d[xmin,xmax,nbits]": a scaled integer, a float with a truncated mantissa,
// or a plain float; Float16_t's default is a float with a 12-bit mantissa).
#ifndef ROOTLITE_RPACKEDLEAF_H
#define ROOTLITE_RPACKEDLEAF_H

#include "TLeaf.h"

namespace rootlite {

template <typename T, char Letter, EDataType Code, bool Float16>
class PackedLeaf : public TLeafBasic<T, Letter, Code> {
 public:
  using TLeafBasic<T, Letter, Code>::TLeafBasic;
  size_t PackedSize() const override;
  void UnpackValues(const uint8_t* src, size_t n) override;
  // fMinimum and fMaximum are packed values themselves, stored without a range spec.
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 private:
  void InitPacking() const;
  mutable bool fPackReady = false;  // the packing below follows the title
  mutable double fPackXmin = 0;
  mutable double fPackXmax = 0;
  mutable double fPackFactor = 0;
};

extern template class PackedLeaf<Double_t, 'd', kDouble32_t, false>;
extern template class PackedLeaf<Float_t, 'f', kFloat16_t, true>;

}  // namespace rootlite

#endif
