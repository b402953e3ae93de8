// tree-read-mt-bench: reading a tree with implicit MT at several thread counts.
//
//   tree-read-mt-bench --data DIR [--threads 1,4,8,15] [--rounds 5]
//
// Two files of 10^6 entries x 7 double branches, zlib level 1, are made in DIR once:
// many.root with the default basket size (baskets of 32 kB) and one.root with one
// basket per branch (as uproot writes one call's arrays). Every entry of each is read
// with GetEntry at each thread count, the counts interleaved in each round; the best
// and the median of the rounds are printed with the ratio to 1 thread, and the
// context switches per basket (getrusage).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TBranch.h"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

namespace {
constexpr int kBranches = 7;
constexpr long kEntries = 1000000;

void Make(const std::string& path, bool oneBasket) {
  if (std::filesystem::exists(path)) return;
  TFile f(path.c_str(), "recreate", "", 101);
  auto* t = new TTree("t", "");
  double v[kBranches] = {};
  for (int b = 0; b < kBranches; ++b) {
    std::string n = "v" + std::to_string(b);
    TBranch* br = t->Branch(n.c_str(), &v[b], (n + "/D").c_str());
    if (oneBasket) br->SetBasketSize(static_cast<int>(kEntries * 8 + 4096));
  }
  uint64_t s = 12345;
  for (long i = 0; i < kEntries; ++i) {
    for (int b = 0; b < kBranches; ++b) {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      v[b] = static_cast<double>(s >> 40) * 1e-3;  // 24 random bits: compresses a little
    }
    t->Fill();
  }
  t->Write();
}

struct Figures {
  double seconds;
  double switchesPerBasket;
};

Figures Read(const std::string& path, unsigned threads) {
  if (threads > 1)
    ROOT::EnableImplicitMT(threads);
  else
    ROOT::DisableImplicitMT();
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  auto t0 = std::chrono::steady_clock::now();
  TFile f(path.c_str());
  TTree* t = nullptr;
  f.GetObject("t", t);
  if (!t) std::exit(1);
  double v[kBranches] = {};
  for (int b = 0; b < kBranches; ++b) t->SetBranchAddress(("v" + std::to_string(b)).c_str(), &v[b]);
  double sum = 0;
  for (long i = 0; i < kEntries; ++i) {
    t->GetEntry(i);
    sum += v[0] + v[kBranches - 1];
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  getrusage(RUSAGE_SELF, &after);
  long baskets = 0;
  for (int b = 0; b < kBranches; ++b) baskets += t->GetBranch(("v" + std::to_string(b)).c_str())->GetWriteBasket();
  long sw = (after.ru_nvcsw - before.ru_nvcsw) + (after.ru_nivcsw - before.ru_nivcsw);
  if (sum < 0) std::printf("?");
  ROOT::DisableImplicitMT();
  return {secs, static_cast<double>(sw) / std::max(1L, baskets)};
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  std::vector<unsigned> threads = {1, 4, 8, 15};
  int rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--data")) dir = argv[i + 1];
    else if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--threads")) {
      threads.clear();
      for (const char* p = argv[i + 1]; *p;) {
        threads.push_back(static_cast<unsigned>(std::strtoul(p, nullptr, 10)));
        p = std::strchr(p, ',') ? std::strchr(p, ',') + 1 : p + std::strlen(p);
      }
    }
  }
  std::filesystem::create_directories(dir);
  for (bool one : {false, true}) {
    std::string path = dir + (one ? "/one.root" : "/many.root");
    Make(path, one);
    std::map<unsigned, std::vector<Figures>> got;
    for (int r = 0; r < rounds; ++r)
      for (size_t k = 0; k < threads.size(); ++k) {
        unsigned t = threads[(k + static_cast<size_t>(r)) % threads.size()];
        got[t].push_back(Read(path, t));
      }
    std::printf("%s (%s)\n", path.c_str(), one ? "one basket per branch" : "32 kB baskets");
    std::printf("%8s %9s %9s %9s %12s\n", "threads", "best s", "median s", "x 1 thr", "cswitch/bkt");
    double one1 = 0;
    for (unsigned t : threads) {
      auto& v = got[t];
      std::sort(v.begin(), v.end(), [](const Figures& a, const Figures& b) { return a.seconds < b.seconds; });
      if (t == threads.front()) one1 = v.front().seconds;
      std::printf("%8u %9.3f %9.3f %9.2f %12.2f\n", t, v.front().seconds, v[v.size() / 2].seconds,
                  v.front().seconds / one1, v[v.size() / 2].switchesPerBasket);
    }
  }
  return 0;
}
