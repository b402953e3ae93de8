/*
 * Keeps a graph whose points carry four separate errors, low and high in x and in y, in four
 * vectors that must stay as long as fNpoints. Points come from arrays, from a histogram's bins, or
 * from Divide, which turns two histograms of counts into efficiencies with intervals. A point
 * enters through SetPoint, and SetPointError then writes its errors at the same index, so the
 * vectors must have grown by then. ResizeErrors, RemoveErrors and SwapPoints repeat on the errors
 * what is done to the points.
 */
#include "TGraphAsymmErrors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TEfficiency.h"
#include "TError.h"
#include "TH1.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TGraphAsymmErrors, TGraph, 3)

static rootlite::ClassRegistrar<TGraphAsymmErrors> gRegTGraphAsymmErrors("TGraphAsymmErrors");

// While TGraph's constructor runs, this class's vectors do not exist yet, so they are sized here,
// once the base part is complete.
TGraphAsymmErrors::TGraphAsymmErrors(Int_t n) : TGraph(n) { ResizeErrors(fNpoints); }

TGraphAsymmErrors::TGraphAsymmErrors(Int_t n, const Float_t* x, const Float_t* y, const Float_t* exl,
                                     const Float_t* exh, const Float_t* eyl, const Float_t* eyh)
    : TGraph(n, x, y) {
  ResizeErrors(fNpoints);
  for (Int_t i = 0; i < fNpoints; ++i) {
    fEXlow[i] = exl ? exl[i] : 0;
    fEXhigh[i] = exh ? exh[i] : 0;
    fEYlow[i] = eyl ? eyl[i] : 0;
    fEYhigh[i] = eyh ? eyh[i] : 0;
  }
}

TGraphAsymmErrors::TGraphAsymmErrors(Int_t n, const Double_t* x, const Double_t* y, const Double_t* exl,
                                     const Double_t* exh, const Double_t* eyl, const Double_t* eyh)
    : TGraph(n, x, y) {
  ResizeErrors(fNpoints);
  // A null array leaves its vector at the zeros that ResizeErrors put there.
  if (exl) std::copy(exl, exl + fNpoints, fEXlow.begin());
  if (exh) std::copy(exh, exh + fNpoints, fEXhigh.begin());
  if (eyl) std::copy(eyl, eyl + fNpoints, fEYlow.begin());
  if (eyh) std::copy(eyh, eyh + fNpoints, fEYhigh.begin());
}

TGraphAsymmErrors::TGraphAsymmErrors(const TH1* h) : TGraph(h) {
  ResizeErrors(fNpoints);
  for (Int_t i = 0; i < fNpoints; ++i) {
    // Point i stands for bin i + 1, because bin 0 is the underflow. A bin from 2 to 4 gives an x
    // error of 1 on both sides.
    fEXlow[i] = fEXhigh[i] = 0.5 * h->GetBinWidth(i + 1);
    fEYlow[i] = fEYhigh[i] = h->GetBinError(i + 1);
  }
}

TGraphAsymmErrors::TGraphAsymmErrors(const TH1* pass, const TH1* total, Option_t* option) : TGraph() {
  Divide(pass, total, option);
}

TGraphAsymmErrors::~TGraphAsymmErrors() = default;

TObject* TGraphAsymmErrors::Clone(const char* newname) const {
  auto* g = new TGraphAsymmErrors(*this);
  if (newname && *newname) g->SetName(newname);
  return g;
}

// Makes one point for each bin with a positive total, so the graph can have fewer points than the
// histograms have bins. The checks up front return before Set(0) and leave the graph as it was; a
// bad bin found in the loop leaves it empty.
void TGraphAsymmErrors::Divide(const TH1* pass, const TH1* total, Option_t* option) {
  if (!pass || !total) {
    Error("Divide", "one of the passed pointers is zero");
    return;
  }
  if (pass->GetDimension() != 1 || total->GetDimension() != 1) {
    Error("Divide", "passed histograms are not one-dimensional");
    return;
  }
  if (pass->GetNbinsX() != total->GetNbinsX()) {
    Error("Divide", "histograms have different number of bins");
    return;
  }
  std::string opt = option ? option : "";
  for (char& c : opt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Double_t level = 0.682689492137;
  // Everything from "cl=" to the end is cut after the level is read, so a method letter counts
  // only in front of it: "w cl=0.9" gives Wilson at 0.9.
  if (size_t at = opt.find("cl="); at != std::string::npos) {
    level = std::atof(opt.c_str() + at + 3);
    // The negated form also refuses a NaN, for which both comparisons are false. Text that is no
    // number reads as 0 and ends here too.
    if (!(level > 0 && level < 1)) {
      Warning("Divide", "given confidence level %.3f is invalid: 0.682689 (one sigma) is taken", level);
      level = 0.682689492137;
    }
    opt.erase(at);
  }
  auto has = [&opt](const char* s) { return opt.find(s) != std::string::npos; };
  enum { kCP, kWilson, kNormal, kAC, kBayes } method = kCP;
  // The first match wins, so the order matters: "wilson" holds both a w and an n and is taken as
  // Wilson because w is tested before n. With no match, Clopper-Pearson stays.
  if (has("ac"))
    method = kAC;
  else if (has("w"))
    method = kWilson;
  else if (has("n"))
    method = kNormal;
  else if (has("b"))
    method = kBayes;
  const Int_t nbins = pass->GetNbinsX();
  Set(0);
  for (Int_t b = 1; b <= nbins; ++b) {
    const Double_t t = total->GetBinContent(b), p = pass->GetBinContent(b);
    if (t <= 0) continue;
    if (p > t || p < 0) {
      Error("Divide", "bin %d: passed (%g) must lie within 0 and total (%g)", b, p, t);
      Set(0);
      return;
    }
    // The limits are computed from whole counts, while eff keeps the unrounded ratio: 7.6 of 9.8
    // asks for the interval of 8 in 10.
    const Int_t ti = static_cast<Int_t>(std::lround(t)), pi = static_cast<Int_t>(std::lround(p));
    Double_t eff = p / t, low = 0, up = 0;
    switch (method) {
      case kCP:
        low = TEfficiency::ClopperPearson(ti, pi, level, kFALSE);
        up = TEfficiency::ClopperPearson(ti, pi, level, kTRUE);
        break;
      case kWilson:
        low = TEfficiency::Wilson(ti, pi, level, kFALSE);
        up = TEfficiency::Wilson(ti, pi, level, kTRUE);
        break;
      case kNormal:
        low = TEfficiency::Normal(ti, pi, level, kFALSE);
        up = TEfficiency::Normal(ti, pi, level, kTRUE);
        break;
      case kAC:
        low = TEfficiency::AgrestiCoull(ti, pi, level, kFALSE);
        up = TEfficiency::AgrestiCoull(ti, pi, level, kTRUE);
        break;
      case kBayes:
        // A flat prior turns 4 passed of 10 into Beta(5, 7), whose mode is 4 / 10. The value is
        // replaced along with the limits so that both come from the same distribution.
        eff = TEfficiency::BetaMode(pi + 1., ti - pi + 1.);
        low = TEfficiency::BetaCentralInterval(level, pi + 1., ti - pi + 1., kFALSE);
        up = TEfficiency::BetaCentralInterval(level, pi + 1., ti - pi + 1., kTRUE);
        break;
    }
    // The next free index, not b - 1, since bins without a total leave no point behind.
    const Int_t i = fNpoints;
    SetPoint(i, pass->GetBinCenter(b), eff);
    // The y errors are distances from eff, not the limits themselves: eff 0.4 with limits 0.25 and
    // 0.57 stores 0.15 and 0.17.
    SetPointError(i, pass->GetBinCenter(b) - pass->GetBinLowEdge(b),
                  pass->GetBinLowEdge(b) + pass->GetBinWidth(b) - pass->GetBinCenter(b), eff - low, up - eff);
  }
  if (has("v")) Info("Divide", "made %d points of %d bins", fNpoints, nbins);
}

// Folds the two sides into one symmetric error, the root of their mean square: 3 and 4 give
// sqrt(12.5), about 3.54. An index outside the graph gives -1, which no real error can be.
Double_t TGraphAsymmErrors::GetErrorX(Int_t i) const {
  if (i < 0 || i >= fNpoints) return -1;
  return std::sqrt(0.5 * (fEXlow[i] * fEXlow[i] + fEXhigh[i] * fEXhigh[i]));
}
Double_t TGraphAsymmErrors::GetErrorY(Int_t i) const {
  if (i < 0 || i >= fNpoints) return -1;
  return std::sqrt(0.5 * (fEYlow[i] * fEYlow[i] + fEYhigh[i] * fEYhigh[i]));
}
Double_t TGraphAsymmErrors::GetErrorXlow(Int_t i) const { return i < 0 || i >= fNpoints ? -1 : fEXlow[i]; }
Double_t TGraphAsymmErrors::GetErrorXhigh(Int_t i) const { return i < 0 || i >= fNpoints ? -1 : fEXhigh[i]; }
Double_t TGraphAsymmErrors::GetErrorYlow(Int_t i) const { return i < 0 || i >= fNpoints ? -1 : fEYlow[i]; }
Double_t TGraphAsymmErrors::GetErrorYhigh(Int_t i) const { return i < 0 || i >= fNpoints ? -1 : fEYhigh[i]; }

void TGraphAsymmErrors::SetPointError(Int_t i, Double_t exl, Double_t exh, Double_t eyl, Double_t eyh) {
  if (i < 0) return;
  // An index past the end adds the point at (0, 0) first. The writes below are unchecked and need
  // SetPoint to have lengthened the four vectors as well.
  if (i >= fNpoints) SetPoint(i, 0, 0);
  fEXlow[i] = exl;
  fEXhigh[i] = exh;
  fEYlow[i] = eyl;
  fEYhigh[i] = eyh;
  Modified();
}

void TGraphAsymmErrors::SetPointError(Double_t exl, Double_t exh, Double_t eyl, Double_t eyh) {
  if (fNpoints > 0) SetPointError(fNpoints - 1, exl, exh, eyl, eyh);
}

// Unlike SetPointError, the four setters of a single side never add a point; an index outside the
// graph is ignored.
void TGraphAsymmErrors::SetPointEXlow(Int_t i, Double_t v) {
  if (i >= 0 && i < fNpoints) fEXlow[i] = v;
}
void TGraphAsymmErrors::SetPointEXhigh(Int_t i, Double_t v) {
  if (i >= 0 && i < fNpoints) fEXhigh[i] = v;
}
void TGraphAsymmErrors::SetPointEYlow(Int_t i, Double_t v) {
  if (i >= 0 && i < fNpoints) fEYlow[i] = v;
}
void TGraphAsymmErrors::SetPointEYhigh(Int_t i, Double_t v) {
  if (i >= 0 && i < fNpoints) fEYhigh[i] = v;
}

void TGraphAsymmErrors::AddPointError(Double_t x, Double_t y, Double_t exl, Double_t exh, Double_t eyl,
                                      Double_t eyh) {
  const Int_t i = fNpoints;
  SetPoint(i, x, y);
  SetPointError(i, exl, exh, eyl, eyh);
}

void TGraphAsymmErrors::ComputeRange(Double_t& xmin, Double_t& ymin, Double_t& xmax, Double_t& ymax) const {
  TGraph::ComputeRange(xmin, ymin, xmax, ymax);
  for (Int_t i = 0; i < fNpoints; ++i) {
    // Each side uses its own error: x = 5 with errors 1 and 2 spans 4 to 7. The loop can only
    // widen the box that the base class found.
    xmin = std::min(xmin, fX[i] - fEXlow[i]);
    xmax = std::max(xmax, fX[i] + fEXhigh[i]);
    ymin = std::min(ymin, fY[i] - fEYlow[i]);
    ymax = std::max(ymax, fY[i] + fEYhigh[i]);
  }
}

void TGraphAsymmErrors::ResizeErrors(Int_t n) {
  // Errors already stored survive a resize, and added points start with zero errors.
  fEXlow.resize(n, 0.);
  fEXhigh.resize(n, 0.);
  fEYlow.resize(n, 0.);
  fEYhigh.resize(n, 0.);
}

// The index is not checked: i must be a valid position in all four vectors, or erase is undefined.
void TGraphAsymmErrors::RemoveErrors(Int_t i) {
  fEXlow.erase(fEXlow.begin() + i);
  fEXhigh.erase(fEXhigh.begin() + i);
  fEYlow.erase(fEYlow.begin() + i);
  fEYhigh.erase(fEYhigh.begin() + i);
}

// Points and errors must move together, or a reordered graph would pair points with the errors of
// others.
void TGraphAsymmErrors::SwapPoints(Int_t i, Int_t j) {
  TGraph::SwapPoints(i, j);
  std::swap(fEXlow[i], fEXlow[j]);
  std::swap(fEXhigh[i], fEXhigh[j]);
  std::swap(fEYlow[i], fEYlow[j]);
  std::swap(fEYhigh[i], fEYhigh[j]);
}

void TGraphAsymmErrors::PrintPoint(Int_t i) const {
  std::printf("x[%d]=%g, y[%d]=%g, exl[%d]=%g, exh[%d]=%g, eyl[%d]=%g, eyh[%d]=%g\n", i, fX[i], i, fY[i], i,
              fEXlow[i], i, fEXhigh[i], i, fEYlow[i], i, fEYhigh[i]);
}

void TGraphAsymmErrors::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TGraphAsymmErrors");
  // The field order below is fixed for version 3, so another version is refused before anything
  // more is read.
  if (h.version != 3)
    rootlite::ThrowFormat("TGraphAsymmErrors version %d is not supported (version 3 is)", h.version);
  ReadGraph(b);
  ReadPointArray(b, fEXlow, "exl");
  ReadPointArray(b, fEXhigh, "exh");
  ReadPointArray(b, fEYlow, "eyl");
  ReadPointArray(b, fEYhigh, "eyh");
  b.CheckByteCount(h, "TGraphAsymmErrors");
}

// The order graph, exl, exh, eyl, eyh must match ReadStreamer. SetByteCount comes last because it
// closes the record that WriteVersion opened at c.
void TGraphAsymmErrors::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(3);
  WriteGraph(b);
  WritePointArray(b, fEXlow);
  WritePointArray(b, fEXhigh);
  WritePointArray(b, fEYlow);
  WritePointArray(b, fEYhigh);
  b.SetByteCount(c);
}
