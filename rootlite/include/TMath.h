// TMath: ROOT's mathematical constants and functions (the common ones): elementary
// functions, special functions and distributions, and statistics and searches over
// arrays. Values follow ROOT's definitions (e.g. RMS is the standard deviation with
// n-1, Sort sorts decreasing by default, Nint rounds half to even).
#ifndef ROOTLITE_TMATH_H
#define ROOTLITE_TMATH_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "RtypesCore.h"

namespace TMath {

// Constants
constexpr Double_t Pi() { return 3.14159265358979323846; }
constexpr Double_t TwoPi() { return 2.0 * Pi(); }
constexpr Double_t PiOver2() { return Pi() / 2.0; }
constexpr Double_t PiOver4() { return Pi() / 4.0; }
constexpr Double_t InvPi() { return 1.0 / Pi(); }
constexpr Double_t RadToDeg() { return 180.0 / Pi(); }
constexpr Double_t DegToRad() { return Pi() / 180.0; }
constexpr Double_t Sqrt2() { return 1.4142135623730950488016887242097; }
constexpr Double_t E() { return 2.71828182845904523536; }
constexpr Double_t Ln10() { return 2.30258509299404568402; }
constexpr Double_t LogE() { return 0.43429448190325182765; }
constexpr Double_t C() { return 2.99792458e8; }          // m s^-1
constexpr Double_t Ccgs() { return 100.0 * C(); }         // cm s^-1
constexpr Double_t CUncertainty() { return 0.0; }
constexpr Double_t G() { return 6.67430e-11; }            // m^3 kg^-1 s^-2
constexpr Double_t Gcgs() { return G() * 1000.0; }
constexpr Double_t H() { return 6.62607015e-34; }         // J s
constexpr Double_t Hbar() { return 1.054571817e-34; }     // J s
constexpr Double_t HC() { return H() * C(); }
constexpr Double_t K() { return 1.380649e-23; }           // J K^-1
constexpr Double_t Kcgs() { return 1.e7 * K(); }
constexpr Double_t Sigma() { return 5.670374419e-8; }     // W m^-2 K^-4
constexpr Double_t Na() { return 6.02214076e+23; }        // mol^-1
constexpr Double_t R() { return K() * Na(); }             // J K^-1 mol^-1
constexpr Double_t Qe() { return 1.602176634e-19; }       // C
constexpr Double_t EulerGamma() { return 0.577215664901532860606512090082402431042; }

template <typename T>
struct Limits {
  static T Min() { return std::numeric_limits<T>::min(); }
  static T Max() { return std::numeric_limits<T>::max(); }
  static T Epsilon() { return std::numeric_limits<T>::epsilon(); }
};

// Elementary functions
inline Double_t Sqrt(Double_t x) { return std::sqrt(x); }
inline Double_t Exp(Double_t x) { return std::exp(x); }
inline Double_t Log(Double_t x) { return std::log(x); }
inline Double_t Log10(Double_t x) { return std::log10(x); }
inline Double_t Log2(Double_t x) { return std::log2(x); }
inline Double_t Power(Double_t x, Double_t y) { return std::pow(x, y); }
inline Double_t Power(Double_t x, Int_t y) { return std::pow(x, y); }
inline Double_t Power(Long64_t x, Long64_t y) { return std::pow(static_cast<Double_t>(x), static_cast<Double_t>(y)); }
template <typename T>
constexpr T Sq(T x) { return x * x; }
inline Double_t Sin(Double_t x) { return std::sin(x); }
inline Double_t Cos(Double_t x) { return std::cos(x); }
inline Double_t Tan(Double_t x) { return std::tan(x); }
inline Double_t SinH(Double_t x) { return std::sinh(x); }
inline Double_t CosH(Double_t x) { return std::cosh(x); }
inline Double_t TanH(Double_t x) { return std::tanh(x); }
inline Double_t ASin(Double_t x) { return x < -1 ? -PiOver2() : x > 1 ? PiOver2() : std::asin(x); }
inline Double_t ACos(Double_t x) { return x < -1 ? Pi() : x > 1 ? 0 : std::acos(x); }
inline Double_t ATan(Double_t x) { return std::atan(x); }
inline Double_t ATan2(Double_t y, Double_t x) { return (x != 0 || y != 0) ? std::atan2(y, x) : 0; }
inline Double_t ASinH(Double_t x) { return std::asinh(x); }
inline Double_t ACosH(Double_t x) { return std::acosh(x); }
inline Double_t ATanH(Double_t x) { return std::atanh(x); }
inline Double_t Hypot(Double_t x, Double_t y) { return std::hypot(x, y); }
inline Double_t Floor(Double_t x) { return std::floor(x); }
inline Double_t Ceil(Double_t x) { return std::ceil(x); }
inline Int_t FloorNint(Double_t x) { return static_cast<Int_t>(std::floor(x)); }
inline Int_t CeilNint(Double_t x) { return static_cast<Int_t>(std::ceil(x)); }
// Rounds to the nearest integer, halves to the even one (as ROOT's Nint).
template <typename T>
Int_t Nint(T x) {
  Int_t i;
  if (x >= 0) {
    i = Int_t(x + 0.5);
    if ((i & 1) && x + 0.5 == T(i)) --i;
  } else {
    i = Int_t(x - 0.5);
    if ((i & 1) && x - 0.5 == T(i)) ++i;
  }
  return i;
}
inline Double_t Ldexp(Double_t x, Int_t exp) { return std::ldexp(x, exp); }
inline Bool_t IsNaN(Double_t x) { return std::isnan(x); }
inline Bool_t Finite(Double_t x) { return std::isfinite(x); }
inline Double_t QuietNaN() { return std::numeric_limits<Double_t>::quiet_NaN(); }
inline Double_t SignalingNaN() { return std::numeric_limits<Double_t>::signaling_NaN(); }
inline Double_t Infinity() { return std::numeric_limits<Double_t>::infinity(); }

template <typename T>
constexpr T Abs(T x) { return x < 0 ? -x : x; }
// Min and Max for each built-in type, as ROOT overloads them (mixed types are ambiguous there too).
constexpr Short_t Min(Short_t a, Short_t b) { return a <= b ? a : b; }
constexpr UShort_t Min(UShort_t a, UShort_t b) { return a <= b ? a : b; }
constexpr Int_t Min(Int_t a, Int_t b) { return a <= b ? a : b; }
constexpr UInt_t Min(UInt_t a, UInt_t b) { return a <= b ? a : b; }
constexpr Long_t Min(Long_t a, Long_t b) { return a <= b ? a : b; }
constexpr ULong_t Min(ULong_t a, ULong_t b) { return a <= b ? a : b; }
constexpr Long64_t Min(Long64_t a, Long64_t b) { return a <= b ? a : b; }
constexpr ULong64_t Min(ULong64_t a, ULong64_t b) { return a <= b ? a : b; }
constexpr Float_t Min(Float_t a, Float_t b) { return a <= b ? a : b; }
constexpr Double_t Min(Double_t a, Double_t b) { return a <= b ? a : b; }
constexpr Short_t Max(Short_t a, Short_t b) { return a >= b ? a : b; }
constexpr UShort_t Max(UShort_t a, UShort_t b) { return a >= b ? a : b; }
constexpr Int_t Max(Int_t a, Int_t b) { return a >= b ? a : b; }
constexpr UInt_t Max(UInt_t a, UInt_t b) { return a >= b ? a : b; }
constexpr Long_t Max(Long_t a, Long_t b) { return a >= b ? a : b; }
constexpr ULong_t Max(ULong_t a, ULong_t b) { return a >= b ? a : b; }
constexpr Long64_t Max(Long64_t a, Long64_t b) { return a >= b ? a : b; }
constexpr ULong64_t Max(ULong64_t a, ULong64_t b) { return a >= b ? a : b; }
constexpr Float_t Max(Float_t a, Float_t b) { return a >= b ? a : b; }
constexpr Double_t Max(Double_t a, Double_t b) { return a >= b ? a : b; }
template <typename T>
constexpr T Range(T lb, T ub, T x) { return x < lb ? lb : (x > ub ? ub : x); }
// a with the sign of b.
template <typename T1, typename T2>
constexpr T1 Sign(T1 a, T2 b) { return (b >= 0) ? Abs(a) : -Abs(a); }
constexpr Bool_t Even(Long_t a) { return !(a & 1); }
constexpr Bool_t Odd(Long_t a) { return (a & 1); }
inline Bool_t AreEqualAbs(Double_t af, Double_t bf, Double_t epsilon) {
  return Abs(af - bf) < epsilon || Abs(af - bf) < Limits<Double_t>::Min();
}
inline Bool_t AreEqualRel(Double_t af, Double_t bf, Double_t relPrec) {
  return Abs(af - bf) <= 0.5 * relPrec * (Abs(af) + Abs(bf)) || Abs(af - bf) < Limits<Double_t>::Min();
}

// Special functions
Double_t Erf(Double_t x);
Double_t Erfc(Double_t x);
Double_t ErfInverse(Double_t x);
Double_t ErfcInverse(Double_t x);
// The standard normal cumulative distribution (ROOT's Freq) and its inverse.
Double_t Freq(Double_t x);
Double_t NormQuantile(Double_t p);
Double_t Gamma(Double_t z);
// The regularized lower incomplete gamma function P(a, x).
Double_t Gamma(Double_t a, Double_t x);
Double_t LnGamma(Double_t z);
Double_t Beta(Double_t p, Double_t q);
// The regularized incomplete beta function I_x(a, b).
Double_t BetaIncomplete(Double_t x, Double_t a, Double_t b);
Double_t Binomial(Int_t n, Int_t k);
// Probability of k or more successes in n trials of probability p.
Double_t BinomialI(Double_t p, Int_t n, Int_t k);
Double_t Factorial(Int_t i);
Double_t BesselI0(Double_t x);
Double_t BesselI1(Double_t x);
Double_t BesselJ0(Double_t x);
Double_t BesselJ1(Double_t x);
Double_t BesselK0(Double_t x);
Double_t BesselK1(Double_t x);
Double_t BesselY0(Double_t x);
Double_t BesselY1(Double_t x);

// Distributions
// exp(-0.5 ((x-mean)/sigma)^2), divided by sqrt(2 pi) sigma when norm.
Double_t Gaus(Double_t x, Double_t mean = 0, Double_t sigma = 1, Bool_t norm = kFALSE);
// The Landau density of (x-mpv)/sigma (CERNLIB's DENLAN), divided by sigma when norm.
Double_t Landau(Double_t x, Double_t mpv = 0, Double_t sigma = 1, Bool_t norm = kFALSE);
// The Landau cumulative distribution of x.
Double_t LandauI(Double_t x);
Double_t BreitWigner(Double_t x, Double_t mean = 0, Double_t gamma = 1);
// The Voigt profile (normalised): a Gaussian of width sigma convolved with a Breit-Wigner of
// full width lg at half maximum; computed to 1e-10 by integration (r, ROOT's accuracy of
// Humlicek's approximation, is accepted and not needed). 0 for negative widths or both 0.
Double_t Voigt(Double_t x, Double_t sigma, Double_t lg, Int_t r = 4);
Double_t CauchyDist(Double_t x, Double_t t = 0, Double_t s = 1);
Double_t Poisson(Double_t x, Double_t par);
Double_t PoissonI(Double_t x, Double_t par);
// The probability that a chi-square of ndf degrees of freedom exceeds chi2.
Double_t Prob(Double_t chi2, Int_t ndf);
Double_t ChisquareQuantile(Double_t p, Double_t ndf);
// The Kolmogorov distribution's complement: the probability of a larger distance.
Double_t KolmogorovProb(Double_t z);
Double_t Student(Double_t T, Double_t ndf);
Double_t StudentI(Double_t T, Double_t ndf);
Double_t StudentQuantile(Double_t p, Double_t ndf, Bool_t lower_tail = kTRUE);
Double_t LogNormal(Double_t x, Double_t sigma, Double_t theta = 0, Double_t m = 1);

// Arrays
template <typename T>
T MinElement(Long64_t n, const T* a) {
  return n > 0 ? *std::min_element(a, a + n) : T();
}
template <typename T>
T MaxElement(Long64_t n, const T* a) {
  return n > 0 ? *std::max_element(a, a + n) : T();
}
// The index of the first smallest (largest) element; -1 for an empty array.
template <typename T>
Long64_t LocMin(Long64_t n, const T* a) {
  if (n <= 0 || !a) return -1;
  return std::min_element(a, a + n) - a;
}
template <typename T>
Long64_t LocMax(Long64_t n, const T* a) {
  if (n <= 0 || !a) return -1;
  return std::max_element(a, a + n) - a;
}
template <typename Iterator>
Iterator LocMin(Iterator first, Iterator last) { return std::min_element(first, last); }
template <typename Iterator>
Iterator LocMax(Iterator first, Iterator last) { return std::max_element(first, last); }

template <typename Iterator>
Double_t Mean(Iterator first, Iterator last) {
  Double_t sum = 0, n = 0;
  for (; first != last; ++first, ++n) sum += *first;
  return n > 0 ? sum / n : 0;
}
template <typename Iterator, typename WeightIterator>
Double_t Mean(Iterator first, Iterator last, WeightIterator w) {
  Double_t sum = 0, sumw = 0;
  for (; first != last; ++first, ++w) {
    sum += Double_t(*w) * Double_t(*first);
    sumw += Double_t(*w);
  }
  return sumw != 0 ? sum / sumw : 0;
}
template <typename T>
Double_t Mean(Long64_t n, const T* a, const Double_t* w = nullptr) {
  if (n <= 0 || !a) return 0;
  return w ? Mean(a, a + n, w) : Mean(a, a + n);
}
template <typename Iterator>
Double_t GeomMean(Iterator first, Iterator last) {
  Double_t logsum = 0, n = 0;
  for (; first != last; ++first, ++n) {
    if (*first == 0) return 0;
    logsum += std::log(Abs(Double_t(*first)));
  }
  return n > 0 ? std::exp(logsum / n) : 0;
}
template <typename T>
Double_t GeomMean(Long64_t n, const T* a) {
  return n > 0 && a ? GeomMean(a, a + n) : 0;
}
// The standard deviation, with n-1 (ROOT's RMS and StdDev).
template <typename Iterator>
Double_t RMS(Iterator first, Iterator last) {
  Double_t mean = Mean(first, last), tot = 0, n = 0;
  for (; first != last; ++first, ++n) tot += (Double_t(*first) - mean) * (Double_t(*first) - mean);
  return n > 1 ? std::sqrt(tot / (n - 1)) : 0;
}
// Weighted: sum w (x - mean)^2 / (sum w - sum w^2 / sum w).
template <typename Iterator, typename WeightIterator>
Double_t RMS(Iterator first, Iterator last, WeightIterator w) {
  Double_t mean = Mean(first, last, w), tot = 0, sumw = 0, sumw2 = 0;
  for (; first != last; ++first, ++w) {
    Double_t x = Double_t(*first), ww = Double_t(*w);
    tot += ww * (x - mean) * (x - mean);
    sumw += ww;
    sumw2 += ww * ww;
  }
  Double_t div = sumw > 0 ? sumw - sumw2 / sumw : 0;
  return div > 0 ? std::sqrt(tot / div) : 0;
}
template <typename T>
Double_t RMS(Long64_t n, const T* a, const Double_t* w = nullptr) {
  if (n <= 0 || !a) return 0;
  return w ? RMS(a, a + n, w) : RMS(a, a + n);
}
template <typename Iterator>
Double_t StdDev(Iterator first, Iterator last) { return RMS(first, last); }
template <typename Iterator, typename WeightIterator>
Double_t StdDev(Iterator first, Iterator last, WeightIterator w) { return RMS(first, last, w); }
template <typename T>
Double_t StdDev(Long64_t n, const T* a, const Double_t* w = nullptr) { return RMS(n, a, w); }

// Fills index with the permutation that sorts a: decreasing when down (ROOT's default).
template <typename Element, typename Index>
void Sort(Index n, const Element* a, Index* index, Bool_t down = kTRUE) {
  if (n <= 0) return;
  for (Index i = 0; i < n; ++i) index[i] = i;
  if (down)
    std::stable_sort(index, index + n, [a](Index i, Index j) { return a[i] > a[j]; });
  else
    std::stable_sort(index, index + n, [a](Index i, Index j) { return a[i] < a[j]; });
}
template <typename Iterator, typename IndexIterator>
void SortItr(Iterator first, Iterator last, IndexIterator index, Bool_t down = kTRUE) {
  Long64_t n = std::distance(first, last);
  for (Long64_t i = 0; i < n; ++i) index[i] = i;
  if (down)
    std::stable_sort(index, index + n, [first](auto i, auto j) { return first[i] > first[j]; });
  else
    std::stable_sort(index, index + n, [first](auto i, auto j) { return first[i] < first[j]; });
}

// The index of the largest element <= value in an increasing array; -1 below the first.
template <typename T>
Long64_t BinarySearch(Long64_t n, const T* array, T value) {
  if (n <= 0 || !array) return -1;
  const T* p = std::lower_bound(array, array + n, value);
  if (p != array + n && *p == value) return p - array;
  return p - array - 1;
}
template <typename T>
Long64_t BinarySearch(Long64_t n, const T* const* array, T value) {
  if (n <= 0 || !array) return -1;
  const T* const* p = std::lower_bound(array, array + n, value, [](const T* e, T v) { return *e < v; });
  if (p != array + n && **p == value) return p - array;
  return p - array - 1;
}
template <typename Iterator, typename Element>
Iterator BinarySearch(Iterator first, Iterator last, Element value) {
  Iterator p = std::lower_bound(first, last, value);
  if (p != last && *p == value) return p;
  return p - 1;
}

// The k-th smallest element (k from 0); work, when given, holds n indices.
template <class Element, typename Size>
Element KOrdStat(Size n, const Element* a, Size k, Size* work = nullptr) {
  if (n <= 0 || !a || k < 0 || k >= n) return Element();
  std::vector<Size> local;
  Size* ind = work;
  if (!ind) {
    local.resize(n);
    ind = local.data();
  }
  for (Size i = 0; i < n; ++i) ind[i] = i;
  std::nth_element(ind, ind + k, ind + n, [a](Size i, Size j) { return a[i] < a[j]; });
  return a[ind[k]];
}

// The median; for an even count, the mean of the two middle elements. With weights,
// the middle of the weighted distribution as ROOT computes it.
template <typename T>
Double_t Median(Long64_t n, const T* a, const Double_t* w = nullptr, Long64_t* work = nullptr) {
  if (n <= 0 || !a) return 0;
  if (w) {
    Double_t half = 0;
    for (Long64_t j = 0; j < n; ++j) {
      if (w[j] < 0) return 0;
      half += w[j];
    }
    half /= 2;
    std::vector<Long64_t> local;
    Long64_t* ind = work;
    if (!ind) {
      local.resize(n);
      ind = local.data();
    }
    Sort(n, a, ind, kFALSE);
    Double_t sum = 0;
    Long64_t jl = 0;
    for (; jl < n; ++jl) {
      sum += w[ind[jl]];
      if (sum >= half) break;
    }
    if (jl == n) jl = n - 1;
    Long64_t jh = n - 1;
    sum = 2 * half;
    for (; jh >= 0; --jh) {
      sum -= w[ind[jh]];
      if (sum <= half) break;
    }
    if (jh < 0) jh = 0;
    return 0.5 * (Double_t(a[ind[jl]]) + Double_t(a[ind[jh]]));
  }
  if (n % 2 == 0) {
    Double_t lo = KOrdStat(n, a, n / 2 - 1, work);
    Double_t hi = KOrdStat(n, a, n / 2, work);
    return 0.5 * (lo + hi);
  }
  return KOrdStat(n, a, n / 2, work);
}

// Vectors
template <typename T>
T* Cross(const T v1[3], const T v2[3], T out[3]) {
  out[0] = v1[1] * v2[2] - v1[2] * v2[1];
  out[1] = v1[2] * v2[0] - v1[0] * v2[2];
  out[2] = v1[0] * v2[1] - v1[1] * v2[0];
  return out;
}
template <typename T>
T Normalize(T v[3]) {
  T d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (d != 0) {
    v[0] /= d;
    v[1] /= d;
    v[2] /= d;
  }
  return d;
}

}  // namespace TMath

#endif
