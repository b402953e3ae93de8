// beamjoin-mkrun: writes a realistic test-beam run for beamjoin.
//
//   beamjoin-mkrun --dir DIR [--seed S] [--triggers N] [--track-rate R]
//                  [--noise-tracks R] [--offset O] [--jitter J] [--spacing T]
//                  [--dead-channels K] [--noise-entries E] [--compression C]
//                  [--drift D]
//
// DIR/dut.root    "Sarn/Clusters": one entry per trigger, `timestamps` rising by
//                 about T counts, plus cluster branches of several kinds.
// DIR/tp3.root    "Vellum/Tracks": Poisson(R) tracks per trigger whose coarse
//                 time TkTime >> 12 is the trigger time minus O, give or take J,
//                 plus Poisson(noise) unrelated tracks per trigger, in time order.
//                 With --drift D the telescope clock runs slow by D counts per 10^6
//                 triggers: trigger k's tracks lie D*k/10^6 counts earlier still, so
//                 trigger time - coarse track time grows by D per 10^6 triggers.
// DIR/noise.root  "Sarn/CMSData_vs_channel": common-mode-subtracted values against
//                 channel (x = channel), Gaussian per channel with its own mean and
//                 width; K dead channels get fewer than 10 entries.
// DIR/truth.txt   the parameters and what a join must find (offset, matched tracks).

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ROptionParser.h"
#include "ROutputFile.h"
#include "TFile.h"
#include "TH2F.h"
#include "TROOT.h"
#include "TTree.h"

namespace {

// Beyond these a run cannot finish: 10^9 triggers are some 100 GB of files, and trigger
// times must stay within the 64-bit clock.
constexpr long long kMaxTriggers = 1000000000;
constexpr long long kMaxTime = 1000000000000000LL;  // 10^15 < 2^51

struct Options {
  std::string dir;
  unsigned long long seed = 1;
  long long triggers = 20000;
  double trackRate = 1.2;
  double noiseTracks = 0.3;
  long long offset = 301;
  long long jitter = 1;
  long long spacing = 2000;
  int deadChannels = 4;
  int noiseEntries = 2000;
  int compression = 1;
  double drift = 0;  // counts per 10^6 triggers
};

// The options; false with the exit status in `status` when the program ends here (help,
// version, or a usage error reported).
bool Parse(int argc, char** argv, Options& o, int& status) {
  rootlite::ROptionParser p("beamjoin-mkrun",
                            "--dir DIR [--seed S] [--triggers N] [--track-rate R] [--noise-tracks R]\n"
                            " [--offset O] [--jitter J] [--spacing T] [--dead-channels K]\n"
                            " [--noise-entries E] [--compression C] [--drift D]",
                            "Writes a synthetic test-beam run: DIR/dut.root, DIR/tp3.root, DIR/noise.root and\n"
                            "DIR/truth.txt (the parameters and what a join must find).");
  std::string dir;
  long long deadChannels = o.deadChannels, noiseEntries = o.noiseEntries, compression = o.compression;
  p.String(0, "dir", "DIR", &dir, "the folder written (made if absent)");
  p.Action(0, "seed", "S",
           [&](const char* v) -> std::string {
             errno = 0;
             char* end = nullptr;
             unsigned long long u = std::strtoull(v, &end, 10);
             // strtoull takes "-1" as 2^64-1: a seed is written without a sign
             if (!std::isdigit(static_cast<unsigned char>(*v)) || *end || errno == ERANGE)
               return "needs an integer from 0 to 18446744073709551615, not '" + std::string(v) + "'";
             o.seed = u;
             return "";
           },
           "the random seed (default 1)");
  p.Integer(0, "triggers", "N", &o.triggers, 0, kMaxTriggers, "triggers written (default 20000; 1e6 and the like)", true);
  p.Real(0, "track-rate", "R", &o.trackRate, 0, 1000, "mean tracks per trigger (default 1.2)");
  p.Real(0, "noise-tracks", "R", &o.noiseTracks, 0, 1000, "mean unrelated tracks per trigger (default 0.3)");
  p.Integer(0, "offset", "O", &o.offset, -kMaxTime, kMaxTime, "trigger time minus coarse track time (default 301)");
  p.Integer(0, "jitter", "J", &o.jitter, 0, 1000000, "spread of that difference, +-J (default 1)");
  p.Integer(0, "spacing", "T", &o.spacing, 1, 1000000000, "mean counts between triggers (default 2000)", true);
  p.Integer(0, "dead-channels", "K", &deadChannels, 0, 512, "channels with fewer than 10 noise entries (default 4)");
  p.Integer(0, "noise-entries", "E", &noiseEntries, 10, 100000000, "noise entries per channel (default 2000)", true);
  p.Integer(0, "compression", "C", &compression, 0, 509, "compression setting, 100*algorithm+level (default 1)");
  p.Real(0, "drift", "D", &o.drift, -1e6, 1e6, "telescope clock drift, counts per 10^6 triggers (default 0)");
  std::vector<std::string> args;
  status = p.Parse(argc, const_cast<const char* const*>(argv), args, std::cout, std::cerr);
  if (status >= 0) return false;
  if (!args.empty()) {
    status = p.UsageError(std::cerr, "unexpected argument " + args[0]);
    return false;
  }
  if (dir.empty()) {
    status = p.UsageError(std::cerr, "give the folder to write (--dir DIR)");
    return false;
  }
  // the telescope's times (coarse << 12 | fine) must fit 64 bits: the run's coarse times stay
  // below 2^51, with room for the spread of the gaps between triggers
  if (static_cast<double>(o.triggers) * static_cast<double>(o.spacing) + std::fabs(static_cast<double>(o.offset)) >
      2251799813685248.0) {
    status = p.UsageError(std::cerr, "--triggers times --spacing exceeds the telescope's clock (2^51 counts)");
    return false;
  }
  o.dir = dir;
  o.deadChannels = static_cast<int>(deadChannels);
  o.noiseEntries = static_cast<int>(noiseEntries);
  o.compression = static_cast<int>(compression);
  return true;
}

// After a write error of `f` (the library's diagnostic gave the details), one line
// naming the file and the system's reason; true when there was one.
bool ReportWriteError(TFile* f, const std::string& name) {
  if (!f->TestBit(TFile::kWriteError)) return false;
  std::fprintf(stderr, "beamjoin-mkrun: output %s: %s\n", name.c_str(), std::strerror(f->GetWriteErrno()));
  return true;
}

// Whether the files the run writes may be written: none exists as something other than a
// regular file (a device, a FIFO, a directory), and truth.txt replaces no ROOT file. One
// line for the first that may not.
bool OutputsWritable(const std::vector<std::string>& rootFiles, const std::string& truth) {
  std::vector<std::pair<std::string, bool>> outputs;
  for (const auto& f : rootFiles) outputs.emplace_back(f, false);
  outputs.emplace_back(truth, true);
  for (const auto& [path, text] : outputs) {
    const std::string problem = rootlite::ROutputFile::OutputProblem(path, {}, text);
    if (!problem.empty()) {
      std::fprintf(stderr, "beamjoin-mkrun: output %s %s\n", path.c_str(), problem.c_str());
      return false;
    }
  }
  return true;
}

// A new output file, written beside its destination until CloseOutput puts it in place
// (an existing file stays whole until then); null (and the file deleted) when it is
// refused or cannot be created.
TFile* CreateOutput(rootlite::ROutputFile& out, const char* title, int compression) {
  std::string error;
  TFile* f = out.Create(title, compression, error);
  if (!f) {
    std::fprintf(stderr, "beamjoin-mkrun: output %s: %s\n", out.Destination().c_str(), error.c_str());
    return nullptr;
  }
  if (f->IsOpen()) return f;
  ReportWriteError(f, out.Destination());
  delete f;
  return nullptr;
}

// Closes and deletes a written file and renames it over its destination; false after a
// write error (reported; the destination is left as it was).
bool CloseOutput(TFile* f, rootlite::ROutputFile& out) {
  f->Close();
  bool failed = ReportWriteError(f, out.Destination());
  delete f;
  if (failed) return false;
  std::string error;
  if (!out.Commit(error)) {
    std::fprintf(stderr, "beamjoin-mkrun: output %s: %s\n", out.Destination().c_str(), error.c_str());
    return false;
  }
  return true;
}

// The random numbers of a run, drawn from one generator in one sequence: the files
// depend on the order of the draws.
struct Random {
  explicit Random(const Options& o)
      : rng(o.seed),
        gap(1.0 / static_cast<double>(o.spacing)),
        nTrig(o.trackRate),
        nNoise(o.noiseTracks),
        jit(-o.jitter, o.jitter) {}
  double Uni() { return uni(rng); }
  double Gauss() { return gauss(rng); }

  std::mt19937_64 rng;
  std::uniform_real_distribution<double> uni{0, 1};
  std::normal_distribution<double> gauss{0, 1};
  std::exponential_distribution<double> gap;
  std::poisson_distribution<int> nTrig;
  std::poisson_distribution<int> nNoise;
  std::uniform_int_distribution<long long> jit;
  std::uniform_int_distribution<unsigned> fine{0, 4095};
};

// One trigger of the DUT tree "Clusters": the timestamp and cluster branches of several kinds.
struct DutEntry {
  ULong64_t timestamps = 0;
  Int_t nClusters = 0;
  Float_t pedestal[4] = {0, 0, 0, 0};
  Int_t nStrips = 0;
  Double_t stripCharge[32];
  std::vector<double>* clusterPos = nullptr;
  Bool_t goodEvent = true;
  Short_t tdc = 0;

  TTree* MakeTree() {
    auto* clusters = new TTree("Clusters", "DUT clusters");
    clusters->Branch("timestamps", &timestamps, "timestamps/l");
    clusters->Branch("nClusters", &nClusters, "nClusters/I");
    clusters->Branch("pedestal", pedestal, "pedestal[4]/F");
    clusters->Branch("nStrips", &nStrips, "nStrips/I");
    clusters->Branch("stripCharge", stripCharge, "stripCharge[nStrips]/D");
    clusters->Branch("clusterPos", &clusterPos);
    clusters->Branch("goodEvent", &goodEvent, "goodEvent/O");
    clusters->Branch("tdc", &tdc, "tdc/S");
    return clusters;
  }
  // The clusters of the trigger at time `now`.
  void Generate(Random& r, double now) {
    timestamps = static_cast<ULong64_t>(now);
    nClusters = 1 + static_cast<Int_t>(r.Uni() * 3);
    for (auto& p : pedestal) p = static_cast<Float_t>(100 + r.Gauss());
    nStrips = static_cast<Int_t>(r.Uni() * 8);
    for (Int_t s = 0; s < nStrips; ++s) stripCharge[s] = 30 + 10 * r.Gauss();
    clusterPos->clear();
    for (Int_t c = 0; c < nClusters; ++c) clusterPos->push_back(256 * r.Uni());
    goodEvent = r.Uni() > 0.05;
    tdc = static_cast<Short_t>(r.Uni() * 25);
  }
};

// One track of the telescope tree "Tracks".
struct TrackEntry {
  ULong64_t TkTime = 0;
  Double_t TkHTime = 0, TkX = 0, TkY = 0, TkTx = 0, TkTy = 0, TkChi2PerNdof = 0;
  Int_t TkNHits = 0;

  TTree* MakeTree() {
    auto* tracks = new TTree("Tracks", "telescope tracks");
    tracks->Branch("TkTime", &TkTime, "TkTime/l");
    tracks->Branch("TkHTime", &TkHTime, "TkHTime/D");
    tracks->Branch("TkX", &TkX, "TkX/D");
    tracks->Branch("TkY", &TkY, "TkY/D");
    tracks->Branch("TkTx", &TkTx, "TkTx/D");
    tracks->Branch("TkTy", &TkTy, "TkTy/D");
    tracks->Branch("TkChi2PerNdof", &TkChi2PerNdof, "TkChi2PerNdof/D");
    tracks->Branch("TkNHits", &TkNHits, "TkNHits/I");
    return tracks;
  }
  // A track at telescope time t (coarse << 12 | fine).
  void Generate(Random& r, ULong64_t t) {
    TkTime = t;
    TkHTime = static_cast<double>(t) * 1.5625e-3;
    TkX = -7 + 14 * r.Uni();
    TkY = -7 + 14 * r.Uni();
    TkTx = 1e-4 * r.Gauss();
    TkTy = 1e-4 * r.Gauss();
    TkChi2PerNdof = std::fabs(1 + 0.5 * r.Gauss());
    TkNHits = 6 + static_cast<Int_t>(r.Uni() * 3);
  }
};

// What truth.txt records of the run.
struct Truth {
  long long trackCount = 0, matchedTracks = 0;
  std::set<int> dead;
};

// The DUT file and the track times, generated side by side; tracks are written in
// time order once they are final (a trigger's tracks can only be delayed by the
// jitter, so a short window suffices). False after an error (reported).
bool WriteDutAndTracks(const Options& o, Random& r, rootlite::ROutputFile& dutOut, rootlite::ROutputFile& tp3Out,
                       Truth& truth) {
  auto* dut = CreateOutput(dutOut, "DUT run", o.compression);
  if (!dut) return false;
  dut->mkdir("Sarn");
  dut->cd("Sarn");
  DutEntry event;
  TTree* clusters = event.MakeTree();

  auto* tp3 = CreateOutput(tp3Out, "telescope run", o.compression);
  if (!tp3) {
    delete dut;
    return false;
  }
  tp3->mkdir("Vellum");
  tp3->cd("Vellum");
  TrackEntry track;
  TTree* tracks = track.MakeTree();

  std::multiset<ULong64_t> pending;  // track times not yet written
  auto writeTrack = [&](ULong64_t t) {
    track.Generate(r, t);
    tracks->Fill();
    ++truth.trackCount;
  };
  const long long start = 10000000 + o.offset;  // keeps every track time positive
  double now = static_cast<double>(start);
  for (long long k = 0; k < o.triggers; ++k) {
    // after a write error nothing more can be saved (the error is reported at the end)
    if (k % 1000 == 0 && (dut->TestBit(TFile::kWriteError) || tp3->TestBit(TFile::kWriteError))) break;
    now += 10 + r.gap(r.rng);  // triggers at least 10 counts apart
    event.Generate(r, now);
    clusters->Fill();
    // tracks of this trigger, and unrelated ones
    // The drift moves the telescope's full-resolution time (coarse << 12 | fine), so
    // that the coarse times follow it on average rather than in whole steps.
    long long coarse = static_cast<long long>(event.timestamps) - o.offset;
    const long long slipFine = std::llround(o.drift * static_cast<double>(k) / 1e6 * 4096.0);
    auto at = [&](long long c) { return static_cast<ULong64_t>(((c << 12) | r.fine(r.rng)) - slipFine); };
    int n = r.nTrig(r.rng);
    for (int i = 0; i < n; ++i) {
      long long c = coarse + r.jit(r.rng);
      pending.insert(at(c));
    }
    int nn = r.nNoise(r.rng);
    for (int i = 0; i < nn; ++i) {
      long long c = coarse + static_cast<long long>((r.Uni() - 0.5) * static_cast<double>(o.spacing));
      if (c > 0 && (c << 12) > slipFine) pending.insert(at(c));
    }
    // tracks well before the next possible trigger are final
    const long long safeCoarse = coarse - o.jitter - o.spacing - static_cast<long long>(std::fabs(o.drift) / 1e6) - 2;
    ULong64_t safe = static_cast<ULong64_t>(std::max<long long>(0, (safeCoarse << 12) - std::max(slipFine, 0LL)));
    while (!pending.empty() && *pending.begin() < safe) {
      writeTrack(*pending.begin());
      pending.erase(pending.begin());
    }
    truth.matchedTracks += n;
  }
  for (ULong64_t t : pending) writeTrack(t);
  dut->cd("Sarn");  // Write goes to the current directory
  clusters->Write();
  tp3->cd("Vellum");
  tracks->Write();
  bool dutOk = CloseOutput(dut, dutOut);
  bool tp3Ok = CloseOutput(tp3, tp3Out);
  return dutOk && tp3Ok;
}

// The noise file: values against channel, Gaussian per channel; the dead channels (in
// truth) get fewer than 10 entries.
bool WriteNoise(const Options& o, Random& r, rootlite::ROutputFile& noiseOut, Truth& truth) {
  auto* noise = CreateOutput(noiseOut, "noise run", o.compression);
  if (!noise) return false;
  noise->mkdir("Sarn");
  noise->cd("Sarn");
  auto* h = new TH2F("CMSData_vs_channel", "CM subtracted data vs channel", 512, 0, 512, 800, -400, 400);
  while (static_cast<int>(truth.dead.size()) < o.deadChannels) truth.dead.insert(static_cast<int>(r.Uni() * 512));
  for (int ch = 0; ch < 512; ++ch) {
    double mean = 2 * r.Gauss();
    double width = 15 + 3 * r.Gauss();
    int n = truth.dead.count(ch) ? static_cast<int>(r.Uni() * 9) : o.noiseEntries;
    for (int i = 0; i < n; ++i) h->Fill(ch, mean + width * r.Gauss());
  }
  h->Write();
  return CloseOutput(noise, noiseOut);
}

// DIR/truth.txt, written beside and renamed, as the ROOT files. False after an error (reported).
bool WriteTruth(const Options& o, const Truth& truth, const std::string& truthName) {
  const std::string truthPartial = truthName + ".beamjoin-mkrun-partial-" + std::to_string(::getpid());
  FILE* t = std::fopen(truthPartial.c_str(), "w");
  if (!t) {
    std::fprintf(stderr, "beamjoin-mkrun: output %s: %s\n", truthName.c_str(), std::strerror(errno));
    return false;
  }
  std::fprintf(t, "seed %llu\ntriggers %lld\ntracks %lld\ntrigger_tracks %lld\noffset %lld\njitter %lld\n", o.seed,
               o.triggers, truth.trackCount, truth.matchedTracks, o.offset, o.jitter);
  std::fprintf(t, "drift %g\n", o.drift);
  std::fprintf(t, "dead_channels");
  for (int d : truth.dead) std::fprintf(t, " %d", d);
  std::fprintf(t, "\n");
  bool truthOk = !std::ferror(t);
  truthOk = std::fclose(t) == 0 && truthOk;
  truthOk = truthOk && std::rename(truthPartial.c_str(), truthName.c_str()) == 0;
  if (!truthOk) {
    std::remove(truthPartial.c_str());
    std::fprintf(stderr, "beamjoin-mkrun: output %s: %s\n", truthName.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int status = 0; !Parse(argc, argv, o, status)) return status;
  ROOT::EnableImplicitMT();  // baskets zipped on a pool; the files are the same
  Random r(o);

  std::error_code ec;
  std::filesystem::create_directories(o.dir, ec);
  if (ec) {
    std::fprintf(stderr, "beamjoin-mkrun: cannot create directory %s: %s\n", o.dir.c_str(), ec.message().c_str());
    return 1;
  }
  std::string dutName = o.dir + "/dut.root", tp3Name = o.dir + "/tp3.root", noiseName = o.dir + "/noise.root";
  const std::string truthName = o.dir + "/truth.txt";
  if (!OutputsWritable({dutName, tp3Name, noiseName}, truthName)) return 1;
  rootlite::ROutputFile dutOut(dutName, "beamjoin-mkrun"), tp3Out(tp3Name, "beamjoin-mkrun"),
      noiseOut(noiseName, "beamjoin-mkrun");
  Truth truth;
  if (!WriteDutAndTracks(o, r, dutOut, tp3Out, truth)) return 1;
  if (!WriteNoise(o, r, noiseOut, truth)) return 1;
  if (!WriteTruth(o, truth, truthName)) return 1;
  std::printf("wrote %s (%lld triggers), %s (%lld tracks), %s; clock offset %lld\n", dutName.c_str(), o.triggers,
              tp3Name.c_str(), truth.trackCount, noiseName.c_str(), o.offset);
  return 0;
}
