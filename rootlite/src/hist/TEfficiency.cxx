#include "TEfficiency.h"

#include <gsl/gsl_cdf.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "TDirectory.h"
#include "TError.h"
#include "TF1.h"
#include "TGraphAsymmErrors.h"
#include "TH1.h"
#include "TROOT.h"
#include "TVirtualPad.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TEfficiency, TNamed, 2)

static rootlite::ClassRegistrar<TEfficiency> gRegTEfficiency("TEfficiency");

namespace {

// The memberwise streaming of std::vector<std::pair<double, double>> (fBeta_bin_params):
// collection version 9 with kStreamedMemberWise, then pair<double,double>'s version (0)
// and checksum, the size, every first and every second.
constexpr Short_t kStreamedMemberWise = 0x4000;
constexpr Short_t kPairCollectionVersion = 9;
constexpr UInt_t kPairDoubleDoubleCheckSum = 0x00d7bed2;

// A copy of h in no directory.
TH1* CopyHistogram(const TH1& h) {
  const Bool_t add = TH1::AddDirectoryStatus();
  TH1::AddDirectory(kFALSE);
  auto* c = dynamic_cast<TH1*>(h.Clone());
  TH1::AddDirectory(add);
  if (c) c->SetDirectory(nullptr);
  return c;
}

Double_t BetaQuantile(Double_t p, Double_t a, Double_t b) { return gsl_cdf_beta_Pinv(p, a, b); }
Double_t NormalQuantile(Double_t p) { return gsl_cdf_ugaussian_Pinv(p); }

bool SameBins(const TH1& a, const TH1& b) {
  if (a.GetDimension() != b.GetDimension() || a.GetNbinsX() != b.GetNbinsX() || a.GetNbinsY() != b.GetNbinsY() ||
      a.GetNbinsZ() != b.GetNbinsZ())
    return false;
  const TAxis* ax[] = {a.GetXaxis(), a.GetYaxis(), a.GetZaxis()};
  const TAxis* bx[] = {b.GetXaxis(), b.GetYaxis(), b.GetZaxis()};
  for (int k = 0; k < 3; ++k)
    for (Int_t i = 1; i <= ax[k]->GetNbins() + 1; ++i)
      if (std::fabs(ax[k]->GetBinLowEdge(i) - bx[k]->GetBinLowEdge(i)) >
          1e-10 * std::max(1., std::fabs(ax[k]->GetBinLowEdge(i))))
        return false;
  return true;
}

}  // namespace

TEfficiency::TEfficiency() = default;

TEfficiency::TEfficiency(const TH1& passed, const TH1& total) {
  if (!CheckConsistency(passed, total)) {
    Error("TEfficiency(const TH1&,const TH1&)", "histograms are not consistent -> results are useless");
    Warning("TEfficiency(const TH1&,const TH1&)", "using two empty TH1D('h1','h1',10,0,10)");
    const Bool_t add = TH1::AddDirectoryStatus();
    TH1::AddDirectory(kFALSE);
    fTotalHistogram = new TH1D("h1_total", "h1 (total)", 10, 0, 10);
    fPassedHistogram = new TH1D("h1_passed", "h1 (passed)", 10, 0, 10);
    TH1::AddDirectory(add);
    TNamed::SetName("eff");
    TNamed::SetTitle("eff");
    return;
  }
  fTotalHistogram = CopyHistogram(total);
  fPassedHistogram = CopyHistogram(passed);
  TNamed::SetName((std::string(total.GetName()) + "_clone").c_str());
  TNamed::SetTitle(total.GetTitle());
}

TEfficiency::TEfficiency(const char* name, const char* title, Int_t nbins, Double_t xlow, Double_t xup) {
  const Bool_t add = TH1::AddDirectoryStatus();
  TH1::AddDirectory(kFALSE);
  TH1* total = new TH1D("total", "total", nbins, xlow, xup);
  TH1* passed = new TH1D("passed", "passed", nbins, xlow, xup);
  TH1::AddDirectory(add);
  Book(name, title, total, passed);
}

TEfficiency::TEfficiency(const char* name, const char* title, Int_t nbins, const Double_t* xbins) {
  const Bool_t add = TH1::AddDirectoryStatus();
  TH1::AddDirectory(kFALSE);
  TH1* total = new TH1D("total", "total", nbins, xbins);
  TH1* passed = new TH1D("passed", "passed", nbins, xbins);
  TH1::AddDirectory(add);
  Book(name, title, total, passed);
}

// TEfficiency::Build: names, titles, and the current directory.
void TEfficiency::Book(const char* name, const char* title, TH1* total, TH1* passed) {
  fTotalHistogram = total;
  fPassedHistogram = passed;
  fTotalHistogram->SetDirectory(nullptr);
  fPassedHistogram->SetDirectory(nullptr);
  SetName(name);
  SetTitle(title);
  if (TH1::AddDirectoryStatus()) SetDirectory(gDirectory);
}

TEfficiency::TEfficiency(const TEfficiency& other)
    : TNamed(other), TAttLine(other), TAttFill(other), TAttMarker(other), fBeta_alpha(other.fBeta_alpha),
      fBeta_beta(other.fBeta_beta), fBeta_bin_params(other.fBeta_bin_params), fConfLevel(other.fConfLevel),
      fStatisticOption(other.fStatisticOption), fWeight(other.fWeight), fBoundary(other.fBoundary) {
  if (other.fTotalHistogram) fTotalHistogram = CopyHistogram(*other.fTotalHistogram);
  if (other.fPassedHistogram) fPassedHistogram = CopyHistogram(*other.fPassedHistogram);
  if (other.fFunctions) {
    fFunctions = new TList;
    for (TObject* o : *other.fFunctions)
      if (TObject* c = o->Clone()) fFunctions->Add(c);
  }
}

TEfficiency::~TEfficiency() {
  if (fDirectory) fDirectory->Remove(this);
  fDirectory = nullptr;
  if (fFunctions) fFunctions->Delete();
  delete fFunctions;
  delete fTotalHistogram;
  delete fPassedHistogram;
  fFunctions = nullptr;
  fTotalHistogram = fPassedHistogram = nullptr;
}

TObject* TEfficiency::Clone(const char* newname) const {
  auto* e = new TEfficiency(*this);
  if (newname && *newname) e->SetName(newname);
  return e;
}

Bool_t TEfficiency::CheckConsistency(const TH1& passed, const TH1& total, Option_t*) {
  if (!SameBins(passed, total)) {
    ::Error("TEfficiency::CheckConsistency", "histograms are not binned the same way");
    return kFALSE;
  }
  for (Int_t i = 0; i < total.GetNcells(); ++i) {
    const Double_t p = passed.GetBinContent(i), t = total.GetBinContent(i);
    if (p > t) {
      ::Error("TEfficiency::CheckConsistency", "passed events exceed total events in bin %d (%g > %g)", i, p, t);
      return kFALSE;
    }
    if (p != std::floor(p) || t != std::floor(t)) {
      ::Error("TEfficiency::CheckConsistency",
              "bin %d holds %g of %g events: weighted events are not supported", i, p, t);
      return kFALSE;
    }
  }
  return kTRUE;
}

// Filling and bins

void TEfficiency::Fill(Bool_t bPassed, Double_t x, Double_t y, Double_t z) {
  if (!fTotalHistogram) return;
  const Int_t bin = FindFixBin(x, y, z);
  fTotalHistogram->AddBinContent(bin);
  fTotalHistogram->SetEntries(fTotalHistogram->GetEntries() + 1);
  if (bPassed) {
    fPassedHistogram->AddBinContent(bin);
    fPassedHistogram->SetEntries(fPassedHistogram->GetEntries() + 1);
  }
}

void TEfficiency::FillWeighted(Bool_t, Double_t, Double_t, Double_t, Double_t) {
  Error("FillWeighted", "weighted events are not supported: nothing is filled");
}

Int_t TEfficiency::FindFixBin(Double_t x, Double_t y, Double_t z) const {
  return fTotalHistogram ? fTotalHistogram->FindFixBin(x, y, z) : -1;
}

Int_t TEfficiency::GetGlobalBin(Int_t binx, Int_t biny, Int_t binz) const {
  return fTotalHistogram ? fTotalHistogram->GetBin(binx, biny, binz) : -1;
}

Int_t TEfficiency::GetDimension() const { return fTotalHistogram ? fTotalHistogram->GetDimension() : 0; }

// Efficiencies and intervals

Double_t TEfficiency::GetEfficiency(Int_t bin) const {
  if (!fTotalHistogram) return 0;
  const Double_t total = fTotalHistogram->GetBinContent(bin);
  const Double_t passed = fPassedHistogram->GetBinContent(bin);
  if (TestBit(kIsBayesian)) {
    const Double_t a = passed + GetBetaAlpha(bin), b = total - passed + GetBetaBeta(bin);
    return TestBit(kPosteriorMode) ? BetaMode(a, b) : BetaMean(a, b);
  }
  return total ? passed / total : 0;
}

Double_t TEfficiency::GetEfficiencyErrorLow(Int_t bin) const {
  if (!fTotalHistogram) return 0;
  const Double_t total = fTotalHistogram->GetBinContent(bin);
  const Double_t passed = fPassedHistogram->GetBinContent(bin);
  const Double_t eff = GetEfficiency(bin);
  if (TestBit(kIsBayesian))
    return eff - Bayesian(total, passed, fConfLevel, GetBetaAlpha(bin), GetBetaBeta(bin), kFALSE,
                          TestBit(kShortestInterval));
  return eff - fBoundary(total, passed, fConfLevel, kFALSE);
}

Double_t TEfficiency::GetEfficiencyErrorUp(Int_t bin) const {
  if (!fTotalHistogram) return 0;
  const Double_t total = fTotalHistogram->GetBinContent(bin);
  const Double_t passed = fPassedHistogram->GetBinContent(bin);
  const Double_t eff = GetEfficiency(bin);
  if (TestBit(kIsBayesian))
    return Bayesian(total, passed, fConfLevel, GetBetaAlpha(bin), GetBetaBeta(bin), kTRUE,
                    TestBit(kShortestInterval)) -
           eff;
  return fBoundary(total, passed, fConfLevel, kTRUE) - eff;
}

void TEfficiency::SetStatisticOption(EStatOption option) {
  fStatisticOption = option;
  SetBit(kIsBayesian, kFALSE);
  switch (option) {
    case kFCP:
      fBoundary = &ClopperPearson;
      break;
    case kFNormal:
      fBoundary = &Normal;
      break;
    case kFWilson:
      fBoundary = &Wilson;
      break;
    case kFAC:
      fBoundary = &AgrestiCoull;
      break;
    case kBJeffrey:
      fBeta_alpha = fBeta_beta = 0.5;
      SetBit(kIsBayesian, kTRUE);
      break;
    case kBUniform:
      fBeta_alpha = fBeta_beta = 1;
      SetBit(kIsBayesian, kTRUE);
      break;
    case kBBayesian:
      SetBit(kIsBayesian, kTRUE);
      break;
    case kFFC:
    case kMidP:
    default:
      Error("SetStatisticOption", "statistic option %d (Feldman-Cousins, mid-p) is not supported: Clopper-Pearson is used",
            static_cast<int>(option));
      fStatisticOption = kFCP;
      fBoundary = &ClopperPearson;
      break;
  }
}

void TEfficiency::SetConfidenceLevel(Double_t level) {
  if (level > 0 && level < 1)
    fConfLevel = level;
  else
    Warning("SetConfidenceLevel", "invalid confidence level %.2lf", level);
}

void TEfficiency::SetBetaAlpha(Double_t alpha) {
  if (alpha > 0)
    fBeta_alpha = alpha;
  else
    Warning("SetBetaAlpha(Double_t)", "invalid shape parameter %.2lf", alpha);
}

void TEfficiency::SetBetaBeta(Double_t beta) {
  if (beta > 0)
    fBeta_beta = beta;
  else
    Warning("SetBetaBeta(Double_t)", "invalid shape parameter %.2lf", beta);
}

Double_t TEfficiency::GetBetaAlpha(Int_t bin) const {
  if (bin >= 0 && static_cast<size_t>(bin) < fBeta_bin_params.size() && fBeta_bin_params[bin].first > 0)
    return fBeta_bin_params[bin].first;
  return fBeta_alpha;
}

Double_t TEfficiency::GetBetaBeta(Int_t bin) const {
  if (bin >= 0 && static_cast<size_t>(bin) < fBeta_bin_params.size() && fBeta_bin_params[bin].second > 0)
    return fBeta_bin_params[bin].second;
  return fBeta_beta;
}

Double_t TEfficiency::ClopperPearson(Double_t total, Double_t passed, Double_t level, Bool_t bUpper) {
  const Double_t alpha = (1.0 - level) / 2;
  if (bUpper) return passed == total ? 1.0 : BetaQuantile(1 - alpha, passed + 1, total - passed);
  return passed == 0 ? 0.0 : BetaQuantile(alpha, passed, total - passed + 1.0);
}

Double_t TEfficiency::Normal(Double_t total, Double_t passed, Double_t level, Bool_t bUpper) {
  const Double_t alpha = (1.0 - level) / 2;
  if (total == 0) return bUpper ? 1 : 0;
  const Double_t average = passed / total;
  const Double_t sigma = std::sqrt(average * (1 - average) / total);
  const Double_t delta = NormalQuantile(1 - alpha) * sigma;
  if (bUpper) return average + delta > 1 ? 1.0 : average + delta;
  return average - delta < 0 ? 0.0 : average - delta;
}

Double_t TEfficiency::Wilson(Double_t total, Double_t passed, Double_t level, Bool_t bUpper) {
  const Double_t alpha = (1.0 - level) / 2;
  if (total == 0) return bUpper ? 1 : 0;
  const Double_t average = passed / total;
  const Double_t kappa = NormalQuantile(1 - alpha);
  const Double_t mode = (passed + 0.5 * kappa * kappa) / (total + kappa * kappa);
  const Double_t delta =
      kappa / (total + kappa * kappa) * std::sqrt(total * average * (1 - average) + kappa * kappa / 4);
  if (bUpper) return mode + delta > 1 ? 1.0 : mode + delta;
  return mode - delta < 0 ? 0.0 : mode - delta;
}

Double_t TEfficiency::AgrestiCoull(Double_t total, Double_t passed, Double_t level, Bool_t bUpper) {
  const Double_t alpha = (1.0 - level) / 2;
  const Double_t kappa = NormalQuantile(1 - alpha);
  const Double_t mode = (passed + 0.5 * kappa * kappa) / (total + kappa * kappa);
  const Double_t delta = kappa * std::sqrt(mode * (1 - mode) / (total + kappa * kappa));
  if (bUpper) return mode + delta > 1 ? 1.0 : mode + delta;
  return mode - delta < 0 ? 0.0 : mode - delta;
}

Double_t TEfficiency::Bayesian(Double_t total, Double_t passed, Double_t level, Double_t alpha, Double_t beta,
                               Bool_t bUpper, Bool_t bShortest) {
  if (bShortest) ::Error("TEfficiency::Bayesian", "shortest intervals are not supported: the central one is given");
  return BetaCentralInterval(level, passed + alpha, total - passed + beta, bUpper);
}

Double_t TEfficiency::BetaCentralInterval(Double_t level, Double_t a, Double_t b, Bool_t bUpper) {
  if (!(a > 0 && b > 0)) {
    ::Error("TEfficiency::BayesianCentral", "Invalid input parameters - return %d", bUpper ? 1 : 0);
    return bUpper ? 1 : 0;
  }
  return BetaQuantile(bUpper ? (1 + level) / 2 : (1 - level) / 2, a, b);
}

Double_t TEfficiency::BetaMean(Double_t a, Double_t b) {
  if (a <= 0 || b <= 0) {
    ::Error("TEfficiency::BayesianMean", "Invalid input parameters - return 0");
    return 0;
  }
  return a / (a + b);
}

Double_t TEfficiency::BetaMode(Double_t a, Double_t b) {
  if (a <= 0 || b <= 0) {
    ::Error("TEfficiency::BayesianMode", "Invalid input parameters - return 0");
    return 0;
  }
  if (a <= 1 || b <= 1) {
    if (a < b) return 0;
    if (a > b) return 1;
    return 0.5;  // a == b: no single mode; the middle, as ROOT
  }
  return (a - 1.0) / (a + b - 2.0);
}

// Histograms

TH1* TEfficiency::GetCopyPassedHisto() const { return fPassedHistogram ? CopyHistogram(*fPassedHistogram) : nullptr; }
TH1* TEfficiency::GetCopyTotalHisto() const { return fTotalHistogram ? CopyHistogram(*fTotalHistogram) : nullptr; }

Bool_t TEfficiency::SetPassedHistogram(const TH1& passed, Option_t*) {
  if (!fTotalHistogram || !CheckConsistency(passed, *fTotalHistogram)) return kFALSE;
  delete fPassedHistogram;
  fPassedHistogram = CopyHistogram(passed);
  return kTRUE;
}

Bool_t TEfficiency::SetTotalHistogram(const TH1& total, Option_t*) {
  if (!fPassedHistogram || !CheckConsistency(*fPassedHistogram, total)) return kFALSE;
  delete fTotalHistogram;
  fTotalHistogram = CopyHistogram(total);
  return kTRUE;
}

Bool_t TEfficiency::SetPassedEvents(Int_t bin, Int_t events) {
  if (!fTotalHistogram || events > fTotalHistogram->GetBinContent(bin) || events < 0) {
    Error("SetPassedEvents(Int_t,Int_t)", "total number of events (%.1lf) in bin %i is less than given number of passed events %i",
          fTotalHistogram ? fTotalHistogram->GetBinContent(bin) : 0., bin, events);
    return kFALSE;
  }
  fPassedHistogram->SetBinContent(bin, events);
  return kTRUE;
}

Bool_t TEfficiency::SetTotalEvents(Int_t bin, Int_t events) {
  if (!fPassedHistogram || events < fPassedHistogram->GetBinContent(bin)) {
    Error("SetTotalEvents(Int_t,Int_t)", "passed number of events (%.1lf) in bin %i is bigger than given number of total events %i",
          fPassedHistogram ? fPassedHistogram->GetBinContent(bin) : 0., bin, events);
    return kFALSE;
  }
  fTotalHistogram->SetBinContent(bin, events);
  return kTRUE;
}

TList* TEfficiency::GetListOfFunctions() {
  if (!fFunctions) fFunctions = new TList;
  return fFunctions;
}

TGraphAsymmErrors* TEfficiency::CreateGraph(Option_t* opt) const {
  if (GetDimension() != 1) {
    Error("CreateGraph", "only for one-dimensional efficiencies");
    return nullptr;
  }
  std::string o = opt ? opt : "";
  for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool all = o.find("e0") != std::string::npos;
  auto* graph = new TGraphAsymmErrors();
  graph->SetName("eff_graph");
  graph->SetTitle(GetTitle());
  for (Int_t i = 1; i <= fTotalHistogram->GetNbinsX(); ++i) {
    if (!all && fTotalHistogram->GetBinContent(i) == 0) continue;
    const Double_t x = fTotalHistogram->GetBinCenter(i);
    const Double_t xlow = x - fTotalHistogram->GetBinLowEdge(i);
    const Int_t k = graph->GetN();
    graph->SetPoint(k, x, GetEfficiency(i));
    graph->SetPointError(k, xlow, fTotalHistogram->GetBinWidth(i) - xlow, GetEfficiencyErrorLow(i),
                         GetEfficiencyErrorUp(i));
  }
  graph->SetLineColor(GetLineColor());
  graph->SetLineStyle(GetLineStyle());
  graph->SetLineWidth(GetLineWidth());
  graph->SetFillColor(GetFillColor());
  graph->SetFillStyle(GetFillStyle());
  graph->SetMarkerColor(GetMarkerColor());
  graph->SetMarkerStyle(GetMarkerStyle());
  graph->SetMarkerSize(GetMarkerSize());
  // the axes' titles of the total histogram, as ROOT
  graph->GetXaxis()->SetTitle(fTotalHistogram->GetXaxis()->GetTitle());
  graph->GetYaxis()->SetTitle(fTotalHistogram->GetYaxis()->GetTitle());
  return graph;
}

void TEfficiency::Draw(Option_t* option) {
  std::string opt = option ? option : "";
  for (char& c : opt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (opt.find_first_not_of(' ') == std::string::npos) opt = "ap";
  if (gPad && !gPad->IsEditable()) TVirtualPad::MakeDefCanvas();
  if (!gPad && !TVirtualPad::MakeDefCanvas()) return;
  if (!gPad) return;
  if (opt.find('a') != std::string::npos) gPad->Clear();
  SetBit(kMustCleanup);
  gPad->GetListOfPrimitives()->Add(this, opt.c_str());
  gPad->Modified(kTRUE);
}

// Names and ownership

void TEfficiency::SetName(const char* name) {
  if (fDirectory) fDirectory->Remove(this);
  TNamed::SetName(name);
  if (fDirectory) fDirectory->Append(this);
  const std::string n = name ? name : "";
  if (fTotalHistogram) fTotalHistogram->SetName((n + "_total").c_str());
  if (fPassedHistogram) fPassedHistogram->SetName((n + "_passed").c_str());
}

void TEfficiency::SetTitle(const char* title) {
  TNamed::SetTitle(title);
  std::string passed = title ? title : "", total = passed;
  const size_t semicolon = passed.find(';');
  if (semicolon != std::string::npos) {
    passed.insert(semicolon, " (passed)");
    total.insert(semicolon, " (total)");
  } else {
    passed += " (passed)";
    total += " (total)";
  }
  if (fPassedHistogram) fPassedHistogram->SetTitle(passed.c_str());
  if (fTotalHistogram) fTotalHistogram->SetTitle(total.c_str());
}

void TEfficiency::SetDirectory(TDirectory* dir) {
  if (dir == fDirectory) return;
  if (fDirectory) fDirectory->Remove(this);
  fDirectory = dir;
  if (fDirectory) fDirectory->Append(this);
}

void TEfficiency::RecursiveRemove(TObject* obj) {
  if (obj == fDirectory) fDirectory = nullptr;
  if (fFunctions && obj != fFunctions)
    while (fFunctions->Remove(obj)) {
    }
}

void TEfficiency::Print(Option_t*) const {
  std::printf("TEfficiency %s: %s\n", GetName(), GetTitle());
  if (!fTotalHistogram) return;
  std::printf("  statistic option %d, confidence level %g\n", static_cast<int>(fStatisticOption), fConfLevel);
  for (Int_t i = 1; i <= fTotalHistogram->GetNbinsX(); ++i)
    std::printf("  bin %d: %g / %g = %g -%g +%g\n", i, fPassedHistogram->GetBinContent(i),
                fTotalHistogram->GetBinContent(i), GetEfficiency(i), GetEfficiencyErrorLow(i),
                GetEfficiencyErrorUp(i));
}

// Streaming

void TEfficiency::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TEfficiency");
  if (h.version != 2) rootlite::ThrowFormat("TEfficiency version %d is not supported (version 2 is)", h.version);
  TNamed::ReadStreamer(b);
  ReadAttLine(b);
  ReadAttFill(b);
  ReadAttMarker(b);
  fBeta_alpha = b.ReadF64();
  fBeta_beta = b.ReadF64();
  {
    auto v = b.ReadVersion("vector<pair<double,double> >");
    fBeta_bin_params.clear();
    const bool memberwise = (v.version & kStreamedMemberWise) != 0;
    if (memberwise) {
      const Short_t pairVersion = b.ReadI16();
      if (pairVersion <= 0) b.ReadU32();  // the checksum of pair<double,double>
    }
    const Int_t n = b.ReadI32();
    if (n < 0 || static_cast<size_t>(n) > b.remaining() / 16)
      rootlite::ThrowFormat("efficiency %s declares %d prior parameters, more than its record holds", GetName(), n);
    fBeta_bin_params.resize(n);
    if (memberwise) {
      for (auto& p : fBeta_bin_params) p.first = b.ReadF64();
      for (auto& p : fBeta_bin_params) p.second = b.ReadF64();
    } else {
      for (auto& p : fBeta_bin_params) {
        p.first = b.ReadF64();
        p.second = b.ReadF64();
      }
    }
    b.CheckByteCount(v, "vector<pair<double,double> >");
  }
  fConfLevel = b.ReadF64();
  if (fFunctions) fFunctions->Delete();
  if (!fFunctions) fFunctions = new TList;
  fFunctions->ReadStreamer(b);
  auto readHist = [&](const char* what) -> TH1* {
    const Bool_t add = TH1::AddDirectoryStatus();
    TH1::AddDirectory(kFALSE);
    rootlite::ReadObjectResult r;
    try {
      r = rootlite::ReadObjectAny(b);
    } catch (...) {
      TH1::AddDirectory(add);
      throw;
    }
    TH1::AddDirectory(add);
    auto* hist = dynamic_cast<TH1*>(r.object);
    if (!hist) {
      if (r.object && r.isNew) delete r.object;
      rootlite::ThrowFormat("efficiency %s has no %s histogram", GetName(), what);
    }
    hist->SetDirectory(nullptr);
    return hist;
  };
  delete fPassedHistogram;
  fPassedHistogram = nullptr;
  delete fTotalHistogram;
  fTotalHistogram = nullptr;
  fPassedHistogram = readHist("passed");
  const Int_t option = b.ReadI32();
  fTotalHistogram = readHist("total");
  fWeight = b.ReadF64();
  b.CheckByteCount(h, "TEfficiency");
  if (!SameBins(*fPassedHistogram, *fTotalHistogram))
    rootlite::ThrowFormat("efficiency %s: its passed and total histograms have different bins", GetName());
  ResetBit(kMustCleanup);
  const UInt_t bits = GetBitsWord();
  SetStatisticOption(option >= kFCP && option <= kMidP ? static_cast<EStatOption>(option) : kFCP);
  SetBitsWord(bits);  // the Bayesian bits are the file's (kIsBayesian, kPosteriorMode, ...)
  SetBit(kIsBayesian, fStatisticOption == kBJeffrey || fStatisticOption == kBUniform ||
                          fStatisticOption == kBBayesian);
  auto top = b.ObjectMap().find(1);
  fDirectory = nullptr;
  if (top != b.ObjectMap().end() && top->second == static_cast<void*>(static_cast<TObject*>(this)))
    SetDirectory(gDirectory);
}

void TEfficiency::WriteStreamer(rootlite::WBuffer& b) const {
  if (!fPassedHistogram || !fTotalHistogram)
    rootlite::ThrowFormat("efficiency %s has no histograms to write", GetName());
  size_t c = b.WriteVersion(2);
  TNamed::WriteStreamer(b);
  WriteAttLine(b);
  WriteAttFill(b);
  WriteAttMarker(b);
  b.WriteF64(fBeta_alpha);
  b.WriteF64(fBeta_beta);
  {
    size_t v = b.WriteVersion(kPairCollectionVersion | kStreamedMemberWise);
    b.WriteI16(0);
    b.WriteU32(kPairDoubleDoubleCheckSum);
    b.WriteI32(static_cast<Int_t>(fBeta_bin_params.size()));
    for (const auto& p : fBeta_bin_params) b.WriteF64(p.first);
    for (const auto& p : fBeta_bin_params) b.WriteF64(p.second);
    b.SetByteCount(v);
  }
  b.WriteF64(fConfLevel);
  if (fFunctions) {
    fFunctions->WriteStreamer(b);
  } else {
    TList empty;
    empty.WriteStreamer(b);
  }
  rootlite::WriteObjectAny(b, fPassedHistogram);
  b.WriteI32(static_cast<Int_t>(fStatisticOption));
  rootlite::WriteObjectAny(b, fTotalHistogram);
  b.WriteF64(fWeight);
  b.SetByteCount(c);
}
