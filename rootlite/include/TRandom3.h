// TRandom3: the Mersenne Twister (MT19937) as ROOT's TRandom3: seeded with Knuth's
// multiplier 1812433253 (the reference init_genrand), 32-bit words scaled by 2^-32,
// a zero word skipped. The default seed is 4357, gRandom's.
#ifndef ROOTLITE_TRANDOM3_H
#define ROOTLITE_TRANDOM3_H

#include "TRandom.h"

class TRandom3 : public TRandom {
  RL_CLASS_DECL(TRandom3)
 public:
  explicit TRandom3(UInt_t seed = 4357);
  ~TRandom3() override;

  Double_t Rndm() override;
  using TRandom::Rndm;
  void RndmArray(Int_t n, Float_t* array) override;
  void RndmArray(Int_t n, Double_t* array) override;
  // Seed 0 fills the state from the system's entropy source.
  void SetSeed(ULong_t seed = 0) override;
  UInt_t GetSeed() const override { return fMt[0]; }

 private:
  UInt_t NextWord();
  UInt_t fMt[624] = {};
  Int_t fCount624 = 624;
};

#endif
