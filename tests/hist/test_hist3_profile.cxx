// 3-D histograms, profiles and ntuples against numpy: the references come from
// hist3_profile_reference.py (/usr/bin/python3), which fills the same samples.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TH2D.h"
#include "TH3D.h"
#include "TH3F.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "Testing.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

using json = nlohmann::json;

namespace {

  // Checks 3-D histograms, profiles and their stored records against constant reference tables. X,
  // Y, Z and W turn an entry number into a fixed coordinate or weight, so a test can refill the
  // same 400 entries and compare the result cell by cell. The full-cell tables are indexed by
  // global bin, under- and overflow included, with the first axis running fastest. In-memory tests
  // keep histograms out of the current directory through a guard object, while the file tests let
  // the open file take them. Those file tests compare the reopened objects first and then check
  // the JSON printed by an external dump tool.
  constexpr double kH3Content[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.25, 0, 1.25, 1.75, 1.25, 0, 0.5, 1.5, 5.75, 3.25, 5.75, 3, 8.25, 1.5, 2.75, 4, 3.5, 6.5, 4, 4.25, 2, 3.75, 4, 4, 1.25, 7.25, 3.5, 0, 2.25, 3, 5.25, 3.75, 4.25, 5.5, 1.75, 1.25, 1.75, 0.5, 0.75, 0.5, 0, 0, 0, 1, 0.5, 0.75, 0.5, 1, 0.5, 1, 4.5, 3, 6.75, 2.5, 4.5, 3, 1.5, 5.25, 4.5, 4.75, 5, 6, 2, 1, 2.5, 7.5, 4.5, 4.25, 3.5, 4.5, 3.5, 3.75, 3, 4, 4.25, 2.5, 2.25, 0, 0.75, 1.25, 0, 1.25, 0.75, 0, 0, 0.75, 1.25, 1, 0, 0.75, 0, 1.5, 5.5, 3, 3.25, 3.25, 4.75, 1.5, 1.5, 3.5, 5, 4.75, 4, 5, 3, 2.75, 5.75, 5.5, 4.75, 5, 3.75, 5, 2.25, 4.5, 5.5, 3, 7.75, 4.5, 1.75, 1.25, 1, 0, 1, 0.5, 1, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Sums of squared weights, in the same cell order as the contents; the square root is taken
  // before comparing with a bin error. A cell holding one entry of weight 1.25 has 1.5625 here.
  constexpr double kH3Sumw2[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.5625, 0, 1.5625, 1.5625, 1.5625, 0, 0.25, 0.75, 6.6875, 2.1875, 6.6875, 1.875, 8.6875, 1.125, 1.9375, 4.375, 3.125, 6.125, 3.375, 4.9375, 2, 3.5625, 3.125, 4.125, 0.8125, 7.8125, 2.875, 0, 2.5625, 2.375, 5.9375, 2.9375, 4.9375, 4.625, 1.8125, 1.5625, 1.5625, 0.25, 0.5625, 0.25, 0, 0, 0, 1, 0.25, 0.5625, 0.25, 1, 0.25, 0.5, 5.125, 1.875, 7.6875, 1.625, 5.125, 2.25, 1.125, 5.4375, 4.125, 5.1875, 4.25, 6.75, 2, 1, 1.625, 8.25, 3.75, 4.5625, 2.125, 5.125, 4.125, 2.9375, 3.375, 3.375, 4.0625, 2.125, 2.0625, 0, 0.5625, 1.5625, 0, 1.5625, 0.5625, 0, 0, 0.5625, 1.5625, 1, 0, 0.5625, 0, 0.75, 6.125, 1.875, 3.5625, 2.1875, 5.6875, 1.125, 1.125, 3.625, 4.25, 5.1875, 3.375, 4.875, 3, 2.5625, 5.3125, 6.125, 3.6875, 5.125, 3.1875, 6.25, 2.5625, 3.625, 5.625, 2.375, 9.0625, 3.5, 1.8125, 1.5625, 1, 0, 1, 0.25, 1, 0.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  constexpr double kH3Mean[] = {5.043486033519553, 1.9477430167597767, 2.5181005586592176};
  constexpr double kH3Rms[] = {2.9005670190374579, 2.2571456429554315, 1.4488567300297124};
  // The covariance of x and z, then their correlation: -0.18614 / (2.90057 * 1.44886) = -0.04429,
  // using the x and z entries of kH3Rms.
  constexpr double kH3CovXZ[] = {-0.18613673043912371, -0.044291841197239917};
  // The plain integral leaves out under- and overflow. The last value is the first times the cell
  // volume: 268.5 * 2 * 2 * 5/3 = 1790.
  constexpr double kH3Integral[] = {268.5, 75.75, 1790};
  // The inner bins add up to 350, the total weight of all 400 fills, because the x and y outflows
  // are summed in. Both ends are zero since Z stays within [0, 5).
  constexpr double kH3ProjZ[] = {0, 116.25, 113.5, 120.25, 0};
  constexpr double kH3ProjZErr[] = {0, 10.585957679870065, 10.446291207888089, 10.784827305061496, 0};
  // Seven groups of six values: the y bin runs fastest, because the "xy" projection puts y on its
  // X axis.
  constexpr double kH3ProjXY[] = {1.25, 4, 5.75, 7.5, 8, 2.5, 1.75, 15.75, 12.75, 12.25, 11.25, 3.5, 3, 9.25, 13, 17, 13.75, 1.75, 3.5, 15.75, 16, 10.5, 10.75, 1.75, 1.75, 8.75, 13, 16.5, 16.25, 2.25, 1.75, 17.5, 15.25, 10.75, 12.5, 1.75, 1, 6, 7, 9.5, 5.75, 0.5};
  constexpr double kProfMean[] = {2.6967241379310338, 1.8420873362445411, 2.2398441558441555, 1.5311502145922755, 2.4609230769230774, 1.6377310924369755, 2.0465882352941183};
  // Spread of y divided by the root of the effective entries. For bin 0 that is 2.49307 /
  // sqrt(30.8624) = 0.44877, from kProfErrS and kProfNeff.
  constexpr double kProfErr[] = {0.44876623627964263, 0.32338227430758548, 0.30920795997274947, 0.3129521332587884, 0.30017756947917057, 0.32691884071735, 0.40163365643959603};
  constexpr double kProfErrS[] = {2.4930725627647639, 2.4949608727522206, 2.3848794086692138, 2.4346560488389359, 2.3439909248163278, 2.562426675146793, 2.2069405737346082};
  // One over the root of the summed weights, independent of the y values: 1 / sqrt(29) = 0.1857
  // for bin 0.
  constexpr double kProfErrG[] = {0.18569533817705186, 0.13216372009101796, 0.1315903389919538, 0.13102435641608368, 0.13074409009212268, 0.12964074471043288, 0.18333969940564226};
  constexpr double kProfEntries[] = {29, 57.25, 57.75, 58.25, 58.5, 59.5, 29.75};
  // Square of the summed weights over the sum of squared weights: 29 * 29 / 27.25 = 30.862 for bin
  // 0.
  constexpr double kProfNeff[] = {30.862385321100916, 59.524404086265605, 59.488294314381271, 60.522853957636563, 60.975501113585743, 61.436008676789591, 30.194029850746269};
  constexpr double kProf2Mean[] = {0.45999999999999996, 3.6775000000000002, 2.5050000000000003, 2.2775000000000003, 1.5874999999999999, 3.3775000000000004, 2.4550000000000001, 2.2050000000000001, 2.5182142857142864, 2.6659999999999995, 2.2039285714285719, 2.5653571428571427, 2.0143749999999998, 2.5599999999999996, 2.3206249999999997, 2.4482142857142861, 2.6463333333333332, 2.2994444444444446, 2.5887500000000001, 2.6971875000000001, 2.4935714285714283, 2.2512500000000002, 2.5599999999999996, 2.6012499999999998, 3.0283333333333338, 2.2531250000000003, 2.6328125, 3.2312500000000002, 2.5678571428571431, 2.8433333333333333, 2.6096428571428567, 2.2567857142857144, 2.8746874999999998, 2.2656250000000009, 2.5657142857142854, 2.4700000000000002, 1.9375, 1.2475000000000001, 3.0375000000000001, 2.2833333333333332, 3.3374999999999999, 4.0550000000000006};
  // The first and last cells hold a single entry each, so they have no spread and their error is
  // zero.
  constexpr double kProf2Err[] = {0, 0.75837202282257155, 0.63104410833686253, 0.63134900213748635, 1.0093949301437966, 0.75837202282257155, 0.60811183182043127, 0.58727123205551279, 0.37024626634245017, 0.37792039138186534, 0.39455838739550303, 0.38447733681176316, 0.3580491507264576, 0.43790695358717474, 0.52530529627719824, 0.41863011751610157, 0.34138914474269422, 0.32256899178030396, 0.39392939861572912, 0.34037805519596059, 0.5156625560578515, 0.57654056530091602, 0.33169377631435104, 0.38349123502858584, 0.32859791933697996, 0.32685853059609349, 0.38748134248178245, 0.38499264400440192, 0.61744111273609958, 0.36191056804030913, 0.36697517859596374, 0.38274872103615232, 0.35612017062746454, 0.3464828512508768, 0.50612314845244644, 0.89802561210691534, 0.63134900213748668, 0.75837202282257232, 1.0093949301437968, 0.7852258462567504, 1.0093949301437963, 0};
  constexpr double kProf2Entries[] = {1, 2, 3, 4, 2, 2, 2, 8, 14, 15, 14, 14, 16, 8, 8, 14, 15, 18, 16, 16, 7, 8, 17, 16, 15, 16, 16, 8, 7, 15, 14, 14, 16, 16, 7, 2, 4, 2, 2, 3, 2, 1};
  // Taken from the bin centres of a filled TH2 instead of the y values themselves, hence 2.5446 in
  // bin 0 where kProfMean has 2.6967.
  constexpr double kProfileXMean[] = {2.5445544554455446, 1.7307692307692308, 2.3301886792452828, 1.6132075471698113, 2.477064220183486, 1.6517857142857142, 2.0619469026548671};
  constexpr double kProfileYMean[] = {4.7872340425531918, 5.08955223880597, 5.1428571428571432, 4.8955223880597014, 5.1550387596899228, 4.4545454545454541};

// Changing this count, or any constant in the samplers below, invalidates the reference tables,
// which were computed for exactly these entries.
constexpr int kN = 400;
// Each multiplier used here shares no factor with 1000, so the remainders do not repeat within
// 1000 entries and the values spread evenly over the range. For X(0) the remainder is 13, giving
// 0.013 * 12 - 1 = -0.844.
double Sample(int i, int mul, int off, double scale, double shift = 0) {
  return ((i * mul + off) % 1000) / 1000.0 * scale + shift;
}
// Covers [-1, 11) while the histograms span 0 to 10, so both x outflows receive entries; Y does
// the same around -2 to 6.
double X(int i) { return Sample(i, 7919, 13, 12.0, -1.0); }
double Y(int i) { return Sample(i, 6007, 101, 9.0, -2.5); }
double Z(int i) { return Sample(i, 3571, 7, 5.0); }
// Cycles through 0.5, 0.75, 1 and 1.25. These are exact in binary, so sums of weights carry no
// rounding, and 400 entries total 350.
double W(int i) { return 0.5 + (i % 4) * 0.25; }

// While an instance lives, new histograms are not registered with the current directory, so locals
// and unique_ptr remain their sole owners. The destructor sets the global flag to true instead of
// restoring an earlier value, so an inner instance ending early would switch registration back on
// for an outer one.
struct NoDirectory {
  NoDirectory() { TH1::AddDirectory(kFALSE); }
  ~NoDirectory() { TH1::AddDirectory(kTRUE); }
};

// The tolerance is relative for values above 1 in magnitude and absolute below that, so a wanted
// zero still gets a usable margin. With tol 1e-12, a wanted 1790 may be off by 1.79e-9.
void ExpectNear(double got, double want, double tol, const std::string& what) {
  EXPECT_NEAR(got, want, tol * std::max(1.0, std::fabs(want))) << what;
}

template <typename H>
void FillH3(H& h) {
  for (int i = 0; i < kN; ++i) h.Fill(X(i), Y(i), Z(i), W(i));
}

// Every cell (under- and overflow included) of a histogram against a flat table.
template <size_t N>
void ExpectCells(const TH1& h, const double (&want)[N], const std::string& what, bool errors = false) {
  // N comes from the table's type, so a table of the wrong length stops here before any cell is
  // read. A fatal assertion leaves this helper only; the calling test carries on.
  ASSERT_EQ(static_cast<size_t>(h.GetNcells()), N) << what;
  for (size_t i = 0; i < N; ++i) {
    double got = errors ? h.GetBinError(Int_t(i)) : h.GetBinContent(Int_t(i));
    ExpectNear(got, want[i], 1e-12, what + " cell " + std::to_string(i));
  }
}

}  // namespace

// Covers filling, global bin numbering, moments and integrals of a weighted TH3D, then moments
// derived from bins, and last the rejected fill signatures.
TEST(Hist3, FillContentsStatisticsAndIntegralsMatchNumpy) {
  NoDirectory nd;
  TH3D h("h3", "three;x;y;z", 5, 0, 10, 4, -2, 6, 3, 0, 5);
  EXPECT_EQ(h.GetDimension(), 3);
  EXPECT_EQ(h.GetNcells(), 7 * 6 * 5);
  FillH3(h);
  EXPECT_EQ(h.GetEntries(), kN);
  EXPECT_EQ(h.GetZaxis()->GetTitle(), std::string("z"));
  ExpectCells(h, kH3Content, "contents");
  // Sumw2 is not called anywhere here, so the weighted fills themselves must have switched on the
  // sums of squares, with one slot per cell.
  ASSERT_EQ(h.GetSumw2N(), h.GetNcells());
  for (int i = 0; i < h.GetNcells(); ++i)
    ExpectNear(h.GetBinError(i), std::sqrt(kH3Sumw2[i]), 1e-12, "error of cell " + std::to_string(i));
  // (i, j, k) addressing agrees with the global bin
  EXPECT_EQ(h.GetBinContent(2, 3, 1), kH3Content[2 + 7 * (3 + 6 * 1)]);
  // With 5 + 2 cells in x and 4 + 2 in y, this gives 2 + 7 * (3 + 6) = 65.
  EXPECT_EQ(h.GetBin(2, 3, 1), 2 + 7 * (3 + 6 * 1));
  // The widths are 2, 2 and 5/3: x = 4.5 lies in [4, 6), y = 1 in [0, 2) and z = 2 in [1.67,
  // 3.33), hence bins 3, 2 and 2.
  EXPECT_EQ(h.FindBin(4.5, 1.0, 2.0), h.GetBin(3, 2, 2));
  // Axes are numbered from 1 and the tables from 0. These moments come from sums gathered while
  // filling, so they use the true coordinates and not the bin centres.
  for (int a = 1; a <= 3; ++a) {
    ExpectNear(h.GetMean(a), kH3Mean[a - 1], 1e-12, "mean of axis " + std::to_string(a));
    ExpectNear(h.GetRMS(a), kH3Rms[a - 1], 1e-12, "rms of axis " + std::to_string(a));
  }
  ExpectNear(h.GetCovariance(1, 3), kH3CovXZ[0], 1e-12, "cov(x, z)");
  // The axes are swapped compared with the covariance call, so this also checks that their order
  // does not matter.
  ExpectNear(h.GetCorrelationFactor(3, 1), kH3CovXZ[1], 1e-12, "corr(z, x)");
  ExpectNear(h.Integral(), kH3Integral[0], 1e-12, "Integral()");
  // The z range 0 to 4 includes both outflow bins, which are empty for this sample; x and y stay
  // inside the axes.
  ExpectNear(h.Integral(2, 4, 1, 2, 0, 4), kH3Integral[1], 1e-12, "Integral(2, 4, 1, 2, 0, 4)");
  ExpectNear(h.Integral("width"), kH3Integral[2], 1e-12, "Integral(width)");
  // the statistics from the bins (after SetBinContent) use the bin centres
  TH3F f("h3f", "", 5, 0, 10, 4, -2, 6, 3, 0, 5);
  // No fill has happened, so the means can only come from cell (2, 2, 2), whose centre is x = 3, y
  // = 1, z = 2.5.
  f.SetBinContent(2, 2, 2, 4.0);
  EXPECT_EQ(f.GetMean(1), 3.0);
  EXPECT_EQ(f.GetMean(2), 1.0);
  EXPECT_DOUBLE_EQ(f.GetMean(3), 2.5);
  // the one- and two-argument fills are not for 3-D histograms
  testing_rl::CaptureDiagnostics cap;
  // Both calls must return -1 and report a diagnostic, which the capture object collects for the
  // check below.
  EXPECT_EQ(f.Fill(1.0), -1);
  EXPECT_EQ(f.Fill(1.0, 2.0), -1);
  EXPECT_NE(cap.joined().find("Invalid signature"), std::string::npos);
}

// Uses one set of edges in both precisions. The edges are exact as floats, which lets the
// comparisons below ask for equality without a tolerance.
TEST(Hist3, VariableBinsFromFloatAndDoubleEdges) {
  NoDirectory nd;
  const Float_t fx[] = {0, 1, 3, 7, 10};
  const Float_t fy[] = {-2, 0, 6};
  const Float_t fz[] = {0, 2.5, 5};
  TH3F hf("hf", "", 4, fx, 2, fy, 2, fz);
  const Double_t dx[] = {0, 1, 3, 7, 10};
  const Double_t dy[] = {-2, 0, 6};
  const Double_t dz[] = {0, 2.5, 5};
  TH3D hd("hd", "", 4, dx, 2, dy, 2, dz);
  // Going through the common base class runs the same checks on both, and the trace names the
  // histogram that failed.
  for (TH3* h : {static_cast<TH3*>(&hf), static_cast<TH3*>(&hd)}) {
    SCOPED_TRACE(h->GetName());
    // Four, two and two bins plus two outflow cells per axis make 6 * 4 * 4 = 96.
    EXPECT_EQ(h->GetNcells(), 6 * 4 * 4);
    EXPECT_EQ(h->GetXaxis()->GetBinUpEdge(3), 7.0);
    EXPECT_EQ(h->GetZaxis()->GetBinLowEdge(2), 2.5);
    // Lands in x bin [3, 7), y bin [-2, 0) and z bin [2.5, 5), that is cell (3, 1, 2), with the
    // default weight of 1.
    h->Fill(5.0, -1.0, 4.0);
    h->Fill(0.5, 3.0, 1.0, 2.0);
    EXPECT_EQ(h->GetBinContent(3, 1, 2), 1.0);
    EXPECT_EQ(h->GetBinContent(1, 2, 1), 2.0);
    EXPECT_EQ(h->Integral(), 3.0);
  }
}

// Compares projections over whole axes, over chosen bins and under an axis range. The range is set
// late because it stays on the histogram and would change the projections made after it.
TEST(Hist3, ProjectionsMatchNumpy) {
  NoDirectory nd;
  TH3D h("h3", "three", 5, 0, 10, 4, -2, 6, 3, 0, 5);
  FillH3(h);
  std::unique_ptr<TH1D> pz(h.ProjectionZ());
  EXPECT_EQ(std::string(pz->GetName()), "h3_pz");
  ExpectCells(*pz, kH3ProjZ, "ProjectionZ");
  ExpectCells(*pz, kH3ProjZErr, "ProjectionZ errors", true);
  // the under- and overflows of x and y hold entries the statistics do not count: they
  // come from the bins, and the entries are the effective ones (as ROOT's)
  EXPECT_DOUBLE_EQ(pz->GetEntries(), pz->GetEffectiveEntries());
  // The bin centres 5/6, 2.5 and 25/6 weighted by the bin contents give about 2.5190, slightly
  // different from the fill-time mean of 2.5181.
  EXPECT_DOUBLE_EQ(pz->GetMean(), (0.5 * (5.0 / 3) * kH3ProjZ[1] + 1.5 * (5.0 / 3) * kH3ProjZ[2] +
                                   2.5 * (5.0 / 3) * kH3ProjZ[3]) / (kH3ProjZ[1] + kH3ProjZ[2] + kH3ProjZ[3]));
  // the bins inside: the fill-time statistics carry over
  std::unique_ptr<TH1D> pin(h.ProjectionZ("pin", 1, 5, 1, 4));
  // Limiting x to bins 1-5 and y to 1-4 selects the same entries that the fill-time sums counted,
  // so the exact moments of the 3-D histogram must reappear.
  ExpectNear(pin->GetMean(), kH3Mean[2], 1e-12, "mean of the inner z projection");
  ExpectNear(pin->GetRMS(), kH3Rms[2], 1e-12, "rms of the inner z projection");
  std::unique_ptr<TH1> pxy(h.Project3D("xy"));
  ASSERT_NE(pxy, nullptr);
  // The return type is only TH1, so the class name is what proves that two axis letters produced a
  // 2-D histogram.
  EXPECT_STREQ(pxy->ClassName(), "TH2D");
  EXPECT_EQ(std::string(pxy->GetName()), "h3_xy");
  EXPECT_EQ(std::string(pxy->GetTitle()), "three xy projection");
  // "xy" is x against y: y on the new X axis
  EXPECT_EQ(pxy->GetNbinsX(), 4);
  EXPECT_EQ(pxy->GetNbinsY(), 5);
  ExpectCells(*pxy, kH3ProjXY, "Project3D(xy)");
  std::unique_ptr<TH1> px(h.Project3D("x"));
  std::unique_ptr<TH1D> px2(h.ProjectionX("px2"));
  // Two routes to the same projection must agree exactly, outflow bins included.
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(px->GetBinContent(i), px2->GetBinContent(i)) << i;
  // a range on z: the projection sums its bins only
  h.GetZaxis()->SetRange(2, 2);
  std::unique_ptr<TH1> pyr(h.Project3D("y"));
  for (int by = 0; by <= 5; ++by) {
    double want = 0;
    // Sums x from 0 to 6 in z layer 2: the axes without a range still contribute their under- and
    // overflow.
    for (int bx = 0; bx <= 6; ++bx) want += kH3Content[bx + 7 * (by + 6 * 2)];
    ExpectNear(pyr->GetBinContent(by), want, 1e-12, "y projection of z bin 2, bin " + std::to_string(by));
  }
  testing_rl::CaptureDiagnostics cap;
  // A letter that names no axis yields a null pointer and a diagnostic mentioning the method.
  EXPECT_EQ(h.Project3D("q"), nullptr);
  EXPECT_NE(cap.joined().find("Project3D"), std::string::npos);
}

// Written as ROOT's TH3F/TH3D: read back whole, and JSROOT reads the same cells and sums.
TEST(Hist3, WrittenFilesReadBackAndByTheIndependentReader) {
  testing_rl::ScratchDir dir("hist3-write");
  std::string path = dir / "h3.root";
  {
    // The file becomes the current directory, so the histograms created below attach to it and are
    // not deleted here. It must go out of scope before the path is reopened, which is what the
    // enclosing block ensures.
    TFile out(path.c_str(), "recreate");
    auto* d = new TH3D("h3d", "double;x;y;z", 5, 0, 10, 4, -2, 6, 3, 0, 5);
    FillH3(*d);
    const Double_t ex[] = {0, 1, 3, 7, 10};
    const Double_t ey[] = {-2, 0, 6};
    const Double_t ez[] = {0, 2, 3, 5};
    auto* f = new TH3F("h3f", "float", 4, ex, 2, ey, 3, ez);
    ASSERT_EQ(f->GetNbinsX(), 4);
    // Filled without weights, unlike the TH3D, so the file holds one weighted and one unweighted
    // histogram.
    for (int i = 0; i < kN; ++i) f->Fill(X(i), Y(i), Z(i));
    EXPECT_GT(d->Write(), 0);
    EXPECT_GT(f->Write(), 0);
  }
  TFile in(path.c_str());
  // The cast gives null both when the key is absent and when the class differs, so one assertion
  // covers the two cases. The objects belong to the input file.
  auto* d = dynamic_cast<TH3D*>(in.Get("h3d"));
  auto* f = dynamic_cast<TH3F*>(in.Get("h3f"));
  ASSERT_NE(d, nullptr);
  ASSERT_NE(f, nullptr);
  ExpectCells(*d, kH3Content, "read back");
  for (int a = 1; a <= 3; ++a) ExpectNear(d->GetMean(a), kH3Mean[a - 1], 1e-12, "mean read back");
  EXPECT_EQ(std::string(d->GetZaxis()->GetTitle()), "z");
  EXPECT_EQ(f->GetXaxis()->GetBinUpEdge(3), 7.0);
  EXPECT_EQ(f->GetEntries(), kN);

  std::string rootdump = testing_rl::RootdumpPath();
  // Comes after the in-process checks, so those still run on machines without the tool.
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found";
  std::string out, err;
  // The quotes keep paths with spaces in one piece, and a failure message shows at most the first
  // 2000 characters of output.
  ASSERT_EQ(testing_rl::RunCommand("'" + rootdump + "' '" + path + "'", &out, &err), 0) << err << out.substr(0, 2000);
  json j = json::parse(out);
  ASSERT_EQ(j["objects"].size(), 2u);
  // Index 0 relies on the objects being listed in the order they were written: the TH3D, then the
  // TH3F.
  const json& o = j["objects"][0];
  EXPECT_EQ(o["class"], "TH3D");
  EXPECT_EQ(o["dim"], 3);
  EXPECT_EQ(o["zaxis"]["nbins"], 3);
  ASSERT_EQ(o["contents"].size(), std::size(kH3Content));
  for (size_t i = 0; i < std::size(kH3Content); ++i) ExpectNear(o["contents"][i].get<double>(), kH3Content[i], 1e-12, "jsroot cell");
  for (size_t i = 0; i < std::size(kH3Sumw2); ++i) ExpectNear(o["sumw2"][i].get<double>(), kH3Sumw2[i], 1e-12, "jsroot sumw2");
  // The dump gives raw sums, so the mean is formed here as the weighted sum of z over the sum of
  // weights.
  ExpectNear(o["stats"]["tsumwz"].get<double>() / o["stats"]["tsumw"].get<double>(), kH3Mean[2], 1e-12, "jsroot mean z");
  EXPECT_EQ(j["objects"][1]["class"], "TH3F");
  // Four variable bins need five edges.
  EXPECT_EQ(j["objects"][1]["xaxis"]["edges"].size(), 5u);
}

namespace {
// Y is the averaged quantity and W the weight. No y range is involved, and entries outside the x
// axis land in bins 0 and 6, which the tables include.
template <typename P>
void FillProfile(P& p) {
  for (int i = 0; i < kN; ++i) p.Fill(X(i), Y(i), W(i));
}
}  // namespace

// Means, the four error options, bin entries and effective entries against numpy.
TEST(Profile, WeightedFillMatchesNumpyForEveryErrorOption) {
  NoDirectory nd;
  // The default and "i" share one table because they differ just for bins without spread, and this
  // sample has none; that special case is tested separately below.
  struct Case {
    const char* option;
    const double* errors;
  } cases[] = {{"", kProfErr}, {"s", kProfErrS}, {"i", kProfErr}, {"g", kProfErrG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("option \"") + c.option + "\"");
    TProfile p("p", "profile", 5, 0, 10, c.option);
    EXPECT_STREQ(p.GetErrorOption(), c.option);
    FillProfile(p);
    EXPECT_EQ(p.GetEntries(), kN);
    for (int b = 0; b <= 6; ++b) {
      ExpectNear(p.GetBinContent(b), kProfMean[b], 1e-12, "mean of bin " + std::to_string(b));
      ExpectNear(p.GetBinError(b), c.errors[b], 1e-12, "error of bin " + std::to_string(b));
      ExpectNear(p.GetBinEntries(b), kProfEntries[b], 1e-12, "entries of bin " + std::to_string(b));
      ExpectNear(p.GetBinEffectiveEntries(b), kProfNeff[b], 1e-12, "effective entries of bin " + std::to_string(b));
    }
  }
  // "i": a bin of equal integer values has the error of a uniform spread over one unit
  TProfile pi("pi", "", 2, 0, 2, "i");
  for (int k = 0; k < 3; ++k) pi.Fill(0.5, 3);
  // Three fills of the value 3 have zero spread, so the error becomes 1 / sqrt(12 * 3) = 1/6.
  EXPECT_DOUBLE_EQ(pi.GetBinError(1), 1 / std::sqrt(12.0 * 3));
  EXPECT_EQ(pi.GetBinError(2), 0.0);  // empty
  // unit weights: no bin sums of squares, and the effective entries are the entries
  EXPECT_EQ(pi.GetBinSumw2Array().GetSize(), 0);
  EXPECT_EQ(pi.GetBinEffectiveEntries(1), 3.0);
}

// Follows one profile through its statistics, projections, y limits, merging and scaling. Later
// steps reuse the merged profile, so their order matters.
TEST(Profile, StatisticsRangeProjectionAndAddition) {
  NoDirectory nd;
  TProfile p("p", "profile;x;y", 5, 0, 10);
  FillProfile(p);
  // the statistics count the fills inside the x axis: GetMean(2) is their mean y
  double sw = 0, swy = 0;
  for (int i = 0; i < kN; ++i)
    if (X(i) >= 0 && X(i) < 10) sw += W(i), swy += W(i) * Y(i);
  // Outflow fills are skipped in the sums above, with the upper edge excluded, to match what the
  // profile counts.
  ExpectNear(p.GetMean(2), swy / sw, 1e-12, "mean y");
  std::unique_ptr<TH1D> px(p.ProjectionX());
  EXPECT_EQ(std::string(px->GetName()), "p_px");
  for (int b = 0; b <= 6; ++b) {
    ExpectNear(px->GetBinContent(b), kProfMean[b], 1e-12, "projected mean");
    ExpectNear(px->GetBinError(b), kProfErr[b], 1e-12, "projected error");
  }
  EXPECT_EQ(px->GetEntries(), kN);
  // Option "b" makes the projection carry the summed weights of each bin in place of its mean.
  std::unique_ptr<TH1D> pb(p.ProjectionX("pb", "b"));
  for (int b = 0; b <= 6; ++b) ExpectNear(pb->GetBinContent(b), kProfEntries[b], 1e-12, "projected entries");
  // a y range ignores what falls outside it
  TProfile r("r", "", 5, 0, 10, 0, 4);
  FillProfile(r);
  int kept = 0;
  // Both y limits are inclusive. X is not tested, because fills in the x outflows still count as
  // entries.
  for (int i = 0; i < kN; ++i) kept += (Y(i) >= 0 && Y(i) <= 4);
  EXPECT_EQ(r.GetEntries(), kept);
  // two halves added give the whole
  TProfile a("a", "", 5, 0, 10), b("b", "", 5, 0, 10);
  for (int i = 0; i < kN; ++i) (i < kN / 2 ? a : b).Fill(X(i), Y(i), W(i));
  // Adding must combine the underlying weighted sums; adding the two displayed means would give
  // about twice the wanted value.
  ASSERT_TRUE(a.Add(&b));
  for (int k = 0; k <= 6; ++k) {
    ExpectNear(a.GetBinContent(k), kProfMean[k], 1e-12, "added mean");
    ExpectNear(a.GetBinError(k), kProfErr[k], 1e-12, "added error");
  }
  // Scale multiplies the values (means and errors) and keeps the weights
  a.Scale(2);
  // Runs after the merge checks, since scaling changes the profile in place.
  ExpectNear(a.GetBinContent(3), 2 * kProfMean[3], 1e-12, "scaled mean");
  ExpectNear(a.GetBinError(3), 2 * kProfErr[3], 1e-12, "scaled error");
  ExpectNear(a.GetBinEntries(3), kProfEntries[3], 1e-12, "scaled entries");
  testing_rl::CaptureDiagnostics cap;
  TH1D plain("plain", "", 5, 0, 10);
  EXPECT_FALSE(a.Add(&plain));
  EXPECT_FALSE(a.Divide(&b));
  EXPECT_EQ(a.Rebin(2), nullptr);
  // Each of the three refused calls must report exactly one message, in addition to its false or
  // null result.
  EXPECT_EQ(cap.messages().size(), 3u) << cap.joined();
}

// Averages z over cells in x and y. All weights are 1, so the entries per cell are whole numbers
// and the 42 cells add up to 400.
TEST(Profile2D, UnitFillMatchesNumpy) {
  NoDirectory nd;
  TProfile2D p("p2", "", 5, 0, 10, 4, -2, 6);
  for (int i = 0; i < kN; ++i) p.Fill(X(i), Y(i), Z(i));
  EXPECT_EQ(p.GetEntries(), kN);
  ExpectCells(p, kProf2Mean, "means");
  ExpectCells(p, kProf2Err, "errors", true);
  for (int bin = 0; bin < p.GetNcells(); ++bin)
    ExpectNear(p.GetBinEntries(bin), kProf2Entries[bin], 1e-12, "entries of cell " + std::to_string(bin));
  double sw = 0, swz = 0;
  for (int i = 0; i < kN; ++i)
    if (X(i) >= 0 && X(i) < 10 && Y(i) >= -2 && Y(i) < 6) sw += 1, swz += Z(i);
  // Axis 3 is the averaged quantity, and its mean counts just the fills inside both the x and y
  // axes.
  ExpectNear(p.GetMean(3), swz / sw, 1e-12, "mean z");
  std::unique_ptr<TH2D> pxy(p.ProjectionXY());
  EXPECT_EQ(std::string(pxy->GetName()), "p2_pxy");
  ExpectCells(*pxy, kProf2Mean, "projected means");
  ExpectCells(*pxy, kProf2Err, "projected errors", true);
  // a z range
  TProfile2D r("r2", "", 5, 0, 10, 4, -2, 6, 1, 2);
  for (int i = 0; i < kN; ++i) r.Fill(X(i), Y(i), Z(i));
  int kept = 0;
  // As with the 1-D profile, both limits of the accepted range are inclusive, and position in x or
  // y has no effect on the count.
  for (int i = 0; i < kN; ++i) kept += (Z(i) >= 1 && Z(i) <= 2);
  EXPECT_EQ(r.GetEntries(), kept);
}

// Profiles a 2-D histogram, which knows just bin centres and contents. For x underflow the inner y
// cells hold 4, 5.75, 7.5 and 8 at centres -1, 1, 3 and 5, so the mean is 64.25 / 25.25 = 2.5446;
// the y outflow cells are left out.
TEST(Profile, ProfileXAndProfileYOfATH2MatchNumpy) {
  NoDirectory nd;
  TH2D h("h2", "two", 5, 0, 10, 4, -2, 6);
  for (int i = 0; i < kN; ++i) h.Fill(X(i), Y(i), W(i));
  std::unique_ptr<TProfile> px(h.ProfileX());
  EXPECT_EQ(std::string(px->GetName()), "h2_pfx");
  EXPECT_EQ(px->GetNbinsX(), 5);
  for (int b = 0; b <= 6; ++b) ExpectNear(px->GetBinContent(b), kProfileXMean[b], 1e-12, "ProfileX bin " + std::to_string(b));
  // The bounds 1 and -1 select the inner x bins, so the means use the centres 1, 3, 5, 7 and 9.
  std::unique_ptr<TProfile> py(h.ProfileY("py", 1, -1, "s"));
  EXPECT_STREQ(py->GetErrorOption(), "s");
  for (int b = 0; b <= 5; ++b) ExpectNear(py->GetBinContent(b), kProfileYMean[b], 1e-12, "ProfileY bin " + std::to_string(b));
  EXPECT_DOUBLE_EQ(px->GetEntries(), px->GetEffectiveEntries());
}

// Written as ROOT's TProfile v6 and TProfile2D v7: read back whole, cloned, and read by JSROOT.
TEST(Profile, WrittenFilesReadBackAndByTheIndependentReader) {
  testing_rl::ScratchDir dir("profile-write");
  std::string path = dir / "prof.root";
  {
    TFile out(path.c_str(), "recreate");
    // The spread option is chosen so that a lost error mode would show up as wrong errors after
    // reading back.
    auto* p = new TProfile("p", "profile;x;y", 5, 0, 10, "s");
    FillProfile(*p);
    auto* p2 = new TProfile2D("p2", "profile 2d", 5, 0, 10, 4, -2, 6);
    for (int i = 0; i < kN; ++i) p2->Fill(X(i), Y(i), Z(i));
    EXPECT_GT(p->Write(), 0);
    EXPECT_GT(p2->Write(), 0);
  }
  TFile in(path.c_str());
  auto* p = dynamic_cast<TProfile*>(in.Get("p"));
  auto* p2 = dynamic_cast<TProfile2D*>(in.Get("p2"));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p2, nullptr);
  EXPECT_STREQ(p->GetErrorOption(), "s");
  for (int b = 0; b <= 6; ++b) {
    ExpectNear(p->GetBinContent(b), kProfMean[b], 1e-12, "mean read back");
    ExpectNear(p->GetBinError(b), kProfErrS[b], 1e-12, "spread read back");
    ExpectNear(p->GetBinEffectiveEntries(b), kProfNeff[b], 1e-12, "effective entries read back");
  }
  ExpectCells(*p2, kProf2Mean, "2-D means read back");
  {
    // The guard lives just for this block: the clone must not attach to the open input file,
    // because the unique_ptr deletes it.
    NoDirectory nd;
    std::unique_ptr<TProfile> c(static_cast<TProfile*>(p->Clone("copy")));
    ASSERT_NE(c, nullptr);
    ExpectNear(c->GetBinError(3), kProfErrS[3], 1e-12, "clone");
  }

  std::string rootdump = testing_rl::RootdumpPath();
  if (rootdump.empty()) GTEST_SKIP() << "rootdump not found";
  std::string out, err;
  ASSERT_EQ(testing_rl::RunCommand("'" + rootdump + "' '" + path + "'", &out, &err), 0) << err << out.substr(0, 2000);
  json j = json::parse(out);
  ASSERT_EQ(j["objects"].size(), 2u);
  const json& o = j["objects"][0];
  EXPECT_EQ(o["class"], "TProfile");
  // The "s" option is stored as the number 1.
  EXPECT_EQ(o["profile"]["errormode"], 1);
  for (int b = 0; b <= 6; ++b) {
    const double sw = o["profile"]["binentries"][b].get<double>();
    ExpectNear(sw, kProfEntries[b], 1e-12, "jsroot bin entries");
    // The stored contents are sums of weight times y, not means, so they are divided by the bin
    // entries; empty bins are skipped to avoid dividing by zero.
    if (sw > 0) ExpectNear(o["contents"][b].get<double>() / sw, kProfMean[b], 1e-12, "jsroot mean");
  }
  const json& o2 = j["objects"][1];
  EXPECT_EQ(o2["class"], "TProfile2D");
  // Unit weights leave no sums of squares to store, which the dump shows as null.
  EXPECT_TRUE(o2["profile"]["binsumw2"].is_null());
  for (size_t i = 0; i < std::size(kProf2Entries); ++i)
    ExpectNear(o2["profile"]["binentries"][i].get<double>(), kProf2Entries[i], 1e-12, "jsroot 2-D bin entries");
}

// A profile record whose fill buffer still holds entries (weight, x, y each): read, the
// entries replace the stored sums as ROOT's BufferEmpty does; the buffer is read within
// its bounds (three values per entry, not two).
TEST(Profile, FillBufferOfARecordIsEmptiedIntoTheBins) {
  NoDirectory nd;
  TProfile p("pb", "buffered", 4, 0, 4);
  // Goes to bin 4 with a value far from the buffered ones, so it would be noticed if the old sums
  // survived.
  p.Fill(3.5, 100.0);  // in the stored sums only: the buffer replaces them
  rootlite::WBuffer wb;
  // The top object is registered before streaming, both here and when reading back.
  rootlite::MapTopObject(wb, &p);
  p.WriteStreamer(wb);
  std::vector<uint8_t> rec = wb.bytes();
  // TProfile: [header 6][TH1D header 6][TH1 ... fBufferSize, flag, fBinStatErrOpt][contents]
  // [entries][errormode][4 doubles][fBinSumw2]
  const size_t ncells = 6;
  // Works backwards from the end of the record: 52 bytes of entries, 4 of error mode, 32 of
  // doubles and 4 for the empty array's count, 92 in all.
  const size_t profilePart = (4 + 8 * ncells) + 4 + 8 * 4 + 4;
  const size_t th1End = rec.size() - profilePart - (4 + 8 * ncells);
  // Nine bytes are a 4-byte size, a 1-byte flag and a 4-byte option.
  const size_t bufAt = th1End - 9;  // fBufferSize, then the flag, then fBinStatErrOpt
  // Guards the offset arithmetic: an unfilled buffer has size zero, so another value means the
  // position is wrong and patching must not go on.
  ASSERT_EQ(rootlite::LoadBE<int32_t>(rec.data() + bufAt), 0);
  // The leading 2 is the entry count, followed by weight, x and y for each entry, so seven doubles
  // are stored.
  const std::vector<double> buffer = {2, 1.0, 0.5, 4.0, 2.0, 2.5, 6.0};  // 2 entries
  std::vector<uint8_t> add(8 * buffer.size());
  for (size_t i = 0; i < buffer.size(); ++i) rootlite::StoreBE<double>(add.data() + 8 * i, buffer[i]);
  rootlite::StoreBE<int32_t>(rec.data() + bufAt, static_cast<int32_t>(buffer.size()));
  // The flag marks that an array follows, and the values are inserted directly after it, ahead of
  // the last option field.
  rec[bufAt + 4] = 1;
  rec.insert(rec.begin() + static_cast<long>(bufAt + 5), add.begin(), add.end());
  // The three nested headers follow each other at 6-byte steps. Each byte count encloses the
  // inserted data, so each grows by 56.
  for (size_t hdr : {size_t(0), size_t(6), size_t(12)}) {  // TProfile, TH1D, TH1 byte counts
    uint32_t bc = rootlite::LoadBE<uint32_t>(rec.data() + hdr);
    rootlite::StoreBE<uint32_t>(rec.data() + hdr, bc + static_cast<uint32_t>(add.size()));
  }
  std::unique_ptr<TProfile> r(new TProfile);
  // The pointer is taken after the insertion, which may have moved the vector's storage.
  rootlite::RBuffer rb(rec.data(), rec.size());
  rootlite::MapTopObject(rb, r.get());
  r->ReadStreamer(rb);
  EXPECT_EQ(r->GetEntries(), 2);
  // x = 0.5 falls in bin 1 with mean 4, and x = 2.5 in bin 3 with mean 6 and weight 2. Bin 4 must
  // be empty because the earlier fill was replaced.
  EXPECT_DOUBLE_EQ(r->GetBinContent(1), 4.0);
  EXPECT_DOUBLE_EQ(r->GetBinContent(3), 6.0);
  EXPECT_EQ(r->GetBinEntries(4), 0.0);
  EXPECT_DOUBLE_EQ(r->GetBinEntries(3), 2.0);
}
