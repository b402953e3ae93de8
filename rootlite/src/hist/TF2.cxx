/*
 * Extends TF1 to a function of two variables on a rectangle in x and y. Values come from the
 * inherited EvalPar, which the integral, the random sampling and the saved grid call with a
 * two-element point. GetRandom2 keeps a normalised cumulative table of cell integrals in
 * fIntegral2 and reuses it while its size fits the grid, so code that changes the range or the
 * grid has to clear it. The streamer methods read and write the same field order, after the TF1
 * part.
 */
#include "TF2.h"

#include <algorithm>
#include <cmath>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include "TRandom.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TF2, TF1, 4)

namespace {
rootlite::ClassRegistrar<TF2> gRegTF2("TF2");
}  // namespace

TF2::TF2() = default;

TF2::TF2(const char* name, const char* formula, Double_t xmin, Double_t xmax, Double_t ymin, Double_t ymax)
    : TF1(name, formula, xmin, xmax, 2, 0) {
  SetYRange(ymin, ymax);
}

// fIntegral2 is not copied: the copy builds its own table at its first GetRandom2.
TF2::TF2(const TF2& other) : TF1(other), fYmin(other.fYmin), fYmax(other.fYmax), fNpy(other.fNpy) {
  fContour = other.fContour;
}

TF2& TF2::operator=(const TF2& other) {
  if (this == &other) return *this;
  TF1::operator=(other);
  fYmin = other.fYmin;
  fYmax = other.fYmax;
  fNpy = other.fNpy;
  fContour = other.fContour;
  fIntegral2.clear();
  return *this;
}

TF2::~TF2() = default;

// Sorts the two limits, so reversed arguments give the same range; SetRange stores its limits as
// given.
void TF2::SetYRange(Double_t ymin, Double_t ymax) {
  fYmin = std::min(ymin, ymax);
  fYmax = std::max(ymin, ymax);
  fNpx = 30;  // ROOT's default grid of a TF2
}

// The edges belong to the range. A NaN coordinate fails every comparison and so counts as inside.
Bool_t TF2::IsInside(const Double_t* x) const {
  return !(x[0] < fXmin || x[0] > fXmax || x[1] < fYmin || x[1] > fYmax);
}

// The order is both lower limits, then both upper ones, unlike the constructor's xmin, xmax, ymin,
// ymax.
void TF2::SetRange(Double_t xmin, Double_t ymin, Double_t xmax, Double_t ymax) {
  fXmin = xmin;
  fXmax = xmax;
  fYmin = ymin;
  fYmax = ymax;
  fIntegral2.clear();
}

void TF2::GetRange(Double_t& xmin, Double_t& ymin, Double_t& xmax, Double_t& ymax) const {
  xmin = fXmin;
  xmax = fXmax;
  ymin = fYmin;
  ymax = fYmax;
}

void TF2::GetRange(Double_t& xmin, Double_t& ymin, Double_t& zmin, Double_t& xmax, Double_t& ymax,
                   Double_t& zmax) const {
  GetRange(xmin, ymin, xmax, ymax);
  zmin = zmax = 0;
}

void TF2::SetNpy(Int_t npy) {
  if (npy < 4) {
    Warning("SetNpy", "Number of points must be >=4 && <= 10000, fNpy set to 4");
    npy = 4;
  } else if (npy > 10000) {
    Warning("SetNpy", "Number of points must be >=4 && <= 10000, fNpy set to 10000");
    npy = 10000;
  }
  fNpy = npy;
  fIntegral2.clear();
}

namespace {
// The inner integral over y at a fixed x, then the outer over x (GSL QAGS both).
struct Nested {
  const TF2* f;
  double ay, by, epsrel;
  double x = 0;
  gsl_integration_workspace* inner;
  static double Y(double y, void* self) {
    auto* n = static_cast<Nested*>(self);
    const double xx[2] = {n->x, y};
    return n->f->EvalPar(xx);
  }
  static double X(double x, void* self) {
    auto* n = static_cast<Nested*>(self);
    // Y has no argument for x, so the outer point is parked in the struct before the inner
    // integration starts.
    n->x = x;
    gsl_function fy{&Nested::Y, n};
    double r = 0, err = 0;
    gsl_integration_qags(&fy, n->ay, n->by, 0, n->epsrel, 1000, n->inner, &r, &err);
    return r;
  }
};
}  // namespace

Double_t TF2::Integral(Double_t ax, Double_t bx, Double_t ay, Double_t by, Double_t epsrel) const {
  if (ax == bx || ay == by) return 0;
  // GSL's default handler aborts the program on an error such as slow convergence. The handler is
  // global to the process, so the old one is put back before returning.
  gsl_error_handler_t* old = gsl_set_error_handler_off();
  gsl_integration_workspace* wi = gsl_integration_workspace_alloc(1000);
  // The inner integration runs while the outer one is still using its intervals, so the two cannot
  // share a workspace. The size 1000 must be at least the interval limit passed to QAGS.
  gsl_integration_workspace* wo = gsl_integration_workspace_alloc(1000);
  Nested n{this, ay, by, std::max(epsrel, 1e-14), 0, wi};
  gsl_function fx{&Nested::X, &n};
  double r = 0, err = 0;
  gsl_integration_qags(&fx, ax, bx, 0, std::max(epsrel, 1e-14), 1000, wo, &r, &err);
  gsl_integration_workspace_free(wo);
  gsl_integration_workspace_free(wi);
  gsl_set_error_handler(old);
  return r;
}

void TF2::GetRandom2(Double_t& xrandom, Double_t& yrandom) {
  const int nx = std::max(fNpx, 4), ny = std::max(fNpy, 4), ncells = nx * ny;
  const double dx = (fXmax - fXmin) / nx, dy = (fYmax - fYmin) / ny;
  // The table holds ncells + 1 sums starting with 0, so entry k + 1 minus entry k is the share of
  // cell k.
  if (fIntegral2.size() != static_cast<size_t>(ncells + 1)) {
    // each cell's integral by the 2x2 Gauss-Legendre rule
    const double g = 0.5 / std::sqrt(3.0);
    fIntegral2.assign(ncells + 1, 0.);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        double v = 0;
        for (double u : {0.5 - g, 0.5 + g})
          for (double w : {0.5 - g, 0.5 + g}) {
            const double xx[2] = {fXmin + dx * (i + u), fYmin + dy * (j + w)};
            // Four points of weight 0.25 give the mean over the cell, not its integral. All cells
            // have the same area, so the factor cancels in the normalisation.
            v += 0.25 * EvalPar(xx);
          }
        if (v < 0) {
          Error("GetRandom2", "function %s is negative near (%g, %g)", GetName(), fXmin + dx * (i + 0.5),
                fYmin + dy * (j + 0.5));
          // An empty table makes the next call build it again instead of sampling from a
          // half-filled one.
          fIntegral2.clear();
          xrandom = yrandom = 0;
          return;
        }
        const int k = j * nx + i;
        fIntegral2[k + 1] = fIntegral2[k] + v;
      }
    if (!(fIntegral2[ncells] > 0)) {
      Error("GetRandom2", "function %s has a zero integral over its range", GetName());
      fIntegral2.clear();
      xrandom = yrandom = 0;
      return;
    }
    // The divisor is the last element, so it keeps its value until the loop reaches it and turns
    // it into 1.
    for (auto& v : fIntegral2) v /= fIntegral2[ncells];
  }
  const double r = gRandom->Rndm();
  // Finds the cell whose interval contains r. With sums 0, 0.25, 0.25, 1 and r = 0.3, upper_bound
  // points at index 3 and k is 2; cell 1, with no content, cannot be chosen.
  int k = static_cast<int>(std::upper_bound(fIntegral2.begin(), fIntegral2.end(), r) - fIntegral2.begin()) - 1;
  k = std::clamp(k, 0, ncells - 1);
  // Undoes k = j * nx + i: with nx = 30, k = 65 is column 5 of row 2. A second random number
  // spreads the point evenly within the cell.
  xrandom = fXmin + dx * (k % nx + gRandom->Rndm());
  yrandom = fYmin + dy * (k / nx + gRandom->Rndm());
}

void TF2::Save(Double_t xmin, Double_t xmax, Double_t ymin, Double_t ymax, Double_t, Double_t) {
  fSave.clear();
  // Written as negated comparisons so that NaN limits are refused too; fSave then stays empty.
  if (fNpx < 1 || fNpy < 1 || !(xmax > xmin) || !(ymax > ymin)) return;
  const double dx = (xmax - xmin) / fNpx, dy = (ymax - ymin) / fNpy;
  // Both edges are sampled, with x running fastest, and six numbers describing the grid follow. A
  // 30 by 30 grid stores 31 * 31 + 6 = 967 values.
  fSave.reserve((fNpx + 1) * (fNpy + 1) + 6);
  for (int j = 0; j <= fNpy; ++j)
    for (int i = 0; i <= fNpx; ++i) {
      const double xx[2] = {xmin + dx * i, ymin + dy * j};
      fSave.push_back(EvalPar(xx));
    }
  for (double v : {xmin, xmax, ymin, ymax, static_cast<double>(fNpx), static_cast<double>(fNpy)}) fSave.push_back(v);
}

TObject* TF2::Clone(const char* newname) const {
  auto* f = new TF2(*this);
  f->SetParent(nullptr);
  if (newname && *newname) f->SetName(newname);
  return f;
}

// TF2 v4: TF1 (v7), fYmin, fYmax, fNpy, fContour (TArrayD).
void TF2::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TF2");
  if (h.version != 4) {
    if (!h.hasByteCount) rootlite::ThrowFormat("TF2 version %d without a byte count cannot be skipped", h.version);
    // Other layouts (ROOT 6's TF2 derives from ROOT 6's TF1): the TF1 part only.
    TF1::ReadStreamer(b);
    // Jumps over whatever follows the TF1 part, which is why a byte count is required here. fYmin,
    // fYmax, fNpy and fContour keep their earlier values.
    b.SetPos(h.end());
    return;
  }
  TF1::ReadStreamer(b);
  fYmin = b.ReadF64();
  fYmax = b.ReadF64();
  fNpy = b.ReadI32();
  fContour.ReadArrayBody(b);
  b.CheckByteCount(h, "TF2");
}

void TF2::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(4);
  WriteV7(b);
  b.WriteF64(fYmin);
  b.WriteF64(fYmax);
  b.WriteI32(fNpy);
  fContour.WriteArrayBody(b);
  b.SetByteCount(c);
}
