#include "RunReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gsl/gsl_cdf.h>

#include "ROutputFile.h"
#include "RJsroot.h"
#include "TAxis.h"
#include "TCanvas.h"
#include "TError.h"
#include "TF1.h"
#include "TFile.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TTree.h"
#include "JoinRules.h"

namespace fs = std::filesystem;

namespace {

using beamjoin::kCalibrationTriggers;
using beamjoin::kCalibrationWindow;
using beamjoin::kChannels;
constexpr unsigned long long kMatchWindow = beamjoin::kMatchingWindow;
constexpr int kSlices = 100;
// The basic colours (indices 2, 4 and 6, which JSROOT writes by name into the SVG).
constexpr short kBasicRed = 2, kBasicBlue = 4, kBasicMagenta = 6;

std::string Fmt(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string Html(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JsonNumber(double v) { return std::isfinite(v) ? Fmt("%.10g", v) : "null"; }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Channel l of the noise histograms is X bin l; the strips count from 0 at bin 1.
std::string Channel(int bin) {
  return bin == 0 ? "bin 0 (underflow, no strip)" : "bin " + std::to_string(bin) + " (strip " + std::to_string(bin - 1) + ")";
}

// The channels "30 (strip 29), 89 (strip 88)" of at most max, "... (n in all)" when longer.
std::string Channels(const std::vector<int>& v, size_t max = 20) {
  std::string s;
  for (size_t i = 0; i < v.size() && i < max; ++i)
    s += (i ? ", " : "") + (v[i] == 0 ? std::string("0 (underflow)")
                                      : std::to_string(v[i]) + " (strip " + std::to_string(v[i] - 1) + ")");
  if (v.size() > max) s += ", ... (" + std::to_string(v.size()) + " in all)";
  return s.empty() ? "none" : s;
}


// The telescope's track times, read into memory, as the track search reads them.
struct TrackTimes {
  const std::vector<unsigned long long>& times;
  long long loaded = 0;
  long long Count() const { return static_cast<long long>(std::min<size_t>(times.size(), 0x7fffffff)); }
  bool Load(long long m) {
    loaded = m;
    return true;
  }
  unsigned long long Time() const { return times[loaded]; }
};

// The cursor-driven track search of beamjoin over the track times in memory.
template <class Step>
void TrackSearch(const std::vector<unsigned long long>& tracks, unsigned long long t, unsigned long long w,
                 long long& cur, Step step) {
  TrackTimes times{tracks};
  Long64_t pos = cur;
  beamjoin::TrackSearch(times, t, w, pos, false, step);
  cur = pos;
}

template <class T>
bool ReadBranch(TFile& f, const char* treePath, const char* branch, std::vector<T>& out, const char* what) {
  TTree* t = nullptr;
  f.GetObject(treePath, t);
  if (!t) {
    ::Error("beamjoin-summary", "%s %s has no tree %s", what, f.GetName(), treePath);
    return false;
  }
  T value{};
  t->SetBranchStatus("*", false);
  t->SetBranchStatus(branch, true);
  if (t->SetBranchAddress(branch, &value) < 0) {
    ::Error("beamjoin-summary", "%s %s: tree %s has no usable branch %s", what, f.GetName(), treePath, branch);
    return false;
  }
  const Long64_t n = t->GetEntries();
  out.reserve(static_cast<size_t>(std::max<Long64_t>(n, 0)));
  for (Long64_t i = 0; i < n; ++i) {
    if (t->GetEntry(i) <= 0) {
      ::Error("beamjoin-summary", "%s %s: entry %lld of %s could not be read", what, f.GetName(),
              static_cast<long long>(i), treePath);
      return false;
    }
    out.push_back(value);
  }
  t->ResetBranchAddresses();
  return true;
}

}  // namespace

RunReport::RunReport() = default;
RunReport::~RunReport() = default;

template <class H, class... A>
H* RunReport::Book(A&&... args) {
  auto h = std::make_unique<H>(std::forward<A>(args)...);
  h->SetDirectory(nullptr);
  // axis text readable where the page shows a figure at its width (ROOT's 0.035 is small there)
  for (TAxis* a : {h->GetXaxis(), h->GetYaxis()}) {
    a->SetLabelSize(0.045f);
    a->SetTitleSize(0.05f);
  }
  h->GetXaxis()->SetTitleOffset(1.1f);
  H* raw = h.get();
  fHists.push_back(std::move(h));
  return raw;
}

RunReport::Figure& RunReport::AddFigure(const std::string& id, const std::string& title, int w, int h) {
  Figure f;
  f.id = id;
  f.title = title;
  f.canvas = std::make_unique<TCanvas>(("c_" + id).c_str(), title.c_str(), w, h);
  f.canvas->SetBottomMargin(0.14f);  // room for the larger axis text
  f.canvas->SetLeftMargin(0.11f);
  fFigures.push_back(std::move(f));
  return fFigures.back();
}

void RunReport::Warn(const std::string& text) {
  fWarnings.push_back(text);
  std::fprintf(stderr, "beamjoin-summary: warning: %s\n", text.c_str());
}

void RunReport::Damage(const std::string& text) {
  fDamaged = true;
  Warn(text);
}

bool RunReport::ReadOutput(const std::string& path) {
  fOutputName = path;
  fInputs.push_back(path);
  fOutput = std::make_unique<TFile>(path.c_str());
  if (!fOutput->IsOpen()) return false;  // TFile reported it
  if (!ReadBranch(*fOutput, "Clusters", "n_tp3_tracks", fTracksPerTrigger, "output")) return false;
  if (!ReadBranch(*fOutput, "Clusters", "dtime", fDtime, "output")) return false;
  return true;
}

bool RunReport::ReadInputs(const std::string& dut, const std::string& tp3) {
  fInputs.push_back(dut);
  fInputs.push_back(tp3);
  TFile d(dut.c_str());
  if (!d.IsOpen()) return false;
  if (!ReadBranch(d, "Sarn/Clusters", "timestamps", fTimestamps, "DUT file")) return false;
  TFile t(tp3.c_str());
  if (!t.IsOpen()) return false;
  if (!ReadBranch(t, "Vellum/Tracks", "TkTime", fTrackTimes, "telescope file")) return false;
  fHaveInputs = true;
  return true;
}

// The channels of the noise histograms: flagged (dead, without a readable histogram,
// unfitted, outliers) or fitted, with the medians and robust spreads of the fitted ones.
struct RunReport::NoiseChannels {
  TH1D* m = nullptr;  // the fitted means and widths, channel l in bin l + 1
  TH1D* w = nullptr;
  std::vector<int> dead, unfitted, outliers, unreadable, missing;
  std::vector<double> widths, means;
  std::vector<ChannelFit> fits;  // chi2/ndf of the stored fit, infinite for a failed one
  std::vector<char> fitted = std::vector<char>(kChannels, 0);
  double medW = 0, medM = 0, sW = 0, sM = 0;
};

void RunReport::NoiseFigures() {
  TH1F* mean = nullptr;
  TH1F* width = nullptr;
  fOutput->GetObject("hMeanNoise", mean);
  fOutput->GetObject("hWidthNoise", width);
  if (!mean || !width) {
    std::string which;
    for (auto [name, h] : {std::pair{"hMeanNoise", mean}, std::pair{"hWidthNoise", width}})
      if (!h) which += std::string(which.empty() ? "" : " and ") + name + (fOutput->GetKey(name) ? " cannot be read" : " is missing");
    Damage("the output's " + which + ": no noise figures");
    return;
  }
  NoiseChannels c = ClassifyChannels(*mean, *width);
  DrawNoise(c);
  RecordNoiseNumbers(c);
  DrawFitGrids(std::move(c.fits));
}

RunReport::NoiseChannels RunReport::ClassifyChannels(const TH1F& mean, const TH1F& width) {
  NoiseChannels c;
  // channel l is bin l of the result histograms (channel 0 in the underflow bin);
  // the figures put channel l at x = l
  c.m = Book<TH1D>("noise_mean", "Noise mean per channel;channel;fitted mean [ADC]", kChannels, -0.5,
                   kChannels - 0.5);
  c.w = Book<TH1D>("noise_width", "Noise width per channel;channel;fitted width #sigma [ADC]", kChannels, -0.5,
                   kChannels - 0.5);
  fChannels.assign(kChannels, ChannelRow{});
  for (int l = 0; l < kChannels; ++l) {
    ChannelRow& row = fChannels[l];
    row.bin = l;
    row.mean = mean.GetBinContent(l);
    row.meanError = mean.GetBinError(l);
    row.width = width.GetBinContent(l);
    row.widthError = width.GetBinError(l);
    if (mean.GetBinContent(l) == beamjoin::kDeadChannelMark) {
      c.dead.push_back(l);
      row.flag = "dead";
      continue;
    }
    TH1* ch = nullptr;
    const std::string chName = "Ch" + std::to_string(l);
    fOutput->GetObject(chName.c_str(), ch);
    if (!ch) {
      // its fit cannot be checked: left out of the fitted channels, and said so
      (fOutput->GetKey(chName.c_str()) ? c.unreadable : c.missing).push_back(l);
      row.flag = fOutput->GetKey(chName.c_str()) ? "unreadable" : "missing";
      c.fits.push_back({l, INFINITY});
      continue;
    }
    TF1* f = dynamic_cast<TF1*>(ch->GetListOfFunctions()->FindObject("gau"));
    double s = width.GetBinContent(l);
    if (f && f->GetNDF() > 0) row.chi2ndf = f->GetChisquare() / f->GetNDF();
    if (!f || !(s > 0) || !std::isfinite(mean.GetBinContent(l)) || f->GetNDF() <= 0) {
      c.unfitted.push_back(l);
      row.flag = "unfitted";
      c.fits.push_back({l, INFINITY});
      continue;
    }
    c.fitted[l] = 1;
    c.m->SetBinContent(l + 1, mean.GetBinContent(l));
    c.m->SetBinError(l + 1, mean.GetBinError(l));
    c.w->SetBinContent(l + 1, s);
    c.w->SetBinError(l + 1, width.GetBinError(l));
    c.widths.push_back(s);
    c.means.push_back(mean.GetBinContent(l));
    c.fits.push_back({l, f->GetChisquare() / f->GetNDF()});
  }
  if (!c.unreadable.empty())
    Damage(std::to_string(c.unreadable.size()) + " channel histograms of the output cannot be read (Ch<bin>): " +
           Channels(c.unreadable) + "; their fits are left out");
  if (!c.missing.empty())
    Damage(std::to_string(c.missing.size()) + " channel histograms are missing from the output (Ch<bin>): " +
           Channels(c.missing) + "; their fits are left out");
  // outliers: more than 5 robust standard deviations (1.4826 MAD) from the median
  c.medW = Median(c.widths);
  c.medM = Median(c.means);
  std::vector<double> dw, dm;
  for (double v : c.widths) dw.push_back(std::fabs(v - c.medW));
  for (double v : c.means) dm.push_back(std::fabs(v - c.medM));
  c.sW = 1.4826 * Median(dw);
  c.sM = 1.4826 * Median(dm);
  for (int l = 0; l < kChannels; ++l) {
    if (!c.fitted[l]) continue;
    double dwl = std::fabs(c.w->GetBinContent(l + 1) - c.medW), dml = std::fabs(c.m->GetBinContent(l + 1) - c.medM);
    if ((c.sW > 0 && dwl > 5 * c.sW) || (c.sM > 0 && dml > 5 * c.sM)) {
      c.outliers.push_back(l);
      fChannels[l].flag = "outlier";
    }
  }
  return c;
}

void RunReport::DrawNoise(const NoiseChannels& c) {
  // marks: dead channels at the foot of the scale, failed fits likewise, outliers circled
  auto range = [](TH1D* h, double med, double s) {
    double lo = INFINITY, hi = -INFINITY;
    for (int b = 1; b <= h->GetNbinsX(); ++b)
      if (h->GetBinContent(b) != 0 || h->GetBinError(b) != 0) {
        lo = std::min(lo, h->GetBinContent(b) - h->GetBinError(b));
        hi = std::max(hi, h->GetBinContent(b) + h->GetBinError(b));
      }
    if (!(hi > lo)) lo = med - 1, hi = med + 1;
    double pad = 0.12 * (hi - lo) + 1e-3 * (std::fabs(med) + s + 1);
    h->SetMinimum(lo - pad);
    h->SetMaximum(hi + 0.5 * pad);
    return lo - 0.6 * pad;  // where marks of channels without a value go
  };
  const double footM = range(c.m, c.medM, c.sM), footW = range(c.w, c.medW, c.sW);
  auto marks = [&](const char* name, const std::vector<int>& chans, TH1D* src, double foot, short color, short style) {
    auto* h = Book<TH1D>(name, name, kChannels, -0.5, kChannels - 0.5);
    for (int l : chans) h->SetBinContent(l + 1, src && c.fitted[l] ? src->GetBinContent(l + 1) : foot);
    h->SetMarkerColor(color);
    h->SetMarkerStyle(style);
    h->SetMarkerSize(1.3);
    h->SetLineColor(color);
    h->SetStats(false);
    return h;
  };
  for (TH1D* h : {c.m, c.w}) {
    h->SetStats(false);
    h->SetMarkerStyle(kFullCircle);
    h->SetMarkerSize(0.35);
    h->SetMarkerColor(kBasicBlue);
    h->SetLineColor(kBasicBlue);
  }
  Figure& f = AddFigure("noise", "Noise against channel", 1000, 700);
  f.canvas->Divide(1, 2, 0.005, 0.005);
  int pad = 0;
  for (auto [h, foot] : {std::pair{c.m, footM}, std::pair{c.w, footW}}) {
    f.canvas->cd(++pad);
    gPad->SetGridy();
    h->Draw("E");
    marks(Form("%s_dead", h->GetName()), c.dead, nullptr, foot, kBasicRed, kFullTriangleUp)->Draw("P same");
    marks(Form("%s_unfitted", h->GetName()), c.unfitted, nullptr, foot, kOrange + 7, kFullSquare)->Draw("P same");
    marks(Form("%s_outliers", h->GetName()), c.outliers, h, foot, kBasicMagenta, kOpenCircle)->Draw("P same");
  }
  f.caption = std::to_string(kChannels) + " channels: " + std::to_string(c.widths.size()) +
              " fitted, median width " + Fmt("%.2f", c.medW) + " (robust spread " + Fmt("%.2f", c.sW) +
              "), median mean " + Fmt("%.2f", c.medM) + " (channel l is X bin l of the noise histogram, as beamjoin " +
              "reads it, so channel 0 is its underflow bin and bin l holds strip l-1; channels are listed as bin " +
              "(strip)). Red triangles: dead channels (fewer than " + std::to_string(beamjoin::kMinNoiseEntries) +
              " entries, not fitted): " + Channels(c.dead) + ". Orange squares: fits that failed: " +
              Channels(c.unfitted) + ". Magenta circles: outliers, more than 5 robust standard deviations from the " +
              "median: " + Channels(c.outliers) + ". The table of every channel: channels.csv, channels.json.";
}

void RunReport::RecordNoiseNumbers(const NoiseChannels& c) {
  fNumbers.emplace_back("channels_fitted", std::to_string(c.widths.size()));
  auto jsonList = [](const std::vector<int>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s + "]";
  };
  auto strips = [](std::vector<int> v) {
    v.erase(std::remove(v.begin(), v.end(), 0), v.end());
    for (int& x : v) --x;
    return v;
  };
  fNumbers.emplace_back("dead_channels", jsonList(c.dead));
  fNumbers.emplace_back("dead_strips", jsonList(strips(c.dead)));
  fNumbers.emplace_back("unfitted_channels", jsonList(c.unfitted));
  fNumbers.emplace_back("outlier_channels", jsonList(c.outliers));
  fNumbers.emplace_back("median_noise_width", JsonNumber(c.medW));
}

// One channel's histogram with its stored fit, in the current pad of a grid.
void RunReport::DrawChannelFit(const ChannelFit& fit) {
  TH1* ch = nullptr;
  fOutput->GetObject(("Ch" + std::to_string(fit.channel)).c_str(), ch);
  if (!ch) return;
  std::string title = "Channel " + Channel(fit.channel) +
                      (std::isfinite(fit.chi2ndf) ? ", chi2/ndf = " + Fmt("%.2f", fit.chi2ndf) : ", fit failed");
  ch->SetTitle((title + ";CM-subtracted value [ADC];entries").c_str());
  ch->SetStats(false);
  ch->SetLineColor(kBasicBlue);
  for (TAxis* a : {ch->GetXaxis(), ch->GetYaxis()}) {  // the grid's pads are small: larger text
    a->SetLabelSize(0.06f);
    a->SetTitleSize(0.055f);
  }
  ch->GetXaxis()->SetTitleOffset(1.1f);
  if (TF1* g = dynamic_cast<TF1*>(ch->GetListOfFunctions()->FindObject("gau"))) g->SetLineColor(kBasicRed);
  ch->Draw();  // the histogram with its stored fit
}

// The projections with their fits, worst first (failed fits, then by chi2/ndf).
void RunReport::DrawFitGrids(std::vector<ChannelFit> fits) {
  std::stable_sort(fits.begin(), fits.end(), [](const ChannelFit& a, const ChannelFit& b) { return a.chi2ndf > b.chi2ndf; });
  const size_t worst = std::min<size_t>(12, fits.size());
  if (worst > 0) {
    Figure& fw = AddFigure("fits-worst", "The worst noise fits", 1200, 800);
    fw.canvas->Divide(4, 3);
    std::string list;
    for (size_t i = 0; i < worst; ++i) {
      fw.canvas->cd(static_cast<int>(i) + 1);
      DrawChannelFit(fits[i]);
      list += (i ? ", " : "") + std::string("Ch") + std::to_string(fits[i].channel) +
              (std::isfinite(fits[i].chi2ndf) ? " (" + Fmt("%.2f", fits[i].chi2ndf) + ")" : " (failed)");
    }
    double sum = 0;
    int n = 0;
    for (const ChannelFit& x : fits)
      if (std::isfinite(x.chi2ndf)) sum += x.chi2ndf, ++n;
    fw.caption = "The " + std::to_string(worst) + " fits with the largest chi-square per degree of freedom " +
                 "(failed fits first): " + list + ". Mean chi2/ndf of all " + std::to_string(n) + " fits: " +
                 Fmt("%.2f", n ? sum / n : 0) + ". Red: the stored Gaussian fit over its range (mean ± 3 RMS).";
    fNumbers.emplace_back("mean_chi2ndf", JsonNumber(n ? sum / n : NAN));
  }
  const size_t perPage = 64;
  for (size_t first = worst, page = 1; first < fits.size(); first += perPage, ++page) {
    size_t last = std::min(fits.size(), first + perPage);
    Figure& fp = AddFigure("fits-" + std::to_string(page), "Noise fits, page " + std::to_string(page), 1600, 1200);
    fp.canvas->Divide(8, 8, 0.002, 0.002);
    for (size_t i = first; i < last; ++i) {
      fp.canvas->cd(static_cast<int>(i - first) + 1);
      DrawChannelFit(fits[i]);
    }
    fp.caption = "Fits " + std::to_string(first + 1) + " to " + std::to_string(last) + " of " +
                 std::to_string(fits.size()) + ", by decreasing chi2/ndf (" +
                 Fmt("%.2f", fits[first].chi2ndf) + " down to " + Fmt("%.2f", fits[last - 1].chi2ndf) + ").";
  }
}

void RunReport::MatchFigures() {
  const long long n = static_cast<long long>(fTracksPerTrigger.size());
  int maxTracks = 0;
  long long with = 0, tracks = 0;
  for (int t : fTracksPerTrigger) {
    maxTracks = std::max(maxTracks, t);
    tracks += t;
    with += t > 0;
  }
  auto* ht = Book<TH1D>("tracks", "Matched tracks per trigger;matched tracks;triggers", maxTracks + 1, -0.5,
                        maxTracks + 0.5);
  for (int t : fTracksPerTrigger) ht->Fill(t);
  ht->SetFillColor(38);
  ht->SetLineColor(kBasicBlue);
  Figure& f1 = AddFigure("tracks", "Matched tracks per trigger", 800, 500);
  f1.canvas->SetLogy();
  ht->Draw("hist");
  const double frac = n ? static_cast<double>(with) / n : 0;
  f1.caption = std::to_string(n) + " triggers, " + std::to_string(with) + " (" + Fmt("%.1f", 100 * frac) +
               "%) with at least one matched track; " + std::to_string(tracks) + " tracks attached, " +
               Fmt("%.3f", n ? static_cast<double>(tracks) / n : 0) + " per trigger.";
  fNumbers.emplace_back("triggers", std::to_string(n));
  fNumbers.emplace_back("triggers_with_tracks", std::to_string(with));
  fNumbers.emplace_back("tracks_attached", std::to_string(tracks));

  auto* hd = Book<TH1D>("dtime", "dtime of triggers with a match;|trigger time - coarse track time| [counts];triggers",
                        6, -0.5, 5.5);
  for (long long k = 0; k < n; ++k)
    if (fTracksPerTrigger[k] > 0) hd->Fill(fDtime[k]);
  hd->SetFillColor(30);
  hd->SetLineColor(kBlack);
  Figure& f2 = AddFigure("dtime", "dtime", 800, 500);
  hd->Draw("hist");
  std::string counts;
  for (int b = 1; b <= 5; ++b)
    counts += (b > 1 ? ", " : "") + std::to_string(b - 1) + ": " + Fmt("%.0f", hd->GetBinContent(b));
  f2.caption = "dtime, the time difference of the last matched track, for the " + std::to_string(with) +
               " triggers with a match (" + counts + "). The window admits differences 0 to 4.";

  // the drift check: the fraction of triggers with a track along the run
  Figure& f3 = AddFigure("drift", "Match fraction along the run", 1000, 500);
  auto* hf = Book<TH1D>("match_fraction",
                        "Fraction of triggers with a matched track;trigger number;fraction with #geq 1 track", kSlices,
                        0, static_cast<double>(std::max<long long>(n, 1)));
  std::vector<long long> all(kSlices, 0), hit(kSlices, 0);
  for (long long k = 0; k < n; ++k) {
    int s = static_cast<int>(k * kSlices / n);
    ++all[s];
    hit[s] += fTracksPerTrigger[k] > 0;
  }
  for (int s = 0; s < kSlices; ++s) {
    if (!all[s]) continue;
    double p = static_cast<double>(hit[s]) / all[s];
    hf->SetBinContent(s + 1, p);
    hf->SetBinError(s + 1, std::sqrt(std::max(p * (1 - p), 0.25 / all[s]) / all[s]));
  }
  auto tenth = [&](long long from, long long to) {
    long long a = 0, h = 0;
    for (long long k = from; k < to; ++k) ++a, h += fTracksPerTrigger[k] > 0;
    return a ? static_cast<double>(h) / a : 0.0;
  };
  const double first = tenth(0, n / 10), last = tenth(n - n / 10, n);
  hf->SetStats(false);
  hf->SetMarkerStyle(kFullCircle);
  hf->SetMarkerSize(0.6);
  hf->SetMinimum(0);
  hf->SetMaximum(std::min(1.05, std::max(1.3 * hf->GetMaximum(), 0.1)));
  hf->Draw("E");
  auto* threshold = Book<TH1D>("half_first_tenth", "half of the first tenth", 1, 0,
                               static_cast<double>(std::max<long long>(n, 1)));
  threshold->SetBinContent(1, 0.5 * first);
  threshold->SetLineColor(kBasicRed);
  threshold->SetLineStyle(2);
  threshold->SetStats(false);
  threshold->Draw("hist same");
  f3.caption = "Fraction of triggers with at least one matched track in " + std::to_string(kSlices) +
               " slices of the run (binomial errors). First tenth of the run " + Fmt("%.3f", first) +
               ", last tenth " + Fmt("%.3f", last) + "; the dashed red line is half the first tenth's fraction, " +
               "below which the last tenth is flagged.";
  fNumbers.emplace_back("match_fraction_first_tenth", JsonNumber(first));
  fNumbers.emplace_back("match_fraction_last_tenth", JsonNumber(last));
  if (n >= 10 && last < 0.5 * first)
    Warn("the match fraction falls from " + Fmt("%.3f", first) + " in the first tenth of the run to " +
         Fmt("%.3f", last) + " in the last tenth (below half): the clocks drift apart or matching dies");
}

void RunReport::InputFigures() {
  const double offset = CalibrationFigure();
  ResidualFigure(offset);
}

// The calibration histogram, recomputed from the inputs as beamjoin fills it; the offset found.
double RunReport::CalibrationFigure() {
  const long long ntrig = static_cast<long long>(std::min<size_t>(fTimestamps.size(), 0x7fffffff));
  auto* h1 = Book<TH1F>("h1", "Time-offset calibration;|trigger time - coarse track time| [counts];track-trigger pairs",
                        beamjoin::kCalibrationBins, beamjoin::kCalibrationLow, beamjoin::kCalibrationHigh);
  long long cur = 0;
  const long long bound = std::min<long long>(ntrig, kCalibrationTriggers);
  for (long long j = 0; j < bound; ++j)
    TrackSearch(fTrackTimes, fTimestamps[j], kCalibrationWindow, cur,
                [&](long long, unsigned long long, unsigned long long d) { h1->Fill(static_cast<double>(d)); });
  const int b = h1->GetMaximumBin();
  const double offset = b > 0 && b < h1->GetNbinsX() ? h1->GetBinCenter(b) : 0.0;
  const PeakTest peak = CalibrationPeak(*h1, b);
  auto* hp = Book<TH1F>("h1_peak", "offset found", beamjoin::kCalibrationBins, beamjoin::kCalibrationLow,
                        beamjoin::kCalibrationHigh);
  hp->SetBinContent(b, h1->GetBinContent(b));
  hp->SetFillColor(kBasicRed);
  hp->SetLineColor(kBasicRed);
  hp->SetStats(false);
  h1->GetXaxis()->SetRangeUser(0, beamjoin::kCalibrationHigh);
  h1->SetLineColor(kBasicBlue);
  h1->SetStats(false);
  Figure& fc = AddFigure("calibration", "Time-offset calibration", 1000, 500);
  fc.canvas->SetLogy();
  h1->Draw("hist");
  hp->Draw("hist same");
  fc.caption = std::string("The calibration histogram recomputed from the inputs as beamjoin fills it: the ") +
               "differences of every trigger-track pair visited with a window of " +
               std::to_string(kCalibrationWindow) + " over the first " + std::to_string(bound) +
               " triggers. Peak in bin " + std::to_string(b) + " (red) with " + Fmt("%.0f", h1->GetBinContent(b)) +
               " of " + Fmt("%.0f", h1->GetEntries()) + " pairs: time offset " + Fmt("%g", offset) +
               ". The flat background of chance pairs averages " + Fmt("%.1f", peak.background) +
               " per bin; the chance that any bin of it reaches the peak's height (Poisson, over all the bins) " +
               "is that of " + Fmt("%.1f", peak.significance) + " standard deviations (a peak needs 5).";
  fNumbers.emplace_back("offset", JsonNumber(offset));
  fNumbers.emplace_back("calibration_peak", JsonNumber(h1->GetBinContent(b)));
  fNumbers.emplace_back("calibration_background", JsonNumber(peak.background));
  fNumbers.emplace_back("calibration_significance", JsonNumber(peak.significance));
  if (h1->GetBinContent(b) <= 0)
    Warn("no trigger-track pair of the calibration lies within " + std::to_string(kCalibrationWindow) +
         " counts: the time offset is " + Fmt("%g", offset) + " and matching cannot work");
  else if (!(peak.significance >= kPeakSignificance))
    Warn("the calibration peak (bin " + std::to_string(b) + ", " + Fmt("%.0f", h1->GetBinContent(b)) +
         " pairs) is only " + Fmt("%.1f", peak.significance) + " standard deviations above the flat " +
         "background of chance pairs (" + Fmt("%.1f", peak.background) + " per bin, counting every bin the " +
         "peak could have been in): the time offset " +
         Fmt("%g", offset) + " is not a real coincidence peak, the true offset may lie outside ±" +
         std::to_string(kCalibrationWindow) + " counts");
  return offset;
}

RunReport::PeakTest RunReport::CalibrationPeak(const TH1& h1, int peakBin) {
  // the bins of differences 0..window (the differences are absolute), without the peak's neighbours
  const int first = h1.GetXaxis()->FindFixBin(0.0), last = h1.GetNbinsX();
  double sum = 0;
  int bins = 0;
  for (int i = first; i <= last; ++i) {
    if (std::abs(i - peakBin) <= 2) continue;
    sum += h1.GetBinContent(i);
    ++bins;
  }
  PeakTest t;
  t.background = bins ? sum / bins : 0;
  const double peak = h1.GetBinContent(peakBin);
  if (!(peak > t.background) || bins == 0) return t;
  // the chance of a bin at least as high as the peak, in any of the bins (the look-elsewhere
  // effect), as a one-sided Gaussian z
  const double local = t.background > 0 ? gsl_cdf_poisson_Q(static_cast<unsigned>(std::ceil(peak)) - 1, t.background) : 0;
  const double global = -std::expm1(static_cast<double>(bins + 5) * std::log1p(-std::min(local, 1.0)));
  t.significance = global > 0 ? gsl_cdf_ugaussian_Qinv(global) : 40;
  return t;
}

// The signed residuals of the matched tracks along the run, and a straight line through
// the slices before matching dies.
namespace {

// The matched tracks of one slice of the triggers: the sums of a straight-line fit of their
// residual r against the trigger number k, and the slice's triggers with and without a match.
struct ResidualSlice {
  double n = 0, sk = 0, sr = 0, skk = 0, skr = 0, srr = 0;
  long long triggers = 0, matched = 0;
};

struct SlicedMatches {
  std::vector<ResidualSlice> slices = std::vector<ResidualSlice>(kSlices);
  long long matchedTracks = 0, matchedTriggers = 0;
};

// The matching pass of beamjoin over the first ntrig triggers, its tracks summed per slice.
SlicedMatches MatchInSlices(const std::vector<unsigned long long>& timestamps,
                            const std::vector<unsigned long long>& trackTimes, long long ntrig, double offset) {
  SlicedMatches out;
  long long cur = 0;
  for (long long k = 0; k < ntrig; ++k) {
    const unsigned long long t = beamjoin::TriggerTime(timestamps[k], offset);
    ResidualSlice& sl = out.slices[static_cast<size_t>(k * kSlices / ntrig)];
    int found = 0;
    TrackSearch(trackTimes, t, kMatchWindow, cur, [&](long long, unsigned long long c, unsigned long long d) {
      if (beamjoin::Matched(d, kMatchWindow)) {
        const double r = static_cast<double>(static_cast<long long>(t - c));
        const double x = static_cast<double>(k);
        ++found;
        sl.n += 1, sl.sk += x, sl.sr += r, sl.skk += x * x, sl.skr += x * r, sl.srr += r * r;
      }
    });
    ++sl.triggers;
    sl.matched += found > 0;
    out.matchedTracks += found;
    out.matchedTriggers += found > 0;
  }
  return out;
}

// Matching dies in the first slice whose match fraction falls below half of the first
// slice's, or whose mean residual lies within a count of the window's edge: the slices
// before it (all of them when it never dies).
int AliveSlices(const std::vector<ResidualSlice>& slices) {
  const double window = static_cast<double>(kMatchWindow);
  double firstFraction = -1;
  for (int s = 0; s < kSlices; ++s) {
    const ResidualSlice& sl = slices[s];
    if (!sl.triggers) continue;
    const double fraction = static_cast<double>(sl.matched) / sl.triggers;
    if (firstFraction < 0) firstFraction = fraction;
    const bool edge = sl.n > 0 && std::fabs(sl.sr / sl.n) > window - 1;
    if (fraction < 0.5 * firstFraction || edge) return s;
  }
  return kSlices;
}

// The straight line fitted to the residuals summed in `fit` (NaN with fewer than 10 tracks),
// and its value at the last of ntrig triggers.
struct DriftLine {
  double slope = NAN, slopeErr = NAN, intercept = NAN, atEnd = NAN;
};
DriftLine FitDrift(const ResidualSlice& fit, long long ntrig) {
  DriftLine d;
  const double sxx = fit.skk - fit.sk * fit.sk / std::max(fit.n, 1.0);
  if (fit.n >= 10 && sxx > 0) {
    d.slope = (fit.skr - fit.sk * fit.sr / fit.n) / sxx;
    d.intercept = (fit.sr - d.slope * fit.sk) / fit.n;
    const double rss = std::max(fit.srr - 2 * d.intercept * fit.sr - 2 * d.slope * fit.skr +
                                    d.intercept * d.intercept * fit.n + 2 * d.intercept * d.slope * fit.sk +
                                    d.slope * d.slope * fit.skk,
                                0.0);
    d.slopeErr = std::sqrt(rss / (fit.n - 2) / sxx);
    d.atEnd = d.intercept + d.slope * static_cast<double>(ntrig - 1);
  }
  return d;
}

}  // namespace

void RunReport::ResidualFigure(double offset) {
  const long long ntrig = static_cast<long long>(std::min<size_t>(fTimestamps.size(), 0x7fffffff));
  const SlicedMatches sliced = MatchInSlices(fTimestamps, fTrackTimes, ntrig, offset);
  const std::vector<ResidualSlice>& slices = sliced.slices;
  const long long matchedTracks = sliced.matchedTracks;
  long long outTracks = 0;
  for (int t : fTracksPerTrigger) outTracks += t;
  if (ntrig != static_cast<long long>(fTracksPerTrigger.size()) || matchedTracks != outTracks)
    Warn("the inputs do not reproduce the output: " + std::to_string(ntrig) + " triggers and " +
         std::to_string(matchedTracks) + " matched tracks recomputed, the output has " +
         std::to_string(fTracksPerTrigger.size()) + " and " + std::to_string(outTracks));
  MatchFractionCheck(ntrig, sliced.matchedTriggers);

  const double window = static_cast<double>(kMatchWindow);
  const int alive = AliveSlices(slices);
  ResidualSlice fit;
  for (int s = 0; s < alive; ++s) {
    const ResidualSlice& sl = slices[s];
    fit.n += sl.n, fit.sk += sl.sk, fit.sr += sl.sr, fit.skk += sl.skk, fit.skr += sl.skr, fit.srr += sl.srr;
  }
  const long long fitTriggers = alive == kSlices ? ntrig : static_cast<long long>(alive) * ntrig / kSlices;

  auto* hr = Book<TH1D>("residual",
                        "Residual of matched tracks;trigger number;trigger time - coarse track time [counts]",
                        kSlices, 0, static_cast<double>(std::max<long long>(ntrig, 1)));
  for (int s = 0; s < kSlices; ++s) {
    const ResidualSlice& sl = slices[s];
    if (sl.n < 1) continue;
    const double mean = sl.sr / sl.n;
    const double var = std::max(sl.srr / sl.n - mean * mean, 1.0 / 12);  // integer residuals
    hr->SetBinContent(s + 1, mean);
    hr->SetBinError(s + 1, std::sqrt(var / sl.n));
  }
  Figure& fr = AddFigure("residual", "Residual drift", 1000, 500);
  hr->SetStats(false);
  hr->SetMarkerStyle(kFullCircle);
  hr->SetMarkerSize(0.6);
  hr->SetMinimum(-6);
  hr->SetMaximum(6);
  const auto [slope, slopeErr, intercept, atEnd] = FitDrift(fit, ntrig);
  hr->Draw("E");
  if (std::isfinite(slope)) {  // the fitted line, through the slice centres it was fitted on
    auto* line = Book<TH1D>("drift_line", "fitted drift", kSlices, 0, static_cast<double>(std::max<long long>(ntrig, 1)));
    for (int s = 1; s <= std::max(alive, 1); ++s) line->SetBinContent(s, intercept + slope * line->GetBinCenter(s));
    line->SetLineColor(kBasicRed);
    line->SetLineWidth(2);
    line->SetStats(false);
    line->Draw("L same");
  }
  for (int sign : {-1, 1}) {
    auto* edge = Book<TH1D>(sign < 0 ? "window_low" : "window_high", "window", 1, 0,
                            static_cast<double>(std::max<long long>(ntrig, 1)));
    edge->SetBinContent(1, sign * window);
    edge->SetLineColor(kGray + 2);
    edge->SetLineStyle(2);
    edge->SetStats(false);
    edge->Draw("hist same");
  }
  const double drift = slope * 1e6, driftErr = slopeErr * 1e6;
  const bool cut = alive < kSlices;
  const std::string fitted = cut ? "the " + std::to_string(fitTriggers) + " triggers before matching dies (slices 1 to " +
                                       std::to_string(alive) + ")"
                                 : "all of them";
  fr.caption = std::isfinite(slope)
                   ? "Mean signed residual (trigger time minus coarse track time) of the " +
                         std::to_string(matchedTracks) + " matched tracks in " + std::to_string(kSlices) +
                         " slices; red: the straight line fitted to " + fitted + ", drift " + Fmt("%.1f", drift) +
                         " ± " + Fmt("%.1f", driftErr) + " counts per 10^6 triggers" +
                         (cut ? " (a lower bound on its size: residuals beyond the window are never matched)" : "") +
                         ", residual " + Fmt("%.2f", intercept) + " at the start and " + Fmt("%.2f", atEnd) +
                         " at the last trigger. Dashed: the ±" + std::to_string(kMatchWindow) + " window."
                   : "Too few matched tracks (" + std::to_string(matchedTracks) + ") for a drift fit.";
  fNumbers.emplace_back("drift_per_million_triggers", JsonNumber(drift));
  fNumbers.emplace_back("drift_error", JsonNumber(driftErr));
  fNumbers.emplace_back("drift_fit_triggers", std::to_string(fitTriggers));
  fNumbers.emplace_back("drift_is_lower_bound", cut ? "true" : "false");
  fNumbers.emplace_back("residual_at_start", JsonNumber(intercept));
  fNumbers.emplace_back("residual_at_end", JsonNumber(atEnd));
  if (cut && std::isfinite(slope))
    Warn("matching dies near trigger " + std::to_string(fitTriggers) + " of " + std::to_string(ntrig) +
         ": the residual reaches the ±" + std::to_string(kMatchWindow) + " window; the drift fitted before it, " +
         Fmt("%.1f", drift) + " ± " + Fmt("%.1f", driftErr) +
         " counts per 10^6 triggers, is a lower bound on its size");
  else if (cut)
    Warn("matching dies near trigger " + std::to_string(fitTriggers) + " of " + std::to_string(ntrig) +
         ", before enough tracks were matched to fit the drift");
  else if (std::isfinite(atEnd) && std::fabs(atEnd) >= window)
    Warn("the clock drift of " + Fmt("%.1f", drift) + " counts per 10^6 triggers carries the residual to " +
         Fmt("%.2f", atEnd) + " by the end of the run, out of the ±" + std::to_string(kMatchWindow) + " window");
}

// The overall match fraction against what chance and the track rate allow.
void RunReport::MatchFractionCheck(long long triggers, long long matchedTriggers) {
  if (triggers <= 0 || fTrackTimes.size() < 2) return;
  const double fraction = static_cast<double>(matchedTriggers) / triggers;
  const auto [lo, hi] = std::minmax_element(fTrackTimes.begin(), fTrackTimes.end());
  const double span = static_cast<double>(beamjoin::CoarseTrackTime(*hi) - beamjoin::CoarseTrackTime(*lo)) + 1;
  const double density = static_cast<double>(fTrackTimes.size()) / span;   // tracks per count
  const double chance = 1 - std::exp(-density * (2.0 * kMatchWindow - 1));  // a track within the window by chance
  const double perTrigger = static_cast<double>(fTrackTimes.size()) / triggers;
  const double allowed = std::min(1.0, perTrigger);
  fNumbers.emplace_back("match_fraction", JsonNumber(fraction));
  fNumbers.emplace_back("match_fraction_by_chance", JsonNumber(chance));
  fNumbers.emplace_back("tracks_per_trigger", JsonNumber(perTrigger));
  if (fraction < 3 * chance || fraction < 0.25 * allowed)
    Warn("only " + Fmt("%.4f", fraction) + " of the triggers have a matched track, where the track rate (" +
         Fmt("%.3f", perTrigger) + " tracks per trigger) allows up to " + Fmt("%.3f", allowed) + " and chance alone gives " +
         Fmt("%.4f", chance) + " (warned below a quarter of the first or three times the second): the time offset " +
         "is wrong or the two clocks do not belong together");
}

void RunReport::WriteChannelTable(const std::string& dir) {
  std::ofstream csv(dir + "/channels.csv"), json(dir + "/channels.json");
  csv << "bin,strip,mean,mean_error,width,width_error,chi2ndf,flag\n";
  json << "{\n  \"output\": " << rootlite::RJsroot::Quote(fOutputName) << ",\n  \"channels\": [";
  auto num = [](double v) { return std::isfinite(v) ? Fmt("%.10g", v) : std::string(); };
  for (size_t i = 0; i < fChannels.size(); ++i) {
    const ChannelRow& c = fChannels[i];
    const std::string strip = c.bin > 0 ? std::to_string(c.bin - 1) : "";
    const bool dead = c.flag == "dead";
    csv << c.bin << ',' << strip << ',' << (dead ? "" : num(c.mean)) << ',' << (dead ? "" : num(c.meanError)) << ','
        << (dead ? "" : num(c.width)) << ',' << (dead ? "" : num(c.widthError)) << ',' << num(c.chi2ndf) << ','
        << c.flag << '\n';
    json << (i ? ",\n    " : "\n    ") << "{\"bin\": " << c.bin << ", \"strip\": " << (strip.empty() ? "null" : strip)
         << ", \"mean\": " << (dead ? "null" : JsonNumber(c.mean)) << ", \"mean_error\": "
         << (dead ? "null" : JsonNumber(c.meanError)) << ", \"width\": " << (dead ? "null" : JsonNumber(c.width))
         << ", \"width_error\": " << (dead ? "null" : JsonNumber(c.widthError)) << ", \"chi2ndf\": "
         << JsonNumber(c.chi2ndf) << ", \"flag\": " << (c.flag.empty() ? "null" : rootlite::RJsroot::Quote(c.flag))
         << "}";
  }
  json << "\n  ]\n}\n";
  if (!csv || !json) Warn("the channel table could not be written into " + dir);
}

std::string RunReport::Json() const {
  std::string s = "{\n  \"output\": " + rootlite::RJsroot::Quote(fOutputName);
  for (const auto& [k, v] : fNumbers) s += ",\n  " + rootlite::RJsroot::Quote(k) + ": " + v;
  s += ",\n  \"warnings\": [";
  for (size_t i = 0; i < fWarnings.size(); ++i) s += (i ? ", " : "") + rootlite::RJsroot::Quote(fWarnings[i]);
  s += "],\n  \"figures\": [";
  for (size_t i = 0; i < fFigures.size(); ++i) s += (i ? ", " : "") + rootlite::RJsroot::Quote(fFigures[i].id + ".svg");
  return s + "]\n}\n";
}

bool RunReport::Write(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    ::Error("beamjoin-summary", "cannot create the report folder %s: %s", dir.c_str(), ec.message().c_str());
    return false;
  }
  TH1::AddDirectory(kFALSE);  // the figures' histograms belong to the report, not to a file
  MatchFigures();
  if (fHaveInputs) InputFigures();
  NoiseFigures();
  TH1::AddDirectory(kTRUE);

  // nothing the report writes may replace what it reads, a ROOT file, or a device or FIFO
  std::vector<std::string> writes = {"index.html", "summary.json", "channels.csv", "channels.json"};
  for (const Figure& f : fFigures) writes.push_back(f.id + ".svg");
  for (const std::string& name : writes) {
    const std::string problem = rootlite::ROutputFile::OutputProblem(dir + "/" + name, fInputs, true);
    if (!problem.empty()) {
      ::Error("beamjoin-summary", "%s/%s %s", dir.c_str(), name.c_str(), problem.c_str());
      return false;
    }
  }

  if (!fChannels.empty()) WriteChannelTable(dir);

  std::vector<std::pair<const TPad*, std::string>> pads;
  for (const Figure& f : fFigures) pads.emplace_back(f.canvas.get(), dir + "/" + f.id + ".svg");
  if (!rootlite::RJsroot::Save(pads, "beamjoin-summary")) return false;

  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>beamjoin run: "
       << Html(fs::path(fOutputName).filename().string()) << "</title>\n<style>\n"
       << "body { font-family: sans-serif; margin: 1.5em; max-width: 1650px; }\n"
       << ".warning { background: #fdd; border: 2px solid #c00; padding: 0.6em 1em; margin: 0.5em 0; }\n"
       << ".ok { background: #dfd; border: 1px solid #080; padding: 0.6em 1em; }\n"
       << "figure { margin: 1.5em 0; border-top: 1px solid #ccc; padding-top: 0.5em; }\n"
       << "figure svg { max-width: 100%; height: auto; }\n"
       << "figcaption { max-width: 1000px; }\n</style>\n</head>\n<body>\n"
       << "<h1>beamjoin run " << Html(fOutputName) << "</h1>\n";
  if (fWarnings.empty())
    page << "<p class=\"ok\" id=\"no-warnings\">No warnings: the match fraction holds up and no drift carries the "
            "residual out of the window"
         << (fHaveInputs ? "" : " (the residual drift needs the inputs, -i and -t)") << ".</p>\n";
  for (const std::string& w : fWarnings) page << "<p class=\"warning\">Warning: " << Html(w) << "</p>\n";
  page << "<ul>\n";
  for (const Figure& f : fFigures) page << "<li><a href=\"#" << f.id << "\">" << Html(f.title) << "</a></li>\n";
  page << "</ul>\n";
  for (const Figure& f : fFigures) {
    std::ifstream in(dir + "/" + f.id + ".svg", std::ios::binary);
    std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (svg.empty()) {
      ::Error("beamjoin-summary", "the figure %s/%s.svg was not written", dir.c_str(), f.id.c_str());
      return false;
    }
    size_t start = svg.find("<svg");  // inline, without an XML declaration
    page << "<figure class=\"plot\" id=\"" << f.id << "\">\n<h2>" << Html(f.title) << "</h2>\n"
         << svg.substr(start == std::string::npos ? 0 : start) << "\n<figcaption>" << Html(f.caption)
         << " <a href=\"" << f.id << ".svg\">" << f.id << ".svg</a></figcaption>\n</figure>\n";
  }
  page << "</body>\n</html>\n";
  const std::pair<std::string, std::string> files[] = {{"index.html", page.str()}, {"summary.json", Json()}};
  for (const auto& [name, text] : files) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << text;
    if (!out.flush()) {
      ::Error("beamjoin-summary", "cannot write %s/%s", dir.c_str(), name.c_str());
      return false;
    }
  }
  return true;
}
