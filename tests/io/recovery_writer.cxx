// A writer for the recovery tests: a tree autosaved every kSaveEvery entries, and after each
// save one histogram, in the top directory or in "sub" by turns. After each step is complete in
// the file it prints one line ("start", "save N", "hist NAME", "closed"), so that a test that
// kills it knows what was complete.
//   recovery_writer FILE STEPS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TFile.h"
#include "TH1F.h"
#include "TTree.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: recovery_writer FILE STEPS\n");
    return 2;
  }
  constexpr int kSaveEvery = 500;
  const int steps = std::atoi(argv[2]);
  TFile f(argv[1], "RECREATE");
  if (!f.IsOpen()) return 1;
  TDirectory* sub = f.mkdir("sub", "histograms of odd steps");
  auto* t = new TTree("t", "recovery sample");
  t->SetAutoSave(kSaveEvery);
  Int_t i = 0;
  Double_t x = 0;
  t->Branch("i", &i, "i/I");
  t->Branch("x", &x, "x/D");
  std::printf("start\n");
  std::fflush(stdout);
  Long64_t n = 0;
  for (int s = 0; s < steps; ++s) {
    for (int k = 0; k < kSaveEvery; ++k, ++n) {
      i = static_cast<Int_t>(n);
      x = 0.5 * static_cast<double>(n);
      if (t->Fill() < 0) return 1;
    }
    std::printf("save %lld\n", static_cast<long long>(n));
    std::fflush(stdout);
    std::string name = "h" + std::to_string(s);
    TH1F h(name.c_str(), "step histogram", 20, 0, 20);
    h.SetDirectory(nullptr);
    for (int b = 1; b <= 20; ++b) h.SetBinContent(b, 100 * s + b);
    TDirectory* where = s % 2 ? sub : &f;
    if (where->WriteTObject(&h) <= 0) return 1;
    std::printf("hist %s\n", name.c_str());
    std::fflush(stdout);
  }
  f.Write();
  f.Close();
  std::printf("closed\n");
  return 0;
}
