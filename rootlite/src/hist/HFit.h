// What graphs' fits share with TH1::Fit (TH1Fit.cxx): the function of a fit by name,
// and the fit itself (options, checks, range, seeds, limits, minimisation, result and
// the stored copy of the function).
#ifndef ROOTLITE_HIST_HFIT_H
#define ROOTLITE_HIST_HFIT_H

#include <string>
#include <vector>

#include "TFitResultPtr.h"

class TF1;
class TGraph;
class TList;
class TObject;

namespace rootlite::hist {

// The function a fit by name uses: one of the list of functions, ROOT's "gaus", or a
// formula ("pol1", "gaus(0)+pol0(3)"; of x and y for ndim 2) made over [lo, hi]; null
// after one Error ("Unknown function", located at where) when it is none of these.
TF1* ResolveFitFunction(const char* fname, int ndim, const double lo[2], const double hi[2], const char* where);

// One point of a graph as its fit sees it: ex is 0 where x errors are not used; ey low
// and high are equal unless the errors are asymmetric.
struct GraphPoint {
  double x, y, ex, eyl, eyh;
};

// The options of a graph's fit that choose its data: "W" (errors of 1) and "EX0" (no x
// errors). False, with the reason, for options the fit refuses.
bool GraphFitDataOptions(const char* option, bool& errors1, bool& noXErrors, std::string& why);

// TGraph::Fit over points: those within the fit range ([xmin, xmax] when xmin < xmax,
// else the function's with "R"), the chi-square with ey, or with effective the effective
// variance ey^2 + (f'(x) ex)^2 (asym: ey high where the function lies above the point,
// else low); normErrors scales the parameter errors by sqrt(chi2/ndf) (no errors given).
// The stored copy of f1 spans the fit range or [drawMin, drawMax].
TFitResultPtr FitGraphPoints(TF1* f1, const std::vector<GraphPoint>& points, bool effective, bool asym,
                             bool normErrors, const char* option, double xmin, double xmax, TList* functions,
                             TObject* parent, double drawMin, double drawMax);

// TGraph::Fit and TMultiGraph::Fit (the points of every graph), in TGraphFit.cxx.
TFitResultPtr FitGraphs(const std::vector<const TGraph*>& graphs, TF1* f1, const char* option, double xmin,
                        double xmax, TList* functions, TObject* parent, double drawMin, double drawMax);

}  // namespace rootlite::hist

#endif
