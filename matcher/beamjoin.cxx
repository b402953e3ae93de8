// beamjoin: joins the triggers of a strip-sensor run (the DUT) with the tracks of
// a TimePix3 telescope, and calibrates the DUT's channel noise.
//
//   beamjoin [-i dut.root] [-t tp3.root] [-n noise.root] [-o outputfile.root] [-h]
//
// 1. opens the DUT, noise and telescope files, binds "Sarn/Clusters" and
//    "Vellum/Tracks", creates the output file with an empty clone of the
//    cluster tree plus seven track branches;
// 2. calibration: over the first 10000 triggers, histograms the differences
//    between trigger times and coarse track times (TkTime >> 12) within 1000
//    counts; the centre of the fullest bin becomes the clock offset;
// 3. matching: for every trigger, the tracks within 5 counts of its
//    offset-corrected time are appended to the output entry;
// 4. noise: a Gaussian fit per channel of "Sarn/CMSData_vs_channel" gives the
//    noise mean and width (hMeanNoise, hWidthNoise) and 512 projections "Ch%d".
//
// Inputs that are missing, unreadable or lack the trees, branches or noise
// histogram, whose bound branches are not single values of the required type, or
// whose cluster tree already has a branch named like an added one, are reported on
// stderr before the output file is created, and the program ends with status 1;
// any existing output file is left untouched. An entry that cannot be read ends
// the pass concerned as usual; the output is saved as far as it goes, and a line
// naming the input and what was lost gives status 1. After a write error of the
// output (ROOT's diagnostic gives the reason) the run stops producing, prints
// "beamjoin: output file NAME: REASON" and ends with status 1.
// The output is written beside its destination as NAME.beamjoin-partial-PID and renamed
// to NAME only once closed without a write error (rootlite::ROutputFile): a run that
// is killed or fails to write leaves an existing NAME as it was. An output that is one
// of the inputs, that exists and is not a regular file, or that another beamjoin is
// writing, and an input that is not a regular file, are refused before anything is
// opened or created, with one line and status 1.
// dtime holds -1 in the entries written before the first matched track.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ROutputFile.h"
#include "TBranch.h"
#include "TF1.h"
#include "TFile.h"
#include "TH1F.h"
#include "TH2.h"
#include "TLeaf.h"
#include "TROOT.h"
#include "TTree.h"
#include "JoinRules.h"

namespace {

using beamjoin::kCalibrationTriggers;
using beamjoin::kCalibrationWindow;
using beamjoin::kChannels;
using beamjoin::kMatchingWindow;

// Value of dtime before the first matched track: never a real (absolute) difference.
constexpr Double_t kNoMatchDtime = -1;

// The run's state: file names, files, trees, histograms, and the records bound
// to the branches.
struct Run {
  const char* dutName = "dut.root";
  const char* tp3Name = "tp3.root";
  const char* outName = "outputfile.root";
  const char* noiseName = "noise.root";

  TFile* dutFile = nullptr;
  TFile* noiseFile = nullptr;
  TFile* tp3File = nullptr;
  TFile* outFile = nullptr;
  // the output's partial file, renamed to outName when complete; removed otherwise
  std::unique_ptr<rootlite::ROutputFile> outPartial;
  TTree* clusters = nullptr;
  TTree* tracks = nullptr;
  TTree* output = nullptr;
  TH1F* h1 = nullptr;
  TH1F* hMeanNoise = nullptr;
  TH1F* hWidthNoise = nullptr;

  // input record
  ULong64_t timestamps = 0;
  ULong64_t TkTime = 0;
  Double_t TkHTime = 0;
  Double_t TkX = 0;
  Double_t TkY = 0;
  Double_t TkTx = 0;
  Double_t TkTy = 0;
  Double_t TkChi2PerNdof = 0;

  // output record
  Int_t n_tp3_tracks = 0;
  std::vector<double>* vec_trk_x = nullptr;
  std::vector<double>* vec_trk_y = nullptr;
  std::vector<double>* vec_trk_tx = nullptr;
  std::vector<double>* vec_trk_ty = nullptr;
  std::vector<double>* vec_trk_chi2ndf = nullptr;
  Double_t dtime = kNoMatchDtime;

  Int_t triggerCount = 0;
  Int_t trackCount = 0;
  ULong64_t timeWindow = 0;
  Double_t timeOffset = 0.0;

  // what the passes could not read or write, for the summary at the end
  Int_t calibrationBadTrigger = -1;  // cluster-tree entry whose read ended the calibration
  Int_t matchingBadTrigger = -1;     // ... the matching pass
  Int_t badTrack = -1;               // first track-tree entry that could not be read
  Int_t triggersWithoutTracks = 0;   // matching searches that ended on a failed track read
  Int_t unwrittenTrigger = -1;       // first output entry that could not be written
  bool histogramsUnwritten = false;

  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  // Whatever path the run takes, its files are closed (deleted) in the run's order.
  ~Run() { CloseFiles(); }  // then `outPartial` removes what was not committed
  void CloseFiles() {
    delete dutFile;
    dutFile = nullptr;
    delete noiseFile;
    noiseFile = nullptr;
    delete tp3File;
    tp3File = nullptr;
    delete outFile;
    outFile = nullptr;
  }
};

// The branches that the output tree adds to the clone of the cluster tree.
constexpr const char* kAddedBranches[] = {"n_tp3_tracks", "vec_trk_x",       "vec_trk_y", "vec_trk_tx",
                                          "vec_trk_ty",   "vec_trk_chi2ndf", "dtime"};

// One diagnostic line naming the file and the problem; the run then ends with status 1.
int Fail(const char* role, const char* file, const char* what) {
  std::cout.flush();
  std::fprintf(stderr, "beamjoin: %s %s: %s\n", role, file, what);
  return 1;
}

// Opens an input file read-only and checks that it opened: null, with `problem` set, when it
// is not a regular file (a FIFO or device, refused before it is opened), when it did not open,
// or when its keys had to be recovered (not closed, truncated or damaged), as a run reads only
// whole files.
TFile* OpenInput(const char* name, std::string& problem) {
  problem = rootlite::ROutputFile::InputProblem(name);
  if (!problem.empty()) return nullptr;
  auto* f = new TFile(name, "READONLY", "", 1);
  const bool recovered = f->IsOpen() && f->TestBit(TFile::kRecovered);
  if (!f->IsOpen() || recovered) {
    problem = recovered ? "is a ROOT file that was not closed or is damaged; a run reads only whole files "
                          "(rootcp copies what could be recovered into a clean one)"
                        : "cannot be opened as a ROOT file";
    delete f;
    return nullptr;
  }
  return f;
}

// Binds a branch with the typed SetBranchAddress; false when it is missing or of another type.
template <typename T>
bool Bind(TTree* tree, const char* branch, T* address) {
  return tree->SetBranchAddress(branch, address) >= 0;
}

// Why branch `name` of `tree` is not one value per entry (an array, several leaves, a
// variable-size array, an object with members); empty when it is, or when it is missing
// (the binding then says so).
std::string NotSingleValue(TTree* tree, const char* name) {
  TBranch* b = tree->GetBranch(name);
  if (!b) return "";
  if (b->GetListOfBranches()->GetEntriesFast() > 0)
    return Form("branch %s has sub-branches, not a single value", name);
  TObjArray* leaves = b->GetListOfLeaves();
  if (leaves->GetEntriesFast() != 1)
    return Form("branch %s has %d leaves, not a single value", name, leaves->GetEntriesFast());
  auto* leaf = static_cast<TLeaf*>(leaves->UncheckedAt(0));
  if (leaf->GetLeafCount())
    return Form("branch %s is a variable-size array (%s), not a single value", name, leaf->GetTitle());
  if (leaf->GetLenStatic() != 1)
    return Form("branch %s is an array of %d values (%s), not a single value", name, leaf->GetLenStatic(),
                leaf->GetTitle());
  return "";
}

bool OutputFailed(const Run& run) { return run.outFile && run.outFile->TestBit(TFile::kWriteError); }

// The track tree as the track search reads it; a failed read is noted in run.badTrack.
struct TrackTree {
  Run& run;
  Long64_t Count() const { return run.trackCount; }
  bool Load(Long64_t m) {
    if (run.tracks->GetEntry(m, 0) >= 1) return true;
    if (run.badTrack < 0) run.badTrack = static_cast<Int_t>(m);
    return false;
  }
  ULong64_t Time() const { return run.TkTime; }
};

void ProgressMessage(Int_t k, Int_t pos) {
  std::cout << "\nprocessing " << k << " curr_pos: " << pos << " " << std::endl;
}

// Calibration: the time offset from the peak of the trigger-track time differences.
void CalibrationPass(Run& run) {
  TrackTree tracks{run};
  Long64_t pos = 0;
  Int_t bound = run.triggerCount < kCalibrationTriggers ? run.triggerCount : kCalibrationTriggers;
  for (Int_t j = 0; j < bound; ++j) {
    if (run.clusters->GetEntry(j, 0) < 1) {
      run.calibrationBadTrigger = j;
      break;
    }
    if (j % 1000 == 0) ProgressMessage(j, static_cast<Int_t>(pos));
    beamjoin::TrackSearch(tracks, run.timestamps, run.timeWindow, pos, false,
                          [&run](Long64_t, ULong64_t, ULong64_t d) { run.h1->Fill(static_cast<Double_t>(d)); });
  }
  run.timeOffset = 0.0;
  Int_t b = run.h1->GetMaximumBin();
  if (b > 0 && b < run.h1->GetNbinsX()) run.timeOffset = run.h1->GetBinCenter(b);
  std::cout << "-----------------------------------------------" << std::endl;
  std::cout << "Resetting time offset to " << run.timeOffset << std::endl;
  std::cout << "Setting time window to 5 ns " << std::endl;
  std::cout << "-----------------------------------------------" << std::endl;
  if (run.h1->GetBinContent(b) <= 0) {
    std::fprintf(stderr,
                 "beamjoin: warning: no trigger-track time difference fell within %llu counts; the clock offset "
                 "could not be found and is set to %g\n",
                 static_cast<unsigned long long>(run.timeWindow), run.timeOffset);
  }
  run.timeWindow = kMatchingWindow;
}

// Matching: one output entry per trigger with the tracks within the window.
void MatchingPass(Run& run) {
  TrackTree tracks{run};
  Int_t found = 0;
  Long64_t pos = 0;
  for (Int_t k = 0; k < run.triggerCount; ++k) {
    if (run.clusters->GetEntry(k, 0) < 1) {
      run.matchingBadTrigger = k;
      break;
    }
    if (k % 10000 == 0) ProgressMessage(k, static_cast<Int_t>(pos));
    ULong64_t t = beamjoin::TriggerTime(run.timestamps, run.timeOffset);
    run.vec_trk_x->clear();
    run.vec_trk_y->clear();
    run.vec_trk_tx->clear();
    run.vec_trk_ty->clear();
    run.vec_trk_chi2ndf->clear();
    bool tracksRead = beamjoin::TrackSearch(tracks, t, run.timeWindow, pos, true, [&run](Long64_t, ULong64_t, ULong64_t d) {
      if (beamjoin::Matched(d, run.timeWindow)) {
        run.dtime = static_cast<Double_t>(d);
        run.vec_trk_x->push_back(run.TkX);
        run.vec_trk_y->push_back(run.TkY);
        run.vec_trk_tx->push_back(run.TkTx);
        run.vec_trk_ty->push_back(run.TkTy);
        run.vec_trk_chi2ndf->push_back(run.TkChi2PerNdof);
      }
    });
    if (!tracksRead) ++run.triggersWithoutTracks;
    run.n_tp3_tracks = static_cast<Int_t>(run.vec_trk_x->size());
    if (run.n_tp3_tracks > 0) ++found;
    if (found > 0 && found % 1000 == 0) std::cout << "Found " << found << std::endl;
    // nothing more can reach the output file once a write of it failed
    if (run.output->Fill() < 0) {
      run.unwrittenTrigger = k;
      break;
    }
  }
}

// Noise: a Gaussian fit per channel of the noise histogram.
void NoiseFit(Run& run) {
  run.noiseFile->cd("Sarn");
  TH2* noise = static_cast<TH2*>(gDirectory->Get("CMSData_vs_channel"));
  run.outFile->cd();
  // lives until the end of the process, as the fitted copies refer to its settings
  TF1* gau = new TF1("gau", "gaus(0)", -120, 120);
  gau->SetParameters(10000, 0, 40);
  TH1D* projections[kChannels];
  for (Int_t l = 0; l < kChannels; ++l) {
    TH1D* p = noise->ProjectionY(Form("px%d", l), l, l, "");
    projections[l] = p;
    p->GetXaxis()->SetRangeUser(-200, 200);
    p->SetTitle(Form("Channel %d", l));
    p->SetName(Form("Ch%d", l));
    if (p->GetEntries() < beamjoin::kMinNoiseEntries) {
      run.hMeanNoise->SetBinContent(l, beamjoin::kDeadChannelMark);
      continue;
    }
    Double_t max = p->GetMaximum();
    Double_t mean = p->GetMean(1);
    Double_t rms = p->GetRMS(1);
    gau->SetParameters(max, mean, rms);
    gau->SetRange(mean - 3 * rms, mean + 3 * rms);
    p->Fit(gau, "RQ", "", 0, 0);
    Double_t m = gau->GetParameter(1);
    Double_t s = gau->GetParameter(2);
    Double_t em = gau->GetParError(1);
    Double_t es = gau->GetParError(2);
    run.hMeanNoise->SetBinContent(l, m);
    run.hMeanNoise->SetBinError(l, em);
    run.hWidthNoise->SetBinContent(l, s);
    run.hWidthNoise->SetBinError(l, es);
  }
  bool written = run.hMeanNoise->Write() > 0 && run.hWidthNoise->Write() > 0;
  for (Int_t l = 0; l < kChannels && written; ++l) written = projections[l]->Write() > 0;
  run.histogramsUnwritten = !written;
}

// Reads the command line (options "i:t:n:o:h"); a status when the program ends here.
std::optional<int> ParseArgs(Run& run, int argc, char** argv) {
  std::cout << std::endl;
  int opt;
  while ((opt = getopt(argc, argv, "i:t:n:o:h")) != -1) {
    switch (opt) {
      case 'i':
        run.dutName = optarg;
        std::cout << "---> DUT ROOT filename: " << optarg << std::endl;
        break;
      case 't':
        run.tp3Name = optarg;
        std::cout << "---> TimePix3 ROOT filename: " << optarg << std::endl;
        break;
      case 'n':
        run.noiseName = optarg;
        std::cout << "---> Noise ROOT filename: " << optarg << std::endl;
        break;
      case 'o':
        run.outName = optarg;
        std::cout << "---> Combined output filename: " << optarg << std::endl;
        break;
      case 'h':
        std::cout << "Example: ./beamjoin -i dut.root -t tp3.root -o outputfile.root" << std::endl;
        return 0;
      default:
        std::printf("Error!!!! Unknown option -%c\n", optopt);
        std::printf("Example: beamjoin -i dut.root -t tp3.root -o outputfile.root\n");
        return 0;
    }
  }
  std::cout << std::endl;
  return std::nullopt;
}

// Opens the DUT and noise files, binds the cluster tree, counts the triggers, opens
// the telescope file and binds the track tree. 0, or 1 after a message.
int OpenInputs(Run& run) {
  std::string problem;
  run.dutFile = OpenInput(run.dutName, problem);
  if (!run.dutFile) return Fail("DUT file", run.dutName, problem.c_str());
  run.noiseFile = OpenInput(run.noiseName, problem);
  if (!run.noiseFile) return Fail("noise file", run.noiseName, problem.c_str());
  {
    TObject* dir = run.noiseFile->Get("Sarn");
    TObject* h = dir ? run.noiseFile->Get("Sarn/CMSData_vs_channel") : nullptr;
    if (!dir) return Fail("noise file", run.noiseName, "has no directory Sarn");
    if (!h) return Fail("noise file", run.noiseName, "has no histogram Sarn/CMSData_vs_channel");
    if (!h->InheritsFrom("TH2"))
      return Fail("noise file", run.noiseName,
                  Form("Sarn/CMSData_vs_channel is a %s, not a two-dimensional histogram", h->ClassName()));
  }

  TObject* clusters = run.dutFile->Get("Sarn/Clusters");
  run.clusters = dynamic_cast<TTree*>(clusters);
  if (!run.clusters)
    return Fail("DUT file", run.dutName,
                clusters ? Form("Sarn/Clusters is a %s, not a tree", clusters->ClassName()) : "has no tree Sarn/Clusters");
  // the output tree is a clone of this one plus the added branches: a name may not be taken twice
  for (const char* added : kAddedBranches)
    if (run.clusters->GetBranch(added) || run.clusters->GetLeaf(added))
      return Fail("DUT file", run.dutName,
                  Form("tree Sarn/Clusters already has a branch %s, which the output tree adds", added));
  std::string shape = NotSingleValue(run.clusters, "timestamps");
  if (!shape.empty()) return Fail("DUT file", run.dutName, ("tree Sarn/Clusters: " + shape).c_str());
  if (!Bind(run.clusters, "timestamps", &run.timestamps))
    return Fail("DUT file", run.dutName, "tree Sarn/Clusters has no branch timestamps of type ULong64_t");
  std::cout << "Made it a little further! " << std::endl;

  run.triggerCount = static_cast<Int_t>(run.clusters->GetEntriesFast());
  std::cout << " ------------------------------------------------------" << std::endl;
  std::cout << " | Number of triggers found = " << run.triggerCount << std::endl;
  std::cout << " ------------------------------------------------------" << std::endl;

  run.tp3File = OpenInput(run.tp3Name, problem);
  if (!run.tp3File) return Fail("telescope file", run.tp3Name, problem.c_str());
  TObject* tracks = run.tp3File->Get("Vellum/Tracks");
  run.tracks = dynamic_cast<TTree*>(tracks);
  if (!run.tracks)
    return Fail("telescope file", run.tp3Name,
                tracks ? Form("Vellum/Tracks is a %s, not a tree", tracks->ClassName()) : "has no tree Vellum/Tracks");
  struct {
    const char* name;
    Double_t* address;
  } doubles[] = {{"TkHTime", &run.TkHTime}, {"TkX", &run.TkX},   {"TkY", &run.TkY},
                 {"TkTx", &run.TkTx},       {"TkTy", &run.TkTy}, {"TkChi2PerNdof", &run.TkChi2PerNdof}};
  for (const char* name : {"TkTime", "TkHTime", "TkX", "TkY", "TkTx", "TkTy", "TkChi2PerNdof"}) {
    shape = NotSingleValue(run.tracks, name);
    if (!shape.empty()) return Fail("telescope file", run.tp3Name, ("tree Vellum/Tracks: " + shape).c_str());
  }
  if (!Bind(run.tracks, "TkTime", &run.TkTime))
    return Fail("telescope file", run.tp3Name, "tree Vellum/Tracks has no branch TkTime of type ULong64_t");
  for (auto& d : doubles)
    if (!Bind(run.tracks, d.name, d.address))
      return Fail("telescope file", run.tp3Name,
                  Form("tree Vellum/Tracks has no branch %s of type Double_t", d.name));
  return 0;
}

// Creates the output file, the output tree (the empty clone plus seven branches) and
// the histograms, and counts the tracks. 0, or 1 after a message.
int CreateOutput(Run& run) {
  run.outPartial = std::make_unique<rootlite::ROutputFile>(
      run.outName, "beamjoin", std::vector<std::string>{run.dutName, run.noiseName, run.tp3Name});
  std::string refused;
  run.outFile = run.outPartial->Create("", 1, refused);
  if (!run.outFile) return Fail("output file", run.outName, refused.c_str());
  if (!run.outFile->IsOpen())
    return Fail("output file", run.outName,
                OutputFailed(run) ? std::strerror(run.outFile->GetWriteErrno()) : "cannot be created");

  run.output = run.clusters->CloneTree(0, "");
  run.h1 = new TH1F("h1", "Time Diff", beamjoin::kCalibrationBins, beamjoin::kCalibrationLow,
                    beamjoin::kCalibrationHigh);
  run.hMeanNoise = new TH1F("hMeanNoise", "Mean of noise, CM subtracted", kChannels, 0, kChannels);
  run.hWidthNoise = new TH1F("hWidthNoise", "Gaussian noise, CM subtracted", kChannels, 0, kChannels);
  bool added = run.output && run.output->Branch("n_tp3_tracks", &run.n_tp3_tracks, 32000, 99) &&
               run.output->Branch("vec_trk_x", &run.vec_trk_x, 32000, 99) &&
               run.output->Branch("vec_trk_y", &run.vec_trk_y, 32000, 99) &&
               run.output->Branch("vec_trk_tx", &run.vec_trk_tx, 32000, 99) &&
               run.output->Branch("vec_trk_ty", &run.vec_trk_ty, 32000, 99) &&
               run.output->Branch("vec_trk_chi2ndf", &run.vec_trk_chi2ndf, 32000, 99) &&
               run.output->Branch("dtime", &run.dtime, 32000, 99);
  if (!added) return Fail("output file", run.outName, "the output tree cannot be made");
  run.trackCount = static_cast<Int_t>(run.tracks->GetEntries());
  return 0;
}

// Saves the output tree, closes the files and reports what the passes could not
// read or write: one line per input that lost data, one for the output. The status.
int Finish(Run& run) {
  if (!OutputFailed(run)) run.output->AutoSave("");
  delete run.dutFile;
  run.dutFile = nullptr;
  delete run.noiseFile;
  run.noiseFile = nullptr;
  delete run.tp3File;
  run.tp3File = nullptr;
  run.outFile->Close();
  const bool writeFailed = OutputFailed(run);
  const int writeErrno = run.outFile->GetWriteErrno();
  delete run.outFile;
  run.outFile = nullptr;
  std::string notRenamed;
  const bool renamed = !writeFailed && run.outPartial->Commit(notRenamed);

  int status = 0;
  auto say = [&status](const char* role, const char* file, const std::string& what) {
    status = Fail(role, file, what.c_str());
  };
  Int_t badTrigger = run.matchingBadTrigger >= 0 ? run.matchingBadTrigger : run.calibrationBadTrigger;
  if (run.matchingBadTrigger >= 0)
    say("DUT file", run.dutName,
        badTrigger == 0 ? std::string("entry 0 could not be read; the output holds no entries")
                        : Form("entry %d could not be read; the output holds entries 0..%d", badTrigger, badTrigger - 1));
  else if (run.calibrationBadTrigger >= 0)
    say("DUT file", run.dutName,
        Form("entry %d could not be read; the time offset comes from the %d triggers before it", badTrigger, badTrigger));
  if (run.badTrack >= 0)
    say("telescope file", run.tp3Name,
        run.triggersWithoutTracks > 0
            ? Form("entry %d could not be read; %d triggers after it were matched against no tracks", run.badTrack,
                   run.triggersWithoutTracks)
            : Form("entry %d could not be read; the calibration took the track read before it in its place",
                   run.badTrack));
  if (writeFailed)
    say("output file", run.outName, std::strerror(writeErrno));
  else if (!renamed)
    say("output file", run.outName, notRenamed);
  else if (run.unwrittenTrigger >= 0)
    say("output file", run.outName, Form("entry %d of the output tree could not be written", run.unwrittenTrigger));
  else if (run.histogramsUnwritten)
    say("output file", run.outName, "the noise histograms could not be written");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  ROOT::EnableImplicitMT();  // baskets unzipped and zipped on a pool; the output is the same
  Run run;
  gROOT->ProcessLine("#include <vector>");
  if (std::optional<int> done = ParseArgs(run, argc, argv)) return *done;

  run.timeWindow = kCalibrationWindow;
  std::cout << "Made it this far!" << std::endl;
  if (OpenInputs(run) != 0 || CreateOutput(run) != 0) return 1;

  // a pass after a write error of the output would produce nothing that can be saved
  CalibrationPass(run);
  if (!OutputFailed(run)) MatchingPass(run);
  if (!OutputFailed(run)) NoiseFit(run);
  return Finish(run);
}
