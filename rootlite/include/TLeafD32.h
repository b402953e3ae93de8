// TLeafD32: a leaf of Double32_t values ("x/d", "x/d[xmin,xmax,nbits]"), held as
// Double_t in memory and stored packed as the range spec in its title says (a
// scaled integer, a float with a truncated mantissa, or a plain float).
#ifndef ROOTLITE_TLEAFD32_H
#define ROOTLITE_TLEAFD32_H

#include "RPackedLeaf.h"

class TLeafD32 : public rootlite::PackedLeaf<Double_t, 'd', kDouble32_t, false> {
  RL_CLASS_DECL(TLeafD32)
 public:
  using PackedLeaf::PackedLeaf;
  const char* GetTypeName() const override { return "Double32_t"; }
};

#endif
