/*
 * Keeps a graph with one symmetric error per point and axis, in two vectors that must stay as long
 * as fNpoints. SetPoint places a point and SetPointError then writes its errors at that index,
 * while ResizeErrors, RemoveErrors and SwapPoints carry out on the errors what happens to the
 * points. ComputeRange widens the graph's box by the errors, and the streamers read and write both
 * vectors after the graph itself.
 */
#include "TGraphErrors.h"

#include <algorithm>
#include <cstdio>

#include "TH1.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TGraphErrors, TGraph, 3)

static rootlite::ClassRegistrar<TGraphErrors> gRegTGraphErrors("TGraphErrors");

// The base constructor cannot reach fEX and fEY, which are built after it, so they are sized here.
TGraphErrors::TGraphErrors(Int_t n) : TGraph(n) { ResizeErrors(fNpoints); }

TGraphErrors::TGraphErrors(Int_t n, const Float_t* x, const Float_t* y, const Float_t* ex, const Float_t* ey)
    : TGraph(n, x, y) {
  ResizeErrors(fNpoints);
  for (Int_t i = 0; i < fNpoints; ++i) {
    // Either error array may be null on its own; its errors are then 0.
    fEX[i] = ex ? ex[i] : 0;
    fEY[i] = ey ? ey[i] : 0;
  }
}

TGraphErrors::TGraphErrors(Int_t n, const Double_t* x, const Double_t* y, const Double_t* ex, const Double_t* ey)
    : TGraph(n, x, y) {
  ResizeErrors(fNpoints);
  if (ex) std::copy(ex, ex + fNpoints, fEX.begin());
  if (ey) std::copy(ey, ey + fNpoints, fEY.begin());
}

TGraphErrors::TGraphErrors(const TH1* h) : TGraph(h) {
  ResizeErrors(fNpoints);
  for (Int_t i = 0; i < fNpoints; ++i) {
    fEX[i] = 0.5 * h->GetBinWidth(i + 1);  // gStyle->GetErrorX() is 0.5 by default
    fEY[i] = h->GetBinError(i + 1);
  }
}

TGraphErrors::~TGraphErrors() = default;

TObject* TGraphErrors::Clone(const char* newname) const {
  auto* g = new TGraphErrors(*this);
  if (newname && *newname) g->SetName(newname);
  return g;
}

Double_t TGraphErrors::GetErrorX(Int_t i) const { return i < 0 || i >= fNpoints ? -1 : fEX[i]; }
Double_t TGraphErrors::GetErrorY(Int_t i) const { return i < 0 || i >= fNpoints ? -1 : fEY[i]; }

// A negative index is ignored, and one past the end first adds a point at (0, 0). The unchecked
// writes rely on SetPoint having extended fEX and fEY too.
void TGraphErrors::SetPointError(Int_t i, Double_t ex, Double_t ey) {
  if (i < 0) return;
  if (i >= fNpoints) SetPoint(i, 0, 0);
  fEX[i] = ex;
  fEY[i] = ey;
  Modified();
}

// Sets the errors of the last point; an empty graph is left alone.
void TGraphErrors::SetPointError(Double_t ex, Double_t ey) {
  if (fNpoints > 0) SetPointError(fNpoints - 1, ex, ey);
}

void TGraphErrors::AddPointError(Double_t x, Double_t y, Double_t ex, Double_t ey) {
  const Int_t i = fNpoints;
  SetPoint(i, x, y);
  SetPointError(i, ex, ey);
}

void TGraphErrors::ComputeRange(Double_t& xmin, Double_t& ymin, Double_t& xmax, Double_t& ymax) const {
  TGraph::ComputeRange(xmin, ymin, xmax, ymax);
  for (Int_t i = 0; i < fNpoints; ++i) {
    // The same error counts on both sides: x = 5 with error 2 spans 3 to 7.
    xmin = std::min(xmin, fX[i] - fEX[i]);
    xmax = std::max(xmax, fX[i] + fEX[i]);
    ymin = std::min(ymin, fY[i] - fEY[i]);
    ymax = std::max(ymax, fY[i] + fEY[i]);
  }
}

void TGraphErrors::ResizeErrors(Int_t n) {
  fEX.resize(n, 0.);
  fEY.resize(n, 0.);
}

// i must be a valid index, as erase does not check it.
void TGraphErrors::RemoveErrors(Int_t i) {
  fEX.erase(fEX.begin() + i);
  fEY.erase(fEY.begin() + i);
}

void TGraphErrors::SwapPoints(Int_t i, Int_t j) {
  TGraph::SwapPoints(i, j);
  std::swap(fEX[i], fEX[j]);
  std::swap(fEY[i], fEY[j]);
}

void TGraphErrors::PrintPoint(Int_t i) const {
  std::printf("x[%d]=%g, y[%d]=%g, ex[%d]=%g, ey[%d]=%g\n", i, fX[i], i, fY[i], i, fEX[i], i, fEY[i]);
}

void TGraphErrors::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TGraphErrors");
  if (h.version != 3) rootlite::ThrowFormat("TGraphErrors version %d is not supported (version 3 is)", h.version);
  ReadGraph(b);
  // fEX comes before fEY, as WriteStreamer puts them; the byte count check at the end confirms
  // that the whole record was consumed.
  ReadPointArray(b, fEX, "ex");
  ReadPointArray(b, fEY, "ey");
  b.CheckByteCount(h, "TGraphErrors");
}

void TGraphErrors::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(3);
  WriteGraph(b);
  WritePointArray(b, fEX);
  WritePointArray(b, fEY);
  b.SetByteCount(c);
}
