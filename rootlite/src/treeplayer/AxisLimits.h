// ROOT's rule for the axis of a histogram booked without limits (TTree::Draw's
// htemp; THLimitsFinder::FindGoodLimits): the range of the values widened by 10%
// (by 5 bins for integer values), then rounded out to a bin width of 1, 2 or 5
// times a power of ten; integer values also get integer bin edges.
#ifndef ROOTLITE_TREEPLAYER_AXISLIMITS_H
#define ROOTLITE_TREEPLAYER_AXISLIMITS_H

namespace rootlite {

// From the values' [xmin, xmax] and the wanted bins: the axis's bins and limits.
void NiceAxisLimits(int nbins, double xmin, double xmax, bool integer, int& newbins, double& newxmin,
                    double& newxmax);

// THLimitsFinder::Optimize (without the time format): round limits for [a1, a2] in about `nold` bins.
void OptimizeAxis(double a1, double a2, int nold, double& binLow, double& binHigh, int& nbins, double& binWidth);

}  // namespace rootlite

#endif
