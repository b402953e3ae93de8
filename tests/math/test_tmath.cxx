// TMath against scipy and numpy: each row is a call and the value tmath_reference.py
// computed for it (/usr/bin/python3 tmath_reference.py, Debian's python3-scipy), with
// the relative tolerance the function's algorithm allows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TMath.h"

namespace {

// The order and the repeats matter: the maximum 9.5 sits at index 5, the minimum -1.75 at index 6,
// and 2.0 occurs twice, at 3 and 4. Both tests state these positions as literals, so moving or
// changing a value means recomputing the statistics rows as well as the index checks after Sort.
const double kData[] = {3.1, -0.4, 7.25, 2.0, 2.0, 9.5, -1.75, 4.0, 0.5};
const double kWeights[] = {1.0, 2.0, 0.5, 3.0, 1.0, 0.25, 1.5, 2.0, 1.0};
// A geometric mean needs values above zero, which kData does not offer. The product here is 6, and
// its fourth root is the expected 1.56508.
const double kPositive[] = {1.5, 2.0, 8.0, 0.25};
// The values of kData in increasing order, as a binary search requires. The pair of 2.0 at indices
// 3 and 4 shows which duplicate is returned: a search for 2.0 expects 3, the first of them, while
// 2.5 expects 4, the last element not above it.
const double kSorted[] = {-1.75, -0.4, 0.5, 2.0, 2.0, 3.1, 4.0, 7.25, 9.5};

// One comparison. The call is held as text next to its result because the loop over the rows sees
// just numbers; the text has to be kept equal to the expression beside it, or a failure would name
// the wrong call.
struct Row {
  const char* call;
  // Evaluated while the table is being built, so all the calls have run before the first
  // comparison is made.
  double got;
  double expected;
  // Multiplied by the size of the expected value to get the allowed difference. Zero demands an
  // exact match, as for Factorial(10) and for the rows that return an index.
  double tol;  // relative
};

}  // namespace

// Differences are reported with EXPECT, so one bad function does not hide the rows after it.
TEST(TMath, FunctionsMatchScipy) {
  // Some rows fix a convention besides a number. RMS and StdDev divide by n - 1: the squared
  // deviations of kData add up to about 103.62, and the root of 103.62 / 8 is 3.599. BinomialI is
  // the probability of k or more successes. A final kTRUE normalises: Landau(2.5, 1.0, 0.5)
  // doubles from 0.0742 to 0.1485 on division by sigma. PoissonI(3.7, 2.5) expects the value of
  // Poisson(3, 2.5), and Nint takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  // KOrdStat counts from 0.
  const Row rows[] = {
{"TMath::Erf(-2.5)", TMath::Erf(-2.5), -0.99959304798255499, 1e-14},
    {"TMath::Erfc(-2.5)", TMath::Erfc(-2.5), 1.999593047982555, 1e-13},
    {"TMath::Freq(-2.5)", TMath::Freq(-2.5), 0.0062096653257761323, 1e-13},
    {"TMath::Erf(-0.3)", TMath::Erf(-0.3), -0.32862675945912739, 1e-14},
    {"TMath::Erfc(-0.3)", TMath::Erfc(-0.3), 1.3286267594591274, 1e-13},
    {"TMath::Freq(-0.3)", TMath::Freq(-0.3), 0.38208857781104738, 1e-13},
    {"TMath::Erf(0.0)", TMath::Erf(0.0), 0, 1e-14},
    {"TMath::Erfc(0.0)", TMath::Erfc(0.0), 1, 1e-13},
    {"TMath::Freq(0.0)", TMath::Freq(0.0), 0.5, 1e-13},
    {"TMath::Erf(0.7)", TMath::Erf(0.7), 0.67780119383741833, 1e-14},
    {"TMath::Erfc(0.7)", TMath::Erfc(0.7), 0.32219880616258167, 1e-13},
    {"TMath::Freq(0.7)", TMath::Freq(0.7), 0.75803634777692697, 1e-13},
    {"TMath::Erf(1.9)", TMath::Erf(1.9), 0.99279042923525751, 1e-14},
    {"TMath::Erfc(1.9)", TMath::Erfc(1.9), 0.0072095707647425308, 1e-13},
    {"TMath::Freq(1.9)", TMath::Freq(1.9), 0.97128344018399815, 1e-13},
    {"TMath::Erf(4.0)", TMath::Erf(4.0), 0.99999998458274209, 1e-14},
    {"TMath::Erfc(4.0)", TMath::Erfc(4.0), 1.541725790028002e-08, 1e-13},
    {"TMath::Freq(4.0)", TMath::Freq(4.0), 0.99996832875816688, 1e-13},
    {"TMath::ErfInverse(-0.99)", TMath::ErfInverse(-0.99), -1.8213863677184494, 1e-12},
    {"TMath::ErfInverse(-0.5)", TMath::ErfInverse(-0.5), -0.47693627620446988, 1e-12},
    {"TMath::ErfInverse(0.1)", TMath::ErfInverse(0.1), 0.088855990494257686, 1e-12},
    {"TMath::ErfInverse(0.8)", TMath::ErfInverse(0.8), 0.90619380243682335, 1e-12},
    {"TMath::ErfcInverse(0.05)", TMath::ErfcInverse(0.05), 1.3859038243496782, 1e-12},
    {"TMath::ErfcInverse(0.7)", TMath::ErfcInverse(0.7), 0.27246271472675443, 1e-12},
    {"TMath::ErfcInverse(1.5)", TMath::ErfcInverse(1.5), -0.47693627620446988, 1e-12},
    {"TMath::NormQuantile(0.001)", TMath::NormQuantile(0.001), -3.0902323061678132, 1e-12},
    {"TMath::NormQuantile(0.3)", TMath::NormQuantile(0.3), -0.52440051270804089, 1e-12},
    {"TMath::NormQuantile(0.5)", TMath::NormQuantile(0.5), 0, 1e-12},
    {"TMath::NormQuantile(0.975)", TMath::NormQuantile(0.975), 1.959963984540054, 1e-12},
    {"TMath::Gamma(0.5)", TMath::Gamma(0.5), 1.7724538509055159, 1e-13},
    {"TMath::LnGamma(0.5)", TMath::LnGamma(0.5), 0.57236494292469997, 1e-13},
    {"TMath::Gamma(3.0)", TMath::Gamma(3.0), 2, 1e-13},
    {"TMath::LnGamma(3.0)", TMath::LnGamma(3.0), 0.69314718055994529, 1e-13},
    {"TMath::Gamma(7.25)", TMath::Gamma(7.25), 1155.3810139199895, 1e-13},
    {"TMath::LnGamma(7.25)", TMath::LnGamma(7.25), 7.0521854507385395, 1e-13},
    {"TMath::Gamma(0.5, 0.3)", TMath::Gamma(0.5, 0.3), 0.56142197391900028, 1e-12},
    {"TMath::Gamma(3.0, 2.5)", TMath::Gamma(3.0, 2.5), 0.45618688411667035, 1e-12},
    {"TMath::Gamma(10.0, 14.0)", TMath::Gamma(10.0, 14.0), 0.890600630357261, 1e-12},
    {"TMath::Beta(0.5, 0.5)", TMath::Beta(0.5, 0.5), 3.1415926535897927, 1e-12},
    {"TMath::Beta(2.0, 3.5)", TMath::Beta(2.0, 3.5), 0.063492063492063502, 1e-12},
    {"TMath::BetaIncomplete(0.2, 2.0, 3.0)", TMath::BetaIncomplete(0.2, 2.0, 3.0), 0.18080000000000004, 1e-12},
    {"TMath::BetaIncomplete(0.75, 0.5, 4.5)", TMath::BetaIncomplete(0.75, 0.5, 4.5), 0.99943303568910546, 1e-12},
    {"TMath::Prob(0.5, 1)", TMath::Prob(0.5, 1), 0.47950012218695337, 1e-11},
    {"TMath::Prob(3.84, 1)", TMath::Prob(3.84, 1), 0.050043521248705189, 1e-11},
    {"TMath::Prob(10.0, 10)", TMath::Prob(10.0, 10), 0.44049328506521257, 1e-11},
    {"TMath::Prob(25.0, 12)", TMath::Prob(25.0, 12), 0.014822874597441575, 1e-11},
    {"TMath::Prob(150.0, 100)", TMath::Prob(150.0, 100), 0.00090393204235401838, 1e-11},
    {"TMath::ChisquareQuantile(0.5, 3.0)", TMath::ChisquareQuantile(0.5, 3.0), 2.3659738843753377, 1e-10},
    {"TMath::ChisquareQuantile(0.95, 10.0)", TMath::ChisquareQuantile(0.95, 10.0), 18.307038053275146, 1e-10},
    {"TMath::KolmogorovProb(0.3)", TMath::KolmogorovProb(0.3), 0.99999069419866549, 2e-07},
    {"TMath::KolmogorovProb(0.6)", TMath::KolmogorovProb(0.6), 0.86428277905060424, 2e-07},
    {"TMath::KolmogorovProb(1.0)", TMath::KolmogorovProb(1.0), 0.26999967167735456, 2e-07},
    {"TMath::KolmogorovProb(1.36)", TMath::KolmogorovProb(1.36), 0.049485876755377876, 2e-07},
    {"TMath::KolmogorovProb(2.0)", TMath::KolmogorovProb(2.0), 0.00067092525577969533, 2e-07},
    {"TMath::Student(-1.2, 3.0)", TMath::Student(-1.2, 3.0), 0.16780158735749698, 1e-12},
    {"TMath::StudentI(-1.2, 3.0)", TMath::StudentI(-1.2, 3.0), 0.15813105734905245, 1e-12},
    {"TMath::Student(0.4, 8.0)", TMath::Student(0.4, 8.0), 0.35373033029285555, 1e-12},
    {"TMath::StudentI(0.4, 8.0)", TMath::StudentI(0.4, 8.0), 0.65018774761978959, 1e-12},
    {"TMath::Student(2.5, 20.0)", TMath::Student(2.5, 20.0), 0.02266944371914488, 1e-12},
    {"TMath::StudentI(2.5, 20.0)", TMath::StudentI(2.5, 20.0), 0.98938322728043382, 1e-12},
    {"TMath::StudentQuantile(0.975, 5.0)", TMath::StudentQuantile(0.975, 5.0), 2.5705818366147395, 1e-09},
    {"TMath::Gaus(0.0, 0.0, 1.0)", TMath::Gaus(0.0, 0.0, 1.0), 1, 1e-15},
    {"TMath::Gaus(0.0, 0.0, 1.0, kTRUE)", TMath::Gaus(0.0, 0.0, 1.0, kTRUE), 0.3989422804014327, 1e-14},
    {"TMath::Gaus(1.3, 0.5, 2.0)", TMath::Gaus(1.3, 0.5, 2.0), 0.92311634638663576, 1e-15},
    {"TMath::Gaus(1.3, 0.5, 2.0, kTRUE)", TMath::Gaus(1.3, 0.5, 2.0, kTRUE), 0.18413507015166167, 1e-14},
    {"TMath::Gaus(-3.0, 1.0, 0.5)", TMath::Gaus(-3.0, 1.0, 0.5), 1.2664165549094176e-14, 1e-15},
    {"TMath::Gaus(-3.0, 1.0, 0.5, kTRUE)", TMath::Gaus(-3.0, 1.0, 0.5, kTRUE), 1.0104542167073785e-14, 1e-14},
    {"TMath::Landau(0.0, 0.0, 1.0)", TMath::Landau(0.0, 0.0, 1.0), 0.1788541606752117, 2e-06},
    {"TMath::Landau(0.0, 0.0, 1.0, kTRUE)", TMath::Landau(0.0, 0.0, 1.0, kTRUE), 0.1788541606752117, 2e-06},
    {"TMath::Landau(-0.22278, 0.0, 1.0)", TMath::Landau(-0.22278, 0.0, 1.0), 0.18065563382020219, 2e-06},
    {"TMath::Landau(-0.22278, 0.0, 1.0, kTRUE)", TMath::Landau(-0.22278, 0.0, 1.0, kTRUE), 0.18065563382020219, 2e-06},
    {"TMath::Landau(2.5, 1.0, 0.5)", TMath::Landau(2.5, 1.0, 0.5), 0.074247654599154958, 2e-06},
    {"TMath::Landau(2.5, 1.0, 0.5, kTRUE)", TMath::Landau(2.5, 1.0, 0.5, kTRUE), 0.14849530919830992, 2e-06},
    {"TMath::Landau(-2.0, 0.0, 1.0)", TMath::Landau(-2.0, 0.0, 1.0), 0.043985478379363785, 2e-06},
    {"TMath::Landau(-2.0, 0.0, 1.0, kTRUE)", TMath::Landau(-2.0, 0.0, 1.0, kTRUE), 0.043985478379363785, 2e-06},
    {"TMath::Landau(12.0, 0.0, 1.0)", TMath::Landau(12.0, 0.0, 1.0), 0.0084217890526483465, 2e-06},
    {"TMath::Landau(12.0, 0.0, 1.0, kTRUE)", TMath::Landau(12.0, 0.0, 1.0, kTRUE), 0.0084217890526483465, 2e-06},
    {"TMath::LandauI(-1.0)", TMath::LandauI(-1.0), 0.11361464105402301, 2e-06},
    {"TMath::LandauI(0.5)", TMath::LandauI(0.5), 0.37328056247978375, 2e-06},
    {"TMath::LandauI(3.0)", TMath::LandauI(3.0), 0.66420599752420639, 2e-06},
    {"TMath::BreitWigner(0.0, 0.0, 1.0)", TMath::BreitWigner(0.0, 0.0, 1.0), 0.63661977236758138, 1e-14},
    {"TMath::BreitWigner(91.0, 91.19, 2.5)", TMath::BreitWigner(91.0, 91.19, 2.5), 0.24889738379190454, 1e-14},
    {"TMath::BreitWigner(3.0, 1.0, 0.3)", TMath::BreitWigner(3.0, 1.0, 0.3), 0.011869852809836818, 1e-14},
    {"TMath::CauchyDist(0.7, 0.2, 1.5)", TMath::CauchyDist(0.7, 0.2, 1.5), 0.19098593171027442, 1e-14},
    {"TMath::Poisson(0, 2.5)", TMath::Poisson(0, 2.5), 0.0820849986238988, 1e-13},
    {"TMath::Poisson(3, 2.5)", TMath::Poisson(3, 2.5), 0.21376301724973648, 1e-13},
    {"TMath::Poisson(12, 7.3)", TMath::Poisson(12, 7.3), 0.032298893128450086, 1e-13},
    {"TMath::Poisson(2.5, 1.7)", TMath::Poisson(2.5, 1.7), 0.20713117832927147, 1e-13},
    {"TMath::PoissonI(3.7, 2.5)", TMath::PoissonI(3.7, 2.5), 0.21376301724973648, 1e-13},
    {"TMath::Binomial(10, 3)", TMath::Binomial(10, 3), 120, 1e-14},
    {"TMath::Binomial(30, 15)", TMath::Binomial(30, 15), 155117520, 1e-14},
    {"TMath::Binomial(5, 0)", TMath::Binomial(5, 0), 1, 1e-14},
    {"TMath::BinomialI(0.3, 10, 4)", TMath::BinomialI(0.3, 10, 4), 0.35038928159999982, 1e-12},
    {"TMath::BinomialI(0.5, 20, 10)", TMath::BinomialI(0.5, 20, 10), 0.58809852600097656, 1e-12},
    {"TMath::Factorial(10)", TMath::Factorial(10), 3628800, 0},
    {"TMath::BesselI0(1.7)", TMath::BesselI0(1.7), 1.8639649620738397, 1e-12},
    {"TMath::BesselI1(1.7)", TMath::BesselI1(1.7), 1.1963465656344823, 1e-12},
    {"TMath::BesselJ0(1.7)", TMath::BesselJ0(1.7), 0.39798485944610945, 1e-12},
    {"TMath::BesselJ1(1.7)", TMath::BesselJ1(1.7), 0.57776523152902326, 1e-12},
    {"TMath::BesselK0(1.7)", TMath::BesselK0(1.7), 0.16549631805699652, 1e-12},
    {"TMath::BesselK1(1.7)", TMath::BesselK1(1.7), 0.20936248820408254, 1e-12},
    {"TMath::BesselY0(1.7)", TMath::BesselY0(1.7), 0.45202700018163466, 1e-12},
    {"TMath::BesselY1(1.7)", TMath::BesselY1(1.7), -0.28472624506406841, 1e-12},
    {"TMath::LogNormal(2.0, 0.5, 0.0, 1.5)", TMath::LogNormal(2.0, 0.5, 0.0, 1.5), 0.33808413889854, 1e-13},
    {"TMath::Mean(9, kData)", TMath::Mean(9, kData), 2.911111111111111, 1e-14},
    {"TMath::Mean(9, kData, kWeights)", TMath::Mean(9, kData, kWeights), 1.8102040816326532, 1e-14},
    {"TMath::RMS(9, kData)", TMath::RMS(9, kData), 3.5990257169282787, 1e-14},
    {"TMath::StdDev(9, kData)", TMath::StdDev(9, kData), 3.5990257169282787, 1e-14},
    {"TMath::Median(9, kData)", TMath::Median(9, kData), 2, 0},
    {"TMath::Median(8, kData)", TMath::Median(8, kData), 2.5499999999999998, 0},
    {"TMath::GeomMean(4, kPositive)", TMath::GeomMean(4, kPositive), 1.5650845800732871, 1e-14},
    {"TMath::KOrdStat(9, kData, 2)", TMath::KOrdStat(9, kData, 2), 0.5, 0},
    {"(double)TMath::LocMin(9, kData)", (double)TMath::LocMin(9, kData), 6, 0},
    {"(double)TMath::LocMax(9, kData)", (double)TMath::LocMax(9, kData), 5, 0},
    {"TMath::MinElement(9, kData)", TMath::MinElement(9, kData), -1.75, 0},
    {"TMath::MaxElement(9, kData)", TMath::MaxElement(9, kData), 9.5, 0},
    {"(double)TMath::BinarySearch(9, kSorted, -5.0)", (double)TMath::BinarySearch(9, kSorted, -5.0), -1, 0},
    {"(double)TMath::BinarySearch(9, kSorted, -1.75)", (double)TMath::BinarySearch(9, kSorted, -1.75), 0, 0},
    {"(double)TMath::BinarySearch(9, kSorted, 2.0)", (double)TMath::BinarySearch(9, kSorted, 2.0), 3, 0},
    {"(double)TMath::BinarySearch(9, kSorted, 2.5)", (double)TMath::BinarySearch(9, kSorted, 2.5), 4, 0},
    {"(double)TMath::BinarySearch(9, kSorted, 100.0)", (double)TMath::BinarySearch(9, kSorted, 100.0), 8, 0},
    {"TMath::Hypot(3.0, 4.0)", TMath::Hypot(3.0, 4.0), 5, 1e-15},
    {"(double)TMath::Nint(2.5)", (double)TMath::Nint(2.5), 2, 0},
    {"(double)TMath::Nint(3.5)", (double)TMath::Nint(3.5), 4, 0},
    {"(double)TMath::Nint(-2.5)", (double)TMath::Nint(-2.5), -2, 0},
    {"(double)TMath::Nint(-2.6)", (double)TMath::Nint(-2.6), -3, 0},
  };
  for (const Row& r : rows) {
    // The absolute value keeps the limit from going negative for results such as Erf(-2.5). For
    // KolmogorovProb(1.0) the limit is 2e-07 * 0.27, about 5.4e-08. An expected 0 makes it 0
    // whatever the tolerance, so Erf(0.0) and NormQuantile(0.5) have to be exactly 0.
    double lim = r.tol * std::fabs(r.expected);
    // Less-or-equal is needed for the rows whose limit is 0, where a strict comparison would fail
    // even on an exact match. A NaN result fails too, since a comparison with NaN is false.
    EXPECT_LE(std::fabs(r.got - r.expected), lim) << r.call << " = " << r.got << ", scipy " << r.expected;
  }
}

// Covers what a table of reference values cannot: results for arguments outside a function's
// domain, the order of output and input arguments, empty input, and agreement between overloads.
// The literals for bad arguments are conventions that callers may test for, not mathematical
// values.
TEST(TMath, RootsDocumentedValuesAndConventions) {
  // EXPECT_DOUBLE_EQ accepts a difference of up to 4 units in the last place, which leaves room
  // for a constant that is computed rather than written out.
  EXPECT_DOUBLE_EQ(TMath::Pi(), M_PI);
  EXPECT_DOUBLE_EQ(TMath::TwoPi(), 2 * M_PI);
  EXPECT_DOUBLE_EQ(TMath::C(), 299792458.0);
  EXPECT_DOUBLE_EQ(TMath::RadToDeg() * TMath::PiOver2(), 90.0);
  // ROOT's Landau: most probable value near -0.22278 for mu 0, sigma 1.
  double best = -1, at = 0;
  // Finds the peak by scanning about 20000 points. The nearest grid point can be half a step,
  // 5e-05, from the true peak, and the curve is so flat there that a tiny error in the function
  // can move the maximum to a neighbouring point.
  for (double x = -1; x < 1; x += 1e-4) {
    double v = TMath::Landau(x);
    // Starting best at -1, below any density, makes the first point count; the strict comparison
    // keeps the earliest of equal values.
    if (v > best) best = v, at = x;
  }
  // The tolerance is two steps of the scan, so a coarser step would need a wider one.
  EXPECT_NEAR(at, -0.22278, 2e-4);
  // Prob of chi2 = ndf is about 0.44 for ndf 10; the bad arguments give ROOT's values.
  EXPECT_NEAR(TMath::Prob(10, 10), 0.440493, 1e-6);
  // No degrees of freedom gives 0, whatever the chi2.
  EXPECT_EQ(TMath::Prob(5, 0), 0);
  // A chi2 of 0 is reached or exceeded with certainty, hence 1.
  EXPECT_EQ(TMath::Prob(0, 3), 1);
  // A negative chi2 is treated as a bad argument and gives 0, although the probability of
  // exceeding it would be 1.
  EXPECT_EQ(TMath::Prob(-1, 3), 0);
  // A sigma of 0 yields the marker 1.e30 instead of a division by zero.
  EXPECT_EQ(TMath::Gaus(1, 0, 0), 1.e30);
  // exp(-5000) is far below the smallest double, so the result is exactly 0.
  EXPECT_EQ(TMath::Gaus(100, 0, 1), 0);
  EXPECT_EQ(TMath::Poisson(-1, 2), 0);
  // A negative width gives a density of 0, not a mirrored curve.
  EXPECT_EQ(TMath::Landau(1, 0, -1), 0);
  // The gamma function has a pole at -2; the convention here is 0 and not infinity.
  EXPECT_EQ(TMath::LnGamma(-2), 0);
  // A probability above 1 gives 0, which is also the proper quantile of 0.5, so the result alone
  // does not tell a caller that the argument was bad.
  EXPECT_EQ(TMath::NormQuantile(1.5), 0);
  // Sort: the permutation, decreasing by default as in ROOT.
  int idx[9];
  // kData stays as it is; idx receives positions in it, largest value first: 5, 2, 7, 0, then 3
  // and 4, then 8, 1, 6.
  TMath::Sort(9, kData, idx);
  // Neighbours are compared with greater-or-equal because the two 2.0 values are equal; their
  // order relative to each other is left open.
  for (int i = 1; i < 9; ++i) EXPECT_GE(kData[idx[i - 1]], kData[idx[i]]);
  EXPECT_EQ(idx[0], 5);
  // kFALSE asks for increasing order. All nine entries of idx are written again, so nothing of the
  // first sort remains, and the minimum's position 6 comes first.
  TMath::Sort(9, kData, idx, kFALSE);
  for (int i = 1; i < 9; ++i) EXPECT_LE(kData[idx[i - 1]], kData[idx[i]]);
  EXPECT_EQ(idx[0], 6);
  // Min, Max, Abs, Sign, Range, Even/Odd, comparisons with tolerances.
  EXPECT_EQ(TMath::Min(3, 7), 3);
  EXPECT_EQ(TMath::Max(3.5, -7.0), 3.5);
  EXPECT_EQ(TMath::Abs(-4), 4);
  // A fractional argument shows that the double is kept: a detour through int would give 2.
  EXPECT_EQ(TMath::Abs(-2.5), 2.5);
  // The size comes from the first argument and the sign from the second.
  EXPECT_EQ(TMath::Sign(3.0, -1.0), -3.0);
  // The bounds come first and the value last: 1.5 is clamped to the upper bound 1.0.
  EXPECT_EQ(TMath::Range(0.0, 1.0, 1.5), 1.0);
  EXPECT_TRUE(TMath::Even(4));
  EXPECT_TRUE(TMath::Odd(3));
  // The relative difference of 1e-12 is well within 1e-10.
  EXPECT_TRUE(TMath::AreEqualRel(1.0, 1.0 + 1e-12, 1e-10));
  EXPECT_FALSE(TMath::AreEqualAbs(1.0, 1.1, 0.05));
  EXPECT_EQ(TMath::Power(2.0, 10), 1024.0);
  EXPECT_EQ(TMath::Sq(3.0), 9.0);
  // NaN compares unequal even to itself, so it has to be tested with IsNaN and not with EXPECT_EQ.
  EXPECT_TRUE(TMath::IsNaN(TMath::QuietNaN()));
  EXPECT_FALSE(TMath::Finite(TMath::Infinity()));
  // Weighted and empty statistics.
  EXPECT_EQ(TMath::Mean(0, kData), 0);
  // With one value the divisor n - 1 would be 0; the result is fixed at 0 instead of NaN.
  EXPECT_EQ(TMath::RMS(1, kData), 0);
  // With no elements there is no valid index, so -1 is returned; callers must check for it before
  // indexing.
  EXPECT_EQ(TMath::LocMin(0, kData), -1);
  std::vector<double> v(kData, kData + 9);
  // The iterator overloads have to agree with the pointer ones on the same nine values, up to
  // rounding.
  EXPECT_DOUBLE_EQ(TMath::Mean(v.begin(), v.end()), TMath::Mean(9, kData));
  EXPECT_DOUBLE_EQ(TMath::RMS(v.begin(), v.end()), TMath::RMS(9, kData));
  // Weighted median: equal weights give the plain median of an odd count.
  const double ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // With nine equal weights the middle one is the fifth in sorted order, so both sides are 2.0.
  EXPECT_DOUBLE_EQ(TMath::Median(9, kData, ones), TMath::Median(9, kData));
  double c[3];
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  // The output array comes last. x cross y is the unit vector along the third axis, as 1 * 1 - 0 *
  // 0 = 1; exchanging the inputs would give -1, so the sign checks their order.
  TMath::Cross(x, y, c);
  EXPECT_EQ(c[2], 1.0);
}
