#include "TAxis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TH1.h"
#include "TObjString.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TAxis, TNamed, 9)

// TAttAxis

void TAttAxis::ReadAttAxis(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TAttAxis");
  if (h.version < 4) rootlite::ThrowFormat("TAttAxis version %d is not supported (versions 4 and later are)", h.version);
  fNdivisions = b.ReadI32();
  fAxisColor = b.ReadI16();
  fLabelColor = b.ReadI16();
  fLabelFont = b.ReadI16();
  fLabelOffset = b.ReadF32();
  fLabelSize = b.ReadF32();
  fTickLength = b.ReadF32();
  fTitleOffset = b.ReadF32();
  fTitleSize = b.ReadF32();
  fTitleColor = b.ReadI16();
  fTitleFont = b.ReadI16();
  b.CheckByteCount(h, "TAttAxis");
}

void TAttAxis::WriteAttAxis(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(4);
  b.WriteI32(fNdivisions);
  b.WriteI16(fAxisColor);
  b.WriteI16(fLabelColor);
  b.WriteI16(fLabelFont);
  b.WriteF32(fLabelOffset);
  b.WriteF32(fLabelSize);
  b.WriteF32(fTickLength);
  b.WriteF32(fTitleOffset);
  b.WriteF32(fTitleSize);
  b.WriteI16(fTitleColor);
  b.WriteI16(fTitleFont);
  b.SetByteCount(c);
}

// TAxis

TAxis::TAxis() = default;

TAxis::TAxis(Int_t nbins, Double_t xlow, Double_t xup) { Set(nbins, xlow, xup); }

TAxis::TAxis(Int_t nbins, const Double_t* xbins) { Set(nbins, xbins); }

TAxis::TAxis(const TAxis& other) : TNamed(other), TAttAxis(other) { *this = other; }

TAxis& TAxis::operator=(const TAxis& other) {
  if (this == &other) return *this;
  TNamed::operator=(other);
  TAttAxis::operator=(other);
  fNbins = other.fNbins;
  fXmin = other.fXmin;
  fXmax = other.fXmax;
  fXbins = other.fXbins;
  fFirst = other.fFirst;
  fLast = other.fLast;
  fBits2 = other.fBits2;
  fTimeDisplay = other.fTimeDisplay;
  fTimeFormat = other.fTimeFormat;
  fParent = other.fParent;
  if (fLabels) {
    fLabels->Delete();
    delete fLabels;
    fLabels = nullptr;
  }
  if (other.fLabels) {
    for (TObject* o : *other.fLabels) {
      auto* s = dynamic_cast<TObjString*>(o);
      if (!s) continue;
      Int_t bin = static_cast<Int_t>(s->GetUniqueID());
      if (bin >= 1 && bin <= fNbins) SetBinLabel(bin, s->GetName());
    }
  }
  return *this;
}

TAxis::~TAxis() {
  if (fLabels) {
    fLabels->Delete();
    delete fLabels;
  }
}

TObject* TAxis::Clone(const char* newname) const {
  auto* a = new TAxis(*this);
  if (newname && *newname) a->SetName(newname);
  return a;
}

// A free axis forgets its range and display settings when rebinned; a histogram's keeps them.
void TAxis::ResetDisplay() {
  fFirst = fLast = 0;
  fBits2 = 0;
  ResetAttAxis();
  fTimeDisplay = false;
  fTimeFormat.clear();
}

void TAxis::Set(Int_t nbins, Double_t xlow, Double_t xup) {
  fNbins = nbins;
  fXmin = xlow;
  fXmax = xup;
  if (!fParent) ResetDisplay();
  if (fXbins.GetSize() > 0) fXbins.Set(0);
}

void TAxis::Set(Int_t nbins, const Float_t* xbins) {
  if (nbins < 0) nbins = 0;
  std::vector<Double_t> d(xbins, xbins + nbins + 1);
  Set(nbins, d.data());
}

void TAxis::Set(Int_t nbins, const Double_t* xbins) {
  if (nbins < 0) nbins = 0;
  fNbins = nbins;
  fXbins.Set(nbins + 1);
  for (Int_t i = 0; i <= nbins; ++i) fXbins[i] = xbins[i];
  for (Int_t i = 1; i <= nbins; ++i)
    if (fXbins[i] < fXbins[i - 1]) Error("TAxis::Set", "bins must be in increasing order");
  fXmin = fXbins[0];
  fXmax = fXbins[nbins];
  if (!fParent) ResetDisplay();
}

Int_t TAxis::FindFixBin(Double_t x) const {
  if (x < fXmin) return 0;
  if (!(x < fXmax)) return fNbins + 1;  // also NaN
  if (fXbins.GetSize() == 0) return 1 + static_cast<Int_t>(fNbins * (x - fXmin) / (fXmax - fXmin));
  // the last edge not above x (ROOT's TMath::BinarySearch)
  const Double_t* e = fXbins.GetArray();
  const Double_t* it = std::upper_bound(e, e + fXbins.GetSize(), x);
  return static_cast<Int_t>(it - e);
}

Int_t TAxis::FindBin(const char* label) const {
  if (!fLabels || !label) return 0;
  for (TObject* o : *fLabels)
    if (std::strcmp(o->GetName(), label) == 0) return static_cast<Int_t>(o->GetUniqueID());
  return 0;
}

Double_t TAxis::GetBinCenter(Int_t bin) const {
  if (fXbins.GetSize() == 0 || bin < 1 || bin > fNbins) {
    Double_t w = (fXmax - fXmin) / Double_t(fNbins);
    return fXmin + (bin - 1) * w + 0.5 * w;
  }
  Double_t w = fXbins[bin] - fXbins[bin - 1];
  return fXbins[bin - 1] + 0.5 * w;
}

Double_t TAxis::GetBinLowEdge(Int_t bin) const {
  if (fXbins.GetSize() && bin > 0 && bin <= fNbins) return fXbins[bin - 1];
  Double_t w = (fXmax - fXmin) / Double_t(fNbins);
  return fXmin + (bin - 1) * w;
}

Double_t TAxis::GetBinUpEdge(Int_t bin) const {
  if (fXbins.GetSize() == 0 || bin < 1 || bin > fNbins) {
    Double_t w = (fXmax - fXmin) / Double_t(fNbins);
    return fXmin + bin * w;
  }
  Double_t w = fXbins[bin] - fXbins[bin - 1];
  return fXbins[bin - 1] + w;
}

Double_t TAxis::GetBinWidth(Int_t bin) const {
  if (fNbins <= 0) return 0;
  if (fXbins.GetSize() <= 0) return (fXmax - fXmin) / Double_t(fNbins);
  if (bin > fNbins) bin = fNbins;
  if (bin < 1) bin = 1;
  return fXbins[bin] - fXbins[bin - 1];
}

void TAxis::GetCenter(Double_t* center) const {
  for (Int_t bin = 1; bin <= fNbins; ++bin) center[bin - 1] = GetBinCenter(bin);
}

void TAxis::GetLowEdge(Double_t* edge) const {
  for (Int_t bin = 1; bin <= fNbins; ++bin) edge[bin - 1] = GetBinLowEdge(bin);
}

void TAxis::SetRange(Int_t first, Int_t last) {
  if (last <= 0) last = fNbins;
  if (last > fNbins) last = fNbins;
  if (last < first) {
    first = 1;
    last = fNbins;
  }
  if (first < 1) first = 1;
  if (first == 1 && last == fNbins) {
    ResetBit(kAxisRange);
    fFirst = 0;
    fLast = 0;
  } else {
    SetBit(kAxisRange);
    fFirst = first;
    fLast = last;
  }
}

void TAxis::SetRangeUser(Double_t ufirst, Double_t ulast) {
  // On the Y axis of a 1-D (Z axis of a 2-D) histogram the range is the content range.
  if (!std::strstr(GetName(), "xaxis")) {
    auto* h = dynamic_cast<TH1*>(fParent);
    if (h && ((h->GetDimension() == 2 && std::strstr(GetName(), "zaxis")) ||
              (h->GetDimension() == 1 && std::strstr(GetName(), "yaxis")))) {
      h->SetMinimum(ufirst);
      h->SetMaximum(ulast);
      return;
    }
  }
  Int_t ifirst = FindFixBin(ufirst);
  Int_t ilast = FindFixBin(ulast);
  // a range ending exactly on a bin edge does not take the bin beyond that edge
  if (GetBinUpEdge(ifirst) <= ufirst) ifirst += 1;
  if (GetBinLowEdge(ilast) >= ulast) ilast -= 1;
  SetRange(ifirst, ilast);
}

Int_t TAxis::GetFirst() const { return TestBit(kAxisRange) ? fFirst : 1; }
Int_t TAxis::GetLast() const { return TestBit(kAxisRange) ? fLast : fNbins; }

const char* TAxis::GetBinLabel(Int_t bin) const {
  if (!fLabels || bin <= 0 || bin > fNbins) return "";
  for (TObject* o : *fLabels)
    if (static_cast<Int_t>(o->GetUniqueID()) == bin) return o->GetName();
  return "";
}

void TAxis::SetBinLabel(Int_t bin, const char* label) {
  if (bin <= 0 || bin > fNbins) {
    Error("SetBinLabel", "Illegal bin number: %d", bin);
    return;
  }
  if (!fLabels) {
    fLabels = new THashList;
    fLabels->SetOwner(kTRUE);
  }
  for (TObject* o : *fLabels) {
    if (static_cast<Int_t>(o->GetUniqueID()) == bin) {
      static_cast<TObjString*>(o)->SetString(label);
      return;
    }
  }
  auto* s = new TObjString(label);
  s->SetUniqueID(static_cast<UInt_t>(bin));
  fLabels->Add(s);
}

void TAxis::ImportAttributes(const TAxis* axis) {
  SetTitle(axis->GetTitle());
  static_cast<TAttAxis&>(*this) = static_cast<const TAttAxis&>(*axis);
  for (UInt_t bit : {UInt_t(kCenterTitle), UInt_t(kCenterLabels), UInt_t(kRotateTitle), UInt_t(kNoExponent),
                     UInt_t(kTickPlus), UInt_t(kTickMinus), UInt_t(kMoreLogLabels)})
    SetBit(bit, axis->TestBit(bit));
  if (axis->GetDecimals()) fBits2 |= kDecimals;
  SetTimeFormat(axis->GetTimeFormat());
}

void TAxis::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TAxis");
  if ((h.version < 9 && h.version != 6) || h.version > 10)
    rootlite::ThrowFormat("TAxis version %d is not supported (versions 6, 9 and 10 are)", h.version);
  TNamed::ReadStreamer(b);
  ReadAttAxis(b);
  fNbins = b.ReadI32();
  fXmin = b.ReadF64();
  fXmax = b.ReadF64();
  fXbins.ReadArrayBody(b);
  fFirst = b.ReadI32();
  fLast = b.ReadI32();
  if (h.version >= 9) fBits2 = b.ReadU16();  // ROOT 4 (version 6): no fBits2, no labels
  fTimeDisplay = b.ReadBool();
  fTimeFormat = b.ReadTString();
  if (fLabels) {
    fLabels->Delete();
    delete fLabels;
    fLabels = nullptr;
  }
  if (h.version >= 9) {  // the labels
    auto take = [&b](rootlite::ReadObjectResult r) -> TObject* {
      return (r.object && r.isNew && b.Claim(r.object)) ? r.object : nullptr;
    };
    TObject* labels = take(rootlite::ReadObjectAny(b));
    fLabels = dynamic_cast<THashList*>(labels);
    if (labels && !fLabels) delete labels;
    if (fLabels) fLabels->SetOwner(kTRUE);
    if (h.version >= 10) delete take(rootlite::ReadObjectAny(b));  // fModLabs: label changes for drawing
  }
  b.CheckByteCount(h, "TAxis");
  if (fNbins < 1) rootlite::ThrowFormat("axis %s has %d bins", GetName(), fNbins);
  if (fXbins.GetSize() != 0 && fXbins.GetSize() != fNbins + 1)
    rootlite::ThrowFormat("axis %s has %d bins but %d bin edges", GetName(), fNbins, fXbins.GetSize());
  if (fFirst < 0 || fFirst > fNbins + 1) fFirst = 0;
  if (fLast < 0 || fLast > fNbins + 1) fLast = 0;
}

void TAxis::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(9);
  TNamed::WriteStreamer(b);
  WriteAttAxis(b);
  b.WriteI32(fNbins);
  b.WriteF64(fXmin);
  b.WriteF64(fXmax);
  fXbins.WriteArrayBody(b);
  b.WriteI32(fFirst);
  b.WriteI32(fLast);
  b.WriteU16(fBits2);
  b.WriteBool(fTimeDisplay);
  b.WriteTString(fTimeFormat);
  rootlite::WriteObjectAny(b, fLabels && fLabels->GetSize() ? fLabels : nullptr);
  b.SetByteCount(c);
}
