// TLeafD32: a leaf of Double32_t values ("x/d", "x/d[xmin,xmax,nbits]"), held as
// Double_t in memory and stored packed as the range spec in its title says (a
// scaled integer, a float with a truncated mantissa, or a plain float).
#ifndef ROOTLITE_TLEAFD32_H
#define ROOTLITE_TLEAFD32_H

#include "TLeaf.h"

class TLeafD32 : public TLeafBasic<Double_t, 'd', kDouble32_t> {
  RL_CLASS_DECL(TLeafD32)
 public:
  using TLeafBasic::TLeafBasic;
  const char* GetTypeName() const override { return "Double32_t"; }
  size_t PackedSize() const override;
  void UnpackValues(const uint8_t* src, size_t n) override;
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 private:
  void InitPacking() const;
  mutable bool fPackReady = false;  // the packing below follows the title
  mutable double fPackXmin = 0;
  mutable double fPackXmax = 0;
  mutable double fPackFactor = 0;
};

#endif
