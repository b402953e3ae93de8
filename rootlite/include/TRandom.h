// TRandom: ROOT's random-number interface with its own (poor, fast) linear congruential
// generator, and the distributions every ROOT generator shares. The distributions use
// ROOT's algorithms, so that a generator seeded as in ROOT gives ROOT's numbers: Gaus
// is the acceptance-complement ratio method, Landau interpolates CERNLIB's RANLAN
// table, Poisson multiplies uniforms below a mean of 25 and rejects against a
// Lorentzian above it. gRandom (a TRandom3 seeded 4357) is the process's generator.
#ifndef ROOTLITE_TRANDOM_H
#define ROOTLITE_TRANDOM_H

#include "TNamed.h"

class TRandom : public TNamed {
  RL_CLASS_DECL(TRandom)
 public:
  explicit TRandom(UInt_t seed = 65539);
  ~TRandom() override;

  // Uniform on ]0, 1] (0 is never returned).
  virtual Double_t Rndm();
  Double_t Rndm(Int_t) { return Rndm(); }
  virtual void RndmArray(Int_t n, Float_t* array);
  virtual void RndmArray(Int_t n, Double_t* array);
  // Seed 0 draws a seed from the system's entropy source.
  virtual void SetSeed(ULong_t seed = 0);
  virtual UInt_t GetSeed() const { return fSeed; }

  virtual Int_t Binomial(Int_t ntot, Double_t prob);
  virtual Double_t BreitWigner(Double_t mean = 0, Double_t gamma = 1);
  virtual void Circle(Double_t& x, Double_t& y, Double_t r);
  virtual Double_t Exp(Double_t tau);
  virtual Double_t Gaus(Double_t mean = 0, Double_t sigma = 1);
  // Uniform integer on [0, imax-1].
  virtual UInt_t Integer(UInt_t imax);
  virtual Double_t Landau(Double_t mean = 0, Double_t sigma = 1);
  virtual Int_t Poisson(Double_t mean);
  virtual Double_t PoissonD(Double_t mean);
  // Two independent standard normal numbers (Box-Muller).
  virtual void Rannor(Float_t& a, Float_t& b);
  virtual void Rannor(Double_t& a, Double_t& b);
  virtual void Sphere(Double_t& x, Double_t& y, Double_t& z, Double_t r);
  virtual Double_t Uniform(Double_t x1 = 1);
  virtual Double_t Uniform(Double_t x1, Double_t x2);

 protected:
  UInt_t fSeed = 65539;
};

extern TRandom* gRandom;

#endif
