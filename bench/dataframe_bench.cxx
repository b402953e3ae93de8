// dataframe-bench: RDataFrame's Filter + Histo1D against TTree::Draw and the hand-written loop.
//
//   dataframe-bench --data DIR [--entries N] [--threads T] [--check]
//
// A tree of N entries (default 10^7) with doubles x, y and an int n is written once to
// DIR/rdf-N.root (clusters of ROOT's default size). Each figure is the best of 5 runs:
//   loop       SetBranchAddress, GetEntry, `if (y > 0) h.Fill(x)` (compiled -O2)
//   draw       t->Draw("x>>h(100,-5,5)", "y>0", "goff")
//   rdf 1      RDataFrame::Filter("y > 0").Histo1D({...}, "x"), one thread
//   rdf lambda the same with Filter([](double y) { return y > 0; }, {"y"})
//   rdf T      the string form with ROOT::EnableImplicitMT(T) (default 8)
// and the resident memory the T-thread loop added. --check: a small tree; every
// histogram must have the loop's contents.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ROOT/RDataFrame.hxx"
#include "TFile.h"
#include "TH1D.h"
#include "TROOT.h"
#include "TTree.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Best(int runs, const std::function<void()>& f) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

long RssKB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void Write(const std::string& path, long long n) {
  TFile f(path.c_str(), "recreate");
  auto* t = new TTree("T", "bench");
  double x, y;
  int k;
  t->Branch("x", &x, "x/D");
  t->Branch("y", &y, "y/D");
  t->Branch("n", &k, "n/I");
  unsigned long long s = 12345;
  auto uni = [&] {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return ((s >> 11) + 0.5) / 9007199254740992.0;
  };
  for (long long e = 0; e < n; ++e) {
    x = std::sqrt(-2 * std::log(uni())) * std::cos(6.283185307179586 * uni());
    y = uni() - 0.3;
    k = static_cast<int>(e % 17);
    t->Fill();
  }
  t->Write();
}

bool Same(const TH1& a, const TH1& b) {
  for (int i = 0; i < a.GetNcells(); ++i)
    if (a.GetBinContent(i) != b.GetBinContent(i)) return false;
  return a.GetNcells() == b.GetNcells();
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = "bench-data";
  long long n = 10000000;
  unsigned threads = 8;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--data") && i + 1 < argc) data = argv[++i];
    else if (!std::strcmp(argv[i], "--entries") && i + 1 < argc) n = std::atoll(argv[++i]);
    else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--check")) check = true;
    else {
      std::fprintf(stderr, "usage: dataframe-bench --data DIR [--entries N] [--threads T] [--check]\n");
      return 2;
    }
  }
  if (check) n = 20000;
  const int runs = check ? 1 : 5;
  fs::create_directories(data);
  const std::string path = data + "/rdf-" + std::to_string(n) + ".root";
  if (!fs::exists(path)) Write(path, n);
  TH1::AddDirectory(false);

  TH1D loopH("loop", "", 100, -5, 5);
  const double tLoop = Best(runs, [&] {
    loopH.Reset();
    TFile f(path.c_str());
    TTree* t = f.Get<TTree>("T");
    double x, y;
    t->SetBranchAddress("x", &x);
    t->SetBranchAddress("y", &y);
    const long long entries = t->GetEntries();
    for (long long e = 0; e < entries; ++e) {
      t->GetEntry(e);
      if (y > 0) loopH.Fill(x);
    }
  });
  double drawEntries = 0;
  const double tDraw = Best(runs, [&] {
    TFile f(path.c_str());
    TTree* t = f.Get<TTree>("T");
    TH1::AddDirectory(true);
    t->Draw("x>>hdraw(100,-5,5)", "y>0", "goff");
    TH1::AddDirectory(false);
    auto* h = f.Get<TH1>("hdraw");
    drawEntries = h ? h->GetEntries() : -1;
  });
  std::shared_ptr<TH1D> rdfH, lambdaH, mtH;
  const double tRdf = Best(runs, [&] {
    ROOT::RDataFrame df("T", path);
    rdfH = df.Filter("y > 0").Histo1D({"h", "", 100, -5, 5}, "x").GetSharedPtr();
  });
  const double tLambda = Best(runs, [&] {
    ROOT::RDataFrame df("T", path);
    lambdaH = df.Filter([](double y) { return y > 0; }, {"y"}).Histo1D({"h", "", 100, -5, 5}, "x").GetSharedPtr();
  });
  ROOT::EnableImplicitMT(threads);
  const unsigned pool = ROOT::GetThreadPoolSize();
  const long rss0 = RssKB();
  long rssPeak = rss0;
  const double tMT = Best(runs, [&] {
    ROOT::RDataFrame df("T", path);
    mtH = df.Filter("y > 0").Histo1D({"h", "", 100, -5, 5}, "x").GetSharedPtr();
    rssPeak = std::max(rssPeak, RssKB());
  });
  ROOT::DisableImplicitMT();

  const bool ok = Same(loopH, *rdfH) && Same(loopH, *lambdaH) && Same(loopH, *mtH) &&
                  drawEntries == loopH.GetEntries();
  std::printf("entries %lld (%s)\n", n, path.c_str());
  std::printf("  loop (SetBranchAddress)   %8.3f s\n", tLoop);
  std::printf("  TTree::Draw               %8.3f s  %.2fx the loop\n", tDraw, tDraw / tLoop);
  std::printf("  RDataFrame, 1 thread      %8.3f s  %.2fx the loop\n", tRdf, tRdf / tLoop);
  std::printf("  RDataFrame lambda, 1      %8.3f s  %.2fx the loop\n", tLambda, tLambda / tLoop);
  std::printf("  RDataFrame, %u threads     %8.3f s  %.2fx faster than 1 thread\n", pool, tMT, tRdf / tMT);
  std::printf("  memory of the %u-thread loop: %.1f MB more resident (%.1f MB per thread)\n", pool,
              (rssPeak - rss0) / 1024.0, (rssPeak - rss0) / 1024.0 / std::max(1u, pool));
  std::printf("  histograms %s\n", ok ? "identical" : "DIFFER");
  return ok ? 0 : 1;
}
