// tree-draw-bench: tree expressions and TTreeReader against the same loops compiled.
//
//   tree-draw-bench --data DIR [--entries N] [--check]
//
// A tree of N entries (default 10^6) with two doubles x and y is written once to
// DIR/draw-N.root. Each figure is the best of 9 runs, against the loop a user
// would write in C++ (SetBranchAddress, GetEntry, Fill), compiled with the
// project's flags (-O2):
//   draw h      t->Draw("x>>h(100,-5,5)", "y>0", "goff")  vs  the loop filling the same TH1F
//   draw htemp  t->Draw("x", "y>0", "goff")                vs  the loop keeping the values, then
//                                                              booking 100 bins over their range
//   reader      TTreeReaderValue<double> x, y summing x for y > 0  vs  the SetBranchAddress loop
//   eval pol3   expr::Program of "[0]+[1]*x+[2]*x^2+[3]*x^3", ns per evaluation
// The first Draw of the process (loading the player library) is reported apart.
// --check: a small tree; the results of each pair must agree.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TDirectory.h"
#include "TFile.h"
#include "TH1.h"
#include "TROOT.h"
#include "TTree.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"
#include "expr/Expression.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double Best(int runs, const std::function<void()>& f) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  return best;
}

void MakeTree(const std::string& path, long long n) {
  TFile f(path.c_str(), "recreate");
  auto* t = new TTree("t", "x and y");
  double x, y;
  t->Branch("x", &x, "x/D");
  t->Branch("y", &y, "y/D");
  unsigned long long s = 12345;
  auto uniform = [&]() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  };
  for (long long i = 0; i < n; ++i) {
    double u1 = uniform(), u2 = uniform();
    x = std::sqrt(-2 * std::log(u1 + 1e-300)) * std::cos(2 * M_PI * u2);
    y = uniform() - 0.5;
    t->Fill();
  }
  t->Write();
}

struct Pol3Binder : rootlite::expr::Binder {
  bool BindName(const std::string& n, rootlite::expr::Symbol& s) override {
    if (n != "x") return false;
    s = {0, rootlite::expr::ValueType::kF64, 0, false, {}};
    return true;
  }
  bool BindParameter(const std::string& t, rootlite::expr::Symbol& s) override {
    s = {1, rootlite::expr::ValueType::kF64, std::atoi(t.c_str()), false, {}};
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string data = "scratch/bench";
  long long entries = 1000000;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--data") && i + 1 < argc) data = argv[++i];
    else if (!std::strcmp(argv[i], "--entries") && i + 1 < argc) entries = std::atoll(argv[++i]);
    else if (!std::strcmp(argv[i], "--check")) check = true;
    else {
      std::fprintf(stderr, "usage: tree-draw-bench --data DIR [--entries N] [--check]\n");
      return 2;
    }
  }
  if (check) entries = 20000;
  const int runs = check ? 1 : 9;
  fs::create_directories(data);
  std::string path = data + "/draw-" + std::to_string(entries) + ".root";
  if (!fs::exists(path)) MakeTree(path, entries);
  TFile f(path.c_str());
  auto* t = f.Get<TTree>("t");
  if (!t || t->GetEntries() != entries) {
    std::fprintf(stderr, "tree-draw-bench: %s does not hold the tree\n", path.c_str());
    return 1;
  }
  int failures = 0;
  auto agree = [&](const char* what, double a, double b) {
    if (std::fabs(a - b) > 1e-9 * std::max(1.0, std::fabs(b))) {
      std::fprintf(stderr, "tree-draw-bench: %s differ: %.17g vs %.17g\n", what, a, b);
      ++failures;
    }
  };

  // the first Draw loads the player library
  auto t0 = Clock::now();
  t->Draw("x>>hfirst(100,-5,5)", "y>0", "goff");
  double first = Seconds(t0, Clock::now());

  TH1F* hd = nullptr;
  double drawH = Best(runs, [&] {
    t->Draw("x>>h(100,-5,5)", "y>0", "goff");
    hd = static_cast<TH1F*>(gDirectory->Get("h"));
  });
  TH1F hl("hl", "", 100, -5, 5);
  double loopH = Best(runs, [&] {
    hl.Reset();
    double x, y;
    t->SetBranchAddress("x", &x);
    t->SetBranchAddress("y", &y);
    const Long64_t n = t->GetEntries();
    for (Long64_t i = 0; i < n; ++i) {
      t->GetEntry(i);
      if (y > 0) hl.Fill(x);
    }
    t->ResetBranchAddresses();
  });
  if (hd) agree("draw h vs loop: sum of x", hd->GetMean() * hd->GetEntries(), hl.GetMean() * hl.GetEntries());

  double drawT = Best(runs, [&] { t->Draw("x", "y>0", "goff"); });
  TH1* ht = static_cast<TH1*>(gDirectory->Get("htemp"));
  double loopT = Best(runs, [&] {
    std::vector<double> kept;
    kept.reserve(static_cast<size_t>(entries));
    double x, y;
    t->SetBranchAddress("x", &x);
    t->SetBranchAddress("y", &y);
    const Long64_t n = t->GetEntries();
    for (Long64_t i = 0; i < n; ++i) {
      t->GetEntry(i);
      if (y > 0) kept.push_back(x);
    }
    t->ResetBranchAddresses();
    auto [mn, mx] = std::minmax_element(kept.begin(), kept.end());
    TH1F h("hloop", "", 100, *mn - 0.1 * (*mx - *mn), *mx + 0.1 * (*mx - *mn));
    h.SetDirectory(nullptr);
    for (double v : kept) h.Fill(v);
  });
  if (ht && hd) agree("htemp vs h: entries", ht->GetEntries(), hd->GetEntries());

  double sumReader = 0, sumLoop = 0;
  double reader = Best(runs, [&] {
    TTreeReader r(t);
    TTreeReaderValue<double> x(r, "x"), y(r, "y");
    double s = 0;
    while (r.Next())
      if (*y > 0) s += *x;
    sumReader = s;
  });
  double setaddr = Best(runs, [&] {
    double x, y, s = 0;
    t->SetBranchAddress("x", &x);
    t->SetBranchAddress("y", &y);
    const Long64_t n = t->GetEntries();
    for (Long64_t i = 0; i < n; ++i) {
      t->GetEntry(i);
      if (y > 0) s += x;
    }
    t->ResetBranchAddresses();
    sumLoop = s;
  });
  agree("reader vs SetBranchAddress: sum", sumReader, sumLoop);

  Pol3Binder b;
  auto prog = rootlite::expr::Compile("[0]+[1]*x+[2]*x^2+[3]*x^3", b);
  double xv = 0, params[4] = {1, -2, 0.5, 0.25};
  rootlite::expr::Slot slots[2] = {{&xv, 1}, {params, 4}};
  const long long evals = check ? 100000 : 20000000;
  double acc = 0;
  double evalTime = Best(runs, [&] {
    double s = 0;
    for (long long i = 0; i < evals; ++i) {
      xv = static_cast<double>(i & 1023) * 0.001;
      s += prog.Eval1(slots);
    }
    acc = s;
  });
  double accC = 0;
  double cTime = Best(runs, [&] {
    double s = 0;
    for (long long i = 0; i < evals; ++i) {
      double x = static_cast<double>(i & 1023) * 0.001;
      s += params[0] + params[1] * x + params[2] * x * x + params[3] * x * x * x;
    }
    accC = s;
  });
  agree("pol3", acc, accC);

  std::printf("tree-draw-bench: %lld entries (x, y doubles), best of %d\n", entries, runs);
  std::printf("| what | seconds | compiled loop (s) | ratio | target |\n|---|---:|---:|---:|---:|\n");
  std::printf("| Draw(\"x>>h(100,-5,5)\", \"y>0\", \"goff\") | %.3f | %.3f | %.2f | 1.5 |\n", drawH, loopH, drawH / loopH);
  std::printf("| Draw(\"x\", \"y>0\", \"goff\") (htemp) | %.3f | %.3f | %.2f | 1.5 |\n", drawT, loopT, drawT / loopT);
  std::printf("| TTreeReader loop | %.3f | %.3f | %.2f | 1.1 |\n", reader, setaddr, reader / setaddr);
  std::printf("| first Draw of the process (loads the player) | %.3f | | | |\n", first);
  std::printf("| pol3 Eval (ns per call) | %.1f | %.1f (inline C++) | | 50 ns |\n",
              1e9 * evalTime / static_cast<double>(evals), 1e9 * cTime / static_cast<double>(evals));
  return failures ? 1 : 0;
}
