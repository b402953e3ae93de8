// TLeafF16: a leaf of Float16_t values ("x/f", "x/f[xmin,xmax,nbits]"), held as
// Float_t in memory and stored packed as the range spec in its title says (a
// scaled integer, a float with a truncated mantissa, or a float with a 12-bit mantissa).
#ifndef ROOTLITE_TLEAFF16_H
#define ROOTLITE_TLEAFF16_H

#include "TLeaf.h"

class TLeafF16 : public TLeafBasic<Float_t, 'f', kFloat16_t> {
  RL_CLASS_DECL(TLeafF16)
 public:
  using TLeafBasic::TLeafBasic;
  const char* GetTypeName() const override { return "Float16_t"; }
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
