// TLorentzVector: a four-vector (px, py, pz, E) or (x, y, z, t), as ROOT's, with
// the metric (+, -, -, -): invariant mass, rapidity, boosts.
#ifndef ROOTLITE_TLORENTZVECTOR_H
#define ROOTLITE_TLORENTZVECTOR_H

#include <cmath>

#include "TObject.h"
#include "TVector3.h"

class TLorentzVector : public TObject {
  RL_CLASS_DECL(TLorentzVector)
 public:
  enum { kX = 0, kY = 1, kZ = 2, kT = 3, kNUM_COORDINATES = 4, kSIZE = kNUM_COORDINATES };

  TLorentzVector() = default;
  TLorentzVector(Double_t x, Double_t y, Double_t z, Double_t t) : fP(x, y, z), fE(t) {}
  explicit TLorentzVector(const Double_t* v) : fP(v[0], v[1], v[2]), fE(v[3]) {}
  TLorentzVector(const TVector3& p, Double_t e) : fP(p), fE(e) {}
  TLorentzVector(const TLorentzVector&) = default;
  TLorentzVector& operator=(const TLorentzVector&) = default;
  ~TLorentzVector() override;

  Double_t X() const { return fP.X(); }
  Double_t Y() const { return fP.Y(); }
  Double_t Z() const { return fP.Z(); }
  Double_t T() const { return fE; }
  Double_t Px() const { return X(); }
  Double_t Py() const { return Y(); }
  Double_t Pz() const { return Z(); }
  Double_t P() const { return fP.Mag(); }
  Double_t E() const { return fE; }
  Double_t Energy() const { return fE; }
  // Component i (0..3); an error and 0 for another index.
  Double_t operator()(int i) const;
  Double_t operator[](int i) const { return (*this)(i); }
  Double_t& operator()(int i);
  Double_t& operator[](int i) { return (*this)(i); }
  void SetX(Double_t a) { fP.SetX(a); }
  void SetY(Double_t a) { fP.SetY(a); }
  void SetZ(Double_t a) { fP.SetZ(a); }
  void SetT(Double_t a) { fE = a; }
  void SetPx(Double_t a) { SetX(a); }
  void SetPy(Double_t a) { SetY(a); }
  void SetPz(Double_t a) { SetZ(a); }
  void SetE(Double_t a) { fE = a; }
  void SetVect(const TVector3& p) { fP = p; }
  void SetXYZT(Double_t x, Double_t y, Double_t z, Double_t t) { fP.SetXYZ(x, y, z); fE = t; }
  void SetPxPyPzE(Double_t px, Double_t py, Double_t pz, Double_t e) { SetXYZT(px, py, pz, e); }
  void SetXYZM(Double_t x, Double_t y, Double_t z, Double_t m);
  void SetPtEtaPhiM(Double_t pt, Double_t eta, Double_t phi, Double_t m);
  void SetPtEtaPhiE(Double_t pt, Double_t eta, Double_t phi, Double_t e);
  void SetVectM(const TVector3& spatial, Double_t mass) { SetXYZM(spatial.X(), spatial.Y(), spatial.Z(), mass); }
  void SetVectMag(const TVector3& spatial, Double_t magnitude) { SetVectM(spatial, magnitude); }
  void GetXYZT(Double_t* c) const { c[0] = X(); c[1] = Y(); c[2] = Z(); c[3] = T(); }
  TVector3 Vect() const { return fP; }

  Double_t Perp2() const { return fP.Perp2(); }
  Double_t Perp() const { return fP.Perp(); }
  Double_t Pt() const { return Perp(); }
  Double_t Phi() const { return fP.Phi(); }
  Double_t Theta() const { return fP.Theta(); }
  Double_t CosTheta() const { return fP.CosTheta(); }
  Double_t Rho() const { return fP.Mag(); }
  Double_t Mag2() const { return fE * fE - fP.Mag2(); }
  // Negative for a space-like vector: -sqrt(-M2).
  Double_t Mag() const;
  Double_t M2() const { return Mag2(); }
  Double_t M() const { return Mag(); }
  Double_t Mt2() const { return fE * fE - Z() * Z(); }
  Double_t Mt() const;
  Double_t Et2() const;
  Double_t Et() const;
  Double_t Beta() const { return fP.Mag() / fE; }
  Double_t Gamma() const;
  Double_t Rapidity() const { return 0.5 * std::log((E() + Pz()) / (E() - Pz())); }
  Double_t PseudoRapidity() const { return fP.PseudoRapidity(); }
  Double_t Eta() const { return PseudoRapidity(); }
  Double_t Plus() const { return fE + Z(); }
  Double_t Minus() const { return fE - Z(); }
  Double_t DeltaPhi(const TLorentzVector& v) const { return TVector2::Phi_mpi_pi(Phi() - v.Phi()); }
  Double_t DeltaR(const TLorentzVector& v) const;
  Double_t Angle(const TVector3& v) const { return fP.Angle(v); }
  Double_t Dot(const TLorentzVector& q) const { return fE * q.fE - fP.Dot(q.fP); }
  // The velocity (p/E) of the frame in which this vector is at rest.
  TVector3 BoostVector() const { return TVector3(X() / T(), Y() / T(), Z() / T()); }
  void Boost(Double_t bx, Double_t by, Double_t bz);
  void Boost(const TVector3& b) { Boost(b.X(), b.Y(), b.Z()); }
  void RotateX(Double_t angle) { fP.RotateX(angle); }
  void RotateY(Double_t angle) { fP.RotateY(angle); }
  void RotateZ(Double_t angle) { fP.RotateZ(angle); }
  void Rotate(Double_t angle, const TVector3& axis) { fP.Rotate(angle, axis); }

  TLorentzVector& operator+=(const TLorentzVector& q) { fP += q.fP; fE += q.fE; return *this; }
  TLorentzVector& operator-=(const TLorentzVector& q) { fP -= q.fP; fE -= q.fE; return *this; }
  TLorentzVector& operator*=(Double_t a) { fP *= a; fE *= a; return *this; }
  TLorentzVector operator-() const { return TLorentzVector(-X(), -Y(), -Z(), -T()); }
  friend TLorentzVector operator+(const TLorentzVector& a, const TLorentzVector& b) {
    return TLorentzVector(a.fP + b.fP, a.fE + b.fE);
  }
  friend TLorentzVector operator-(const TLorentzVector& a, const TLorentzVector& b) {
    return TLorentzVector(a.fP - b.fP, a.fE - b.fE);
  }
  friend Double_t operator*(const TLorentzVector& a, const TLorentzVector& b) { return a.Dot(b); }
  friend TLorentzVector operator*(const TLorentzVector& a, Double_t s) { return TLorentzVector(a.fP * s, a.fE * s); }
  friend TLorentzVector operator*(Double_t s, const TLorentzVector& a) { return a * s; }
  friend Bool_t operator==(const TLorentzVector& a, const TLorentzVector& b) { return a.fP == b.fP && a.fE == b.fE; }
  friend Bool_t operator!=(const TLorentzVector& a, const TLorentzVector& b) { return !(a == b); }

  void Print(Option_t* option = "") const override;

 private:
  TVector3 fP;
  Double_t fE = 0;
};

#endif
