// TVector3: a three-vector (x, y, z), as ROOT's: polar angles, pseudorapidity,
// rotations, dot and cross products.
#ifndef ROOTLITE_TVECTOR3_H
#define ROOTLITE_TVECTOR3_H

#include <cmath>

#include "TObject.h"
#include "TVector2.h"

// Stores three Cartesian doubles and computes lengths and angles from them on request, so a
// component can be changed at any time without refreshing anything else. Arithmetic, Cross and
// Unit return new vectors, while the setters and the Rotate family are non-const and return
// nothing. Several methods are plain aliases that forward to one implementation, such as Pt to
// Perp, Eta to PseudoRapidity and DrEtaPhi to DeltaR, so a change to the target changes them too.
// TVector2 supplies the folding of azimuth differences and the type of the two-dimensional
// results.
class TVector3 : public TObject {
  RL_CLASS_DECL(TVector3)
 public:
  TVector3() = default;
  TVector3(Double_t x, Double_t y, Double_t z) : fX(x), fY(y), fZ(z) {}
  // Reads three consecutive elements without checking the pointer. With the Float_t overload
  // beside it, a bare nullptr argument would be ambiguous.
  explicit TVector3(const Double_t* v) : fX(v[0]), fY(v[1]), fZ(v[2]) {}
  explicit TVector3(const Float_t* v) : fX(v[0]), fY(v[1]), fZ(v[2]) {}
  TVector3(const TVector3&) = default;
  TVector3& operator=(const TVector3&) = default;
  ~TVector3() override;

  Double_t X() const { return fX; }
  Double_t Y() const { return fY; }
  Double_t Z() const { return fZ; }
  Double_t x() const { return fX; }
  Double_t y() const { return fY; }
  Double_t z() const { return fZ; }
  Double_t Px() const { return fX; }
  Double_t Py() const { return fY; }
  Double_t Pz() const { return fZ; }
  // Component i (0, 1, 2); an error and 0 for another index.
  Double_t operator()(int i) const;
  Double_t operator[](int i) const { return (*this)(i); }
  // Returns a reference so that v(0) = 1 writes the component. Overload resolution picks this form
  // for any non-const vector, even when it is only read.
  Double_t& operator()(int i);
  Double_t& operator[](int i) { return (*this)(i); }
  void SetX(Double_t x) { fX = x; }
  void SetY(Double_t y) { fY = y; }
  void SetZ(Double_t z) { fZ = z; }
  void SetXYZ(Double_t x, Double_t y, Double_t z) { fX = x; fY = y; fZ = z; }
  void GetXYZ(Double_t* c) const { c[0] = fX; c[1] = fY; c[2] = fZ; }
  // Narrows each component to single precision, so values read back may differ from the stored
  // doubles.
  void GetXYZ(Float_t* c) const { c[0] = Float_t(fX); c[1] = Float_t(fY); c[2] = Float_t(fZ); }
  void SetPtEtaPhi(Double_t pt, Double_t eta, Double_t phi);
  void SetPtThetaPhi(Double_t pt, Double_t theta, Double_t phi);
  void SetMagThetaPhi(Double_t mag, Double_t theta, Double_t phi);
  void SetMag(Double_t mag);
  void SetPhi(Double_t phi);
  void SetTheta(Double_t theta);
  void SetPerp(Double_t perp);

  Double_t Mag2() const { return fX * fX + fY * fY + fZ * fZ; }
  Double_t Mag() const { return std::sqrt(Mag2()); }
  Double_t Perp2() const { return fX * fX + fY * fY; }
  Double_t Perp() const { return std::sqrt(Perp2()); }
  Double_t Pt() const { return Perp(); }
  // The transverse component relative to direction p.
  Double_t Perp2(const TVector3& p) const;
  // Takes a square root, so it relies on Perp2(p) never being negative; a value below zero would
  // give NaN.
  Double_t Perp(const TVector3& p) const { return std::sqrt(Perp2(p)); }
  Double_t Pt(const TVector3& p) const { return Perp(p); }
  // The range is that of atan2, -pi to pi, unlike TVector2::Phi, which starts at 0. The test also
  // catches negative zeros, for which atan2(0.0, -0.0) would give pi instead of 0.
  Double_t Phi() const { return fX == 0.0 && fY == 0.0 ? 0.0 : std::atan2(fY, fX); }
  // Perp() is never negative, so the result lies between 0 and pi; atan2 also copes with fZ = 0,
  // giving pi/2 without a division.
  Double_t Theta() const { return fX == 0.0 && fY == 0.0 && fZ == 0.0 ? 0.0 : std::atan2(Perp(), fZ); }
  Double_t CosTheta() const;
  // -ln tan(theta/2); +-1e11 along the z axis (with a warning), as ROOT.
  Double_t PseudoRapidity() const;
  Double_t Eta() const { return PseudoRapidity(); }
  // Folding is needed across the -pi/pi seam: 3 - (-3) = 6 becomes about -0.28.
  Double_t DeltaPhi(const TVector3& v) const { return TVector2::Phi_mpi_pi(Phi() - v.Phi()); }
  Double_t DeltaR(const TVector3& v) const;
  Double_t DrEtaPhi(const TVector3& v) const { return DeltaR(v); }
  // X holds the pseudorapidity and Y the azimuth. Subtracting two such vectors does not fold the
  // azimuth difference, as DeltaPhi does.
  TVector2 EtaPhiVector() const { return TVector2(Eta(), Phi()); }
  TVector2 XYvector() const { return TVector2(fX, fY); }
  Double_t Angle(const TVector3& q) const;
  TVector3 Unit() const;
  TVector3 Orthogonal() const;
  Double_t Dot(const TVector3& p) const { return fX * p.fX + fY * p.fY + fZ * p.fZ; }
  // The order of operands sets the sign: (1, 0, 0) with (0, 1, 0) gives z = 1 * 1 - 0 * 0 = 1, and
  // swapping them gives -1.
  TVector3 Cross(const TVector3& p) const {
    return TVector3(fY * p.fZ - p.fY * fZ, fZ * p.fX - p.fZ * fX, fX * p.fY - p.fX * fY);
  }
  void RotateX(Double_t angle);
  void RotateY(Double_t angle);
  void RotateZ(Double_t angle);
  // Rotates around axis by angle (right-handed).
  void Rotate(Double_t angle, const TVector3& axis);
  void RotateUz(const TVector3& newUzVector);

  TVector3& operator+=(const TVector3& p) { fX += p.fX; fY += p.fY; fZ += p.fZ; return *this; }
  TVector3& operator-=(const TVector3& p) { fX -= p.fX; fY -= p.fY; fZ -= p.fZ; return *this; }
  // The factor is taken by value, so v *= v.X() scales all three components by the original x.
  TVector3& operator*=(Double_t a) { fX *= a; fY *= a; fZ *= a; return *this; }
  TVector3 operator-() const { return TVector3(-fX, -fY, -fZ); }
  friend TVector3 operator+(const TVector3& a, const TVector3& b) { return TVector3(a.fX + b.fX, a.fY + b.fY, a.fZ + b.fZ); }
  friend TVector3 operator-(const TVector3& a, const TVector3& b) { return TVector3(a.fX - b.fX, a.fY - b.fY, a.fZ - b.fZ); }
  // Between two vectors * is the scalar product, so a * b * c means (a.b) times c, a vector along
  // c.
  friend Double_t operator*(const TVector3& a, const TVector3& b) { return a.Dot(b); }
  friend TVector3 operator*(const TVector3& p, Double_t a) { return TVector3(a * p.fX, a * p.fY, a * p.fZ); }
  friend TVector3 operator*(Double_t a, const TVector3& p) { return p * a; }
  // Compares exactly, so vectors that differ only by rounding, for instance after a rotation and
  // its inverse, can be unequal.
  friend Bool_t operator==(const TVector3& a, const TVector3& b) { return a.fX == b.fX && a.fY == b.fY && a.fZ == b.fZ; }
  friend Bool_t operator!=(const TVector3& a, const TVector3& b) { return !(a == b); }

  void Print(Option_t* option = "") const override;

 private:
  Double_t fX = 0;
  Double_t fY = 0;
  Double_t fZ = 0;
};

#endif
