#include "TRandom.h"

#include <cmath>
#include <limits>
#include <random>

#include "TMath.h"

RL_CLASS_IMPL(TRandom, TNamed, 1)

namespace {

// CERNLIB's RANLAN: the Landau quantile of z, with scale xi; the table between 0.007
// and 0.98, rational approximations in the tails.
double LandauQuantile(double z, double xi) {
  static const double f[982] = {
#include "math/LandauQuantileTable.inc"
  };
  if (xi <= 0) return 0;
  if (z <= 0) return -std::numeric_limits<double>::infinity();
  if (z >= 1) return std::numeric_limits<double>::infinity();
  double u = 1000 * z;
  int i = int(u);
  u -= i;
  double q;
  if (i >= 70 && i < 800) {
    q = f[i - 1] + u * (f[i] - f[i - 1]);
  } else if (i >= 7 && i <= 980) {
    q = f[i - 1] + u * (f[i] - f[i - 1] - 0.25 * (1 - u) * (f[i + 1] - f[i] - f[i - 1] + f[i - 2]));
  } else if (i < 7) {
    double v = std::log(z);
    u = 1 / v;
    q = ((0.99858950 + (3.45213058E1 + 1.70854528E1 * u) * u) / (1 + (3.41760202E1 + 4.01244582 * u) * u)) *
        (-std::log(-0.91893853 - v) - 1);
  } else {
    u = 1 - z;
    double v = u * u;
    if (z <= 0.999)
      q = (1.00060006 + 2.63991156E2 * u + 4.37320068E3 * v) / ((1 + 2.57368075E2 * u + 3.41448018E3 * v) * u);
    else
      q = (1.00001538 + 6.07514119E3 * u + 7.34266409E5 * v) / ((1 + 6.06511919E3 * u + 6.94021044E5 * v) * u);
  }
  return xi * q;
}

}  // namespace

TRandom::TRandom(UInt_t seed) : TNamed("Random", "Default Random number generator") { SetSeed(seed); }

TRandom::~TRandom() {
  if (gRandom == this) gRandom = nullptr;
}

Double_t TRandom::Rndm() {
  // BSD rand(): fSeed = (1103515245 fSeed + 12345) mod 2^31, scaled by 2^-31, 0 skipped.
  const Double_t kCONS = 4.6566128730774E-10;
  do {
    fSeed = (1103515245u * fSeed + 12345u) & 0x7fffffffu;
  } while (fSeed == 0);
  return kCONS * fSeed;
}

void TRandom::RndmArray(Int_t n, Float_t* array) {
  for (Int_t i = 0; i < n; ++i) array[i] = Float_t(Rndm());
}

void TRandom::RndmArray(Int_t n, Double_t* array) {
  for (Int_t i = 0; i < n; ++i) array[i] = Rndm();
}

void TRandom::SetSeed(ULong_t seed) {
  if (seed == 0) {
    std::random_device rd;
    fSeed = rd();
    if (fSeed == 0) fSeed = 65539;
  } else {
    fSeed = static_cast<UInt_t>(seed);
  }
}

Int_t TRandom::Binomial(Int_t ntot, Double_t prob) {
  if (prob < 0 || prob > 1) return 0;
  Int_t n = 0;
  for (Int_t i = 0; i < ntot; ++i)
    if (Rndm() <= prob) ++n;
  return n;
}

Double_t TRandom::BreitWigner(Double_t mean, Double_t gamma) {
  Double_t rval = 2 * Rndm() - 1;
  return mean + 0.5 * gamma * std::tan(rval * TMath::PiOver2());
}

void TRandom::Circle(Double_t& x, Double_t& y, Double_t r) {
  Double_t phi = Uniform(0, TMath::TwoPi());
  x = r * std::cos(phi);
  y = r * std::sin(phi);
}

Double_t TRandom::Exp(Double_t tau) { return -tau * std::log(Rndm()); }

Double_t TRandom::Gaus(Double_t mean, Double_t sigma) {
  // Acceptance-complement ratio (W. Hoermann, G. Derflinger, OR Spektrum 12 (1990) 181),
  // with its published constants; the draws and their order are ROOT's.
  const Double_t kC1 = 1.448242853, kC2 = 3.307147487, kC3 = 1.46754004;
  const Double_t kD1 = 1.036467755, kD2 = 5.295844968, kD3 = 3.631288474;
  const Double_t kHm = 0.483941449, kZm = 0.107981933, kHp = 4.132731354, kZp = 18.52161694;
  const Double_t kPhln = 0.4515827053, kHm1 = 0.516058551, kHp1 = 3.132731354;
  const Double_t kHzm = 0.375959516, kHzmp = 0.591923442;
  const Double_t kAs = 0.8853395638, kBs = 0.2452635696, kCs = 0.2770276848, kB = 0.5029324303;
  const Double_t kX0 = 0.4571828819, kYm = 0.187308492, kS = 0.7270572718, kT = 0.03895759111;

  Double_t y = Rndm();
  if (y > kHm1) return mean + sigma * (kHp * y - kHp1);
  if (y < kZm) {
    Double_t rn = kZp * y - 1;
    return mean + sigma * (rn > 0 ? 1 + rn : -1 + rn);
  }
  if (y < kHm) {
    Double_t rn = Rndm();
    rn = rn - 1 + rn;
    Double_t z = rn > 0 ? 2 - rn : -2 - rn;
    if ((kC1 - y) * (kC3 + std::fabs(z)) < kC2) return mean + sigma * z;
    Double_t x = rn * rn;
    if ((y + kD1) * (kD3 + x) < kD2) return mean + sigma * rn;
    if (kHzmp - y < std::exp(-(z * z + kPhln) / 2)) return mean + sigma * z;
    if (y + kHzm < std::exp(-(x + kPhln) / 2)) return mean + sigma * rn;
  }
  // The tail and the rejected centre: a ratio-of-uniforms loop.
  for (;;) {
    Double_t x = Rndm();
    Double_t yy = kYm * Rndm();
    Double_t z = kX0 - kS * x - yy;
    Double_t rn;
    if (z > 0) {
      rn = 2 + yy / x;
    } else {
      x = 1 - x;
      yy = kYm - yy;
      rn = -(2 + yy / x);
    }
    if ((yy - kAs + x) * (kCs + x) + kBs < 0) return mean + sigma * rn;
    if (yy < x + kT && rn * rn < 4 * (kB - std::log(x))) return mean + sigma * rn;
  }
}

UInt_t TRandom::Integer(UInt_t imax) { return static_cast<UInt_t>(imax * Rndm()); }

Double_t TRandom::Landau(Double_t mu, Double_t sigma) {
  if (sigma <= 0) return 0;
  return mu + LandauQuantile(Rndm(), sigma);
}

Double_t TRandom::PoissonD(Double_t mean) {
  if (mean <= 0) return 0;
  if (mean < 25) {
    // Multiply uniforms until the product drops to exp(-mean).
    Double_t expmean = std::exp(-mean);
    Double_t pir = 1;
    Int_t n = -1;
    do {
      ++n;
      pir *= Rndm();
    } while (pir > expmean);
    return n;
  }
  if (mean < 1E9) {
    // Rejection against a Lorentzian (Numerical Recipes' poidev).
    Double_t sq = std::sqrt(2.0 * mean);
    Double_t alxm = std::log(mean);
    Double_t g = mean * alxm - TMath::LnGamma(mean + 1.0);
    Double_t em, t, y;
    do {
      do {
        y = std::tan(TMath::Pi() * Rndm());
        em = sq * y + mean;
      } while (em < 0.0);
      em = std::floor(em);
      t = 0.9 * (1.0 + y * y) * std::exp(em * alxm - TMath::LnGamma(em + 1.0) - g);
    } while (Rndm() > t);
    return em;
  }
  return Gaus(0, 1) * std::sqrt(mean) + mean + 0.5;
}

Int_t TRandom::Poisson(Double_t mean) {
  if (mean >= 1E9) return Int_t(Gaus(0, 1) * std::sqrt(mean) + mean + 0.5);
  return static_cast<Int_t>(PoissonD(mean));
}

void TRandom::Rannor(Float_t& a, Float_t& b) {
  Double_t x, y;
  Rannor(x, y);
  a = Float_t(x);
  b = Float_t(y);
}

void TRandom::Rannor(Double_t& a, Double_t& b) {
  Double_t y = Rndm();
  Double_t z = Rndm();
  Double_t x = z * 6.28318530717958623;
  Double_t r = std::sqrt(-2 * std::log(y));
  a = r * std::sin(x);
  b = r * std::cos(x);
}

void TRandom::Sphere(Double_t& x, Double_t& y, Double_t& z, Double_t r) {
  Double_t a = 0, b = 0, r2 = 1;
  while (r2 > 0.25) {
    a = Rndm() - 0.5;
    b = Rndm() - 0.5;
    r2 = a * a + b * b;
  }
  z = r * (-1. + 8.0 * r2);
  Double_t scale = 8.0 * r * std::sqrt(0.25 - r2);
  x = a * scale;
  y = b * scale;
}

Double_t TRandom::Uniform(Double_t x1) { return x1 * Rndm(); }

Double_t TRandom::Uniform(Double_t x1, Double_t x2) { return x1 + (x2 - x1) * Rndm(); }
