// TF1 evaluation: ns per Eval of formulas compiled by TFormula, against the same
// function written inline in C++ (-O2).
//   formula-bench [--check]
//   pol3              TF1("pol3"), Eval(x)
//   pol3 written out  TF1("[0]+[1]*x+[2]*x^2+[3]*x^3"), Eval(x)
//   gaus(0)+pol1(3)   Eval(x)
//   lambda            TF1 of a C++ lambda, Eval(x)
// --check: fewer calls; each formula must agree with its inline C++.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "TF1.h"

using Clock = std::chrono::steady_clock;

namespace {

int failures = 0;

struct Timing {
  double ns = 0;
  double sum = 0;
};

// Best of `runs` passes of n calls of f over x in [0, 1).
Timing Time(long long n, int runs, const std::function<double(double)>& f) {
  Timing t;
  t.ns = 1e300;
  for (int r = 0; r < runs; ++r) {
    double s = 0;
    auto a = Clock::now();
    for (long long i = 0; i < n; ++i) s += f(static_cast<double>(i & 1023) * 0.001);
    auto b = Clock::now();
    t.ns = std::min(t.ns, 1e9 * std::chrono::duration<double>(b - a).count() / static_cast<double>(n));
    t.sum = s;
  }
  return t;
}

void Row(const char* what, const Timing& f, const Timing& c) {
  if (std::fabs(f.sum - c.sum) > 1e-9 * std::max(1.0, std::fabs(c.sum))) {
    std::fprintf(stderr, "formula-bench: %s: %.17g against %.17g inline\n", what, f.sum, c.sum);
    ++failures;
  }
  std::printf("| %s | %.1f | %.1f |\n", what, f.ns, c.ns);
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc > 1 && !std::strcmp(argv[1], "--check");
  const long long n = check ? 100000 : 20000000;
  const int runs = check ? 1 : 5;
  const double p[5] = {1.5, -0.25, 0.125, 2.0, 0.5};

  TF1 pol3("bench_pol3", "pol3", 0, 1);
  pol3.SetParameters(p);
  TF1 written("bench_written", "[0]+[1]*x+[2]*x^2+[3]*x^3", 0, 1);
  written.SetParameters(p);
  TF1 sum("bench_sum", "gaus(0)+pol1(3)", 0, 1);
  sum.SetParameters(p[0], 0.4, 0.2, p[3], p[4]);
  TF1 lambda("bench_lambda", [](double* x, double* q) { return q[0] + x[0] * (q[1] + x[0] * (q[2] + x[0] * q[3])); },
             0, 1, 4);
  lambda.SetParameters(p);

  auto cpol3 = [&](double x) { return p[0] + p[1] * x + p[2] * x * x + p[3] * x * x * x; };
  auto chorner = [&](double x) { return p[0] + x * (p[1] + x * (p[2] + x * p[3])); };
  std::printf("formula-bench: %lld calls, best of %d\n| what | ns per Eval | inline C++ (ns) |\n|---|---:|---:|\n", n,
              runs);
  Row("TF1 \"pol3\"", Time(n, runs, [&](double x) { return pol3.Eval(x); }), Time(n, runs, chorner));
  Row("TF1 \"[0]+[1]*x+[2]*x^2+[3]*x^3\"", Time(n, runs, [&](double x) { return written.Eval(x); }),
      Time(n, runs, cpol3));
  Row("TF1 \"gaus(0)+pol1(3)\"", Time(n, runs, [&](double x) { return sum.Eval(x); }), Time(n, runs, [&](double x) {
        return p[0] * std::exp(-0.5 * std::pow((x - 0.4) / 0.2, 2)) + p[3] + p[4] * x;
      }));
  Row("TF1 of a lambda (Horner's pol3)", Time(n, runs, [&](double x) { return lambda.Eval(x); }),
      Time(n, runs, chorner));
  return failures ? 1 : 0;
}
