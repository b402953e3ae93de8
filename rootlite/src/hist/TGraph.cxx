/*
 * Implements a graph as two parallel coordinate arrays, with functions attached to it and a
 * histogram that supplies its axes. Edits go through Set, SetPoint and RemovePoint, which keep the
 * arrays and fNpoints in step and end in Modified; that clears the sorted-by-x bit and marks the
 * axis histogram stale. GetHistogram rebuilds the axes lazily when drawing, writing or an axis
 * getter asks for them, and Eval picks a binary search or a full scan according to the sorted bit.
 * The graph owns its function list and histogram, so copying, assigning and reading must release
 * old contents before taking new ones.
 */
#include "TGraph.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

#include "TDirectory.h"
#include "TError.h"
#include "TF1.h"
#include "TH1.h"
#include "TROOT.h"
#include "TVirtualPad.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TGraph, TNamed, 4)

static rootlite::ClassRegistrar<TGraph> gRegTGraph("TGraph");

namespace {

// A null option string becomes an empty one. The cast to unsigned char matters because tolower is
// undefined for negative char values.
std::string Lower(const char* s) {
  std::string o = s ? s : "";
  for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

// The cubic spline through sorted points with not-a-knot ends (ROOT's TSpline3 without
// end conditions), evaluated at x; outside the points the end pieces are extended.
Double_t NotAKnotSpline(const std::vector<Double_t>& x, const std::vector<Double_t>& y, Double_t at) {
  const size_t n = x.size();
  if (n == 1) return y[0];
  // h holds interval widths, d the chord slopes and s the spline's slope at each point. Once s is
  // known, each interval is an independent cubic.
  std::vector<Double_t> h(n - 1), d(n - 1), s(n);
  for (size_t i = 0; i + 1 < n; ++i) {
    h[i] = x[i + 1] - x[i];
    d[i] = h[i] != 0 ? (y[i + 1] - y[i]) / h[i] : 0;
  }
  if (n == 2) {
    s[0] = s[1] = d[0];
  } else if (n == 3) {  // the parabola through the three points
    // c is the second divided difference. For (0,0), (1,1), (2,4) the chords are 1 and 3, so c = 1
    // and the slopes become 0, 2, 4, exactly those of y = x².
    const Double_t c = (d[1] - d[0]) / (x[2] - x[0]);
    s[0] = d[0] - c * h[0];
    s[1] = d[0] + c * h[0];
    s[2] = d[1] + c * h[1];
  } else {
    // slopes: a tridiagonal system (sub a, diagonal b, super c, right side r)
    std::vector<Double_t> a(n), b(n), c(n), r(n);
    // The first and last rows express the not-a-knot condition: the third derivative is continuous
    // across the second and the next-to-last point. They reach two intervals inward, which is why
    // two and three points are handled apart.
    b[0] = h[1];
    c[0] = h[0] + h[1];
    r[0] = ((h[0] + 2 * c[0]) * h[1] * d[0] + h[0] * h[0] * d[1]) / c[0];
    for (size_t i = 1; i + 1 < n; ++i) {
      a[i] = h[i];
      b[i] = 2 * (h[i - 1] + h[i]);
      c[i] = h[i - 1];
      r[i] = 3 * (h[i] * d[i - 1] + h[i - 1] * d[i]);
    }
    const size_t m = n - 1;
    a[m] = h[m - 1] + h[m - 2];
    b[m] = h[m - 2];
    r[m] = (h[m - 1] * h[m - 1] * d[m - 2] + (2 * a[m] + h[m - 1]) * h[m - 2] * d[m - 1]) / a[m];
    // Forward elimination removes the sub-diagonal, then back substitution fills s from the last
    // point down. The loop form i-- > 0 reaches index 0 without wrapping the unsigned counter.
    for (size_t i = 1; i < n; ++i) {  // Thomas algorithm
      const Double_t w = a[i] / b[i - 1];
      b[i] -= w * c[i - 1];
      r[i] -= w * r[i - 1];
    }
    s[m] = r[m] / b[m];
    for (size_t i = m; i-- > 0;) s[i] = (r[i] - c[i] * s[i + 1]) / b[i];
  }
  // Picks the last point not above the argument and clamps it to a valid interval start. With x =
  // 0, 1, 2, an argument of 1.5 gives k = 1, 10 also gives 1, and -1 gives 0, so outside values
  // reuse the end cubics.
  size_t k = static_cast<size_t>(std::upper_bound(x.begin(), x.end(), at) - x.begin());
  k = k == 0 ? 0 : std::min(k - 1, n - 2);
  if (h[k] == 0) return y[k];
  const Double_t t = at - x[k];
  // Coefficients of the cubic in t that matches values and slopes at both ends of the interval.
  // For the three points of y = x² at 1.5: c2 = 1, c3 = 0, t = 0.5, giving 1 + 0.5 * (2 + 0.5) =
  // 2.25.
  const Double_t c2 = (3 * d[k] - 2 * s[k] - s[k + 1]) / h[k];
  const Double_t c3 = (s[k] + s[k + 1] - 2 * d[k]) / (h[k] * h[k]);
  return y[k] + t * (s[k] + t * (c2 + t * c3));
}

}  // namespace

// The constructors that build from a count, arrays, a histogram or a function all delegate here,
// so fFunctions exists before their bodies run, even when they return early on an error.
TGraph::TGraph() : TAttFill(0, 1000) { fFunctions = new TList; }

TGraph::TGraph(Int_t n) : TGraph() {
  if (n < 0) {
    Error("TGraph", "illegal number of points (%d)", n);
    n = 0;
  }
  fNpoints = n;
  fX.assign(n, 0.);
  fY.assign(n, 0.);
}

// A negative count is clamped before delegating and yields an empty graph without the error
// message. The loop runs to fNpoints rather than n for the same reason, and a null array leaves
// its coordinate at 0.
TGraph::TGraph(Int_t n, const Int_t* x, const Int_t* y) : TGraph(std::max(n, 0)) {
  for (Int_t i = 0; i < fNpoints; ++i) {
    fX[i] = x ? x[i] : 0;
    fY[i] = y ? y[i] : 0;
  }
}

TGraph::TGraph(Int_t n, const Float_t* x, const Float_t* y) : TGraph(std::max(n, 0)) {
  for (Int_t i = 0; i < fNpoints; ++i) {
    fX[i] = x ? x[i] : 0;
    fY[i] = y ? y[i] : 0;
  }
}

TGraph::TGraph(Int_t n, const Double_t* x, const Double_t* y) : TGraph(std::max(n, 0)) {
  if (x) std::copy(x, x + fNpoints, fX.begin());
  if (y) std::copy(y, y + fNpoints, fY.begin());
}

// On a null or multi-dimensional histogram the graph stays empty but usable.
TGraph::TGraph(const TH1* h) : TGraph() {
  if (!h) {
    Error("TGraph", "pointer to histogram is null");
    return;
  }
  if (h->GetDimension() != 1) {
    Error("TGraph", "histogram must be 1-D; h %s is %d-D", h->GetName(), h->GetDimension());
    return;
  }
  Set(h->GetNbinsX());
  for (Int_t i = 0; i < fNpoints; ++i) {
    // Bins count from 1, with bin 0 holding the underflow, so point i comes from bin i + 1 and the
    // underflow and overflow are left out.
    fX[i] = h->GetBinCenter(i + 1);
    fY[i] = h->GetBinContent(i + 1);
  }
  fName = std::string("Graph_from_") + h->GetName();
  fTitle = h->GetTitle();
  SetLineColor(h->GetLineColor());
  SetLineStyle(h->GetLineStyle());
  SetLineWidth(h->GetLineWidth());
  SetFillColor(h->GetFillColor());
  SetFillStyle(h->GetFillStyle());
  SetMarkerColor(h->GetMarkerColor());
  SetMarkerStyle(h->GetMarkerStyle());
  SetMarkerSize(h->GetMarkerSize());
  // -1111 marks a limit that was not set, both in the histogram and in fMinimum and fMaximum here,
  // so only real limits are carried over.
  if (h->GetMaximumStored() != -1111) fMaximum = h->GetMaximumStored();
  if (h->GetMinimumStored() != -1111) fMinimum = h->GetMinimumStored();
}

// Only the first option character counts: 'd' or 'D' samples the derivative, 'i' the running
// integral, 'I' the running integral scaled to end at 1, and anything else the function value.
TGraph::TGraph(const TF1* f, Option_t* option) : TGraph() {
  fName = fTitle = "Graph";
  if (!f) {
    Error("TGraph", "Pointer to function is null");
    return;
  }
  const char c = option && *option ? *option : ' ';
  const bool integral = c == 'i' || c == 'I', derivative = c == 'd' || c == 'D';
  Set(std::max(f->GetNpx(), 1) + (integral ? 1 : 0));
  const Double_t xmin = f->GetXmin(), xmax = f->GetXmax(), dx = (xmax - xmin) / fNpoints;
  Double_t sum = 0;
  for (Int_t i = 0; i < fNpoints; ++i) {
    if (integral) {
      fX[i] = xmin + i * dx;
      // Each step adds the integral over one interval to the previous total held in sum, so the
      // function is not integrated again from xmin for each point. The first point is 0 by
      // definition.
      fY[i] = i == 0 ? 0 : sum + f->Integral(fX[i] - dx, fX[i]);
      sum = fY[i];
    } else {
      // Values and derivatives are sampled at interval centres: a range of 0 to 10 with 5 points
      // gives dx = 2 and x = 1, 3, 5, 7, 9.
      fX[i] = xmin + (i + 0.5) * dx;
      fY[i] = derivative ? f->Derivative(fX[i]) : f->Eval(fX[i]);
    }
  }
  // Here sum is the last running total. A zero total leaves the values unscaled instead of
  // dividing by zero.
  if (c == 'I' && sum != 0)
    for (Int_t i = 0; i < fNpoints; ++i) fY[i] /= sum;
  SetLineColor(f->GetLineColor());
  SetLineStyle(f->GetLineStyle());
  SetLineWidth(f->GetLineWidth());
  SetFillColor(f->GetFillColor());
  SetFillStyle(f->GetFillStyle());
  SetMarkerColor(f->GetMarkerColor());
  SetMarkerStyle(f->GetMarkerStyle());
  SetMarkerSize(f->GetMarkerSize());
}

TGraph::TGraph(const TGraph& other) : TNamed(other), TAttLine(other), TAttFill(other), TAttMarker(other) {
  fFunctions = new TList;
  CopyFrom(other);
}

TGraph& TGraph::operator=(const TGraph& other) {
  // Without this test, self-assignment would delete the functions and histogram that CopyFrom is
  // about to clone.
  if (this == &other) return *this;
  TNamed::operator=(other);
  TAttLine::operator=(other);
  TAttFill::operator=(other);
  TAttMarker::operator=(other);
  DeleteContents();
  CopyFrom(other);
  return *this;
}

// Expects an existing, empty fFunctions and no owned histogram in the target, as the copy
// constructor and DeleteContents leave it; an old histogram pointer would be overwritten and
// leaked.
void TGraph::CopyFrom(const TGraph& other) {
  fNpoints = other.fNpoints;
  fX = other.fX;
  fY = other.fY;
  fMinimum = other.fMinimum;
  fMaximum = other.fMaximum;
  for (TObject* o : *other.fFunctions) {
    TObject* c = o->Clone();
    if (!c) continue;
    fFunctions->Add(c);
    // A cloned function must point at this graph, not at the one it was copied from.
    if (auto* f = dynamic_cast<TF1*>(c)) f->SetParent(this);
  }
  if (other.fHistogram) {
    // With no current directory during the clone, the copy does not get registered in one, which
    // would give it a second owner.
    TDirectory::TContext ctx(nullptr);
    fHistogram = dynamic_cast<TH1F*>(other.fHistogram->Clone());
    if (fHistogram) fHistogram->SetDirectory(nullptr);
  }
}

// Destroys the attached objects and the histogram but keeps the emptied list, which assignment and
// reading fill again. The points are left alone. The destructor deletes the list itself.
void TGraph::DeleteContents() {
  if (fFunctions) {
    // the functions may refer to the graph: forget it first
    for (TObject* o : *fFunctions)
      if (auto* f = dynamic_cast<TF1*>(o)) f->SetParent(nullptr);
    fFunctions->Delete();
  }
  delete fHistogram;
  fHistogram = nullptr;
}

TGraph::~TGraph() {
  DeleteContents();
  delete fFunctions;
  fFunctions = nullptr;
}

// The caller owns the result. A null or empty name keeps the original one.
TObject* TGraph::Clone(const char* newname) const {
  auto* g = new TGraph(*this);
  if (newname && *newname) g->SetName(newname);
  return g;
}

// Points

Double_t TGraph::GetErrorX(Int_t) const { return -1; }
// Like the other error getters here, gives -1 for any index, meaning that a plain graph carries no
// errors.
Double_t TGraph::GetErrorY(Int_t) const { return -1; }
Double_t TGraph::GetErrorXlow(Int_t) const { return -1; }
Double_t TGraph::GetErrorXhigh(Int_t) const { return -1; }
Double_t TGraph::GetErrorYlow(Int_t) const { return -1; }
Double_t TGraph::GetErrorYhigh(Int_t) const { return -1; }

Int_t TGraph::GetPoint(Int_t i, Double_t& x, Double_t& y) const {
  if (i < 0 || i >= fNpoints) return -1;
  x = fX[i];
  y = fY[i];
  return i;
}

// Since -1 can also be a real coordinate, use GetPoint's return value to tell whether an index
// exists.
Double_t TGraph::GetPointX(Int_t i) const { return i < 0 || i >= fNpoints ? -1. : fX[i]; }
Double_t TGraph::GetPointY(Int_t i) const { return i < 0 || i >= fNpoints ? -1. : fY[i]; }

// Must follow any change of points: Eval's binary search would give wrong results on a stale
// sorted bit. The histogram is only marked, and GetHistogram recomputes it at the next request.
void TGraph::Modified() {
  ResetBit(kIsSortedX);
  if (fHistogram) SetBit(kResetHisto);
}

// A negative count keeps the present number of points. Added points start at (0, 0). ResizeErrors
// runs while fNpoints still holds the old count.
void TGraph::Set(Int_t n) {
  if (n < 0) n = fNpoints;
  fX.resize(n, 0.);
  fY.resize(n, 0.);
  ResizeErrors(n);
  fNpoints = n;
  Modified();
}

void TGraph::SetPoint(Int_t i, Double_t x, Double_t y) {
  if (i < 0) return;
  // Writing past the end grows the graph: setting point 5 of a 3-point graph makes points 3 and 4
  // at (0, 0).
  if (i >= fNpoints) Set(i + 1);
  fX[i] = x;
  fY[i] = y;
  Modified();
}

// A new point gets 0 for the other coordinate. The range test guards the read of fY; a negative
// index is then ignored by SetPoint.
void TGraph::SetPointX(Int_t i, Double_t x) { SetPoint(i, x, i >= 0 && i < fNpoints ? fY[i] : 0); }
void TGraph::SetPointY(Int_t i, Double_t y) { SetPoint(i, i < fNpoints && i >= 0 ? fX[i] : 0, y); }

Int_t TGraph::RemovePoint(Int_t ipoint) {
  if (ipoint < 0 || ipoint >= fNpoints) return -1;
  fX.erase(fX.begin() + ipoint);
  fY.erase(fY.begin() + ipoint);
  RemoveErrors(ipoint);
  --fNpoints;
  Modified();
  return ipoint;
}

// Does no range check and does not call Modified; Sort, which calls it, does its own bookkeeping.
void TGraph::SwapPoints(Int_t i, Int_t j) {
  std::swap(fX[i], fX[j]);
  std::swap(fY[i], fY[j]);
}

// TGraph::Eval
Double_t TGraph::Eval(Double_t x, TSpline* spline, Option_t* option) const {
  if (spline) {
    Error("Eval", "splines given by pointer are not supported; use option \"S\"");
    return 0;
  }
  if (fNpoints == 0) return 0;
  if (fNpoints == 1) return fY[0];
  // The spline needs ascending x, so it works on a sorted copy and leaves the stored order
  // untouched. The stable sort keeps points of equal x in their stored order.
  if (Lower(option).find('s') != std::string::npos) {
    std::vector<Int_t> order(fNpoints);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](Int_t a, Int_t b) { return fX[a] < fX[b]; });
    std::vector<Double_t> xs(fNpoints), ys(fNpoints);
    for (Int_t i = 0; i < fNpoints; ++i) {
      xs[i] = fX[order[i]];
      ys[i] = fY[order[i]];
    }
    return NotAKnotSpline(xs, ys, x);
  }
  Int_t low = -1, up = -1;
  if (TestBit(kIsSortedX)) {
    // low is the last point at or below x. Beyond either end it is moved so that the first or last
    // two points define the line used for extrapolation.
    low = static_cast<Int_t>(std::upper_bound(fX.begin(), fX.begin() + fNpoints, x) - fX.begin()) - 1;
    if (low >= fNpoints - 1) {
      up = fNpoints - 1;
      low = up - 1;
    } else if (low < 0) {
      low = 0;
      up = 1;
    } else {
      up = low + 1;
    }
  } else {
    // the neighbours below and above x, and the next ones out for extrapolation
    Int_t low2 = -1, up2 = -1;
    for (Int_t i = 0; i < fNpoints; ++i) {
      if (fX[i] < x) {
        if (low == -1 || fX[i] > fX[low]) {
          low2 = low;
          low = i;
        } else if (low2 == -1 || fX[i] > fX[low2]) {
          low2 = i;
        }
      } else if (fX[i] > x) {
        if (up == -1 || fX[i] < fX[up]) {
          up2 = up;
          up = i;
        } else if (up2 == -1 || fX[i] < fX[up2]) {
          up2 = i;
        }
      } else {
        return fY[i];
      }
    }
    // With no point above x, the two nearest below take both roles: for points at 1, 2, 3 and x =
    // 5, low is the one at 2 and up the one at 3. The next block mirrors this for x below all
    // points.
    if (up == -1) {
      up = low;
      low = low2;
    }
    if (low == -1) {
      low = up;
      up = up2;
    }
  }
  // Two points at the same x define no slope, so one point's y is returned rather than dividing by
  // zero.
  if (low < 0 || up < 0 || fX[low] == fX[up]) return fY[low < 0 ? up : low];
  // The line through both points: for (1, 10) and (3, 30) at x = 2 this is 30 + (-1) * (-20) /
  // (-2) = 20.
  return fY[up] + (x - fX[up]) * (fY[low] - fY[up]) / (fX[low] - fX[up]);
}

Double_t TGraph::GetMean(Int_t axis) const {
  if (axis < 1 || axis > 2 || fNpoints <= 0) return 0;
  const std::vector<Double_t>& v = axis == 1 ? fX : fY;
  Double_t sum = 0;
  for (Int_t i = 0; i < fNpoints; ++i) sum += v[i];
  return sum / fNpoints;
}

Double_t TGraph::GetRMS(Int_t axis) const {
  if (axis < 1 || axis > 2 || fNpoints <= 0) return 0;
  const std::vector<Double_t>& v = axis == 1 ? fX : fY;
  Double_t sum = 0, sum2 = 0;
  for (Int_t i = 0; i < fNpoints; ++i) {
    sum += v[i];
    sum2 += v[i] * v[i];
  }
  const Double_t mean = sum / fNpoints;
  // Divides by the number of points, not one less: values 1 and 3 give sqrt(5 - 4) = 1. The fabs
  // keeps a slightly negative rounding result from turning into NaN.
  return std::sqrt(std::fabs(sum2 / fNpoints - mean * mean));
}

Double_t TGraph::GetCovariance() const {
  if (fNpoints <= 0) return 0;
  Double_t sx = 0, sy = 0, sxy = 0;
  for (Int_t i = 0; i < fNpoints; ++i) {
    sx += fX[i];
    sy += fY[i];
    sxy += fX[i] * fY[i];
  }
  return sxy / fNpoints - sx / fNpoints * sy / fNpoints;
}

Double_t TGraph::GetCorrelationFactor() const {
  const Double_t rx = GetRMS(1), ry = GetRMS(2);
  // If either coordinate has no spread the correlation is undefined, and 0 is returned instead.
  return rx == 0 || ry == 0 ? 0 : GetCovariance() / (rx * ry);
}

void TGraph::ComputeRange(Double_t& xmin, Double_t& ymin, Double_t& xmax, Double_t& ymax) const {
  if (fNpoints <= 0) {
    xmin = xmax = ymin = ymax = 0;
    return;
  }
  xmin = xmax = fX[0];
  ymin = ymax = fY[0];
  for (Int_t i = 1; i < fNpoints; ++i) {
    xmin = std::min(xmin, fX[i]);
    xmax = std::max(xmax, fX[i]);
    ymin = std::min(ymin, fY[i]);
    ymax = std::max(ymax, fY[i]);
  }
}

void TGraph::SetMaximum(Double_t maximum) {
  fMaximum = maximum;
  if (fHistogram) fHistogram->SetMaximum(maximum);
}

void TGraph::SetMinimum(Double_t minimum) {
  fMinimum = minimum;
  if (fHistogram) fHistogram->SetMinimum(minimum);
}

// Sorting

Bool_t TGraph::CompareX(const TGraph* gr, Int_t left, Int_t right) { return gr->fX[left] > gr->fX[right]; }
// The comparators report strictly greater, so equal points do not count as out of order and Sort
// leaves them in place.
Bool_t TGraph::CompareY(const TGraph* gr, Int_t left, Int_t right) { return gr->fY[left] > gr->fY[right]; }
Bool_t TGraph::CompareRadius(const TGraph* gr, Int_t left, Int_t right) {
  return std::hypot(gr->fX[left], gr->fY[left]) > std::hypot(gr->fX[right], gr->fY[right]);
}
// Angles come from atan2 and break at the negative x axis: in ascending order, points just below
// that axis come first and points just above it last.
Bool_t TGraph::CompareArg(const TGraph* gr, Int_t left, Int_t right) {
  return std::atan2(gr->fY[left], gr->fX[left]) > std::atan2(gr->fY[right], gr->fX[right]);
}

void TGraph::Sort(Bool_t (*greaterfunc)(const TGraph*, Int_t, Int_t), Bool_t ascending, Int_t low, Int_t high) {
  // -1111 stands for the last point. An invalid range or one with fewer than two points is ignored
  // silently.
  if (high == -1111) high = fNpoints - 1;
  if (!greaterfunc || low < 0 || high >= fNpoints || low >= high) return;
  // The bit promises Eval that the whole x array ascends, so a partial, descending or differently
  // keyed sort must not set it.
  if (greaterfunc == &TGraph::CompareX && ascending && low == 0 && high == fNpoints - 1) SetBit(kIsSortedX);
  // a stable insertion of each point into the sorted part, by swaps (errors follow)
  for (Int_t i = low + 1; i <= high; ++i)
    for (Int_t j = i; j > low; --j) {
      // Descending order swaps the arguments instead of negating the result, so ties still stop
      // the insertion and the sort stays stable.
      const bool outOfOrder = ascending ? greaterfunc(this, j - 1, j) : greaterfunc(this, j, j - 1);
      if (!outOfOrder) break;
      SwapPoints(j - 1, j);
    }
  if (fHistogram) SetBit(kResetHisto);
}

// Functions

TF1* TGraph::GetFunction(const char* name) const {
  // The result is null if the object found under that name is not a TF1.
  return fFunctions ? dynamic_cast<TF1*>(fFunctions->FindObject(name)) : nullptr;
}

void TGraph::RecursiveRemove(TObject* obj) {
  if (fFunctions && obj != fFunctions) {
    // Repeats until the object is gone, since it may be listed more than once. Nothing is deleted
    // here; the pointers are dropped so that DeleteContents does not delete the object again.
    while (fFunctions->Remove(obj)) {
    }
  }
  if (obj == fHistogram) fHistogram = nullptr;
}

// The axes

TH1F* TGraph::GetHistogram() const {
  if (fHistogram && !TestBit(kResetHisto)) return fHistogram;
  Double_t rwxmin, rwymin, rwxmax, rwymax;
  ComputeRange(rwxmin, rwymin, rwxmax, rwymax);
  // A single point or constant coordinate has no extent, so the range is widened by 1 to keep the
  // axis from having zero width.
  if (rwxmin == rwxmax) rwxmax += 1;
  if (rwymin == rwymax) rwymax += 1;
  const Double_t dx = 0.1 * (rwxmax - rwxmin), dy = 0.1 * (rwymax - rwymin);
  Double_t uxmin = rwxmin - dx, uxmax = rwxmax + dx;
  Double_t minimum = rwymin - dy, maximum = rwymax + dy;
  if (fMinimum != -1111) minimum = fMinimum;
  if (fMaximum != -1111) maximum = fMaximum;
  // The 10% margin must not carry the axis across zero when the data stay on one side: x from 0 to
  // 10 would start at -1 and starts at 0 instead. For y from 1 to 21, the lower edge of -1 becomes
  // 0.9.
  if (uxmin < 0 && rwxmin >= 0) uxmin = 0;
  if (uxmax > 0 && rwxmax <= 0) uxmax = 0;
  if (minimum < 0 && rwymin >= 0) minimum = 0.9 * rwymin;
  auto* self = const_cast<TGraph*>(this);
  if (fHistogram) {
    // The existing histogram is adjusted in place, so pointers handed out earlier still refer to
    // it.
    fHistogram->GetXaxis()->SetLimits(uxmin, uxmax);
  } else {
    // Automatic registration is switched off during construction and then restored to the caller's
    // setting, because the graph alone owns this histogram.
    const Bool_t add = TH1::AddDirectoryStatus();
    TH1::AddDirectory(kFALSE);
    const Int_t npt = std::max(fNpoints, 100);
    fHistogram = new TH1F(fName.empty() ? "Graph" : fName.c_str(), fTitle.c_str(), npt, uxmin, uxmax);
    TH1::AddDirectory(add);
    fHistogram->SetBit(TH1::kNoStats);
    fHistogram->SetDirectory(nullptr);
  }
  fHistogram->SetMinimum(minimum);
  fHistogram->SetMaximum(maximum);
  fHistogram->GetYaxis()->SetLimits(minimum, maximum);
  self->ResetBit(kResetHisto);
  return fHistogram;
}

// Takes ownership of the argument and deletes the previous histogram; null just removes it. The
// early return prevents deleting the very object being set.
void TGraph::SetHistogram(TH1F* h) {
  if (h == fHistogram) return;
  delete fHistogram;
  fHistogram = h;
  if (h) h->SetDirectory(nullptr);
}

// Creates or refreshes the histogram if needed. The axis belongs to it, so the pointer dies when
// the histogram is replaced.
TAxis* TGraph::GetXaxis() const { return GetHistogram()->GetXaxis(); }
TAxis* TGraph::GetYaxis() const { return GetHistogram()->GetYaxis(); }

void TGraph::SetTitle(const char* title) {
  TNamed::SetTitle(title);
  if (fHistogram) fHistogram->SetTitle(title);
}

// Drawing and printing

void TGraph::Draw(Option_t* option) {
  std::string opt = Lower(option);
  // "same" has to go before the search for 'a' below, which would otherwise find the letter inside
  // it and clear the pad.
  for (size_t at; (at = opt.find("same")) != std::string::npos;) opt.erase(at, 4);
  if (size_t star = opt.find('*'); star != std::string::npos) {
    SetMarkerStyle(3);
    opt[star] = 'p';
  }
  // With no option left, an empty pad or no pad gets axes, line and markers; a pad with contents
  // gets line and markers drawn over them.
  if (opt.find_first_not_of(' ') == std::string::npos)
    opt = (!gPad || !gPad->GetListOfPrimitives() || gPad->GetListOfPrimitives()->GetSize() == 0) ? "alp" : "lp";
  if (gPad && !gPad->IsEditable()) TVirtualPad::MakeDefCanvas();
  if (!gPad && !TVirtualPad::MakeDefCanvas()) return;
  if (!gPad) return;
  if (opt.find('a') != std::string::npos) {
    gPad->Clear();
    GetHistogram();  // the axes as ROOT draws them (titles, limits)
  }
  // This bit makes the graph's destruction remove it from the pad, which holds a pointer to this
  // object and not a copy.
  SetBit(kMustCleanup);
  gPad->GetListOfPrimitives()->Add(this, opt.c_str());
  gPad->Modified(kTRUE);
}

void TGraph::PrintPoint(Int_t i) const { std::printf("x[%d]=%g, y[%d]=%g\n", i, fX[i], i, fY[i]); }

void TGraph::Print(Option_t*) const {
  for (Int_t i = 0; i < fNpoints; ++i) PrintPoint(i);
}

// Streaming

void TGraph::ReadPointArray(rootlite::RBuffer& b, std::vector<Double_t>& v, const char* what) {
  const bool present = b.ReadU8() != 0;  // 0: a null array
  // Tested before allocating, at 8 bytes per value, so a corrupt count raises an error instead of
  // a huge allocation. Dividing the remaining size avoids an overflow in multiplying the count.
  if (present && static_cast<size_t>(fNpoints) > b.remaining() / 8)
    rootlite::ThrowFormat("graph %s declares %d points, more than its record holds for %s", GetName(), fNpoints,
                          what);
  if (!present && static_cast<size_t>(fNpoints) > b.size())  // points without data: none beyond the record's size
    rootlite::ThrowFormat("graph %s declares %d points without their %s values", GetName(), fNpoints, what);
  v.assign(fNpoints, 0.);
  if (present) b.ReadArray(v.data(), v.size());
}

void TGraph::WritePointArray(rootlite::WBuffer& b, const std::vector<Double_t>& v) const {
  // The presence flag that ReadPointArray expects; it is 1 even for an empty graph.
  b.WriteU8(1);
  b.WriteArray(v.data(), static_cast<size_t>(fNpoints));
}

// The order of reads is the record layout and has to match WriteGraph field by field.
void TGraph::ReadGraph(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TGraph");
  if (h.version < 3 || h.version > 4)
    rootlite::ThrowFormat("TGraph version %d is not supported (versions 3 and 4 are)", h.version);
  DeleteContents();
  TNamed::ReadStreamer(b);
  ReadAttLine(b);
  ReadAttFill(b);
  ReadAttMarker(b);
  fNpoints = b.ReadI32();
  if (fNpoints < 0) rootlite::ThrowFormat("graph %s declares %d points", GetName(), fNpoints);
  ReadPointArray(b, fX, "x");
  ReadPointArray(b, fY, "y");
  auto functions = rootlite::ReadObjectAny(b);
  if (functions.object) {
    auto* list = dynamic_cast<TList*>(functions.object);
    if (!list) {
      // Only an object created by this read is deleted; one that was merely referred to again
      // belongs to someone else.
      if (functions.isNew) delete functions.object;
      rootlite::ThrowFormat("graph %s: its functions are a %s, not a TList", GetName(), functions.className.c_str());
    }
    // The list was already emptied by DeleteContents, so only the container goes. If the record
    // has no list, the old empty one stays in use.
    delete fFunctions;
    fFunctions = list;
  }
  if (!fFunctions) fFunctions = new TList;
  for (TObject* o : *fFunctions)
    if (auto* f = dynamic_cast<TF1*>(o)) f->SetParent(this);
  auto histogram = rootlite::ReadObjectAny(b);
  if (histogram.object) {
    fHistogram = dynamic_cast<TH1F*>(histogram.object);
    // Unlike a wrong function list, a histogram of another type is no error: it is dropped and the
    // axes are built on demand.
    if (!fHistogram && histogram.isNew) delete histogram.object;
    if (fHistogram) fHistogram->SetDirectory(nullptr);
  }
  fMinimum = b.ReadF64();
  fMaximum = b.ReadF64();
  b.CheckByteCount(h, "TGraph");
  // These bits describe the object's state when it was written. The graph just read is in no pad,
  // and Eval scans the points until Sort is called again.
  ResetBit(kMustCleanup);
  ResetBit(kIsSortedX);
}

void TGraph::WriteGraph(rootlite::WBuffer& b) const {
  if (fHistogram && TestBit(kResetHisto)) GetHistogram();  // the axes over the points written
  // Keeps the position of the byte count, which SetByteCount fills in once the whole record is
  // written.
  size_t c = b.WriteVersion(4);
  TNamed::WriteStreamer(b);
  WriteAttLine(b);
  WriteAttFill(b);
  WriteAttMarker(b);
  b.WriteI32(fNpoints);
  WritePointArray(b, fX);
  WritePointArray(b, fY);
  rootlite::WriteObjectAny(b, fFunctions);
  rootlite::WriteObjectAny(b, fHistogram);
  b.WriteF64(fMinimum);
  b.WriteF64(fMaximum);
  b.SetByteCount(c);
}

void TGraph::ReadStreamer(rootlite::RBuffer& b) { ReadGraph(b); }
void TGraph::WriteStreamer(rootlite::WBuffer& b) const { WriteGraph(b); }
