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
// histogram are reported on stderr before the output file is created, and the
// program ends with status 1; any existing output file is left untouched.
// dtime holds -1 in the entries written before the first matched track.

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

#include "TF1.h"
#include "TFile.h"
#include "TH1F.h"
#include "TH2.h"
#include "TROOT.h"
#include "TTree.h"

namespace {

// Value of dtime before the first matched track: never a real (absolute) difference.
constexpr Double_t kNoMatchDtime = -1;
constexpr Int_t kCalibrationTriggers = 10000;
constexpr ULong64_t kCalibrationWindow = 1000;
constexpr ULong64_t kMatchingWindow = 5;
constexpr Int_t kChannels = 512;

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
};

// One diagnostic line naming the file and the problem; the run then ends with status 1.
int Fail(const char* role, const char* file, const char* what) {
  std::cout.flush();
  std::fprintf(stderr, "beamjoin: %s %s: %s\n", role, file, what);
  return 1;
}

// Opens an input file read-only and checks that it opened.
TFile* OpenInput(const char* name) {
  auto* f = new TFile(name, "READONLY", "", 1);
  if (!f->IsOpen()) {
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

bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Track search: walks the track tree from the cursor `pos` for the trigger at
// time t. Visits tracks up to and including the first one more than `window`
// after the trigger (or to the last track); `step` runs for every visited
// track with the absolute difference d. A stop moves the cursor to the track
// before the stopping one (never below 0). With `checkRead`, a failed track
// read ends the search and leaves the cursor as it was.
template <typename Step>
void TrackSearch(Run& run, ULong64_t t, ULong64_t window, Int_t& pos, bool checkRead, Step step) {
  Int_t m = pos;
  bool stop = false;
  while (m < run.trackCount && !stop) {
    Int_t nbytes = run.tracks->GetEntry(m, 0);
    if (checkRead && nbytes < 1) return;
    ULong64_t c = run.TkTime >> 12;
    ULong64_t d = 0;
    if (t > c) d = t - c;
    else if (c > t) d = c - t;
    if (c > t && d > window) {
      stop = true;
      pos = m - 1;
    }
    step(d);
    ++m;
  }
  if (pos < 0) pos = 0;
}

// The offset-corrected trigger time: timestamps - offset through double,
// truncated toward zero, negative values wrapping modulo 2^64.
ULong64_t TriggerTime(ULong64_t timestamps, Double_t offset) {
  Double_t x = static_cast<Double_t>(timestamps) - offset;
  if (!(x < 18446744073709551616.0)) return 0;  // 2^64 or more, or NaN
  if (x >= 0) return static_cast<ULong64_t>(x);
  Double_t tr = std::trunc(x);
  if (tr > -9223372036854775808.0) return static_cast<ULong64_t>(static_cast<Long64_t>(tr));
  return static_cast<ULong64_t>(std::fmod(tr, 18446744073709551616.0) + 18446744073709551616.0);
}

void ProgressMessage(Int_t k, Int_t pos) {
  std::cout << "\nprocessing " << k << " curr_pos: " << pos << " " << std::endl;
}

// Calibration: the time offset from the peak of the trigger-track time differences.
void CalibrationPass(Run& run) {
  Int_t pos = 0;
  Int_t bound = run.triggerCount < kCalibrationTriggers ? run.triggerCount : kCalibrationTriggers;
  for (Int_t j = 0; j < bound; ++j) {
    if (run.clusters->GetEntry(j, 0) < 1) break;
    if (j % 1000 == 0) ProgressMessage(j, pos);
    TrackSearch(run, run.timestamps, run.timeWindow, pos, false,
                [&run](ULong64_t d) { run.h1->Fill(static_cast<Double_t>(d)); });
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
  Int_t found = 0;
  Int_t pos = 0;
  for (Int_t k = 0; k < run.triggerCount; ++k) {
    if (run.clusters->GetEntry(k, 0) < 1) break;
    if (k % 10000 == 0) ProgressMessage(k, pos);
    ULong64_t t = TriggerTime(run.timestamps, run.timeOffset);
    run.vec_trk_x->clear();
    run.vec_trk_y->clear();
    run.vec_trk_tx->clear();
    run.vec_trk_ty->clear();
    run.vec_trk_chi2ndf->clear();
    TrackSearch(run, t, run.timeWindow, pos, true, [&run](ULong64_t d) {
      if (static_cast<Double_t>(run.timeWindow) > static_cast<Double_t>(d)) {
        run.dtime = static_cast<Double_t>(d);
        run.vec_trk_x->push_back(run.TkX);
        run.vec_trk_y->push_back(run.TkY);
        run.vec_trk_tx->push_back(run.TkTx);
        run.vec_trk_ty->push_back(run.TkTy);
        run.vec_trk_chi2ndf->push_back(run.TkChi2PerNdof);
      }
    });
    run.n_tp3_tracks = static_cast<Int_t>(run.vec_trk_x->size());
    if (run.n_tp3_tracks > 0) ++found;
    if (found > 0 && found % 1000 == 0) std::cout << "Found " << found << std::endl;
    run.output->Fill();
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
    if (p->GetEntries() < 10) {
      run.hMeanNoise->SetBinContent(l, -1000);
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
  run.hMeanNoise->Write();
  run.hWidthNoise->Write();
  for (Int_t l = 0; l < kChannels; ++l) projections[l]->Write();
}

}  // namespace

int main(int argc, char** argv) {
  ROOT::EnableImplicitMT();  // baskets unzipped and zipped on a pool; the output is the same
  Run run;
  gROOT->ProcessLine("#include <vector>");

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

  run.timeWindow = kCalibrationWindow;
  std::cout << "Made it this far!" << std::endl;

  run.dutFile = OpenInput(run.dutName);
  if (!run.dutFile) return Fail("DUT file", run.dutName, "cannot be opened as a ROOT file");
  run.noiseFile = OpenInput(run.noiseName);
  if (!run.noiseFile) return Fail("noise file", run.noiseName, "cannot be opened as a ROOT file");
  {
    TObject* dir = run.noiseFile->Get("Sarn");
    TObject* h = dir ? run.noiseFile->Get("Sarn/CMSData_vs_channel") : nullptr;
    if (!dir) return Fail("noise file", run.noiseName, "has no directory Sarn");
    if (!h) return Fail("noise file", run.noiseName, "has no histogram Sarn/CMSData_vs_channel");
    if (!h->InheritsFrom("TH2"))
      return Fail("noise file", run.noiseName,
                  Form("Sarn/CMSData_vs_channel is a %s, not a two-dimensional histogram", h->ClassName()));
  }

  TObject* clusters = run.dutFile->TDirectoryFile::Get("Sarn/Clusters");
  run.clusters = dynamic_cast<TTree*>(clusters);
  if (!run.clusters)
    return Fail("DUT file", run.dutName,
                clusters ? Form("Sarn/Clusters is a %s, not a tree", clusters->ClassName()) : "has no tree Sarn/Clusters");
  if (!Bind(run.clusters, "timestamps", &run.timestamps))
    return Fail("DUT file", run.dutName, "tree Sarn/Clusters has no branch timestamps of type ULong64_t");
  std::cout << "Made it a little further! " << std::endl;

  run.triggerCount = static_cast<Int_t>(run.clusters->GetEntriesFast());
  std::cout << " ------------------------------------------------------" << std::endl;
  std::cout << " | Number of triggers found = " << run.triggerCount << std::endl;
  std::cout << " ------------------------------------------------------" << std::endl;

  run.tp3File = OpenInput(run.tp3Name);
  if (!run.tp3File) return Fail("telescope file", run.tp3Name, "cannot be opened as a ROOT file");
  TObject* tracks = run.tp3File->TDirectoryFile::Get("Vellum/Tracks");
  run.tracks = dynamic_cast<TTree*>(tracks);
  if (!run.tracks)
    return Fail("telescope file", run.tp3Name,
                tracks ? Form("Vellum/Tracks is a %s, not a tree", tracks->ClassName()) : "has no tree Vellum/Tracks");
  if (!Bind(run.tracks, "TkTime", &run.TkTime))
    return Fail("telescope file", run.tp3Name, "tree Vellum/Tracks has no branch TkTime of type ULong64_t");
  struct {
    const char* name;
    Double_t* address;
  } doubles[] = {{"TkHTime", &run.TkHTime}, {"TkX", &run.TkX},   {"TkY", &run.TkY},
                 {"TkTx", &run.TkTx},       {"TkTy", &run.TkTy}, {"TkChi2PerNdof", &run.TkChi2PerNdof}};
  for (auto& d : doubles)
    if (!Bind(run.tracks, d.name, d.address))
      return Fail("telescope file", run.tp3Name,
                  Form("tree Vellum/Tracks has no branch %s of type Double_t", d.name));

  for (const char* in : {run.dutName, run.noiseName, run.tp3Name})
    if (SameFile(run.outName, in)) return Fail("output file", run.outName, "is also one of the input files");

  run.outFile = new TFile(run.outName, "recreate", "", 1);
  if (!run.outFile->IsOpen()) return Fail("output file", run.outName, "cannot be created");

  run.output = run.clusters->CloneTree(0, "");
  run.h1 = new TH1F("h1", "Time Diff", 1000, -1000, 1000);
  run.hMeanNoise = new TH1F("hMeanNoise", "Mean of noise, CM subtracted", 512, 0, 512);
  run.hWidthNoise = new TH1F("hWidthNoise", "Gaussian noise, CM subtracted", 512, 0, 512);
  run.output->Branch("n_tp3_tracks", &run.n_tp3_tracks, 32000, 99);
  run.output->Branch("vec_trk_x", &run.vec_trk_x, 32000, 99);
  run.output->Branch("vec_trk_y", &run.vec_trk_y, 32000, 99);
  run.output->Branch("vec_trk_tx", &run.vec_trk_tx, 32000, 99);
  run.output->Branch("vec_trk_ty", &run.vec_trk_ty, 32000, 99);
  run.output->Branch("vec_trk_chi2ndf", &run.vec_trk_chi2ndf, 32000, 99);
  run.output->Branch("dtime", &run.dtime, 32000, 99);
  run.trackCount = static_cast<Int_t>(run.tracks->GetEntries());

  CalibrationPass(run);
  MatchingPass(run);
  NoiseFit(run);
  run.output->AutoSave("");

  delete run.dutFile;
  delete run.noiseFile;
  delete run.tp3File;
  delete run.outFile;
  return 0;
}
