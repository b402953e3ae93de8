/*
 * Implements a Cartesian 3-vector with setters in polar and collider coordinates, angular measures
 * and rotations. Only fX, fY and fZ hold state, so a setter that changes one polar quantity first
 * derives those it must preserve, then rewrites the components. Degenerate input, such as a zero
 * vector or one along the z axis, gets an explicit result in many of the methods. Rotations act in
 * place, while Unit and Orthogonal return new vectors.
 */
#include "TVector3.h"

#include <cmath>
#include <cstdio>

#include "TError.h"
#include "TMath.h"

RL_CLASS_IMPL(TVector3, TObject, 3)

TVector3::~TVector3() = default;

Double_t TVector3::operator()(int i) const {
  switch (i) {
    case 0: return fX;
    case 1: return fY;
    case 2: return fZ;
    default: ::Error("TVector3::operator()", "bad index (%d) returning 0", i);
  }
  return 0;
}

// A bad index still yields a valid reference, so an assignment through it lands in fX.
Double_t& TVector3::operator()(int i) {
  switch (i) {
    case 0: return fX;
    case 1: return fY;
    case 2: return fZ;
    default: ::Error("TVector3::operator()", "bad index (%d) returning &fX", i);
  }
  return fX;
}

// The polar angle is 2 atan(exp(-eta)) and z is pt over its tangent: eta = 0 gives pi/2 and a z of
// about 0.
void TVector3::SetPtEtaPhi(Double_t pt, Double_t eta, Double_t phi) {
  Double_t apt = std::fabs(pt);
  SetXYZ(apt * std::cos(phi), apt * std::sin(phi), apt / std::tan(2.0 * std::atan(std::exp(-eta))));
}

void TVector3::SetPtThetaPhi(Double_t pt, Double_t theta, Double_t phi) {
  fX = pt * std::cos(phi);
  fY = pt * std::sin(phi);
  Double_t tanTheta = std::tan(theta);
  fZ = tanTheta ? pt / tanTheta : 0;
}

void TVector3::SetMagThetaPhi(Double_t mag, Double_t theta, Double_t phi) {
  Double_t amag = std::fabs(mag);
  fX = amag * std::sin(theta) * std::cos(phi);
  fY = amag * std::sin(theta) * std::sin(phi);
  fZ = amag * std::cos(theta);
}

void TVector3::SetMag(Double_t mag) {
  Double_t factor = Mag();
  if (factor == 0) {
    ::Warning("TVector3::SetMag", "zero vector can't be stretched");
    return;
  }
  factor = mag / factor;
  SetXYZ(fX * factor, fY * factor, fZ * factor);
}

void TVector3::SetPhi(Double_t phi) {
  Double_t xy = Perp();
  SetX(xy * std::cos(phi));
  SetY(xy * std::sin(phi));
}

// Magnitude and azimuth are read before the first SetX, since both depend on the components being
// replaced.
void TVector3::SetTheta(Double_t theta) {
  Double_t ma = Mag(), ph = Phi();
  SetX(ma * std::sin(theta) * std::cos(ph));
  SetY(ma * std::sin(theta) * std::sin(ph));
  SetZ(ma * std::cos(theta));
}

void TVector3::SetPerp(Double_t r) {
  Double_t p = Perp();
  // With no transverse part there is no direction to scale, so the vector stays as it is.
  if (p != 0.0) {
    fX *= r / p;
    fY *= r / p;
  }
}

// Squared length minus the squared projection on p: (3,4,0) against (1,0,0) gives 25 - 9 = 16. A
// zero p leaves the full squared length, and a slightly negative result from rounding becomes 0.
Double_t TVector3::Perp2(const TVector3& p) const {
  Double_t tot = p.Mag2();
  Double_t ss = Dot(p);
  Double_t per = Mag2();
  if (tot > 0.0) per -= ss * ss / tot;
  return per < 0 ? 0 : per;
}

Double_t TVector3::CosTheta() const {
  Double_t ptot = Mag();
  return ptot == 0.0 ? 1.0 : fZ / ptot;
}

Double_t TVector3::PseudoRapidity() const {
  Double_t cosTheta = CosTheta();
  // Along the z axis the logarithm would meet 0 or a division by 0, so that case falls through. A
  // zero vector also gets here, because CosTheta() returns 1 for it, and yields 0.
  if (cosTheta * cosTheta < 1) return -0.5 * std::log((1.0 - cosTheta) / (1.0 + cosTheta));
  if (fZ == 0) return 0;
  ::Warning("PseudoRapidity", "transvers momentum = 0! return +/- 10e10");
  return fZ > 0 ? 10e10 : -10e10;
}

Double_t TVector3::DeltaR(const TVector3& v) const {
  Double_t deta = Eta() - v.Eta();
  Double_t dphi = DeltaPhi(v);
  return std::sqrt(deta * deta + dphi * dphi);
}

Double_t TVector3::Angle(const TVector3& q) const {
  Double_t ptot2 = Mag2() * q.Mag2();
  if (ptot2 <= 0) return 0.0;
  Double_t arg = Dot(q) / std::sqrt(ptot2);
  // Rounding can push the cosine of parallel vectors just past 1, where acos() gives NaN.
  if (arg > 1.0) arg = 1.0;
  if (arg < -1.0) arg = -1.0;
  return std::acos(arg);
}

TVector3 TVector3::Unit() const {
  Double_t tot2 = Mag2();
  // A zero vector is returned unchanged, which Rotate relies on to detect a null axis.
  Double_t tot = tot2 > 0 ? 1.0 / std::sqrt(tot2) : 1.0;
  return TVector3(fX * tot, fY * tot, fZ * tot);
}

// Zeroes the component of smallest size and swaps the other two with one sign flipped, so the dot
// product cancels: (1,2,3) gives (0,3,-2), and 2*3 - 3*2 = 0.
TVector3 TVector3::Orthogonal() const {
  Double_t xx = std::fabs(fX), yy = std::fabs(fY), zz = std::fabs(fZ);
  if (xx < yy) return xx < zz ? TVector3(0, fZ, -fY) : TVector3(fY, -fX, 0);
  return yy < zz ? TVector3(-fZ, 0, fX) : TVector3(fY, -fX, 0);
}

void TVector3::RotateX(Double_t angle) {
  // The old component is saved because the first assignment overwrites it before the second needs
  // it.
  Double_t s = std::sin(angle), c = std::cos(angle), yy = fY;
  fY = c * yy - s * fZ;
  fZ = s * yy + c * fZ;
}

void TVector3::RotateY(Double_t angle) {
  Double_t s = std::sin(angle), c = std::cos(angle), zz = fZ;
  fZ = c * zz - s * fX;
  fX = s * zz + c * fX;
}

void TVector3::RotateZ(Double_t angle) {
  Double_t s = std::sin(angle), c = std::cos(angle), xx = fX;
  fX = c * xx - s * fY;
  fY = s * xx + c * fY;
}

void TVector3::Rotate(Double_t angle, const TVector3& axis) {
  // Rodrigues' formula: v cos a + (k x v) sin a + k (k.v)(1 - cos a).
  if (angle == 0) return;
  TVector3 k = axis.Unit();
  if (k.Mag2() == 0) return;
  Double_t c = std::cos(angle), s = std::sin(angle);
  TVector3 v = *this;
  *this = v * c + k.Cross(v) * s + k * (k.Dot(v) * (1 - c));
}

// Turns the vector from a frame whose z axis is newUzVector into the outer frame; newUzVector must
// have unit length. The input (0,0,1) comes out as newUzVector itself. When that axis lies along
// z, up is 0 and cannot divide: a positive u3 changes nothing, a negative one makes a half turn
// about y.
void TVector3::RotateUz(const TVector3& newUzVector) {
  Double_t u1 = newUzVector.fX, u2 = newUzVector.fY, u3 = newUzVector.fZ;
  Double_t up = u1 * u1 + u2 * u2;
  if (up) {
    up = std::sqrt(up);
    Double_t px = fX, py = fY, pz = fZ;
    fX = (u1 * u3 * px - u2 * py) / up + u1 * pz;
    fY = (u2 * u3 * px + u1 * py) / up + u2 * pz;
    fZ = (u3 * u3 * px - px) / up + u3 * pz;
  } else if (u3 < 0.) {
    fX = -fX;
    fZ = -fZ;
  }
}

void TVector3::Print(Option_t*) const {
  std::printf("TVector3 A 3D physics vector (x,y,z)=(%f,%f,%f) (rho,theta,phi)=(%f,%f,%f)\n", fX, fY, fZ, Mag(),
              Theta() * TMath::RadToDeg(), Phi() * TMath::RadToDeg());
}
