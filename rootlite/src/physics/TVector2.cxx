/*
 * Provides the azimuth, angle reduction and printing of a plane vector.
 */
#include "TVector2.h"

#include <cmath>
#include <cstdio>

#include "TMath.h"

RL_CLASS_IMPL(TVector2, TObject, 3)

TVector2::~TVector2() = default;

Double_t TVector2::Phi() const { return Phi_0_2pi(std::atan2(fY, fX)); }

Double_t TVector2::Phi_0_2pi(Double_t x) {
  if (!std::isfinite(x)) return x;
  x = std::fmod(x, TMath::TwoPi());
  if (x < 0) x += TMath::TwoPi();
  // Adding 2 pi to a tiny negative x can round to 2 pi itself, which the range [0, 2 pi) excludes.
  if (x >= TMath::TwoPi()) x = 0;
  return x;
}

Double_t TVector2::Phi_mpi_pi(Double_t x) {
  if (!std::isfinite(x)) return x;
  x = std::remainder(x, TMath::TwoPi());  // in [-pi, pi]
  // remainder() can return +pi; folding it to -pi keeps the range half open.
  if (x >= TMath::Pi()) x -= TMath::TwoPi();
  return x;
}

void TVector2::Print(Option_t*) const {
  std::printf("TVector2 A 2D physics vector (x,y)=(%f,%f) (rho,phi)=(%f,%f)\n", fX, fY, Mod(),
              Phi() * TMath::RadToDeg());
}
