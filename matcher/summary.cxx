// beamjoin-summary OUTPUT [TRUTH] [LOG]: what a join found, read back from its output file.
// beamjoin-summary --report DIR OUTPUT [-i DUT -t TP3]: the run's figures as DIR/index.html
// (see RunReport.h); warnings also go to stderr.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "JoinRules.h"
#include "RunReport.h"
#include "RunTruth.h"
#include "TError.h"
#include "TFile.h"
#include "TH1F.h"
#include "TTree.h"

namespace {

const char* kUsage =
    "usage: beamjoin-summary OUTPUT.root [truth.txt] [beamjoin.log]\n"
    "       beamjoin-summary --report DIR OUTPUT.root [-i dut.root -t tp3.root] [--strict]\n"
    "  --strict: a report with warnings ends with status 1\n";

int Report(int argc, char** argv) {
  std::string dir, output, dut, tp3;
  bool strict = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--strict") {
      strict = true;
    } else if ((a == "-i" || a == "-t") && i + 1 < argc) {
      (a == "-i" ? dut : tp3) = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "beamjoin-summary: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else if (dir.empty()) {
      dir = a;
    } else if (output.empty()) {
      output = a;
    } else {
      std::fprintf(stderr, "beamjoin-summary: unexpected argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (dir.empty() || output.empty() || dut.empty() != tp3.empty()) {
    std::fprintf(stderr, "beamjoin-summary: --report needs DIR and OUTPUT.root, and -i with -t\n%s", kUsage);
    return 2;
  }
  gErrorIgnoreLevel = std::max(gErrorIgnoreLevel, kWarning);  // not one note per figure written
  RunReport report;
  if (!report.ReadOutput(output)) return 1;
  if (!dut.empty() && !report.ReadInputs(dut, tp3)) return 1;
  if (!report.Write(dir)) return 1;
  std::printf("report written to %s/index.html (%zu warning%s)\n", dir.c_str(), report.Warnings().size(),
              report.Warnings().size() == 1 ? "" : "s");
  return strict && !report.Warnings().empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--report") return Report(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  TFile f(argv[1]);
  if (!f.IsOpen()) return 1;
  TTree* t = nullptr;
  f.GetObject("Clusters", t);
  if (!t) {
    std::fprintf(stderr, "beamjoin-summary: %s has no tree Clusters\n", argv[1]);
    return 1;
  }
  Int_t n = 0;
  t->SetBranchAddress("n_tp3_tracks", &n);
  t->SetBranchStatus("*", false);
  t->SetBranchStatus("n_tp3_tracks", true);
  Long64_t withTracks = 0, tracks = 0;
  for (Long64_t i = 0; i < t->GetEntries(); ++i) {
    if (t->GetEntry(i) <= 0) break;
    tracks += n;
    if (n > 0) ++withTracks;
  }
  beamjoin::RunTruth truth;
  if (argc > 2) {
    std::string error;
    if (!beamjoin::ReadRunTruth(argv[2], truth, error)) {
      std::fprintf(stderr, "beamjoin-summary: truth file %s\n", error.c_str());
      return 1;
    }
  }
  std::string offset = "?";
  if (argc > 3) {
    std::ifstream in(argv[3]);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("Resetting time offset to ", 0) == 0) offset = line.substr(25);
  }
  std::printf("triggers written        %lld\n", static_cast<long long>(t->GetEntries()));
  std::printf("triggers with tracks    %lld (%.1f%%)\n", static_cast<long long>(withTracks),
              t->GetEntries() ? 100.0 * withTracks / t->GetEntries() : 0.0);
  std::printf("tracks attached         %lld", static_cast<long long>(tracks));
  if (truth.Has("trigger_tracks")) std::printf(" (generated for triggers: %s)", truth.Get("trigger_tracks").c_str());
  std::printf("\nclock offset found      %s", offset.c_str());
  if (truth.Has("offset")) std::printf(" (true offset %s)", truth.Get("offset").c_str());
  std::printf("\n");
  TH1F* mean = nullptr;
  TH1F* width = nullptr;
  f.GetObject("hMeanNoise", mean);
  f.GetObject("hWidthNoise", width);
  if (mean && width) {
    int fitted = 0, marked = 0;
    double sumWidth = 0;
    for (int l = 0; l < beamjoin::kChannels; ++l) {
      if (mean->GetBinContent(l) == beamjoin::kDeadChannelMark) {
        ++marked;
      } else if (width->GetBinContent(l) != 0) {
        ++fitted;
        sumWidth += std::fabs(width->GetBinContent(l));
      }
    }
    std::printf("noise channels fitted   %d, too few entries %d, mean width %.2f\n", fitted, marked,
                fitted ? sumWidth / fitted : 0.0);
  }
  return 0;
}
