// The expression engine against the same expressions compiled by C++.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "expr/Expression.h"

using namespace rootlite::expr;

namespace {

// x, y, i (scalars), a[5] (float), v[n] (int, variable), m[n][3] (double), p[] parameters.
struct Data {
  double x = 1.5, y = -2.25;
  int i = 7;
  float a[5] = {1, 2, 3, 4, 5};
  std::vector<int> v = {3, -1, 4};
  std::vector<double> m = {1, 2, 3, 4, 5, 6};  // 2 rows of 3
  double p[3] = {10, 0.5, 2};
};

struct TestBinder : Binder {
  std::vector<std::string> aliases;  // "name=expr"
  bool BindName(const std::string& n, Symbol& s) override {
    if (n == "x" || n == "t.x") s = {0, ValueType::kF64, 0, false, {}};
    else if (n == "y") s = {1, ValueType::kF64, 0, false, {}};
    else if (n == "i") s = {2, ValueType::kI32, 0, false, {}};
    else if (n == "a") s = {3, ValueType::kF32, 0, true, {}};
    else if (n == "v") s = {4, ValueType::kI32, 0, true, {}};
    else if (n == "m") s = {5, ValueType::kF64, 0, true, {3}};
    else return false;
    return true;
  }
  bool BindParameter(const std::string& t, Symbol& s) override {
    int k = t == "norm" ? 0 : t == "tau" ? 1 : -1;
    if (k < 0) {
      char* end;
      long v = std::strtol(t.c_str(), &end, 10);
      if (*end || v < 0 || v > 2) return false;
      k = static_cast<int>(v);
    }
    s = {6, ValueType::kF64, k, false, {}};
    return true;
  }
  std::unique_ptr<Node> Expand(const Node& n) override {
    if (n.kind == Node::Kind::kName && n.text == "twox") return Parse("2*x");
    if (n.kind == Node::Kind::kName && n.text == "loop1") return Parse("loop2+1");
    if (n.kind == Node::Kind::kName && n.text == "loop2") return Parse("loop1+1");
    return nullptr;
  }
};

std::vector<Slot> Slots(const Data& d) {
  return {{&d.x, 1},
          {&d.y, 1},
          {&d.i, 1},
          {d.a, 5},
          {d.v.data(), static_cast<int64_t>(d.v.size())},
          {d.m.data(), static_cast<int64_t>(d.m.size())},
          {d.p, 3}};
}

// Every instance of the expression, missing ones as NaN.
std::vector<double> Values(const std::string& text, const Data& d) {
  TestBinder b;
  Program p = Compile(text, b);
  auto slots = Slots(d);
  std::vector<double> out;
  int64_t n = p.Instances(slots.data());
  for (int64_t k = 0; k < n; ++k) {
    double v;
    out.push_back(p.Eval(slots.data(), k, &v) ? v : NAN);
  }
  return out;
}

struct Case {
  const char* text;
  std::function<std::vector<double>(const Data&)> expected;
};

#define S(e) [](const Data& d) { return std::vector<double>{static_cast<double>(e)}; }

TEST(Expr, ScalarsMatchCxx) {
  const Case cases[] = {
      {"x+y*2", S(d.x + d.y * 2)},
      {"x - -y", S(d.x - -d.y)},
      {"(x+y)/(x-y)", S((d.x + d.y) / (d.x - d.y))},
      {"i/2", S(d.i / 2.0)},  // ROOT divides in floating point
      {"i%3", S(d.i % 3)},
      {"-i%3", S(-d.i % 3)},
      {"x^2", S(d.x * d.x)},
      {"x**3", S(d.x * d.x * d.x)},
      {"2^-1", S(0.5)},
      {"-x^2", S(-(d.x * d.x))},
      {"2^3^2", S(512)},
      {"x>1 && y<0", S(d.x > 1 && d.y < 0)},
      {"x>2 || !(y<0)", S(d.x > 2 || !(d.y < 0))},
      {"x>=1.5", S(d.x >= 1.5)},
      {"x==1.5 != 0", S((d.x == 1.5) != 0)},
      {"i&3 | 8", S((d.i & 3) | 8)},
      {"i<<2", S(d.i << 2)},
      {"i>>1", S(d.i >> 1)},
      {"~i", S(~d.i)},
      {"x>1 ? y : x", S(d.x > 1 ? d.y : d.x)},
      {"x<1 ? y : x>1 ? 10 : 20", S(d.x < 1 ? d.y : d.x > 1 ? 10 : 20)},
      {"(int)y", S(static_cast<int>(d.y))},
      {"int(y*2)", S(static_cast<int>(d.y * 2))},
      {"(unsigned char)300", S(static_cast<unsigned char>(300))},
      {"(Float_t)0.1", S(static_cast<float>(0.1))},
      {"(bool)x + 1", S(1 + 1)},
      {"sqrt(x)+TMath::Sqrt(x)+std::sqrt(x)", S(3 * std::sqrt(d.x))},
      {"TMath::Abs(y)", S(std::fabs(d.y))},
      {"fabs(y)*exp(-x/2)", S(std::fabs(d.y) * std::exp(-d.x / 2))},
      {"TMath::Power(x, 3.5)", S(std::pow(d.x, 3.5))},
      {"pow(2, 10)", S(1024)},
      {"sqrt(abs(x))+TMath::Power(y,2)", S(std::sqrt(std::fabs(d.x)) + d.y * d.y)},
      {"atan2(y, x)", S(std::atan2(d.y, d.x))},
      {"TMath::ATan2(y, x)", S(std::atan2(d.y, d.x))},
      {"TMath::Min(x, y) + TMath::Max(x, y)", S(d.x + d.y)},
      {"TMath::Gaus(x, 1, 2)", S(std::exp(-0.5 * 0.25 * 0.25))},
      {"TMath::Gaus(x, 1, 2, 1)", S(std::exp(-0.5 * 0.25 * 0.25) / (std::sqrt(2 * M_PI) * 2))},
      {"TMath::Pi() * 2 - TMath::TwoPi()", S(0)},
      {"pi", S(M_PI)},
      {"log10(1000) + log(TMath::E())", S(4)},
      {"TMath::Nint(2.5) + TMath::Nint(3.5) + TMath::Nint(-2.5)", S(2 + 4 - 2)},
      {"floor(y) + ceil(y)", S(std::floor(d.y) + std::ceil(d.y))},
      {"TMath::Sign(3, y)", S(-3)},
      {"1e3 + 0x10 + 2.5e-1 + .5", S(1000 + 16 + 0.25 + 0.5)},
      {"0.1f*3", S(static_cast<double>(0.1f) * 3)},
      {"kTRUE + true + kFALSE", S(2)},
      {"t.x * twox", S(d.x * 2 * d.x)},
      {"[0]*exp(-x/[1]) + [2]", S(d.p[0] * std::exp(-d.x / d.p[1]) + d.p[2])},
      {"[norm]*exp(-x/[tau])", S(d.p[0] * std::exp(-d.x / d.p[1]))},
      {"a[2] + v[1]*m[1][2]", S(d.a[2] + d.v[1] * d.m[5])},
      {"a[i-5]", S(d.a[2])},
      {"Length$(a) + Length$(v) + Length$(m)", S(5 + 3 + 6)},
      {"Sum$(a)", S(15)},
      {"Sum$(a*a)", S(55)},
      {"Sum$(v>0)", S(2)},
      {"Min$(v) + 10*Max$(v)", S(-1 + 40)},
      {"Max$(m[][1])", S(5)},
      {"Sum$(m[1])", S(4 + 5 + 6)},
      {"Sum$(a) / Length$(a)", S(3)},
      {"Alt$(v[5], -7)", S(-7)},
      {"Alt$(v[1], -7)", S(-1)},
      {"v.size() + @v.size()", S(6)},
      {"Sum$(a[]-Iteration$)", S(5)},
      {"Min$(a[Iteration$+10])", S(0)},
  };
  Data d;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<double> got;
    try {
      got = Values(c.text, d);
    } catch (const Error& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    std::vector<double> want = c.expected(d);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_DOUBLE_EQ(got[k], want[k]);
  }
}

// The distributions of the function table (the one tree cuts and formulas share), against
// scipy (chi2.sf, voigt_profile with the half width, multivariate_normal.pdf), closed forms
// and ROOT's own numbers (TMath::Landau(0) is DENLAN's 0.1788541609).
TEST(Expr, DistributionsAgreeWithReferences) {
  const double x = 1.5, y = -2.25;
  const struct {
    const char* text;
    double want, tol;
  } cases[] = {
      {"TMath::Landau(0)", 0.1788541609, 1e-10},
      {"TMath::Landau(x-1.5, 0, 1, 1)", 0.1788541609, 1e-10},
      {"TMath::Landau(x, 1.5, 2, 1) * 2", 0.1788541609, 1e-10},
      {"TMath::Prob(2*x, 3)", 0.3916251762710877, 1e-12},
      {"TMath::Erf(y) + TMath::Erfc(y)", 1, 1e-15},
      {"TMath::BreitWigner(x, 1, 2)", 2 / (0.25 + 1) / (2 * M_PI), 1e-15},
      {"TMath::Voigt(x, 1, 0.5)", 0.13546510561299507, 1e-9},
      {"TMath::Voigt(x-2.2, 0.3, 2.2)", 0.206056453912541, 1e-9},
      {"TMath::Voigt(x+2.5, 0.5, 0.1)", 0.0010452706437259719, 1e-11},
      {"ROOT::Math::Chebyshev3(y, 1, 2, 3, 4)", 1 + 2 * y + 3 * (2 * y * y - 1) + 4 * (4 * y * y * y - 3 * y), 1e-11},
      {"ROOT::Math::Chebyshev0(x, 7)", 7, 0},
      {"ROOT::Math::Chebyshev10(0.5, 0,0,0,0,0,0,0,0,0,0,1)", std::cos(10 * std::acos(0.5)), 1e-12},
      {"ROOT::Math::bigaussian_pdf(x, y, 1, 2, 0.5, 1, -1)", 0.04867450596653169, 1e-15},
      {"ROOT::Math::landau_pdf(x, 2, 1.5) * 2", 0.1788541609, 1e-10},
  };
  Data d;
  ASSERT_EQ(d.x, x);
  ASSERT_EQ(d.y, y);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<double> got;
    try {
      got = Values(c.text, d);
    } catch (const Error& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0], c.want, c.tol + 1e-15 * std::fabs(c.want));
  }
  EXPECT_THROW(Values("ROOT::Math::Chebyshev2(x, 1, 2)", d), Error);
}

TEST(Expr, ImplicitLoops) {
  Data d;
  const double nan = NAN;
  struct L {
    const char* text;
    std::vector<double> want;
  } cases[] = {
      {"a", {1, 2, 3, 4, 5}},
      {"a[]*2", {2, 4, 6, 8, 10}},
      {"a + v", {4, 1, 7}},  // arrays loop together up to the shortest
      {"a*x", {1.5, 3, 4.5, 6, 7.5}},
      {"m", {1, 2, 3, 4, 5, 6}},
      {"m[][2]", {3, 6}},
      {"m[1][]", {4, 5, 6}},
      {"m[0]", {1, 2, 3}},
      {"m[][]", {1, 2, 3, 4, 5, 6}},
      {"Iteration$", {0}},
      {"v*0 + Iteration$", {0, 1, 2}},
      {"a - Sum$(v)", {-5, -4, -3, -2, -1}},
      {"Alt$(v, 0) + a", {4, 1, 7, 4, 5}},
      {"v[4]", {nan}},  // out of range: no value
      {"a[v[]]", {4, nan, 5}},
      {"v > 0 ? a : -a", {1, -2, 3}},
  };
  for (const L& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<double> got;
    try {
      got = Values(c.text, d);
    } catch (const Error& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t k = 0; k < got.size(); ++k) {
      if (std::isnan(c.want[k])) EXPECT_TRUE(std::isnan(got[k])) << k;
      else EXPECT_DOUBLE_EQ(got[k], c.want[k]) << k;
    }
  }
  // an empty array gives no instance
  d.v.clear();
  EXPECT_TRUE(Values("v", d).empty());
  EXPECT_EQ(Values("Sum$(v) + Min$(v) + Length$(v)", d), std::vector<double>{0});
}

TEST(Expr, SeveralRootsShareTheLoop) {
  Data d;
  TestBinder b;
  auto r1 = Parse("a");
  auto r2 = Parse("v>0");
  Program p = Compile({r1.get(), r2.get()}, b);
  auto slots = Slots(d);
  ASSERT_EQ(p.NumOutputs(), 2u);
  EXPECT_TRUE(p.HasLoop());
  EXPECT_FALSE(p.IsInteger(0));
  EXPECT_TRUE(p.IsInteger(1));
  ASSERT_EQ(p.Instances(slots.data()), 3);
  double out[2];
  ASSERT_TRUE(p.Eval(slots.data(), 1, out));
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 0);
}

TEST(Expr, ErrorsNameTheProblem) {
  struct E {
    const char* text;
    const char* message;
  } cases[] = {
      {"x+", "unexpected end"},
      {"x+*y", "unexpected '*'"},
      {"(x+y", "missing ')'"},
      {"x y", "unexpected 'y'"},
      {"", "empty expression"},
      {"foo+1", "unknown name \"foo\""},
      {"t.z", "unknown name \"t.z\""},
      {"nosuch(x)", "unknown function nosuch"},
      {"sqrt(x, y)", "wrong number of arguments (2) for sqrt"},
      {"sqrt", "needs its arguments"},
      {"x[1]", "x is not an array"},
      {"m[1][2][3]", "m has 2 dimensions, not 3"},
      {"m[0][3]", "out of range for dimension 2"},
      {"[7]", "unknown parameter [7]"},
      {"Sum$(a, v)", "Sum$ takes one argument"},
      {"loop1", "recursive alias"},
      {"1.5.3", "unexpected '.'"},
      {"[", "missing ']'"},
  };
  for (const E& c : cases) {
    SCOPED_TRACE(c.text);
    TestBinder b;
    try {
      Compile(c.text, b);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // deep nesting is refused, not a stack overflow
  TestBinder b;
  EXPECT_THROW(Compile(std::string(100000, '(') + "x" + std::string(100000, ')'), b), Error);
  EXPECT_THROW(Compile(std::string(100000, '-') + "x", b), Error);
}

TEST(Expr, ProgramsCopyIndependently) {
  Data d;
  TestBinder b;
  Program p = Compile("Sum$(a) + x", b);
  Program q = p;
  auto slots = Slots(d);
  EXPECT_EQ(p.Eval1(slots.data()), 16.5);
  d.x = 0;
  EXPECT_EQ(q.Eval1(slots.data()), 15);
}

}  // namespace
