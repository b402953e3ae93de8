#include "TH1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>

#include "TDirectory.h"
#include "TF1.h"
#include "TROOT.h"
#include "TVirtualPad.h"
#include "bytes/Buffer.h"
#include "hist/HistStorage.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TH1, TNamed, 7)
RL_CLASS_IMPL(TH1C, TH1, 1)
RL_CLASS_IMPL(TH1S, TH1, 1)
RL_CLASS_IMPL(TH1I, TH1, 1)
RL_CLASS_IMPL(TH1F, TH1, 1)
RL_CLASS_IMPL(TH1D, TH1, 1)

namespace {
rootlite::ClassRegistrar<TH1C> gRegTH1C("TH1C");
rootlite::ClassRegistrar<TH1S> gRegTH1S("TH1S");
rootlite::ClassRegistrar<TH1I> gRegTH1I("TH1I");
rootlite::ClassRegistrar<TH1F> gRegTH1F("TH1F");
rootlite::ClassRegistrar<TH1D> gRegTH1D("TH1D");

std::string Upper(const char* s) {
  std::string r = s ? s : "";
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
}
}  // namespace

Bool_t TH1::fgAddDirectory = kTRUE;
Bool_t TH1::fgStatOverflows = kFALSE;
Bool_t TH1::fgDefaultSumw2 = kFALSE;

void TH1::AddDirectory(Bool_t add) { fgAddDirectory = add; }
Bool_t TH1::AddDirectoryStatus() { return fgAddDirectory; }
void TH1::StatOverflows(Bool_t flag) { fgStatOverflows = flag; }
Bool_t TH1::GetStatOverflows() { return fgStatOverflows; }
void TH1::SetDefaultSumw2(Bool_t sumw2) { fgDefaultSumw2 = sumw2; }
Bool_t TH1::GetDefaultSumw2() { return fgDefaultSumw2; }

// Construction

TH1::TH1() : fFunctions(new TList) {
  fLineColor = 602;
  fFillColor = 0;
  fFillStyle = 1001;
  fXaxis.SetName("xaxis");
  fYaxis.SetName("yaxis");
  fZaxis.SetName("zaxis");
  fXaxis.SetParent(this);
  fYaxis.SetParent(this);
  fZaxis.SetParent(this);
  fNcells = 3;
}

TH1::TH1(const char* name, const char* title, Int_t nbins, Double_t xlow, Double_t xup) : TNamed(name, title) {
  Build();
  if (nbins <= 0) nbins = 1;
  fXaxis.Set(nbins, xlow, xup);
  fNcells = fXaxis.GetNbins() + 2;
}

TH1::TH1(const char* name, const char* title, Int_t nbins, const Float_t* xbins) : TNamed(name, title) {
  Build();
  rootlite::SetAxisBins(fXaxis, nbins <= 0 ? 1 : nbins, xbins);
  fNcells = fXaxis.GetNbins() + 2;
}

TH1::TH1(const char* name, const char* title, Int_t nbins, const Double_t* xbins) : TNamed(name, title) {
  Build();
  rootlite::SetAxisBins(fXaxis, nbins <= 0 ? 1 : nbins, xbins);
  fNcells = fXaxis.GetNbins() + 2;
}

void TH1::Build() {
  fLineColor = 602;
  fLineStyle = 1;
  fLineWidth = 1;
  fFillColor = 0;
  fFillStyle = 1001;
  fMarkerColor = 1;
  fMarkerStyle = 1;
  fMarkerSize = 1;
  fXaxis.SetName("xaxis");
  fYaxis.SetName("yaxis");
  fZaxis.SetName("zaxis");
  fYaxis.Set(1, 0., 1.);
  fZaxis.Set(1, 0., 1.);
  fXaxis.SetParent(this);
  fYaxis.SetParent(this);
  fZaxis.SetParent(this);
  SetTitle(fTitle.c_str());
  fFunctions = new TList;
  if (AddDirectoryStatus()) AttachTo(gDirectory, kTRUE);
}

TH1::~TH1() {
  if (fFunctions) {
    DeleteFunctions(nullptr);
    delete fFunctions;
    fFunctions = nullptr;
  }
  if (fDirectory) {
    fDirectory->Remove(this);
    fDirectory = nullptr;
  }
  // every directory and cleanup forgets it (once: ~TObject need not)
  gROOT->RecursiveRemove(this);
  ResetBit(kMustCleanup);
}

void TH1::AttachTo(TDirectory* dir, Bool_t replace) {
  if (!dir) return;
  TList* list = dir->GetList();
  if (replace && list && GetName()[0]) {
    while (TObject* old = list->FindObject(GetName())) {
      if (old == this) break;
      std::string where = std::string(dir->ClassName()) + "::Append";
      ::Warning(where.c_str(), "Replacing existing %s: %s (Potential memory leak).", old->ClassName(), old->GetName());
      if (auto* h = dynamic_cast<TH1*>(old))
        h->SetDirectory(nullptr);
      else
        dir->Remove(old);
    }
  }
  fDirectory = dir;
  dir->Append(this);
  SetBit(kMustCleanup);
}

void TH1::SetDirectory(TDirectory* dir) {
  if (fDirectory == dir) return;
  if (fDirectory) fDirectory->Remove(this);
  fDirectory = nullptr;
  if (dir) AttachTo(dir, kFALSE);
}

void TH1::UsedRange(Int_t axis, Int_t& first, Int_t& last) const {
  // an axis beyond the dimension has one bin (whatever a file says)
  const TAxis& a = axis == 2 ? fYaxis : fZaxis;
  if (fDimension >= axis) {
    first = a.GetFirst();
    last = a.GetLast();
  } else {
    first = last = 1;
  }
}

void TH1::DeleteFunctions(TObject* keep) {
  // an object may be in the list more than once (added with several options)
  std::vector<TObject*> items(fFunctions->begin(), fFunctions->end());
  for (TObject* o : items) {
    if (o == keep) continue;
    bool listed = false;
    while (fFunctions->Remove(o)) listed = true;
    if (!listed) continue;
    if (auto* f = dynamic_cast<TF1*>(o)) f->SetParent(nullptr);
    delete o;
  }
}

void TH1::RecursiveRemove(TObject* obj) {
  if (fFunctions)
    while (fFunctions->Remove(obj)) {
    }
  if (obj == fDirectory) fDirectory = nullptr;
}

// Bins

Int_t TH1::GetBin(Int_t binx, Int_t biny, Int_t binz) const {
  Int_t ofx = fXaxis.GetNbins() + 1;
  if (binx < 0) binx = 0;
  if (binx > ofx) binx = ofx;
  if (fDimension == 1) return binx;
  Int_t ofy = fYaxis.GetNbins() + 1;
  if (biny < 0) biny = 0;
  if (biny > ofy) biny = ofy;
  if (fDimension == 2) return binx + (fXaxis.GetNbins() + 2) * biny;
  Int_t ofz = fZaxis.GetNbins() + 1;
  if (binz < 0) binz = 0;
  if (binz > ofz) binz = ofz;
  return binx + (fXaxis.GetNbins() + 2) * (biny + (fYaxis.GetNbins() + 2) * binz);
}

void TH1::GetBinXYZ(Int_t binglobal, Int_t& binx, Int_t& biny, Int_t& binz) const {
  Int_t nx = fXaxis.GetNbins() + 2;
  Int_t ny = fYaxis.GetNbins() + 2;
  binx = biny = binz = 0;
  if (binglobal < 0) return;
  if (fDimension == 1) {
    binx = binglobal % nx;
  } else if (fDimension == 2) {
    binx = binglobal % nx;
    biny = ((binglobal - binx) / nx) % ny;
  } else {
    binx = binglobal % nx;
    biny = ((binglobal - binx) / nx) % ny;
    binz = ((binglobal - binx) / nx - biny) / ny;
  }
}

Int_t TH1::FindFixBin(Double_t x, Double_t y, Double_t z) const {
  if (fDimension < 2) return fXaxis.FindFixBin(x);
  Int_t nx = fXaxis.GetNbins() + 2;
  Int_t binx = fXaxis.FindFixBin(x);
  Int_t biny = fYaxis.FindFixBin(y);
  if (fDimension < 3) return binx + nx * biny;
  Int_t ny = fYaxis.GetNbins() + 2;
  return binx + nx * (biny + ny * fZaxis.FindFixBin(z));
}

Double_t TH1::GetBinContent(Int_t bin) const {
  if (fNcells <= 0 || ContentsSize() < fNcells) return 0;
  if (bin < 0) bin = 0;
  if (bin >= fNcells) bin = fNcells - 1;
  return RetrieveBinContent(bin);
}

Double_t TH1::GetBinError(Int_t bin) const {
  if (fNcells <= 0) return 0;
  if (bin < 0) bin = 0;
  if (bin >= fNcells) bin = fNcells - 1;
  if (fSumw2.GetSize()) return bin < fSumw2.GetSize() ? std::sqrt(fSumw2[bin]) : 0;
  return std::sqrt(std::fabs(GetBinContent(bin)));
}

void TH1::SetBinContent(Int_t bin, Double_t content) {
  fEntries++;
  fTsumw = 0;
  if (bin < 0 || ContentsSize() < fNcells) return;
  if (bin >= fNcells - 1) {
    // the axes are never extended here: the overflow bin is the last one set
    if (bin == fNcells - 1) UpdateBinContent(bin, content);
    return;
  }
  UpdateBinContent(bin, content);
}

bool TH1::InAxisRange(Int_t binx, Int_t biny, Int_t binz) const {
  return binx >= 0 && binx <= fXaxis.GetNbins() + 1 && biny >= 0 && biny <= fYaxis.GetNbins() + 1 && binz >= 0 &&
         binz <= fZaxis.GetNbins() + 1;
}

void TH1::SetBinContent(Int_t binx, Int_t biny, Double_t content) {
  if (InAxisRange(binx, biny)) SetBinContent(GetBin(binx, biny), content);
}

void TH1::SetBinContent(Int_t binx, Int_t biny, Int_t binz, Double_t content) {
  if (InAxisRange(binx, biny, binz)) SetBinContent(GetBin(binx, biny, binz), content);
}

void TH1::SetBinError(Int_t bin, Double_t error) {
  if (!fSumw2.GetSize()) Sumw2();
  if (bin < 0 || bin >= fSumw2.GetSize()) return;
  fSumw2[bin] = error * error;
}

void TH1::SetBinError(Int_t binx, Int_t biny, Double_t error) {
  if (InAxisRange(binx, biny)) SetBinError(GetBin(binx, biny), error);
}

void TH1::SetBinError(Int_t binx, Int_t biny, Int_t binz, Double_t error) {
  if (InAxisRange(binx, biny, binz)) SetBinError(GetBin(binx, biny, binz), error);
}

void TH1::Sumw2() {
  if (fSumw2.GetSize() == fNcells) {
    if (!fgDefaultSumw2) Warning("Sumw2", "Sum of squares of weights structure already created");
    return;
  }
  fSumw2.Set(fNcells);
  if (fEntries > 0)
    for (Int_t bin = 0; bin < fNcells; ++bin) fSumw2[bin] = std::fabs(GetBinContent(bin));
}

// Filling

// Unit weight: the same as the weighted fill with w = 1 (no sum of squares is created).
Int_t TH1::Fill(Double_t x) { return TH1::Fill(x, 1.0); }

Int_t TH1::Fill(Double_t x, Double_t w) {
  fEntries++;
  Int_t bin = fXaxis.FindBin(x);
  if (bin < 0 || bin >= ContentsSize()) return -1;
  // a weight other than 1 needs the sum of squares, created before this fill counts
  if (!fSumw2.GetSize() && w != 1.0) Sumw2();
  AddBinContent(bin, w);
  if (bin < fSumw2.GetSize()) fSumw2[bin] += w * w;
  if (bin == 0 || bin > fXaxis.GetNbins()) {
    if (!fgStatOverflows) return -1;
  }
  fTsumw += w;
  fTsumw2 += w * w;
  fTsumwx += w * x;
  fTsumwx2 += w * x * x;
  return bin;
}

// Statistics

Double_t TH1::GetEffectiveEntries() const {
  Double_t s[kNstat] = {0};
  GetStats(s);
  return s[1] ? s[0] * s[0] / s[1] : std::fabs(s[0]);
}

void TH1::GetStats(Double_t* stats) const {
  if (fXaxis.GetLabels() && TestBit(kCanRebin)) {
    // statistics in x mean nothing for an axis of labels that grows
    stats[0] = fTsumw;
    stats[1] = fTsumw2;
    stats[2] = 0;
    stats[3] = 0;
  } else if ((fTsumw == 0 && fEntries > 0) || fXaxis.TestBit(TAxis::kAxisRange)) {
    for (Int_t i = 0; i < 4; ++i) stats[i] = 0;
    Int_t first = fXaxis.GetFirst();
    Int_t last = fXaxis.GetLast();
    if (fgStatOverflows && !fXaxis.TestBit(TAxis::kAxisRange)) {
      if (first == 1) first = 0;
      if (last == fXaxis.GetNbins()) last += 1;
    }
    for (Int_t binx = first; binx <= last; ++binx) {
      Double_t x = fXaxis.GetBinCenter(binx);
      Double_t w = GetBinContent(binx);
      Double_t err = std::fabs(GetBinError(binx));
      stats[0] += w;
      stats[1] += err * err;
      stats[2] += w * x;
      stats[3] += w * x * x;
    }
  } else {
    stats[0] = fTsumw;
    stats[1] = fTsumw2;
    stats[2] = fTsumwx;
    stats[3] = fTsumwx2;
  }
}

void TH1::SetBins(Int_t nx, Double_t xmin, Double_t xmax) {
  if (GetDimension() != 1) {
    Error("SetBins", "Operation only valid for 1-d histograms");
    return;
  }
  fXaxis.SetRange(0, 0);
  fXaxis.Set(nx, xmin, xmax);
  SetBinsLength(nx + 2);
  if (fSumw2.GetSize()) fSumw2.Set(fNcells);
}

void TH1::PutStats(Double_t* stats) {
  fTsumw = stats[0];
  fTsumw2 = stats[1];
  fTsumwx = stats[2];
  fTsumwx2 = stats[3];
}

void TH1::ResetStats() {
  Double_t stats[kNstat] = {0};
  fTsumw = 0;
  fEntries = 1;  // forces GetStats to use the bins
  GetStats(stats);
  PutStats(stats);
  fEntries = std::fabs(fTsumw);
  if (fSumw2.GetSize() > 0 && fTsumw > 0 && stats[1] > 0) fEntries = stats[0] * stats[0] / stats[1];
}

Double_t TH1::GetMean(Int_t axis) const {
  if (axis < 1 || (axis > 3 && axis < 11) || axis > 13) return 0;
  Double_t stats[kNstat] = {0};
  GetStats(stats);
  if (stats[0] == 0) return 0;
  if (axis < 4) {
    const Int_t ax[3] = {2, 4, 7};
    return stats[ax[axis - 1]] / stats[0];
  }
  Double_t rms = GetRMS(axis - 10);
  Double_t neff = GetEffectiveEntries();
  return neff > 0 ? rms / std::sqrt(neff) : 0.;
}

Double_t TH1::GetRMS(Int_t axis) const {
  if (axis < 1 || (axis > 3 && axis < 11) || axis > 13) return 0;
  Double_t stats[kNstat] = {0};
  GetStats(stats);
  if (stats[0] == 0) return 0;
  const Int_t ax[3] = {2, 4, 7};
  Int_t axm = ax[axis % 10 - 1];
  Double_t x = stats[axm] / stats[0];
  Double_t rms2 = std::fabs(stats[axm + 1] / stats[0] - x * x);
  if (axis < 10) return std::sqrt(rms2);
  Double_t neff = GetEffectiveEntries();
  return neff > 0 ? std::sqrt(rms2 / (2 * neff)) : 0.;
}

Double_t TH1::GetSumOfWeights() const {
  Double_t sum = 0;
  const Int_t nz = fDimension > 2 ? fZaxis.GetNbins() : 1;
  const Int_t ny = fDimension > 1 ? fYaxis.GetNbins() : 1;
  for (Int_t binz = 1; binz <= nz; ++binz)
    for (Int_t biny = 1; biny <= ny; ++biny)
      for (Int_t binx = 1; binx <= fXaxis.GetNbins(); ++binx) sum += GetBinContent(GetBin(binx, biny, binz));
  return sum;
}

Double_t TH1::Integral(Option_t* option) const {
  Int_t y1 = 0, y2 = -1, z1 = 0, z2 = -1;
  if (fDimension >= 2) {
    y1 = fYaxis.GetFirst();
    y2 = fYaxis.GetLast();
  }
  if (fDimension >= 3) {
    z1 = fZaxis.GetFirst();
    z2 = fZaxis.GetLast();
  }
  return DoIntegral(fXaxis.GetFirst(), fXaxis.GetLast(), y1, y2, z1, z2, option);
}

Double_t TH1::Integral(Int_t binx1, Int_t binx2, Option_t* option) const {
  return DoIntegral(binx1, binx2, 0, -1, 0, -1, option);
}

Double_t TH1::DoIntegral(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Int_t binz1, Int_t binz2,
                         Option_t* option) const {
  // ROOT's TH1::DoIntegral: out-of-range or reversed limits mean up to the overflow
  auto clamp = [](Int_t& first, Int_t& last, Int_t n) {
    if (first < 0) first = 0;
    if (last > n + 1 || last < first) last = n + 1;
  };
  clamp(binx1, binx2, GetNbinsX());
  if (fDimension > 1) clamp(biny1, biny2, GetNbinsY());
  else biny1 = biny2 = 0;
  if (fDimension > 2) clamp(binz1, binz2, GetNbinsZ());
  else binz1 = binz2 = 0;
  const bool width = Upper(option).find("WIDTH") != std::string::npos;
  Double_t sum = 0;
  for (Int_t bz = binz1; bz <= binz2; ++bz)
    for (Int_t by = biny1; by <= biny2; ++by)
      for (Int_t bx = binx1; bx <= binx2; ++bx) {
        Double_t c = GetBinContent(GetBin(bx, by, bz));
        if (width) {
          c *= fXaxis.GetBinWidth(bx);
          if (fDimension > 1) c *= fYaxis.GetBinWidth(by);
          if (fDimension > 2) c *= fZaxis.GetBinWidth(bz);
        }
        sum += c;
      }
  return sum;
}

template <typename F>
void TH1::ForEachBinInRange(F&& f) const {
  Int_t fy, ly, fz, lz;
  UsedRange(2, fy, ly);
  UsedRange(3, fz, lz);
  for (Int_t bz = fz; bz <= lz; ++bz)
    for (Int_t by = fy; by <= ly; ++by)
      for (Int_t bx = fXaxis.GetFirst(); bx <= fXaxis.GetLast(); ++bx) f(GetBin(bx, by, bz));
}

Double_t TH1::GetMaximum(Double_t maxval) const {
  if (fMaximum != -1111) return fMaximum;
  Double_t maximum = -FLT_MAX;
  ForEachBinInRange([&](Int_t bin) {
    Double_t v = GetBinContent(bin);
    if (v > maximum && v < maxval) maximum = v;
  });
  return maximum;
}

Double_t TH1::GetMinimum(Double_t minval) const {
  if (fMinimum != -1111) return fMinimum;
  Double_t minimum = FLT_MAX;
  ForEachBinInRange([&](Int_t bin) {
    Double_t v = GetBinContent(bin);
    if (v < minimum && v > minval) minimum = v;
  });
  return minimum;
}

Int_t TH1::GetMaximumBin() const {
  Double_t maximum = -FLT_MAX;
  Int_t loc = 0;
  ForEachBinInRange([&](Int_t bin) {
    Double_t v = GetBinContent(bin);
    if (v > maximum) {
      maximum = v;
      loc = bin;
    }
  });
  return loc;
}

Int_t TH1::GetMinimumBin() const {
  Double_t minimum = FLT_MAX;
  Int_t loc = 0;
  ForEachBinInRange([&](Int_t bin) {
    Double_t v = GetBinContent(bin);
    if (v < minimum) {
      minimum = v;
      loc = bin;
    }
  });
  return loc;
}

void TH1::Reset(Option_t* option) {
  std::string opt = Upper(option);
  fSumw2.Reset();
  if (opt.find('M') != std::string::npos) {
    SetMinimum();
    SetMaximum();
  }
  if (opt.find("ICE") != std::string::npos && opt.find('S') == std::string::npos) return;
  fBuffer.clear();
  fBufferSize = 0;
  fTsumw = fTsumw2 = fTsumwx = fTsumwx2 = 0;
  fEntries = 0;
  if (opt == "ICES") return;
  if (fFunctions) {
    TObject* stats = fFunctions->FindObject("stats");
    DeleteFunctions(stats);
  }
  fContour.Set(0);
}

namespace {
bool SameBins(const TAxis& a, const TAxis& b) {
  if (a.GetNbins() != b.GetNbins() || a.GetXmin() != b.GetXmin() || a.GetXmax() != b.GetXmax()) return false;
  const TArrayD* ea = a.GetXbins();
  const TArrayD* eb = b.GetXbins();
  if (ea->GetSize() != eb->GetSize()) return false;
  for (Int_t i = 0; i < ea->GetSize(); ++i)
    if (ea->GetAt(i) != eb->GetAt(i)) return false;
  return true;
}
}  // namespace

Long64_t TH1::Merge(TCollection* list) {
  if (!list) return 0;
  if (InheritsFrom("TProfile") || InheritsFrom("TProfile2D")) {
    Error("Merge", "%s: profiles are not merged", GetName());
    return -1;
  }
  bool errors = fSumw2.GetSize() > 0;
  TIter next(list);
  while (TObject* o = next()) {
    auto* h = dynamic_cast<const TH1*>(o);
    if (!h) {
      Error("Merge", "%s: %s is a %s, not a histogram", GetName(), o->GetName(), o->ClassName());
      return -1;
    }
    if (h->fDimension != fDimension || h->fNcells != fNcells || !SameBins(fXaxis, h->fXaxis) ||
        !SameBins(fYaxis, h->fYaxis) || !SameBins(fZaxis, h->fZaxis)) {
      Error("Merge", "%s: histogram %s has other bins", GetName(), h->GetName());
      return -1;
    }
    errors = errors || h->fSumw2.GetSize() > 0;
  }
  if (errors && fSumw2.GetSize() == 0) Sumw2();
  Double_t stats[kNstat] = {0}, more[kNstat] = {0};
  GetStats(stats);
  Double_t entries = fEntries;
  next.Reset();
  while (TObject* o = next()) {
    auto* h = static_cast<const TH1*>(o);
    for (Int_t c = 0; c < fNcells; ++c) {
      const Double_t v = h->RetrieveBinContent(c);
      UpdateBinContent(c, RetrieveBinContent(c) + v);
      if (errors) fSumw2[c] += h->fSumw2.GetSize() > 0 ? h->fSumw2.GetAt(c) : std::fabs(v);
    }
    std::fill(std::begin(more), std::end(more), 0.0);
    h->GetStats(more);
    for (Int_t i = 0; i < kNstat; ++i) stats[i] += more[i];
    entries += h->fEntries;
  }
  PutStats(stats);
  fEntries = entries;
  return static_cast<Long64_t>(fEntries);
}

// Names

void TH1::SetTitle(const char* title) {
  std::string t = title ? title : "";
  ReplaceAll(t, "#;", "#semicolon");
  std::string parts[4];
  int n = 0;
  size_t start = 0;
  while (n < 3) {
    size_t p = t.find(';', start);
    if (p == std::string::npos) break;
    parts[n++] = t.substr(start, p - start);
    start = p + 1;
  }
  parts[n] = t.substr(start);
  for (auto& p : parts) ReplaceAll(p, "#semicolon", ";");
  fTitle = parts[0];
  if (n >= 1) fXaxis.SetTitle(parts[1].c_str());
  if (n >= 2) fYaxis.SetTitle(parts[2].c_str());
  if (n >= 3) fZaxis.SetTitle(parts[3].c_str());
}

void TH1::SetName(const char* name) {
  if (fDirectory) fDirectory->Remove(this);
  fName = name ? name : "";
  if (fDirectory) fDirectory->Append(this);
}

void TH1::SetNameTitle(const char* name, const char* title) {
  SetName(name);
  SetTitle(title);
}

TF1* TH1::GetFunction(const char* name) const {
  return fFunctions ? dynamic_cast<TF1*>(fFunctions->FindObject(name)) : nullptr;
}

// Copies and printing

TObject* TH1::Clone(const char* newname) const {
  TObject* obj = rootlite::CreateObject(ClassName());
  auto* h = dynamic_cast<TH1*>(obj);
  if (!h) {
    delete obj;
    Error("Clone", "cannot clone an object of class %s", ClassName());
    return nullptr;
  }
  try {
    rootlite::WBuffer wb;
    rootlite::MapTopObject(wb, this);
    // a class that writes itself whole (profiles) streams its own members too
    if (CanWrite())
      WriteStreamer(wb);
    else
      WriteHistogram(wb, WrittenVersion(), kFALSE);
    rootlite::RBuffer rb(wb.data(), wb.pos());
    rootlite::MapTopObject(rb, h);
    h->ReadStreamer(rb);
  } catch (const rootlite::FormatError& e) {
    Error("Clone", "cannot clone %s: %s", GetName(), e.what());
    delete h;
    return nullptr;
  }
  if (newname && *newname) h->SetName(newname);
  return h;
}

void TH1::Print(Option_t* option) const {
  std::printf("TH1.Print Name  = %s, Entries= %d, Total sum= %g\n", GetName(), Int_t(fEntries), GetSumOfWeights());
  std::string opt = Upper(option);
  int mode;
  if (opt.find("ALL") != std::string::npos)
    mode = 0;
  else if (opt.find("RANGE") != std::string::npos)
    mode = 1;
  else if (opt.find("BASE") != std::string::npos)
    mode = 2;
  else
    return;
  if (mode == 2) {
    std::printf("          Title = %s\n", GetTitle());
    std::printf("          NbinsX= %d, xmin= %g, xmax=%g", fXaxis.GetNbins(), fXaxis.GetXmin(), fXaxis.GetXmax());
    if (fDimension > 1)
      std::printf(", NbinsY= %d, ymin= %g, ymax=%g", fYaxis.GetNbins(), fYaxis.GetXmin(), fYaxis.GetXmax());
    std::printf("\n");
    return;
  }
  Int_t fx = mode == 0 ? 0 : fXaxis.GetFirst(), lx = mode == 0 ? fXaxis.GetNbins() + 1 : fXaxis.GetLast();
  Int_t fy = 0, ly = 0;
  if (fDimension > 1) {
    fy = mode == 0 ? 0 : fYaxis.GetFirst();
    ly = mode == 0 ? fYaxis.GetNbins() + 1 : fYaxis.GetLast();
  }
  for (Int_t by = fy; by <= ly; ++by)
    for (Int_t bx = fx; bx <= lx; ++bx) {
      Int_t bin = GetBin(bx, by);
      Double_t w = GetBinContent(bin), x = fXaxis.GetBinCenter(bx);
      if (fDimension == 1) {
        if (fSumw2.GetSize())
          std::printf(" fSumw[%d]=%g, x=%g, error=%g\n", bx, w, x, GetBinError(bin));
        else
          std::printf(" fSumw[%d]=%g, x=%g\n", bx, w, x);
      } else {
        Double_t y = fYaxis.GetBinCenter(by);
        if (fSumw2.GetSize())
          std::printf(" fSumw[%d][%d]=%g, x=%g, y=%g, error=%g\n", bx, by, w, x, y, GetBinError(bin));
        else
          std::printf(" fSumw[%d][%d]=%g, x=%g, y=%g\n", bx, by, w, x, y);
      }
    }
}

// Streaming

void TH1::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TH1");
  if ((h.version < 6 && h.version != 3) || h.version > 8)
    rootlite::ThrowFormat("TH1 version %d is not supported (versions 3 and 6 to 8 are)", h.version);
  TNamed::ReadStreamer(b);
  ReadAttLine(b);
  ReadAttFill(b);
  ReadAttMarker(b);
  fNcells = b.ReadI32();
  if (fNcells < 0) rootlite::ThrowFormat("histogram %s declares %d cells", GetName(), fNcells);
  fXaxis.ReadStreamer(b);
  fYaxis.ReadStreamer(b);
  fZaxis.ReadStreamer(b);
  fBarOffset = b.ReadI16();
  fBarWidth = b.ReadI16();
  fEntries = b.ReadF64();
  fTsumw = b.ReadF64();
  fTsumw2 = b.ReadF64();
  fTsumwx = b.ReadF64();
  fTsumwx2 = b.ReadF64();
  fMaximum = b.ReadF64();
  fMinimum = b.ReadF64();
  fNormFactor = b.ReadF64();
  fContour.ReadArrayBody(b);
  fSumw2.ReadArrayBody(b);
  fOption = b.ReadTString();
  if (!fFunctions) fFunctions = new TList;
  fFunctions->Delete();
  fFunctions->ReadStreamer(b);
  fBuffer.clear();
  if (h.version == 3) {  // ROOT 4: no fill buffer, no error options
    fBufferSize = 0;
    fBinStatErrOpt = kNormal;
    b.CheckByteCount(h, "TH1");
    return;
  }
  fBufferSize = b.ReadI32();
  if (b.ReadU8()) {
    if (fBufferSize < 0 || static_cast<size_t>(fBufferSize) > b.remaining() / 8)
      rootlite::ThrowFormat("histogram %s declares a buffer of %d entries, more than its record holds", GetName(),
                            fBufferSize);
    fBuffer.resize(fBufferSize);
    b.ReadArray(fBuffer.data(), fBuffer.size());
  }
  fBinStatErrOpt = h.version >= 7 ? b.ReadI32() : kNormal;
  if (h.version >= 8) b.ReadI32();  // fStatOverflows: the process-wide setting applies
  b.CheckByteCount(h, "TH1");
}

void TH1::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(7);
  TNamed::WriteStreamer(b);
  WriteAttLine(b);
  WriteAttFill(b);
  WriteAttMarker(b);
  b.WriteI32(fNcells);
  fXaxis.WriteStreamer(b);
  fYaxis.WriteStreamer(b);
  fZaxis.WriteStreamer(b);
  b.WriteI16(fBarOffset);
  b.WriteI16(fBarWidth);
  b.WriteF64(fEntries);
  b.WriteF64(fTsumw);
  b.WriteF64(fTsumw2);
  b.WriteF64(fTsumwx);
  b.WriteF64(fTsumwx2);
  b.WriteF64(fMaximum);
  b.WriteF64(fMinimum);
  b.WriteF64(fNormFactor);
  fContour.WriteArrayBody(b);
  fSumw2.WriteArrayBody(b);
  b.WriteTString(fOption);
  if (fFunctions) {
    fFunctions->WriteStreamer(b);
  } else {
    TList empty;
    empty.WriteStreamer(b);
  }
  b.WriteI32(0);  // fBufferSize: entries are always in the bins
  b.WriteU8(0);   // fBuffer
  b.WriteI32(fBinStatErrOpt);
  b.SetByteCount(c);
}

void TH1::ReadHistogram(rootlite::RBuffer& b, Int_t vmin, Int_t vmax) {
  auto h = b.ReadVersion(ClassName());
  if (h.version < vmin || h.version > vmax)
    rootlite::ThrowFormat("%s version %d is not supported (versions %d to %d are)", ClassName(), h.version, vmin,
                          vmax);
  ReadBase(b);
  ReadContents(b);
  b.CheckByteCount(h, ClassName());
  FinishRead(b);
}

void TH1::WriteHistogram(rootlite::WBuffer& b, Short_t version, Bool_t check) const {
  if (check && !CanWrite())
    rootlite::ThrowFormat("writing %s is not supported (only TH1F, TH1D, TH2F, TH2D, TH3F, TH3D, TProfile and TProfile2D are)", ClassName());
  size_t c = b.WriteVersion(version);
  WriteBase(b);
  WriteContents(b);
  b.SetByteCount(c);
}

void TH1::FinishRead(rootlite::RBuffer& b) {
  Long64_t expect = Long64_t(fXaxis.GetNbins()) + 2;
  if (fDimension >= 2) expect *= Long64_t(fYaxis.GetNbins()) + 2;
  if (fDimension >= 3) expect *= Long64_t(fZaxis.GetNbins()) + 2;
  if (fNcells != expect)
    rootlite::ThrowFormat("histogram %s declares %d cells, but its axes give %lld", GetName(), fNcells,
                          static_cast<long long>(expect));
  if (ContentsSize() != fNcells)
    rootlite::ThrowFormat("histogram %s holds %d bin contents for %d cells", GetName(), ContentsSize(), fNcells);
  if (fSumw2.GetSize() != 0 && fSumw2.GetSize() != fNcells)
    rootlite::ThrowFormat("histogram %s holds %d sums of squares for %d cells", GetName(), fSumw2.GetSize(), fNcells);
  ResetBit(kMustCleanup);
  fXaxis.SetParent(this);
  fYaxis.SetParent(this);
  fZaxis.SetParent(this);
  for (TObject* o : *fFunctions)
    if (auto* f = dynamic_cast<TF1*>(o)) f->SetParent(this);
  // Entries still in the fill buffer (fBuffer[0] = their number, then the weight and
  // coordinates of each) go into the bins, as ROOT's BufferEmpty does.
  if (!fBuffer.empty() && fBuffer[0] > 0) {
    const size_t stride = static_cast<size_t>(BufferEntrySize());
    const Double_t n = fBuffer[0];
    std::vector<Double_t> buffer;
    buffer.swap(fBuffer);
    if (n <= static_cast<Double_t>((buffer.size() - 1) / stride) && fXaxis.GetXmin() < fXaxis.GetXmax() &&
        (fDimension < 2 || fYaxis.GetXmin() < fYaxis.GetXmax())) {
      Reset("ICES");
      for (size_t i = 0; i < static_cast<size_t>(n); ++i) FillEntry(&buffer[1 + i * stride]);
    } else {
      Warning("Streamer", "histogram %s: the %g entries of its fill buffer are dropped", GetName(), n);
    }
  }
  fBuffer.clear();
  fBufferSize = 0;
  auto top = b.ObjectMap().find(1);
  if (top != b.ObjectMap().end() && top->second == static_cast<void*>(static_cast<TObject*>(this)) &&
      AddDirectoryStatus())
    AttachTo(gDirectory, kFALSE);
}

// Storage classes

template class rootlite::THistStorage<Char_t, TH1>;
template class rootlite::THistStorage<Short_t, TH1>;
template class rootlite::THistStorage<Int_t, TH1>;
template class rootlite::THistStorage<Float_t, TH1>;
template class rootlite::THistStorage<Double_t, TH1>;

#define RL_DEFINE_TH1(Name, Writable)                                                                     \
  Name::Name() {}                                                                                         \
  Name::Name(const char* name, const char* title, Int_t nbins, Double_t xlow, Double_t xup)               \
      : THistStorage(name, title, nbins, xlow, xup) {                                                     \
    if (fgDefaultSumw2) Sumw2();                                                                          \
  }                                                                                                       \
  Name::Name(const char* name, const char* title, Int_t nbins, const Float_t* xbins)                      \
      : THistStorage(name, title, nbins, xbins) {                                                         \
    if (fgDefaultSumw2) Sumw2();                                                                          \
  }                                                                                                       \
  Name::Name(const char* name, const char* title, Int_t nbins, const Double_t* xbins)                     \
      : THistStorage(name, title, nbins, xbins) {                                                         \
    if (fgDefaultSumw2) Sumw2();                                                                          \
  }                                                                                                       \
  Name::~Name() = default;                                                                                \
  Bool_t Name::CanWrite() const { return Writable; }                                                      \
  Short_t Name::WrittenVersion() const { return 1; }

RL_DEFINE_TH1(TH1C, kFALSE)
RL_DEFINE_TH1(TH1S, kFALSE)
RL_DEFINE_TH1(TH1I, kFALSE)
RL_DEFINE_TH1(TH1F, kTRUE)
RL_DEFINE_TH1(TH1D, kTRUE)

void TH1::Draw(Option_t* option) {
  std::string opt = option ? option : "";
  std::string lower = opt;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool same = lower.find("same") != std::string::npos;
  if (gPad && !gPad->IsEditable()) TVirtualPad::MakeDefCanvas();
  if (gPad) {
    if (!same) gPad->Clear();
  } else {
    if (same) {  // nothing to draw over: as ROOT, the option is dropped
      size_t at = lower.find("same");
      opt.erase(at, 4);
    }
    if (!TVirtualPad::MakeDefCanvas() || !gPad) return;
  }
  SetBit(kMustCleanup);
  gPad->GetListOfPrimitives()->Add(this, opt.c_str());
  gPad->Modified(kTRUE);
}
