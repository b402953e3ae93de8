/*
 * Implements a four-vector as a spatial part fP and a time component fE. The setters here reduce
 * pt, eta, phi and mass to Cartesian components and pass them to SetXYZT, so no derived value is
 * stored. Mag, Et, Gamma and DeltaR are computed from the components on each call, and Boost
 * rewrites the components in place.
 */
#include "TLorentzVector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TError.h"

RL_CLASS_IMPL(TLorentzVector, TObject, 4)

TLorentzVector::~TLorentzVector() = default;

Double_t TLorentzVector::operator()(int i) const {
  switch (i) {
    case kX: return X();
    case kY: return Y();
    case kZ: return Z();
    case kT: return T();
    default: ::Error("TLorentzVector::operator()", "bad index (%d) returning 0", i);
  }
  return 0;
}

Double_t& TLorentzVector::operator()(int i) {
  switch (i) {
    case kX:
    case kY:
    case kZ: return fP(i);
    case kT: return fE;
    default: ::Error("TLorentzVector::operator()", "bad index (%d) returning &fE", i);
  }
  return fE;
}

// A negative m marks a spacelike vector, matching the sign convention of Mag(): |p| = 5 with m =
// -3 gives E = sqrt(25 - 9) = 4, and with m = -6 the max() holds E at 0 instead of taking the root
// of -11.
void TLorentzVector::SetXYZM(Double_t x, Double_t y, Double_t z, Double_t m) {
  if (m >= 0)
    SetXYZT(x, y, z, std::sqrt(x * x + y * y + z * z + m * m));
  else
    SetXYZT(x, y, z, std::sqrt(std::max(x * x + y * y + z * z - m * m, 0.)));
}

void TLorentzVector::SetPtEtaPhiM(Double_t pt, Double_t eta, Double_t phi, Double_t m) {
  pt = std::fabs(pt);
  SetXYZM(pt * std::cos(phi), pt * std::sin(phi), pt * std::sinh(eta), m);
}

void TLorentzVector::SetPtEtaPhiE(Double_t pt, Double_t eta, Double_t phi, Double_t e) {
  pt = std::fabs(pt);
  SetXYZT(pt * std::cos(phi), pt * std::sin(phi), pt * std::sinh(eta), e);
}

Double_t TLorentzVector::Mag() const {
  Double_t mm = Mag2();
  return mm < 0.0 ? -std::sqrt(-mm) : std::sqrt(mm);
}

Double_t TLorentzVector::Mt() const {
  Double_t mm = Mt2();
  return mm < 0.0 ? -std::sqrt(-mm) : std::sqrt(mm);
}

// E squared times sin squared of the polar angle; the test on pt2 also avoids 0/0 for a vector
// with no spatial part.
Double_t TLorentzVector::Et2() const {
  Double_t pt2 = fP.Perp2();
  return pt2 == 0 ? 0 : E() * E() * pt2 / (pt2 + Z() * Z());
}

Double_t TLorentzVector::Et() const {
  Double_t etet = Et2();
  return E() < 0.0 ? -std::sqrt(etet) : std::sqrt(etet);
}

Double_t TLorentzVector::Gamma() const {
  Double_t b = Beta();
  return 1.0 / std::sqrt(1 - b * b);
}

Double_t TLorentzVector::DeltaR(const TLorentzVector& v) const {
  Double_t deta = Eta() - v.Eta();
  Double_t dphi = DeltaPhi(v);
  return std::sqrt(deta * deta + dphi * dphi);
}

// Needs b2 < 1. The time component is set last because the three spatial lines use the old T(),
// and bp is taken before any component changes. A vector (0,0,0,1) boosted by bx = 0.6 has gamma
// 1.25 and becomes (0.75,0,0,1.25).
void TLorentzVector::Boost(Double_t bx, Double_t by, Double_t bz) {
  Double_t b2 = bx * bx + by * by + bz * bz;
  Double_t gamma = 1.0 / std::sqrt(1.0 - b2);
  Double_t bp = bx * X() + by * Y() + bz * Z();
  Double_t gamma2 = b2 > 0 ? (gamma - 1.0) / b2 : 0.0;
  SetX(X() + gamma2 * bp * bx + gamma * bx * T());
  SetY(Y() + gamma2 * bp * by + gamma * by * T());
  SetZ(Z() + gamma2 * bp * bz + gamma * bz * T());
  SetT(gamma * (T() + bp));
}

void TLorentzVector::Print(Option_t*) const {
  std::printf("(x,y,z,t)=(%f,%f,%f,%f) (P,eta,phi,E)=(%f,%f,%f,%f)\n", X(), Y(), Z(), T(), P(), Eta(), Phi(), E());
}
