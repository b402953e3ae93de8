// Writes small files with rootlite's writer as seeds for fuzz_file: trees of every
// branch kind at several compression settings, nested directories, histograms; and, for the
// recovery scan, a file that was not closed and one cut short.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TFile.h"
#include "TTree.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TNamed.h"

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  for (int comp : {0, 1, 207, 404, 505}) {
    std::string name = dir + "/written-" + std::to_string(comp) + ".root";
    TFile f(name.c_str(), "recreate", "", comp);
    f.mkdir("Sarn");
    f.cd("Sarn");
    auto* t = new TTree("Clusters", "seed");
    ULong64_t ts;
    Int_t n;
    Double_t v[4];
    Float_t a[2];
    char s[8];
    std::vector<double>* vec = nullptr;
    t->Branch("timestamps", &ts, "timestamps/l");
    t->Branch("n", &n, "n/I");
    t->Branch("v", v, "v[n]/D");
    t->Branch("a", a, "a[2]/F");
    t->Branch("s", s, "s/C");
    t->Branch("vec", &vec);
    TNamed named("o", "an old-style object branch");
    TNamed* obj = &named;
    t->BranchOld("obj", "TNamed", &obj, 32000, 0);
    for (int k = 0; k < 30; ++k) {
      ts = 1000 + k;
      n = k % 4;
      for (int j = 0; j < n; ++j) v[j] = j;
      a[0] = a[1] = k;
      std::snprintf(s, sizeof s, "s%d", k);
      vec->assign(k % 3, 1.5);
      named.SetTitle(s);
      obj = k == 7 ? nullptr : &named;  // a null object
      t->Fill();
    }
    t->Write();
    f.cd();
    auto* h = new TH1F("h", "h", 10, 0, 10);
    for (int k = 0; k < 50; ++k) h->Fill(k % 10);
    h->Write();
    auto* h2 = new TH2F("h2", "h2", 4, 0, 4, 5, -1, 1);
    h2->Fill(1, 0.5);
    h2->Write();
  }
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto spit = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  };
  {
    // the bytes of a file whose writer is still at work after two autosaves
    std::string name = dir + "/unclosed-writing.root";
    TFile f(name.c_str(), "recreate");
    f.mkdir("sub")->cd();
    auto* h = new TH1F("hs", "in sub", 5, 0, 5);
    h->Fill(2);
    h->Write();
    f.cd();
    auto* t = new TTree("t", "autosaved");
    Int_t i;
    t->Branch("i", &i, "i/I");
    t->SetAutoSave(10);
    for (i = 0; i < 25; ++i) t->Fill();
    auto* late = new TH1F("late", "written after the last save", 3, 0, 3);
    late->Write();
    spit(dir + "/unclosed.root", slurp(name));
  }
  std::string whole = slurp(dir + "/written-1.root");
  if (whole.size() > 100) spit(dir + "/truncated.root", whole.substr(0, whole.size() - 100));
  return 0;
}
