/*
 * Produces uniform random numbers with the Mersenne Twister MT19937: NextWord renews a state of
 * 624 words in one go and then hands them out singly, and Rndm scales a word to a double. SetSeed
 * fills the state and marks it as used up, so the constructor calls it before any draw.
 */
#include "TRandom3.h"

#include <random>

RL_CLASS_IMPL(TRandom3, TRandom, 2)

TRandom* gRandom = new TRandom3();

TRandom3::TRandom3(UInt_t seed) {
  SetName("Random3");
  SetTitle("Random number generator: Mersenne Twister");
  SetSeed(seed);
}

TRandom3::~TRandom3() = default;

UInt_t TRandom3::NextWord() {
  constexpr Int_t kN = 624, kM = 397;
  constexpr UInt_t kUpper = 0x80000000u, kLower = 0x7fffffffu, kMatrixA = 0x9908b0dfu;
  if (fCount624 >= kN) {
    auto twist = [](UInt_t a, UInt_t b, UInt_t m) {
      UInt_t y = (a & kUpper) | (b & kLower);
      return m ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    };
    Int_t i = 0;
    // Renewed in place, in ascending order: from i = 227 on, the third operand is a word already
    // renewed in this pass.
    for (; i < kN - kM; ++i) fMt[i] = twist(fMt[i], fMt[i + 1], fMt[i + kM]);
    for (; i < kN - 1; ++i) fMt[i] = twist(fMt[i], fMt[i + 1], fMt[i + kM - kN]);
    fMt[kN - 1] = twist(fMt[kN - 1], fMt[0], fMt[kM - 1]);
    fCount624 = 0;
  }
  UInt_t y = fMt[fCount624++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

Double_t TRandom3::Rndm() {
  UInt_t y;
  // Zero is drawn again, so the result lies strictly between 0 and 1.
  do {
    y = NextWord();
  } while (y == 0);
  return y * 2.3283064365386963e-10;  // 2^-32
}

void TRandom3::RndmArray(Int_t n, Float_t* array) {
  for (Int_t i = 0; i < n; ++i) array[i] = Float_t(Rndm());
}

void TRandom3::RndmArray(Int_t n, Double_t* array) {
  for (Int_t i = 0; i < n; ++i) array[i] = Rndm();
}

void TRandom3::SetSeed(ULong_t seed) {
  TRandom::SetSeed(seed);
  fCount624 = 624;
  if (seed > 0) {
    fMt[0] = fSeed;
    for (Int_t i = 1; i < 624; ++i) fMt[i] = 1812433253u * (fMt[i - 1] ^ (fMt[i - 1] >> 30)) + i;
  } else {
    std::random_device rd;
    for (UInt_t& w : fMt) w = rd();
  }
}
