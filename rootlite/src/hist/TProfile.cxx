#include "TProfile.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "TDirectory.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TProfile, TH1D, 6)
static rootlite::ClassRegistrar<TProfile> gRegTProfile("TProfile");

namespace rootlite {

void ProfileBins::Build(Int_t ncells) {
  entries.Set(ncells);
  if (TH1::GetDefaultSumw2() || sumw2.GetSize() > 0) sumw2.Set(ncells);
}

void ProfileBins::SetErrorOption(Option_t* option) {
  std::string o = option ? option : "";
  for (auto& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  errorMode = kERRORMEAN;
  if (o.find('s') != std::string::npos) errorMode = kERRORSPREAD;
  if (o.find('i') != std::string::npos) errorMode = kERRORSPREADI;
  if (o.find('g') != std::string::npos) errorMode = kERRORSPREADG;
}

Option_t* ProfileBins::GetErrorOption() const {
  switch (errorMode) {
    case kERRORSPREAD: return "s";
    case kERRORSPREADI: return "i";
    case kERRORSPREADG: return "g";
    default: return "";
  }
}

bool ProfileBins::MakeSumw2(Int_t ncells) {
  if (sumw2.GetSize() == ncells) return false;
  sumw2.Set(ncells);
  // until now every weight was 1: the squares are the weights
  for (Int_t i = 0; i < ncells && i < entries.GetSize(); ++i) sumw2[i] = entries[i];
  return true;
}

Double_t ProfileBins::EffectiveEntries(Int_t bin) const {
  if (bin < 0 || bin >= entries.GetSize()) return 0;
  if (sumw2.GetSize() == 0) return entries[bin];
  const Double_t s = entries[bin], s2 = bin < sumw2.GetSize() ? sumw2[bin] : 0;
  return s2 > 0 ? s * s / s2 : 0;
}

Double_t ProfileBins::Mean(Int_t bin, Double_t sumwv) const {
  if (bin < 0 || bin >= entries.GetSize() || entries[bin] == 0) return 0;
  return sumwv / entries[bin];
}

// ROOT's TProfileHelper::GetBinError, without the approximation of empty-spread bins from
// their neighbours (off by default in ROOT too).
Double_t ProfileBins::Error(Int_t bin, Double_t sumwv, Double_t sumwv2) const {
  if (bin < 0 || bin >= entries.GetSize()) return 0;
  const Double_t sum = entries[bin];
  if (sum == 0) return 0;
  if (errorMode == kERRORSPREADG) return 1. / std::sqrt(std::fabs(sum));
  const Double_t mean = sumwv / sum;
  const Double_t spread = std::sqrt(std::fabs(sumwv2 / sum - mean * mean));
  const Double_t neff = EffectiveEntries(bin);
  if (errorMode == kERRORSPREADI) {
    if (spread != 0) return spread / std::sqrt(neff);
    return neff > 0 ? 1. / std::sqrt(12 * neff) : 0;
  }
  if (errorMode == kERRORSPREAD) return spread;
  return neff > 0 ? spread / std::sqrt(neff) : 0;
}

void ProfileBins::Reset() {
  entries.Reset();
  sumw2.Reset();
  tsumwv = tsumwv2 = 0;
}

void ProfileBins::Read(RBuffer& b, Int_t version, Int_t totalsVersion, Int_t sumw2Version, Int_t ncells,
                       const char* cls, const char* name) {
  entries.ReadArrayBody(b);
  errorMode = b.ReadI32();
  vmin = b.ReadF64();
  vmax = b.ReadF64();
  tsumwv = tsumwv2 = 0;
  if (version >= totalsVersion) {
    tsumwv = b.ReadF64();
    tsumwv2 = b.ReadF64();
  }
  sumw2.Set(0);
  if (version >= sumw2Version) sumw2.ReadArrayBody(b);
  if (entries.GetSize() == 0) entries.Set(ncells);  // nothing filled
  if (entries.GetSize() != ncells)
    ThrowFormat("%s %s has %d bin entries for %d bins", cls, name, entries.GetSize(), ncells);
  if (sumw2.GetSize() != 0 && sumw2.GetSize() != ncells)
    ThrowFormat("%s %s has %d bin sums of squared weights for %d bins", cls, name, sumw2.GetSize(), ncells);
  if (errorMode < kERRORMEAN || errorMode > kERRORSPREADG) errorMode = kERRORMEAN;
}

void ProfileBins::Write(WBuffer& b) const {
  entries.WriteArrayBody(b);
  b.WriteI32(errorMode);
  b.WriteF64(vmin);
  b.WriteF64(vmax);
  b.WriteF64(tsumwv);
  b.WriteF64(tsumwv2);
  sumw2.WriteArrayBody(b);
}

}  // namespace rootlite

namespace {
std::string Lower(Option_t* option) {
  std::string o = option ? option : "";
  for (auto& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}
}  // namespace

TProfile::TProfile() = default;

TProfile::TProfile(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Option_t* option)
    : TH1D(name, title, nbinsx, xlow, xup) {
  BuildProfile(0, 0, option);
}

TProfile::TProfile(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Double_t ylow,
                   Double_t yup, Option_t* option)
    : TH1D(name, title, nbinsx, xlow, xup) {
  BuildProfile(ylow, yup, option);
}

TProfile::TProfile(const char* name, const char* title, Int_t nbinsx, const Float_t* xbins, Option_t* option)
    : TH1D(name, title, nbinsx, xbins) {
  BuildProfile(0, 0, option);
}

TProfile::TProfile(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Option_t* option)
    : TH1D(name, title, nbinsx, xbins) {
  BuildProfile(0, 0, option);
}

TProfile::TProfile(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Double_t ylow,
                   Double_t yup, Option_t* option)
    : TH1D(name, title, nbinsx, xbins) {
  BuildProfile(ylow, yup, option);
}

TProfile::~TProfile() = default;

void TProfile::BuildProfile(Double_t ylow, Double_t yup, Option_t* option) {
  SetErrorOption(option);
  fBins.vmin = ylow;
  fBins.vmax = yup;
  // the histogram's sums of squares hold the sums of w*y*y
  if (fSumw2.GetSize() != fNcells) fSumw2.Set(fNcells);
  fBins.Build(fNcells);
}

Int_t TProfile::Fill(Double_t) {
  Error("Fill", "Invalid signature - do nothing");
  return -1;
}

Int_t TProfile::Fill(Double_t x, Double_t y) { return Fill(x, y, 1.0); }

Int_t TProfile::Fill(Double_t x, Double_t y, Double_t w) {
  if (!fBins.Accepts(y) || std::isnan(y)) return -1;
  fEntries++;
  const Int_t bin = fXaxis.FindBin(x);
  if (bin < 0 || bin >= fNcells || fBins.entries.GetSize() != fNcells || fSumw2.GetSize() != fNcells) return -1;
  fData[bin] += w * y;
  fSumw2[bin] += w * y * y;
  if (!fBins.sumw2.GetSize() && w != 1.0) fBins.MakeSumw2(fNcells);
  fBins.Count(bin, w);
  if ((bin == 0 || bin > fXaxis.GetNbins()) && !fgStatOverflows) return -1;
  fTsumw += w;
  fTsumw2 += w * w;
  fTsumwx += w * x;
  fTsumwx2 += w * x * x;
  fBins.tsumwv += w * y;
  fBins.tsumwv2 += w * y * y;
  return bin;
}

Double_t TProfile::RetrieveBinContent(Int_t bin) const { return fBins.Mean(bin, fData[bin]); }

Double_t TProfile::GetBinError(Int_t bin) const {
  if (bin < 0 || bin >= fNcells || fSumw2.GetSize() != fNcells) return 0;
  return fBins.Error(bin, fData[bin], fSumw2[bin]);
}

Double_t TProfile::GetBinEntries(Int_t bin) const { return fBins.entries.At(bin); }

Double_t TProfile::GetBinEffectiveEntries(Int_t bin) const { return fBins.EffectiveEntries(bin); }

void TProfile::SetBinEntries(Int_t bin, Double_t w) { fBins.entries.SetAt(w, bin); }

void TProfile::Sumw2() {
  if (!fBins.MakeSumw2(fNcells) && !fgDefaultSumw2)
    Warning("Sumw2", "Sum of squares of profile bin weights structure already created");
}

void TProfile::GetStats(Double_t* stats) const {
  if (fTsumw == 0 || fXaxis.TestBit(TAxis::kAxisRange)) {
    for (Int_t i = 0; i < 6; ++i) stats[i] = 0;
    Int_t first = fXaxis.GetFirst(), last = fXaxis.GetLast();
    if (fgStatOverflows && !fXaxis.TestBit(TAxis::kAxisRange)) {
      if (first == 1) first = 0;
      if (last == fXaxis.GetNbins()) last += 1;
    }
    for (Int_t bin = first; bin <= last && bin < fNcells; ++bin) {
      const Double_t w = fBins.entries.At(bin);
      const Double_t w2 = fBins.sumw2.GetSize() ? fBins.sumw2.At(bin) : w;
      const Double_t x = fXaxis.GetBinCenter(bin);
      stats[0] += w;
      stats[1] += w2;
      stats[2] += w * x;
      stats[3] += w * x * x;
      stats[4] += fData[bin];
      stats[5] += fSumw2.At(bin);
    }
  } else {
    stats[0] = fTsumw;
    stats[1] = fTsumw2;
    stats[2] = fTsumwx;
    stats[3] = fTsumwx2;
    stats[4] = fBins.tsumwv;
    stats[5] = fBins.tsumwv2;
  }
}

void TProfile::PutStats(Double_t* stats) {
  TH1::PutStats(stats);
  fBins.tsumwv = stats[4];
  fBins.tsumwv2 = stats[5];
}

void TProfile::Reset(Option_t* option) {
  TH1D::Reset(option);
  fBins.Reset();
}

// this = c1*h1 + c2*h2 on the sums, as ROOT's TProfileHelper::Add.
Bool_t TProfile::Add(const TH1* h1, const TH1* h2, Double_t c1, Double_t c2) {
  auto* p1 = dynamic_cast<const TProfile*>(h1);
  auto* p2 = dynamic_cast<const TProfile*>(h2);
  if (!p1 || !p2) {
    Error("Add", "Attempt to add a non-profile object");
    return kFALSE;
  }
  if (!CheckConsistency(p1, "Add") || !CheckConsistency(p2, "Add")) return kFALSE;
  const Double_t ac1 = std::fabs(c1), ac2 = std::fabs(c2);
  if (!fBins.sumw2.GetSize() && (p1->fBins.sumw2.GetSize() || p2->fBins.sumw2.GetSize() || ac1 != 1 || ac2 != 1))
    fBins.MakeSumw2(fNcells);
  Double_t s1[kNstat] = {0}, s2[kNstat] = {0};
  p1->GetStats(s1);
  p2->GetStats(s2);
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    const Double_t e1 = p1->fBins.entries.At(bin), e2 = p2->fBins.entries.At(bin);
    auto sq = [](const TProfile* p, Int_t b, Double_t e) { return p->fBins.sumw2.GetSize() ? p->fBins.sumw2.At(b) : e; };
    const Double_t q1 = sq(p1, bin, e1), q2 = sq(p2, bin, e2);
    fData[bin] = c1 * p1->fData[bin] + c2 * p2->fData[bin];
    fSumw2[bin] = ac1 * p1->fSumw2.At(bin) + ac2 * p2->fSumw2.At(bin);
    fBins.entries[bin] = ac1 * e1 + ac2 * e2;
    if (fBins.sumw2.GetSize()) fBins.sumw2[bin] = ac1 * ac1 * q1 + ac2 * ac2 * q2;
  }
  Double_t s[kNstat] = {0};
  for (Int_t i = 0; i < 4; ++i) s[i] = (i == 1 ? ac1 * ac1 : ac1) * s1[i] + (i == 1 ? ac2 * ac2 : ac2) * s2[i];
  s[4] = c1 * s1[4] + c2 * s2[4];
  s[5] = ac1 * s1[5] + ac2 * s2[5];
  PutStats(s);
  fEntries = (ac1 == 1 && ac2 == 1) ? p1->fEntries + p2->fEntries : s[1] > 0 ? s[0] * s[0] / s[1] : s[0];
  return kTRUE;
}

Bool_t TProfile::Add(const TH1* h1, Double_t c1) {
  auto* p1 = dynamic_cast<const TProfile*>(h1);
  if (!p1) {
    Error("Add", "Attempt to add a non-profile object");
    return kFALSE;
  }
  return Add(this, p1, 1, c1);
}

// The values (y) scaled by c1: sums of w*y by c1, of w*y*y by c1*c1; the weights stay.
void TProfile::Scale(Double_t c1, Option_t*) {
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    fData[bin] *= c1;
    if (bin < fSumw2.GetSize()) fSumw2[bin] *= c1 * c1;
  }
  fBins.tsumwv *= c1;
  fBins.tsumwv2 *= c1 * c1;
}

Bool_t TProfile::Multiply(const TH1*) {
  Error("Multiply", "multiplication of profiles is not supported");
  return kFALSE;
}

Bool_t TProfile::Multiply(const TH1*, const TH1*, Double_t, Double_t, Option_t*) { return Multiply(nullptr); }

Bool_t TProfile::Divide(const TH1*) {
  Error("Divide", "division of profiles is not supported");
  return kFALSE;
}

Bool_t TProfile::Divide(const TH1*, const TH1*, Double_t, Double_t, Option_t*) { return Divide(nullptr); }

TH1* TProfile::Rebin(Int_t, const char*, const Double_t*) {
  Error("Rebin", "rebinning profiles is not supported");
  return nullptr;
}

TH1D* TProfile::ProjectionX(const char* name, Option_t* option) const {
  const std::string opt = Lower(option);
  std::string pname = name ? name : "";
  if (pname == "_px") pname = std::string(GetName()) + "_px";
  const Int_t nx = fXaxis.GetNbins();
  const TArrayD* bins = fXaxis.GetXbins();
  if (gDirectory && gDirectory->GetList())
    if (auto* old = dynamic_cast<TH1*>(gDirectory->GetList()->FindObject(pname.c_str()))) delete old;
  TH1D* h = bins->GetSize() ? new TH1D(pname.c_str(), GetTitle(), nx, bins->GetArray())
                            : new TH1D(pname.c_str(), GetTitle(), nx, fXaxis.GetXmin(), fXaxis.GetXmax());
  const bool binEntries = opt.find('b') != std::string::npos;
  const bool binWeight = opt.find('w') != std::string::npos;
  const bool cEqualErrors = opt.find("c=e") != std::string::npos;
  const bool errors = opt.find('e') != std::string::npos && !cEqualErrors;
  if (errors || binWeight || (binEntries && fBins.sumw2.GetSize())) h->Sumw2();
  for (Int_t bin = 0; bin <= nx + 1; ++bin) {
    Double_t c;
    if (binEntries) c = GetBinEntries(bin);
    else if (cEqualErrors) c = GetBinError(bin);
    else if (binWeight) c = fData[bin];
    else c = GetBinContent(bin);
    h->SetBinContent(bin, c);
    if (errors) h->SetBinError(bin, GetBinError(bin));
    if (binWeight) (*h->GetSumw2())[bin] = fSumw2.At(bin);
    if (binEntries && fBins.sumw2.GetSize()) (*h->GetSumw2())[bin] = fBins.sumw2.At(bin);
  }
  h->GetXaxis()->ImportAttributes(&fXaxis);
  h->GetYaxis()->ImportAttributes(&fYaxis);
  if (THashList* labels = fXaxis.GetLabels()) {
    Int_t i = 1;
    for (TObject* lb : *labels) h->GetXaxis()->SetBinLabel(i++, lb->GetName());
  }
  h->SetEntries(fEntries);
  return h;
}

void TProfile::FillEntry(const Double_t* e) {
  if (fBins.entries.GetSize() == fNcells && fSumw2.GetSize() == fNcells)
    Fill(e[1], e[2], e[0]);
  else
    fPending.insert(fPending.end(), e, e + 3);
}

// TH1D, then the per-bin weights and the Y sums (fTsumwy from version 4, fBinSumw2 from 6).
void TProfile::ReadStreamer(rootlite::RBuffer& b) {
  fPending.clear();
  auto h = b.ReadVersion("TProfile");
  if (h.version < 3 || h.version > 7)
    rootlite::ThrowFormat("TProfile version %d is not supported (versions 3 to 7 are)", h.version);
  TH1D::ReadStreamer(b);
  fBins.Read(b, h.version, 4, 6, fNcells, "TProfile", GetName());
  b.CheckByteCount(h, "TProfile");
  if (fSumw2.GetSize() != fNcells) fSumw2.Set(fNcells);
  // entries still in the fill buffer replace the sums, as ROOT's BufferEmpty does
  if (!fPending.empty()) {
    std::vector<Double_t> pending;
    pending.swap(fPending);
    Reset("ICES");
    for (size_t i = 0; i + 3 <= pending.size(); i += 3) FillEntry(&pending[i]);
  }
}

void TProfile::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(6);
  TH1D::WriteStreamer(b);
  fBins.Write(b);
  b.SetByteCount(c);
}
