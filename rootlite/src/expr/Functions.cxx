// The functions and constants of expressions: <cmath> (bare and std::), TMath::, and
// the constants ROOT's formulas know.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TMath.h"
#include "expr/ProgramImpl.h"

namespace rootlite::expr {

namespace {

// These wrappers pin down one exact signature. The std:: functions are overloaded for float,
// double and long double, so their bare names have no single address to store. A function defined
// here with double parameters can be handed to P, which picks its overload by parameter count.
// Trigonometric arguments and results are in radians, as in <cmath>.
double Abs(double x) { return std::fabs(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Cbrt(double x) { return std::cbrt(x); }
double Exp(double x) { return std::exp(x); }
double Exp2(double x) { return std::exp2(x); }
double Expm1(double x) { return std::expm1(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Log2(double x) { return std::log2(x); }
double Log1p(double x) { return std::log1p(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double ASin(double x) { return std::asin(x); }
double ACos(double x) { return std::acos(x); }
double ATan(double x) { return std::atan(x); }
double SinH(double x) { return std::sinh(x); }
double CosH(double x) { return std::cosh(x); }
double TanH(double x) { return std::tanh(x); }
double ASinH(double x) { return std::asinh(x); }
double ACosH(double x) { return std::acosh(x); }
double ATanH(double x) { return std::atanh(x); }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Round(double x) { return std::round(x); }
double Trunc(double x) { return std::trunc(x); }
double Erf(double x) { return std::erf(x); }
double Erfc(double x) { return std::erfc(x); }
double TGamma(double x) { return std::tgamma(x); }
double LGamma(double x) { return std::lgamma(x); }
// The three classification tests return bool, which converts to 1.0 or 0.0, so the result can take
// part in arithmetic like other values.
double IsNaN(double x) { return std::isnan(x); }
double IsInf(double x) { return std::isinf(x); }
double Finite(double x) { return std::isfinite(x); }
double Sq(double x) { return x * x; }
// The difference of the two comparisons gives 1, 0 or -1. NaN fails both comparisons and so gives
// 0.
double Sign1(double x) { return (x > 0) - (x < 0); }
// TMath::Nint: the nearest integer, halves to even.
double Nint(double x) {
  // floor(x + 0.5) alone rounds halves upward, so the next line steps back when x was exactly a
  // half and the result is odd. 2.5 gives 3, which is odd and becomes 2; 3.5 gives 4, which stays.
  // The test is "!= 0" because fmod keeps the sign of its first argument: -1.5 gives i = -1, fmod
  // is -1, and the result becomes -2.
  double i = std::floor(x + 0.5);
  if (i - x == 0.5 && std::fmod(i, 2.0) != 0) i -= 1;
  return i;
}
// The fraction is dropped toward zero before the parity test, so 3.9 counts as 3 and is not even.
double Even(double x) { return std::fmod(std::trunc(x), 2.0) == 0; }
// The comparison is with 0 rather than 1 because fmod of a negative odd number is -1: -3 must
// still count as odd.
double Odd(double x) { return std::fmod(std::trunc(x), 2.0) != 0; }
double DegToRad(double x) { return x * M_PI / 180; }
double RadToDeg(double x) { return x * 180 / M_PI; }

double Pow(double x, double y) { return std::pow(x, y); }
double ATan2(double y, double x) { return std::atan2(y, x); }
double Fmod(double x, double y) { return std::fmod(x, y); }
double Hypot(double x, double y) { return std::hypot(x, y); }
// Unlike FMin, this depends on argument order when a NaN is involved: the comparison is then false
// and y is returned. Min2(NaN, 1) is 1, but Min2(1, NaN) is NaN. Max2 behaves the same way, while
// fmin and fmax prefer the operand that is a number.
double Min2(double x, double y) { return x < y ? x : y; }
double Max2(double x, double y) { return x > y ? x : y; }
double FMin(double x, double y) { return std::fmin(x, y); }
double FMax(double x, double y) { return std::fmax(x, y); }
// TMath::Sign(a, b): |a| with the sign of b.
double Sign2(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }
double Hypot3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }
// The bounds come first and the value last. A NaN x fails both comparisons and is returned
// unchanged.
double Range(double lo, double hi, double x) { return x < lo ? lo : (x > hi ? hi : x); }

// TMath::Gaus(x, mean, sigma, norm)
double Gaus4(double x, double mean, double sigma, double norm) {
  // A zero width would divide by zero below, so it yields a fixed large value instead, whatever x,
  // mean and norm are.
  if (sigma == 0) return 1.e30;
  double a = (x - mean) / sigma;
  // At 39 widths the exponent is -760.5, where exp already underflows to 0 in double precision, so
  // the early return skips the call without changing the result.
  if (a < -39. || a > 39.) return 0;
  double r = std::exp(-0.5 * a * a);
  // norm is a flag carried as a double, since all arguments are doubles: a nonzero value selects
  // the division, which also depends on sigma.
  return norm != 0 ? r / (2.50662827463100024 * sigma) : r;
}
// The shorter forms fill in mean 0, sigma 1 and norm 0, so they are not normalised and peak at 1:
// Gaus1(0) is exp(0) = 1.
double Gaus3(double x, double mean, double sigma) { return Gaus4(x, mean, sigma, 0); }
double Gaus2(double x, double mean) { return Gaus4(x, mean, 1, 0); }
double Gaus1(double x) { return Gaus4(x, 0, 1, 0); }
// TMath::BreitWigner(x, mean, gamma)
double BreitWigner3(double x, double mean, double gamma) {
  // At x = mean the first square vanishes and bw is 4 / gamma. With gamma = 2 that is 2, and the
  // returned peak is 2 / (2 * pi), about 0.318.
  double bw = gamma / ((x - mean) * (x - mean) + gamma * gamma / 4);
  return bw / (2 * M_PI);
}
double BreitWigner2(double x, double mean) { return BreitWigner3(x, mean, 1); }
double BreitWigner1(double x) { return BreitWigner3(x, 0, 1); }

// TMath's distributions (the math module), and ROOT::Math's densities.
double Landau1(double x) { return TMath::Landau(x); }
// The forms with fewer arguments leave the rest to the default arguments of TMath::Landau; the
// ROOT::Math forms further down pass every argument explicitly.
double Landau2(double x, double mpv) { return TMath::Landau(x, mpv); }
double Landau3(double x, double mpv, double sigma) { return TMath::Landau(x, mpv, sigma); }
double Landau4(double x, double mpv, double sigma, double norm) { return TMath::Landau(x, mpv, sigma, norm != 0); }
double LandauI(double x) { return TMath::LandauI(x); }
// The degrees of freedom arrive as a double and are cut toward zero, so 4.9 is used as 4.
double Prob(double chi2, double ndf) { return TMath::Prob(chi2, static_cast<Int_t>(ndf)); }
double Freq(double x) { return TMath::Freq(x); }
double ErfInverse(double x) { return TMath::ErfInverse(x); }
double ErfcInverse(double x) { return TMath::ErfcInverse(x); }
double Poisson(double x, double par) { return TMath::Poisson(x, par); }
double PoissonI(double x, double par) { return TMath::PoissonI(x, par); }
double Voigt3(double x, double sigma, double lg) { return TMath::Voigt(x, sigma, lg); }
double Voigt4(double x, double sigma, double lg, double r) { return TMath::Voigt(x, sigma, lg, static_cast<Int_t>(r)); }
// ROOT::Math::landau_pdf(x, xi = 1, x0 = 0)
double LandauPdf1(double x) { return TMath::Landau(x, 0, 1, true); }
// The argument order changes here: landau_pdf takes the width xi before the location x0, while
// TMath::Landau takes location first. The last argument is fixed to true, so these forms ask for
// the normalised curve.
double LandauPdf2(double x, double xi) { return TMath::Landau(x, 0, xi, true); }
double LandauPdf3(double x, double xi, double x0) { return TMath::Landau(x, x0, xi, true); }
// ROOT::Math::breitwigner_pdf(x, gamma, x0 = 0)
double BreitWignerPdf2(double x, double gamma) { return BreitWigner3(x, 0, gamma); }
// gamma and x0 are swapped on the way through, because BreitWigner3 expects the mean before the
// width.
double BreitWignerPdf3(double x, double gamma, double x0) { return BreitWigner3(x, x0, gamma); }
// ROOT::Math::gaussian_pdf / normal_pdf(x, sigma = 1, x0 = 0)
double GaussianPdf1(double x) { return Gaus4(x, 0, 1, 1); }
double GaussianPdf2(double x, double sigma) { return Gaus4(x, 0, sigma, 1); }
// sigma comes before x0 here but after the mean in Gaus4, hence the swap. norm is 1, unlike in the
// short TMath::Gaus forms, and sigma = 0 still takes Gaus4's special value.
double GaussianPdf3(double x, double sigma, double x0) { return Gaus4(x, x0, sigma, 1); }
// ROOT::Math::bigaussian_pdf(x, y, sigmax = 1, sigmay = 1, rho = 0, x0 = 0, y0 = 0)
double BiGaussian(double x, double y, double sx, double sy, double rho, double x0, double y0) {
  // u and v are the distances from the centre in units of each width. The formula needs nonzero
  // widths and rho strictly between -1 and 1: c is a divisor and goes under a square root below.
  const double u = (x - x0) / sx, v = (y - y0) / sy, c = 1 - rho * rho;
  const double z = u * u - 2 * rho * u * v + v * v;
  return std::exp(-z / (2 * c)) / (2 * M_PI * sx * sy * std::sqrt(c));
}
double BiGaussian2(double x, double y) { return BiGaussian(x, y, 1, 1, 0, 0, 0); }
double BiGaussian3(double x, double y, double sx) { return BiGaussian(x, y, sx, 1, 0, 0, 0); }
double BiGaussian4(double x, double y, double sx, double sy) { return BiGaussian(x, y, sx, sy, 0, 0, 0); }
// From five arguments on, the values come as one array in the order of the call, because P has
// scalar overloads only up to four parameters. The table marks these entries with vec.
double BiGaussian5(const double* a) { return BiGaussian(a[0], a[1], a[2], a[3], a[4], 0, 0); }
double BiGaussian6(const double* a) { return BiGaussian(a[0], a[1], a[2], a[3], a[4], a[5], 0); }
double BiGaussian7(const double* a) { return BiGaussian(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); }
// ROOT::Math::ChebyshevN(x, c0, ..., cN): the sum of c_k T_k(x), by Clenshaw's recurrence.
template <int N>
double Chebyshev(const double* a) {
  // The array holds N + 2 values: x first, then the coefficients c[0] to c[N].
  const double x = a[0];
  const double* c = a + 1;
  double b1 = 0, b2 = 0;
  // b1 and b2 hold the two previous terms, so b2 must take the old b1 before b1 is replaced. For N
  // = 2, x = 0.5 and coefficients 1, 2, 3, b is 3 and then 5, leaving b1 = 5 and b2 = 3.
  for (int k = N; k >= 1; --k) {
    const double b = 2 * x * b1 - b2 + c[k];
    b2 = b1;
    b1 = b;
  }
  // The last step uses x, not 2 * x. The example ends as 0.5 * 5 - 3 + 1 = 0.5, matching 1 + 2 *
  // 0.5 + 3 * (-0.5). For N = 0 the loop does not run and the result is c[0].
  return x * b1 - b2 + c[0];
}

// One entry per arity; names list every spelling.
struct Entry {
  std::vector<const char*> names;
  // Part of the lookup key together with the name, so one spelling may appear in several entries,
  // as TMath::Gaus does with 1 to 4 arguments.
  int arity;
  // The signature is lost here. It has to be recovered from arity and vec, and the pointer cast
  // back to exactly that type before it is called.
  const void* fn;
  // True when the results are whole numbers whatever the arguments, as for floor or isnan. abs and
  // min stay false, since their results are whole only for whole arguments.
  bool integer;
  // True when fn takes one pointer to arity doubles instead of separate parameters.
  bool vec = false;
};

// Overload resolution accepts only the signatures listed here, so a wrapper of another shape fails
// to compile. Nothing checks that an entry's arity and vec agree with the function given, so they
// must be kept in step by hand.
const void* P(double (*f)(double)) { return reinterpret_cast<const void*>(f); }
const void* P(double (*f)(double, double)) { return reinterpret_cast<const void*>(f); }
const void* P(double (*f)(double, double, double)) { return reinterpret_cast<const void*>(f); }
const void* P(double (*f)(double, double, double, double)) { return reinterpret_cast<const void*>(f); }
const void* P(double (*f)(const double*)) { return reinterpret_cast<const void*>(f); }

// Built once, on the first call, with initialisation that C++ makes thread-safe, and only read
// afterwards. A new entry needs a name and arity pair not used before, because FindFunction stops
// at the first match. ChebyshevN has arity N + 2: x plus N + 1 coefficients.
const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = {
      {{"abs", "fabs", "std::abs", "std::fabs", "TMath::Abs"}, 1, P(Abs), false},
      {{"sqrt", "std::sqrt", "TMath::Sqrt"}, 1, P(Sqrt), false},
      {{"cbrt", "std::cbrt"}, 1, P(Cbrt), false},
      {{"exp", "std::exp", "TMath::Exp"}, 1, P(Exp), false},
      {{"exp2", "std::exp2"}, 1, P(Exp2), false},
      {{"expm1", "std::expm1"}, 1, P(Expm1), false},
      {{"log", "std::log", "TMath::Log"}, 1, P(Log), false},
      {{"log10", "std::log10", "TMath::Log10"}, 1, P(Log10), false},
      {{"log2", "std::log2", "TMath::Log2"}, 1, P(Log2), false},
      {{"log1p", "std::log1p"}, 1, P(Log1p), false},
      {{"sin", "std::sin", "TMath::Sin"}, 1, P(Sin), false},
      {{"cos", "std::cos", "TMath::Cos"}, 1, P(Cos), false},
      {{"tan", "std::tan", "TMath::Tan"}, 1, P(Tan), false},
      {{"asin", "std::asin", "TMath::ASin"}, 1, P(ASin), false},
      {{"acos", "std::acos", "TMath::ACos"}, 1, P(ACos), false},
      {{"atan", "std::atan", "TMath::ATan"}, 1, P(ATan), false},
      {{"sinh", "std::sinh", "TMath::SinH"}, 1, P(SinH), false},
      {{"cosh", "std::cosh", "TMath::CosH"}, 1, P(CosH), false},
      {{"tanh", "std::tanh", "TMath::TanH"}, 1, P(TanH), false},
      {{"asinh", "std::asinh", "TMath::ASinH"}, 1, P(ASinH), false},
      {{"acosh", "std::acosh", "TMath::ACosH"}, 1, P(ACosH), false},
      {{"atanh", "std::atanh", "TMath::ATanH"}, 1, P(ATanH), false},
      {{"floor", "std::floor", "TMath::Floor"}, 1, P(Floor), true},
      {{"ceil", "std::ceil", "TMath::Ceil"}, 1, P(Ceil), true},
      {{"round", "std::round"}, 1, P(Round), true},
      {{"trunc", "std::trunc"}, 1, P(Trunc), true},
      {{"TMath::Nint", "nint"}, 1, P(Nint), true},
      {{"erf", "std::erf", "TMath::Erf"}, 1, P(Erf), false},
      {{"erfc", "std::erfc", "TMath::Erfc"}, 1, P(Erfc), false},
      {{"tgamma", "std::tgamma", "TMath::Gamma"}, 1, P(TGamma), false},
      {{"lgamma", "std::lgamma", "TMath::LnGamma"}, 1, P(LGamma), false},
      {{"isnan", "std::isnan", "TMath::IsNaN"}, 1, P(IsNaN), true},
      {{"isinf", "std::isinf"}, 1, P(IsInf), true},
      {{"isfinite", "std::isfinite", "TMath::Finite"}, 1, P(Finite), true},
      {{"TMath::Sq", "sq"}, 1, P(Sq), false},
      {{"TMath::Sign", "sign"}, 1, P(Sign1), true},
      {{"TMath::Even"}, 1, P(Even), true},
      {{"TMath::Odd"}, 1, P(Odd), true},
      {{"TMath::DegToRad"}, 1, P(DegToRad), false},
      {{"TMath::RadToDeg"}, 1, P(RadToDeg), false},
      {{"pow", "std::pow", "TMath::Power"}, 2, P(Pow), false},
      {{"atan2", "std::atan2", "TMath::ATan2"}, 2, P(ATan2), false},
      {{"fmod", "std::fmod"}, 2, P(Fmod), false},
      {{"hypot", "std::hypot", "TMath::Hypot"}, 2, P(Hypot), false},
      {{"min", "std::min", "TMath::Min"}, 2, P(Min2), false},
      {{"max", "std::max", "TMath::Max"}, 2, P(Max2), false},
      {{"fmin", "std::fmin"}, 2, P(FMin), false},
      {{"fmax", "std::fmax"}, 2, P(FMax), false},
      {{"TMath::Sign"}, 2, P(Sign2), false},
      {{"hypot", "std::hypot"}, 3, P(Hypot3), false},
      {{"TMath::Range"}, 3, P(Range), false},
      {{"TMath::Gaus"}, 1, P(Gaus1), false},
      {{"TMath::Gaus"}, 2, P(Gaus2), false},
      {{"TMath::Gaus"}, 3, P(Gaus3), false},
      {{"TMath::Gaus"}, 4, P(Gaus4), false},
      {{"TMath::BreitWigner"}, 1, P(BreitWigner1), false},
      {{"TMath::BreitWigner"}, 2, P(BreitWigner2), false},
      {{"TMath::BreitWigner"}, 3, P(BreitWigner3), false},
      {{"TMath::Landau"}, 1, P(Landau1), false},
      {{"TMath::Landau"}, 2, P(Landau2), false},
      {{"TMath::Landau"}, 3, P(Landau3), false},
      {{"TMath::Landau"}, 4, P(Landau4), false},
      {{"TMath::LandauI"}, 1, P(LandauI), false},
      {{"TMath::Prob"}, 2, P(Prob), false},
      {{"TMath::Freq"}, 1, P(Freq), false},
      {{"TMath::ErfInverse"}, 1, P(ErfInverse), false},
      {{"TMath::ErfcInverse"}, 1, P(ErfcInverse), false},
      {{"TMath::Poisson"}, 2, P(Poisson), false},
      {{"TMath::PoissonI"}, 2, P(PoissonI), false},
      {{"TMath::Voigt"}, 3, P(Voigt3), false},
      {{"TMath::Voigt"}, 4, P(Voigt4), false},
      {{"ROOT::Math::landau_pdf"}, 1, P(LandauPdf1), false},
      {{"ROOT::Math::landau_pdf"}, 2, P(LandauPdf2), false},
      {{"ROOT::Math::landau_pdf"}, 3, P(LandauPdf3), false},
      {{"ROOT::Math::breitwigner_pdf"}, 2, P(BreitWignerPdf2), false},
      {{"ROOT::Math::breitwigner_pdf"}, 3, P(BreitWignerPdf3), false},
      {{"ROOT::Math::gaussian_pdf", "ROOT::Math::normal_pdf"}, 1, P(GaussianPdf1), false},
      {{"ROOT::Math::gaussian_pdf", "ROOT::Math::normal_pdf"}, 2, P(GaussianPdf2), false},
      {{"ROOT::Math::gaussian_pdf", "ROOT::Math::normal_pdf"}, 3, P(GaussianPdf3), false},
      {{"ROOT::Math::bigaussian_pdf"}, 2, P(BiGaussian2), false},
      {{"ROOT::Math::bigaussian_pdf"}, 3, P(BiGaussian3), false},
      {{"ROOT::Math::bigaussian_pdf"}, 4, P(BiGaussian4), false},
      {{"ROOT::Math::bigaussian_pdf"}, 5, P(BiGaussian5), false, true},
      {{"ROOT::Math::bigaussian_pdf"}, 6, P(BiGaussian6), false, true},
      {{"ROOT::Math::bigaussian_pdf"}, 7, P(BiGaussian7), false, true},
      {{"ROOT::Math::Chebyshev0"}, 2, P(Chebyshev<0>), false, true},
      {{"ROOT::Math::Chebyshev1"}, 3, P(Chebyshev<1>), false, true},
      {{"ROOT::Math::Chebyshev2"}, 4, P(Chebyshev<2>), false, true},
      {{"ROOT::Math::Chebyshev3"}, 5, P(Chebyshev<3>), false, true},
      {{"ROOT::Math::Chebyshev4"}, 6, P(Chebyshev<4>), false, true},
      {{"ROOT::Math::Chebyshev5"}, 7, P(Chebyshev<5>), false, true},
      {{"ROOT::Math::Chebyshev6"}, 8, P(Chebyshev<6>), false, true},
      {{"ROOT::Math::Chebyshev7"}, 9, P(Chebyshev<7>), false, true},
      {{"ROOT::Math::Chebyshev8"}, 10, P(Chebyshev<8>), false, true},
      {{"ROOT::Math::Chebyshev9"}, 11, P(Chebyshev<9>), false, true},
      {{"ROOT::Math::Chebyshev10"}, 12, P(Chebyshev<10>), false, true},
  };
  return table;
}

struct Constant {
  const char* name;
  double value;
};
// Names, and TMath's constant functions (called with no arguments).
const Constant kConstants[] = {
    {"pi", M_PI},          {"kTRUE", 1},           {"kFALSE", 0},          {"true", 1},
    {"false", 0},          {"TMath::Pi", M_PI},    {"TMath::TwoPi", 2 * M_PI}, {"TMath::PiOver2", M_PI / 2},
    {"TMath::PiOver4", M_PI / 4}, {"TMath::InvPi", 1 / M_PI}, {"TMath::E", M_E}, {"TMath::Ln10", M_LN10},
    {"TMath::LogE", M_LOG10E}, {"TMath::Sqrt2", M_SQRT2}, {"TMath::C", 299792458.0}, {"TMath::Ccgs", 29979245800.0},
    {"TMath::DegToRad", M_PI / 180}, {"TMath::RadToDeg", 180 / M_PI}, {"TMath::Na", 6.02214076e+23},
    {"TMath::K", 1.380649e-23}, {"TMath::H", 6.62607015e-34}, {"TMath::Hbar", 1.054571817e-34},
    {"TMath::G", 6.67430e-11}, {"TMath::EulerGamma", 0.577215664901532860606512090082402431042},
};

}  // namespace

// Both name and arity must match exactly, and the scan is linear. A known name with the wrong
// number of arguments gives null just like an unknown one; IsFunctionName can tell the two cases
// apart.
const Function* FindFunction(const std::string& name, int arity) {
  // One result object per thread: the next successful lookup on the same thread overwrites what an
  // earlier returned pointer refers to, so copy the contents if they must last longer.
  static thread_local Function found;
  for (const Entry& e : Table()) {
    if (e.arity != arity) continue;
    for (const char* n : e.names)
      if (name == n) {
        // The name comes from the table's string literal, not from the caller's string, so it does
        // not depend on how long the argument lives.
        found = {n, e.arity, e.fn, e.integer, e.vec};
        return &found;
      }
  }
  return nullptr;
}

// Ignores arity. Constants such as TMath::Pi and the looping functions such as Sum$ are not in the
// table and give false.
bool IsFunctionName(const std::string& name) {
  for (const Entry& e : Table())
    for (const char* n : e.names)
      if (name == n) return true;
  return false;
}

// On failure value is left untouched, so check the result before using it. TMath::DegToRad and
// TMath::RadToDeg exist both here, as plain factors, and in the function table, where they convert
// one argument.
bool FindConstant(const std::string& name, double& value) {
  for (const Constant& c : kConstants)
    if (name == c.name) {
      value = c.value;
      return true;
    }
  return false;
}

// Gives one string per spelling and arity, in table order, such as "abs/1" and "fabs/1". Constants
// are not included.
std::vector<std::string> FunctionNames() {
  std::vector<std::string> out;
  for (const Entry& e : Table())
    for (const char* n : e.names) out.push_back(std::string(n) + "/" + std::to_string(e.arity));
  // These are added by hand because they have no table entry: the first four loop over their
  // argument and Alt$ reacts to an index out of range, which a plain function of doubles cannot
  // do. FindFunction returns null for them.
  out.push_back("Sum$/1");
  out.push_back("Min$/1");
  out.push_back("Max$/1");
  out.push_back("Length$/1");
  out.push_back("Alt$/2");
  return out;
}

}  // namespace rootlite::expr
