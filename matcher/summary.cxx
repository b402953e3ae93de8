// beamjoin-summary OUTPUT [TRUTH] [LOG]: what a join found, read back from its output file.
// beamjoin-summary --report DIR OUTPUT [-i DUT -t TP3]: the run's figures as DIR/index.html
// (see RunReport.h); warnings also go to stderr.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "JoinRules.h"
#include "ROptionParser.h"
#include "RunReport.h"
#include "RunTruth.h"
#include "TError.h"
#include "TFile.h"
#include "TH1F.h"
#include "TTree.h"

namespace {

int Report(const std::string& dir, const std::string& output, const std::string& dut, const std::string& tp3,
           bool strict) {
  gErrorIgnoreLevel = std::max(gErrorIgnoreLevel, kWarning);  // not one note per figure written
  RunReport report;
  if (!report.ReadOutput(output)) return 1;
  if (!dut.empty() && !report.ReadInputs(dut, tp3)) return 1;
  if (!report.Write(dir)) return 1;
  std::printf("report written to %s/index.html (%zu warning%s)\n", dir.c_str(), report.Warnings().size(),
              report.Warnings().size() == 1 ? "" : "s");
  // objects of the output that cannot be read make the report incomplete, whatever --strict says
  return report.Damaged() || (strict && !report.Warnings().empty()) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  rootlite::ROptionParser p("beamjoin-summary",
                            "OUTPUT.root [truth.txt] [beamjoin.log]\n"
                            "--report DIR OUTPUT.root [-i dut.root -t tp3.root] [--strict]",
                            "What a join found, read back from its output file (with the truth of a generated\n"
                            "run and beamjoin's log when given); with --report, the run's figures as\n"
                            "DIR/index.html (warnings also on stderr).");
  std::string reportDir, dut, tp3;
  p.String(0, "report", "DIR", &reportDir, "write the report into DIR");
  p.String('i', "dut", "FILE", &dut, "with --report: the DUT input, for its figures (with -t)");
  p.String('t', "tp3", "FILE", &tp3, "with --report: the telescope input (with -i)");
  bool strict = false;
  p.Flag(0, "strict", &strict, "with --report: a report with warnings ends with status 1");
  std::vector<std::string> args;
  if (int status = p.Parse(argc, const_cast<const char* const*>(argv), args, std::cout, std::cerr); status >= 0)
    return status;
  if (args.empty()) return p.UsageError(std::cerr, "give the output file of a join");
  if (!reportDir.empty()) {
    if (args.size() > 1) return p.UsageError(std::cerr, "unexpected argument " + args[1]);
    if (dut.empty() != tp3.empty()) return p.UsageError(std::cerr, "--report takes -i with -t: both inputs or neither");
    return Report(reportDir, args[0], dut, tp3, strict);
  }
  if (!dut.empty() || !tp3.empty() || strict) return p.UsageError(std::cerr, "-i, -t and --strict go with --report");
  if (args.size() > 3) return p.UsageError(std::cerr, "unexpected argument " + args[3]);
  TFile f(args[0].c_str());
  if (!f.IsOpen()) return 1;
  TTree* t = nullptr;
  f.GetObject("Clusters", t);
  if (!t) {
    std::fprintf(stderr, "beamjoin-summary: %s has no tree Clusters\n", args[0].c_str());
    return 1;
  }
  Int_t n = 0;
  t->SetBranchAddress("n_tp3_tracks", &n);
  t->SetBranchStatus("*", false);
  t->SetBranchStatus("n_tp3_tracks", true);
  Long64_t withTracks = 0, tracks = 0;
  int status = 0;
  for (Long64_t i = 0; i < t->GetEntries(); ++i) {
    if (t->GetEntry(i) <= 0) {
      std::fprintf(stderr, "beamjoin-summary: warning: entry %lld of Clusters cannot be read; the counts cover the %lld before it\n",
                   static_cast<long long>(i), static_cast<long long>(i));
      status = 1;
      break;
    }
    tracks += n;
    if (n > 0) ++withTracks;
  }
  beamjoin::RunTruth truth;
  if (args.size() > 1) {
    std::string error;
    if (!beamjoin::ReadRunTruth(args[1], truth, error)) {
      std::fprintf(stderr, "beamjoin-summary: truth file %s\n", error.c_str());
      return 1;
    }
  }
  std::string offset = "?";
  if (args.size() > 2) {
    std::ifstream in(args[2]);
    if (!in) {
      std::fprintf(stderr, "beamjoin-summary: log file %s cannot be read\n", args[2].c_str());
      return 1;
    }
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
  } else {
    for (auto [name, h] : {std::pair{"hMeanNoise", mean}, std::pair{"hWidthNoise", width}})
      if (!h)
        std::fprintf(stderr, "beamjoin-summary: warning: %s %s %s: no noise summary\n", args[0].c_str(), name,
                     f.GetKey(name) ? "cannot be read" : "is missing");
    status = 1;
  }
  return status;
}
