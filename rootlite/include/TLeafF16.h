// TLeafF16: a leaf of Float16_t values ("x/f", "x/f[xmin,xmax,nbits]"), held as
// Float_t in memory and stored packed as the range spec in its title says (a
// scaled integer, a float with a truncated mantissa, or a float with a 12-bit mantissa).
#ifndef ROOTLITE_TLEAFF16_H
#define ROOTLITE_TLEAFF16_H

#include "RPackedLeaf.h"

class TLeafF16 : public rootlite::PackedLeaf<Float_t, 'f', kFloat16_t, true> {
  RL_CLASS_DECL(TLeafF16)
 public:
  using PackedLeaf::PackedLeaf;
  const char* GetTypeName() const override { return "Float16_t"; }
};

#endif
