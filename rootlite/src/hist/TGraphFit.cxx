// TGraph::Fit: ROOT's least-squares fit of graphs (HFitInterface's FillData and
// GetDataType for TGraph, FitUtil's effective chi-square), on TH1::Fit's minimisation.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TAxis.h"
#include "TError.h"
#include "TF1.h"
#include "TGraph.h"
#include "TH1.h"
#include "TMultiGraph.h"
#include "hist/HFit.h"

namespace rootlite::hist {
namespace {

// ROOT::Fit::BinData's error types.
enum class ErrorType { kNoError, kValueError, kCoordError, kAsymError };

// HFitInterface's GetDataType for a graph; coordErrors: whether x errors are used.
ErrorType GraphErrorType(const TGraph& gr, bool errors1, bool& coordErrors) {
  // Chooses one error type for the whole graph, since FitGraphs treats all its points alike.
  // coordErrors works both ways: the caller says whether x errors are allowed, and it is cleared
  // here when asymmetric errors turn out to have none in x.
  const Double_t* ex = gr.GetEX();
  const Double_t* ey = gr.GetEY();
  const Double_t* eyl = gr.GetEYlow();
  const Double_t* eyh = gr.GetEYhigh();
  const Int_t n = gr.GetN();
  ErrorType type = ErrorType::kValueError;
  // Asymmetric y errors count only when both sides exist; without usable y errors each point gets
  // the same weight.
  if (errors1 || (!ey && (!eyl || !eyh))) {
    type = ErrorType::kNoError;
  } else if (ex && coordErrors) {
    // A single positive x error is enough to switch the graph to coordinate errors; if there is
    // none, the type stays kValueError.
    for (Int_t i = 0; i < n && type != ErrorType::kCoordError; ++i)
      if (ex[i] > 0) type = ErrorType::kCoordError;
  } else if (eyl && eyh) {
    // Each flag stays true until a point with a positive sum of its two errors shows up, and the
    // loop ends once both have fallen.
    bool zeroX = true, zeroY = true;
    for (Int_t i = 0; i < n && (zeroX || zeroY); ++i) {
      zeroX &= gr.GetErrorXlow(i) + gr.GetErrorXhigh(i) <= 0;
      zeroY &= eyl[i] + eyh[i] <= 0;
    }
    if (zeroX && zeroY) {
      type = ErrorType::kNoError;
    } else if (zeroY) {
      type = ErrorType::kCoordError;
    } else {
      type = ErrorType::kAsymError;
      if (zeroX) coordErrors = false;
    }
  }
  if (ey && type != ErrorType::kCoordError) {
    // Symmetric y errors that are all zero would have every point dropped later as a point without
    // error, so the graph is fitted unweighted instead.
    bool zero = true;
    for (Int_t i = 0; i < n && zero; ++i) zero = ey[i] <= 0;
    if (zero) type = ErrorType::kNoError;
  }
  return type;
}

}  // namespace

// Gathers the points of all graphs into one list, so one set of parameters is fitted to them
// together, and hands it to FitGraphPoints. Bad options or an impossible mixture of graphs return
// -1 before any fit.
TFitResultPtr FitGraphs(const std::vector<const TGraph*>& graphs, TF1* f1, const char* option, double xmin,
                        double xmax, TList* functions, TObject* parent, double drawMin, double drawMax) {
  bool errors1 = false, noXErrors = false;
  std::string why;
  if (!GraphFitDataOptions(option, errors1, noXErrors, why)) {
    ::Error("Fit", "option \"%s\": %s", option ? option : "", why.c_str());
    return -1;
  }
  bool anyNoError = false, anyErrors = false, effective = false, asym = false;
  std::vector<GraphPoint> pts;
  for (const TGraph* gr : graphs) {
    // Set afresh for each graph, because GraphErrorType may clear it for one without x errors.
    bool coordErrors = !noXErrors;
    const ErrorType type = GraphErrorType(*gr, errors1, coordErrors);
    (type == ErrorType::kNoError ? anyNoError : anyErrors) = true;
    effective |= type == ErrorType::kCoordError || type == ErrorType::kAsymError;
    asym |= type == ErrorType::kAsymError;
    const Double_t* gx = gr->GetX();
    const Double_t* gy = gr->GetY();
    for (Int_t i = 0; i < gr->GetN(); ++i) {
      const double x = gx[i];
      // The two x sides are averaged, 0.2 and 0.4 giving 0.3, and a negative result, as from a -1
      // for a missing error, becomes 0.
      const double ex = coordErrors ? std::max(0.5 * (gr->GetErrorXlow(i) + gr->GetErrorXhigh(i)), 0.) : 0;
      switch (type) {
        case ErrorType::kNoError:
          // Unit errors in y and none in x make each squared residual count once.
          pts.push_back({x, gy[i], 0, 1, 1});
          break;
        case ErrorType::kValueError: {
          const double ey = gr->GetErrorY(i);
          if (ey <= 0) continue;  // points without error are left out, as ROOT
          pts.push_back({x, gy[i], 0, ey, ey});
          break;
        }
        case ErrorType::kCoordError: {
          const double ey = gr->GetErrorY(i);
          // A point with no y error stays as long as its x error is positive; only one with
          // neither is left out.
          if (ex <= 0 && ey <= 0) continue;
          pts.push_back({x, gy[i], ex, std::max(ey, 0.), std::max(ey, 0.)});
          break;
        }
        case ErrorType::kAsymError: {
          const double eyl = gr->GetErrorYlow(i), eyh = gr->GetErrorYhigh(i);
          // Here the two y sides stay apart, and one positive error among the three keeps the
          // point.
          if (ex <= 0 && eyl <= 0 && eyh <= 0) continue;
          pts.push_back({x, gy[i], ex, std::max(eyl, 0.), std::max(eyh, 0.)});
          break;
        }
      }
    }
  }
  // Unit errors are placeholders and real ones carry a scale, so their sum would weight the graphs
  // arbitrarily.
  if (anyNoError && anyErrors) {
    ::Error("Fit", "the graphs have points with and without errors: they cannot be fitted together");
    return -1;
  }
  return FitGraphPoints(f1, pts, effective, asym, anyNoError, option, xmin, xmax, functions, parent, drawMin,
                        drawMax);
}

}  // namespace rootlite::hist

TFitResultPtr TGraph::Fit(const char* formula, Option_t* option, Option_t* goption, Double_t xmin, Double_t xmax) {
  Double_t x0, y0, x1, y1;
  // The function's default range is the span of the points including their errors. A given range
  // replaces it only if xmin < xmax.
  ComputeRange(x0, y0, x1, y1);
  if (xmin < xmax) {
    x0 = xmin;
    x1 = xmax;
  }
  // The second pair is a placeholder for y, as the function has one dimension.
  const double lo[2] = {x0, 0}, hi[2] = {x1, 1};
  TF1* f1 = rootlite::hist::ResolveFitFunction(formula, 1, lo, hi, "TGraph::Fit");
  if (!f1) return -1;
  // The caller's own xmin and xmax are passed on, not x0 and x1, so a call without a range stays
  // one without a range.
  return Fit(f1, option, goption, xmin, xmax);
}

TFitResultPtr TGraph::Fit(TF1* f1, Option_t* option, Option_t*, Double_t xmin, Double_t xmax) {
  const TAxis* axis = GetHistogram()->GetXaxis();  // the stored function's range, as ROOT draws it
  return rootlite::hist::FitGraphs({this}, f1, option, xmin, xmax, fFunctions, this, axis->GetXmin(),
                                   axis->GetXmax());
}

TFitResultPtr TMultiGraph::Fit(const char* formula, Option_t* option, Option_t* goption, Double_t xmin,
                               Double_t xmax) {
  // Without a histogram there is no axis to ask, and the range falls back to 0 to 1.
  const TAxis* axis = GetHistogram() ? GetHistogram()->GetXaxis() : nullptr;
  Double_t x0 = axis ? axis->GetXmin() : 0, x1 = axis ? axis->GetXmax() : 1;
  if (xmin < xmax) {
    x0 = xmin;
    x1 = xmax;
  }
  const double lo[2] = {x0, 0}, hi[2] = {x1, 1};
  TF1* f1 = rootlite::hist::ResolveFitFunction(formula, 1, lo, hi, "TMultiGraph::Fit");
  if (!f1) return -1;
  return Fit(f1, option, goption, xmin, xmax);
}

TFitResultPtr TMultiGraph::Fit(TF1* f1, Option_t* option, Option_t*, Double_t xmin, Double_t xmax) {
  std::vector<const TGraph*> graphs;
  // Entries of the list that are not graphs are skipped.
  for (TObject* o : *fGraphs)
    if (auto* g = dynamic_cast<TGraph*>(o)) graphs.push_back(g);
  const TAxis* axis = GetHistogram() ? GetHistogram()->GetXaxis() : nullptr;
  return rootlite::hist::FitGraphs(graphs, f1, option, xmin, xmax, GetListOfFunctions(), this,
                                   axis ? axis->GetXmin() : 0, axis ? axis->GetXmax() : 1);
}
