// TVector2: a two-vector (x, y), as ROOT's. Phi() is in [0, 2 pi).
#ifndef ROOTLITE_TVECTOR2_H
#define ROOTLITE_TVECTOR2_H

#include <cmath>

#include "TObject.h"

// Keeps a plane vector as two Cartesian doubles and works out length and angle from them on each
// call, so no cached value can go stale. Setters and compound operators change the object, while
// Unit, Proj, Norm, Rotate and the binary operators return new vectors. Angle differences pass
// through the static folding function, which TVector3 also uses.
class TVector2 : public TObject {
  RL_CLASS_DECL(TVector2)
 public:
  TVector2() = default;
  TVector2(Double_t x, Double_t y) : fX(x), fY(y) {}
  explicit TVector2(const Double_t* v) : fX(v[0]), fY(v[1]) {}
  TVector2(const TVector2&) = default;
  TVector2& operator=(const TVector2&) = default;
  ~TVector2() override;

  Double_t X() const { return fX; }
  Double_t Y() const { return fY; }
  Double_t Px() const { return fX; }
  Double_t Py() const { return fY; }
  void SetX(Double_t x) { fX = x; }
  void SetY(Double_t y) { fY = y; }
  void Set(Double_t x, Double_t y) { fX = x; fY = y; }
  void Set(const TVector2& v) { *this = v; }
  void GetXY(Double_t* a) const { a[0] = fX; a[1] = fY; }
  // The sign of mag is dropped, so mag -2 with phi 0 gives (2, 0), not (-2, 0).
  void SetMagPhi(Double_t mag, Double_t phi) {
    Double_t m = std::fabs(mag);
    fX = m * std::cos(phi);
    fY = m * std::sin(phi);
  }

  Double_t Mod2() const { return fX * fX + fY * fY; }
  Double_t Mod() const { return std::sqrt(Mod2()); }
  Double_t Phi() const;
  // The raw difference can reach almost 2 pi either way, hence the fold: 0.1 - 6.2 = -6.1 becomes
  // about 0.18.
  Double_t DeltaPhi(const TVector2& v) const { return Phi_mpi_pi(Phi() - v.Phi()); }
  // The test avoids dividing by zero: a null vector stays null. Components so small that their
  // squares underflow to 0 also give the null vector.
  TVector2 Unit() const { return Mod2() ? *this / Mod() : TVector2(); }
  TVector2 Ort() const { return Unit(); }
  // The projection onto v and the component normal to it.
  TVector2 Proj(const TVector2& v) const { return v.Mod2() ? v * ((*this) * v / v.Mod2()) : TVector2(); }
  // For (3, 4) and v = (2, 0), Proj scales v by 6 / 4 = 1.5 to (3, 0), leaving (0, 4) here. A null
  // v projects to null, so the vector comes back unchanged.
  TVector2 Norm(const TVector2& v) const { return *this - Proj(v); }
  // Counterclockwise for positive phi: (1, 0) turned by pi/2 gives (0, 1) up to rounding. The
  // object itself is not changed.
  TVector2 Rotate(Double_t phi) const {
    return TVector2(fX * std::cos(phi) - fY * std::sin(phi), fX * std::sin(phi) + fY * std::cos(phi));
  }

  // Angles folded into [0, 2 pi) and [-pi, pi).
  static Double_t Phi_0_2pi(Double_t x);
  static Double_t Phi_mpi_pi(Double_t x);

  TVector2& operator+=(const TVector2& v) { fX += v.fX; fY += v.fY; return *this; }
  TVector2& operator-=(const TVector2& v) { fX -= v.fX; fY -= v.fY; return *this; }
  TVector2& operator*=(Double_t s) { fX *= s; fY *= s; return *this; }
  TVector2& operator/=(Double_t s) { fX /= s; fY /= s; return *this; }
  TVector2 operator-() const { return TVector2(-fX, -fY); }
  friend TVector2 operator+(const TVector2& a, const TVector2& b) { return TVector2(a.fX + b.fX, a.fY + b.fY); }
  friend TVector2 operator-(const TVector2& a, const TVector2& b) { return TVector2(a.fX - b.fX, a.fY - b.fY); }
  // The scalar product; ^ is the z-component of the cross product.
  friend Double_t operator*(const TVector2& a, const TVector2& b) { return a.fX * b.fX + a.fY * b.fY; }
  // In C++ ^ binds more loosely than +, * and ==, so it needs parentheses inside larger
  // expressions.
  friend Double_t operator^(const TVector2& a, const TVector2& b) { return a.fX * b.fY - a.fY * b.fX; }
  friend TVector2 operator*(const TVector2& a, Double_t s) { return TVector2(a.fX * s, a.fY * s); }
  friend TVector2 operator*(Double_t s, const TVector2& a) { return a * s; }
  friend TVector2 operator/(const TVector2& a, Double_t s) { return TVector2(a.fX / s, a.fY / s); }
  // Exact comparison without tolerance; a NaN component makes a vector unequal even to itself.
  friend Bool_t operator==(const TVector2& a, const TVector2& b) { return a.fX == b.fX && a.fY == b.fY; }
  friend Bool_t operator!=(const TVector2& a, const TVector2& b) { return !(a == b); }

  void Print(Option_t* option = "") const override;

 private:
  // These initialisers make the defaulted constructor yield the null vector that Unit and Proj
  // return.
  Double_t fX = 0;
  Double_t fY = 0;
};

#endif
