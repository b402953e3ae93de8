// TVector2, TVector3 and TLorentzVector against numpy: two muons given by (pt, eta, phi, m),
// their pair and a boost into its rest frame. The numbers come from numpy (float64) with
// the textbook formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "TLorentzVector.h"
#include "TMath.h"
#include "TVector2.h"
#include "TVector3.h"

// Angles and rapidities are held to an absolute 1e-12. Momenta, energies and masses multiply that
// by their own size, so 73.8 * tol asks for about twelve correct digits of the pair mass.
TEST(TLorentzVector, PairKinematicsMatchNumpy) {
  TLorentzVector a, b;
  a.SetPtEtaPhiM(25, 1.2, 0.4, 0.105);
  b.SetPtEtaPhiM(30, -0.5, 2.9, 0.105);
  TLorentzVector s = a + b;
  const double tol = 1e-12;
  EXPECT_NEAR(s.M(), 73.78505032870714, 73.8 * tol);
  EXPECT_NEAR(s.Rapidity(), 0.28709156086161525, tol);
  EXPECT_NEAR(a.DeltaR(b), 3.0232432915661946, tol);
  EXPECT_NEAR(a.Angle(b.Vect()), 2.461681286418078, tol);
  EXPECT_NEAR(s.Pt(), 17.98011614755588, 18 * tol);
  EXPECT_NEAR(s.Mt(), 75.94417837260106, 76 * tol);
  EXPECT_NEAR(s.Et(), 49.911915413422456, 50 * tol);
  EXPECT_NEAR(s.E(), 79.09545287081147, 80 * tol);
  EXPECT_NEAR(a.Theta(), 0.5851040826211396, tol);
  EXPECT_NEAR(a.Eta(), 1.2, tol);
  EXPECT_NEAR(a.Phi(), 0.4, tol);
  // The mass is the small difference of two large squares: E and p are about 45.3, so both squares
  // are near 2049 while m squared is 0.011. Rounding is magnified by that cancellation, hence 1e-9
  // instead of tol.
  EXPECT_NEAR(a.M(), 0.105, 1e-9);
  TVector3 c = a.Vect().Cross(b.Vect());
  EXPECT_NEAR(c.X(), -423.0462651052395, 1e-9);
  EXPECT_NEAR(c.Y(), -739.2474509751821, 1e-9);
  EXPECT_NEAR(c.Z(), 448.8541080779675, 1e-9);
  // Into the pair's rest frame: a's momentum there, and the pair at rest.
  TLorentzVector ab = a;
  // Boosting by minus the pair's velocity leads into its rest frame. Both muons have the same
  // mass, so each carries half the pair mass there: 73.785 / 2 = 36.8925, the energy expected
  // below.
  ab.Boost(-s.BoostVector());
  EXPECT_NEAR(ab.X(), 26.305899992863257, 1e-9);
  EXPECT_NEAR(ab.Y(), 0.6463288732056025, 1e-9);
  EXPECT_NEAR(ab.Z(), 25.85786674409935, 1e-9);
  EXPECT_NEAR(ab.E(), 36.89252516435358, 1e-9);
  TLorentzVector rest = s;
  rest.Boost(-s.BoostVector());
  EXPECT_NEAR(rest.P(), 0, 1e-9);
  EXPECT_NEAR(rest.E(), s.M(), 1e-9);
  // Space-like vectors have a negative mass, as in ROOT.
  EXPECT_LT(TLorentzVector(3, 0, 0, 1).M(), 0);
  EXPECT_DOUBLE_EQ(a(3), a.E());
}

TEST(TVector3, RotationsAnglesAndPseudorapidity) {
  TVector3 v(1, 2, 3);
  // The axis is not a unit vector, so these numbers hold only if its length does not matter. The
  // rotation keeps x + y = 3, the part along the axis, and the squared length 14.
  v.Rotate(0.7, TVector3(1, 1, 0));
  EXPECT_NEAR(v.X(), 2.484170991976012, 1e-12);
  EXPECT_NEAR(v.Y(), 0.5158290080239873, 1e-12);
  EXPECT_NEAR(v.Z(), 2.7500572570595514, 1e-12);
  TVector3 w(1, 0, 0);
  w.RotateZ(TMath::PiOver2());
  EXPECT_NEAR(w.X(), 0, 1e-15);
  EXPECT_NEAR(w.Y(), 1, 1e-15);
  EXPECT_NEAR(TVector3(1, 0, 0).Angle(TVector3(0, 0, 2)), TMath::PiOver2(), 1e-15);
  // A null vector has no direction; it must give angle 0 and cosine 1, not NaN from a division by
  // zero.
  EXPECT_EQ(TVector3().Theta(), 0);
  EXPECT_EQ(TVector3().CosTheta(), 1);
  TVector3 e;
  e.SetPtEtaPhi(10, -2.1, 1.0);
  EXPECT_NEAR(e.Eta(), -2.1, 1e-12);
  EXPECT_NEAR(e.Pt(), 10, 1e-12);
  EXPECT_NEAR(TVector3(3, 4, 12).Mag(), 13, 1e-15);
  EXPECT_NEAR(TVector3(3, 4, 12).Unit().Mag(), 1, 1e-15);
  EXPECT_NEAR(TVector3(3, 4, 12).Orthogonal().Dot(TVector3(3, 4, 12)), 0, 1e-15);
  EXPECT_DOUBLE_EQ(TVector3(1, 2, 3) * TVector3(4, 5, 6), 32);
}

TEST(TVector2, PhiRangesAndProducts) {
  // Phi() runs from 0 to 2 pi: atan2(-1, -1) is -0.75 pi, which becomes 1.25 pi.
  EXPECT_NEAR(TVector2(-1, -1).Phi(), 1.25 * TMath::Pi(), 1e-15);
  EXPECT_NEAR(TVector2::Phi_mpi_pi(3 * TMath::Pi() / 2), -TMath::Pi() / 2, 1e-15);
  EXPECT_NEAR(TVector2::Phi_0_2pi(-TMath::Pi() / 2), 1.5 * TMath::Pi(), 1e-15);
  TVector2 a(3, 4), b(1, 0);
  EXPECT_DOUBLE_EQ(a.Mod(), 5);
  EXPECT_DOUBLE_EQ(a * b, 3);
  // The ^ operator is the z component of the cross product: 3 * 0 - 4 * 1 = -4. Swapping the
  // operands flips the sign.
  EXPECT_DOUBLE_EQ(a ^ b, -4);
  // Proj keeps the part of a along b and Norm the part perpendicular to it, so (3, 4) splits into
  // (3, 0) and (0, 4).
  EXPECT_DOUBLE_EQ(a.Proj(b).X(), 3);
  EXPECT_DOUBLE_EQ(a.Norm(b).Y(), 4);
  EXPECT_NEAR(a.Rotate(TMath::Pi()).X(), -3, 1e-14);
}
