#include "TProfile2D.h"

#include <cctype>
#include <cmath>
#include <string>

#include "TDirectory.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TProfile2D, TH2D, 7)
static rootlite::ClassRegistrar<TProfile2D> gRegTProfile2D("TProfile2D");

TProfile2D::TProfile2D() = default;

TProfile2D::TProfile2D(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
                       Double_t ylow, Double_t yup, Option_t* option)
    : TH2D(name, title, nbinsx, xlow, xup, nbinsy, ylow, yup) {
  BuildProfile(0, 0, option);
}

TProfile2D::TProfile2D(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
                       Double_t ylow, Double_t yup, Double_t zlow, Double_t zup, Option_t* option)
    : TH2D(name, title, nbinsx, xlow, xup, nbinsy, ylow, yup) {
  BuildProfile(zlow, zup, option);
}

TProfile2D::TProfile2D(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,
                       Double_t ylow, Double_t yup, Option_t* option)
    : TH2D(name, title, nbinsx, xbins, nbinsy, ylow, yup) {
  BuildProfile(0, 0, option);
}

TProfile2D::TProfile2D(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
                       const Double_t* ybins, Option_t* option)
    : TH2D(name, title, nbinsx, xlow, xup, nbinsy, ybins) {
  BuildProfile(0, 0, option);
}

TProfile2D::TProfile2D(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,
                       const Double_t* ybins, Option_t* option)
    : TH2D(name, title, nbinsx, xbins, nbinsy, ybins) {
  BuildProfile(0, 0, option);
}

TProfile2D::~TProfile2D() = default;

void TProfile2D::BuildProfile(Double_t zlow, Double_t zup, Option_t* option) {
  SetErrorOption(option);
  fBins.vmin = zlow;
  fBins.vmax = zup;
  if (fSumw2.GetSize() != fNcells) fSumw2.Set(fNcells);  // the sums of w*z*z
  fBins.Build(fNcells);
}

Int_t TProfile2D::Fill(Double_t, Double_t) {
  Error("Fill", "Invalid signature - do nothing");
  return -1;
}

Int_t TProfile2D::Fill(Double_t x, Double_t y, Double_t z) { return Fill(x, y, z, 1.0); }

Int_t TProfile2D::Fill(Double_t x, Double_t y, Double_t z, Double_t w) {
  if (!fBins.Accepts(z) || std::isnan(z)) return -1;
  fEntries++;
  const Int_t binx = fXaxis.FindBin(x), biny = fYaxis.FindBin(y);
  if (binx < 0 || biny < 0) return -1;
  const Int_t bin = GetBin(binx, biny);
  if (bin >= fNcells || fBins.entries.GetSize() != fNcells || fSumw2.GetSize() != fNcells) return -1;
  fData[bin] += w * z;
  fSumw2[bin] += w * z * z;
  if (!fBins.sumw2.GetSize() && w != 1.0) fBins.MakeSumw2(fNcells);
  fBins.Count(bin, w);
  if (!fgStatOverflows &&
      (binx == 0 || binx > fXaxis.GetNbins() || biny == 0 || biny > fYaxis.GetNbins()))
    return -1;
  fTsumw += w;
  fTsumw2 += w * w;
  fTsumwx += w * x;
  fTsumwx2 += w * x * x;
  fTsumwy += w * y;
  fTsumwy2 += w * y * y;
  fTsumwxy += w * x * y;
  fBins.tsumwv += w * z;
  fBins.tsumwv2 += w * z * z;
  return bin;
}

Double_t TProfile2D::RetrieveBinContent(Int_t bin) const { return fBins.Mean(bin, fData[bin]); }

Double_t TProfile2D::GetBinError(Int_t bin) const {
  if (bin < 0 || bin >= fNcells || fSumw2.GetSize() != fNcells) return 0;
  return fBins.Error(bin, fData[bin], fSumw2[bin]);
}

Double_t TProfile2D::GetBinEntries(Int_t bin) const { return fBins.entries.At(bin); }

Double_t TProfile2D::GetBinEffectiveEntries(Int_t bin) const { return fBins.EffectiveEntries(bin); }

void TProfile2D::SetBinEntries(Int_t bin, Double_t w) { fBins.entries.SetAt(w, bin); }

void TProfile2D::Sumw2() {
  if (!fBins.MakeSumw2(fNcells) && !fgDefaultSumw2)
    Warning("Sumw2", "Sum of squares of profile bin weights structure already created");
}

void TProfile2D::GetStats(Double_t* stats) const {
  if (fTsumw == 0 || fXaxis.TestBit(TAxis::kAxisRange) || fYaxis.TestBit(TAxis::kAxisRange)) {
    for (Int_t i = 0; i < 9; ++i) stats[i] = 0;
    Int_t fx = fXaxis.GetFirst(), lx = fXaxis.GetLast(), fy = fYaxis.GetFirst(), ly = fYaxis.GetLast();
    if (fgStatOverflows) {
      if (!fXaxis.TestBit(TAxis::kAxisRange)) {
        if (fx == 1) fx = 0;
        if (lx == fXaxis.GetNbins()) lx += 1;
      }
      if (!fYaxis.TestBit(TAxis::kAxisRange)) {
        if (fy == 1) fy = 0;
        if (ly == fYaxis.GetNbins()) ly += 1;
      }
    }
    for (Int_t by = fy; by <= ly; ++by) {
      const Double_t y = fYaxis.GetBinCenter(by);
      for (Int_t bx = fx; bx <= lx; ++bx) {
        const Int_t bin = GetBin(bx, by);
        const Double_t w = fBins.entries.At(bin);
        const Double_t w2 = fBins.sumw2.GetSize() ? fBins.sumw2.At(bin) : w;
        const Double_t x = fXaxis.GetBinCenter(bx);
        stats[0] += w;
        stats[1] += w2;
        stats[2] += w * x;
        stats[3] += w * x * x;
        stats[4] += w * y;
        stats[5] += w * y * y;
        stats[6] += w * x * y;
        stats[7] += fData[bin];
        stats[8] += fSumw2.At(bin);
      }
    }
  } else {
    stats[0] = fTsumw;
    stats[1] = fTsumw2;
    stats[2] = fTsumwx;
    stats[3] = fTsumwx2;
    stats[4] = fTsumwy;
    stats[5] = fTsumwy2;
    stats[6] = fTsumwxy;
    stats[7] = fBins.tsumwv;
    stats[8] = fBins.tsumwv2;
  }
}

void TProfile2D::PutStats(Double_t* stats) {
  TH2::PutStats(stats);
  fBins.tsumwv = stats[7];
  fBins.tsumwv2 = stats[8];
}

void TProfile2D::Reset(Option_t* option) {
  TH2D::Reset(option);
  fBins.Reset();
}

Bool_t TProfile2D::Add(const TH1* h1, const TH1* h2, Double_t c1, Double_t c2) {
  auto* p1 = dynamic_cast<const TProfile2D*>(h1);
  auto* p2 = dynamic_cast<const TProfile2D*>(h2);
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
    auto sq = [](const TProfile2D* p, Int_t b, Double_t e) {
      return p->fBins.sumw2.GetSize() ? p->fBins.sumw2.At(b) : e;
    };
    const Double_t q1 = sq(p1, bin, e1), q2 = sq(p2, bin, e2);
    fData[bin] = c1 * p1->fData[bin] + c2 * p2->fData[bin];
    fSumw2[bin] = ac1 * p1->fSumw2.At(bin) + ac2 * p2->fSumw2.At(bin);
    fBins.entries[bin] = ac1 * e1 + ac2 * e2;
    if (fBins.sumw2.GetSize()) fBins.sumw2[bin] = ac1 * ac1 * q1 + ac2 * ac2 * q2;
  }
  Double_t s[kNstat] = {0};
  for (Int_t i = 0; i < 7; ++i) s[i] = (i == 1 ? ac1 * ac1 : ac1) * s1[i] + (i == 1 ? ac2 * ac2 : ac2) * s2[i];
  s[7] = c1 * s1[7] + c2 * s2[7];
  s[8] = ac1 * s1[8] + ac2 * s2[8];
  PutStats(s);
  fEntries = (ac1 == 1 && ac2 == 1) ? p1->fEntries + p2->fEntries : s[1] > 0 ? s[0] * s[0] / s[1] : s[0];
  return kTRUE;
}

Bool_t TProfile2D::Add(const TH1* h1, Double_t c1) {
  auto* p1 = dynamic_cast<const TProfile2D*>(h1);
  if (!p1) {
    Error("Add", "Attempt to add a non-profile object");
    return kFALSE;
  }
  return Add(this, p1, 1, c1);
}

void TProfile2D::Scale(Double_t c1, Option_t*) {
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    fData[bin] *= c1;
    if (bin < fSumw2.GetSize()) fSumw2[bin] *= c1 * c1;
  }
  fBins.tsumwv *= c1;
  fBins.tsumwv2 *= c1 * c1;
}

Bool_t TProfile2D::Multiply(const TH1*) {
  Error("Multiply", "multiplication of profiles is not supported");
  return kFALSE;
}

Bool_t TProfile2D::Multiply(const TH1*, const TH1*, Double_t, Double_t, Option_t*) { return Multiply(nullptr); }

Bool_t TProfile2D::Divide(const TH1*) {
  Error("Divide", "division of profiles is not supported");
  return kFALSE;
}

Bool_t TProfile2D::Divide(const TH1*, const TH1*, Double_t, Double_t, Option_t*) { return Divide(nullptr); }

TH2D* TProfile2D::ProjectionXY(const char* name, Option_t* option) const {
  std::string opt = option ? option : "";
  for (auto& c : opt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string pname = name ? name : "";
  if (pname == "_pxy") pname = std::string(GetName()) + "_pxy";
  if (gDirectory && gDirectory->GetList())
    if (auto* old = dynamic_cast<TH1*>(gDirectory->GetList()->FindObject(pname.c_str()))) delete old;
  const Int_t nx = fXaxis.GetNbins(), ny = fYaxis.GetNbins();
  auto* h = new TH2D(pname.c_str(), GetTitle(), nx, fXaxis.GetXmin(), fXaxis.GetXmax(), ny, fYaxis.GetXmin(),
                     fYaxis.GetXmax());
  if (fXaxis.GetXbins()->GetSize()) h->GetXaxis()->Set(nx, fXaxis.GetXbins()->GetArray());
  if (fYaxis.GetXbins()->GetSize()) h->GetYaxis()->Set(ny, fYaxis.GetXbins()->GetArray());
  const bool binEntries = opt.find('b') != std::string::npos;
  const bool binWeight = opt.find('w') != std::string::npos;
  const bool cEqualErrors = opt.find("c=e") != std::string::npos;
  const bool errors = opt.find('e') != std::string::npos && !cEqualErrors;
  if (errors || binWeight || (binEntries && fBins.sumw2.GetSize())) h->Sumw2();
  for (Int_t bin = 0; bin < fNcells; ++bin) {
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
  h->SetEntries(fEntries);
  return h;
}

void TProfile2D::FillEntry(const Double_t* e) {
  if (fBins.entries.GetSize() == fNcells && fSumw2.GetSize() == fNcells)
    Fill(e[1], e[2], e[3], e[0]);
  else
    fPending.insert(fPending.end(), e, e + 4);
}

// TH2D, then the per-bin weights and the Z sums (fTsumwz from version 5, fBinSumw2 from 7).
void TProfile2D::ReadStreamer(rootlite::RBuffer& b) {
  fPending.clear();
  auto h = b.ReadVersion("TProfile2D");
  if (h.version < 3 || h.version > 8)
    rootlite::ThrowFormat("TProfile2D version %d is not supported (versions 3 to 8 are)", h.version);
  TH2D::ReadStreamer(b);
  fBins.Read(b, h.version, 5, 7, fNcells, "TProfile2D", GetName());
  b.CheckByteCount(h, "TProfile2D");
  if (fSumw2.GetSize() != fNcells) fSumw2.Set(fNcells);
  // entries still in the fill buffer replace the sums, as ROOT's BufferEmpty does
  if (!fPending.empty()) {
    std::vector<Double_t> pending;
    pending.swap(fPending);
    Reset("ICES");
    for (size_t i = 0; i + 4 <= pending.size(); i += 4) FillEntry(&pending[i]);
  }
}

void TProfile2D::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(7);
  TH2D::WriteStreamer(b);
  fBins.Write(b);
  b.SetByteCount(c);
}
