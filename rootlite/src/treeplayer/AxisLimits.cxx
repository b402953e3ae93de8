/*
 * Chooses round limits and a bin count for an axis from the range of its values. NiceAxisLimits
 * widens the range and has OptimizeAxis round it to a bin width of 1, 2 or 5 times a power of ten.
 * It keeps those limits but not the bin count found with them; for integer values it then moves
 * the edges to whole numbers and recounts the bins.
 */
#include "treeplayer/AxisLimits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace rootlite {

void OptimizeAxis(double a1, double a2, int nold, double& binLow, double& binHigh, int& nbins, double& binWidth) {
  nbins = nold;
  double al = std::min(a1, a2);
  double ah = std::max(a1, a2);
  if (al == ah) ah = al + 1;
  int ntemp = std::max(nold, 2);
  bool rounded = false;
  while (!rounded) {
    rounded = true;
    double awidth = (ah - al) / static_cast<double>(ntemp);
    if (awidth >= FLT_MAX || awidth <= 0) break;
    int jlog = static_cast<int>(std::log10(awidth));
    if (jlog < -200 || jlog > 200) {
      binLow = 0;
      binHigh = 1;
      binWidth = 0.01;
      nbins = 100;
      return;
    }
    // The cast truncates toward zero, so widths up to 1 need one decade less. A width of exactly 1
    // gives jlog -1 and sigfig just under 10, and the last case below brings it back to 1 times
    // 10^0.
    if (awidth <= 1) --jlog;
    double sigfig = awidth * std::pow(10.0, -jlog) - 1e-10;
    double siground;
    if (sigfig <= 1) siground = 1;
    else if (sigfig <= 2) siground = 2;
    else if (sigfig <= 5) siground = 5;
    else {
      siground = 1;
      ++jlog;
    }
    binWidth = siground * std::pow(10.0, jlog);
    double alb = al / binWidth;
    // A quotient this large could overflow the int casts below, so the range is returned
    // unrounded.
    if (std::fabs(alb) > 1e9) {
      binLow = al;
      binHigh = ah;
      if (nbins > 10 * nold && nbins > 10000) nbins = nold;
      return;
    }
    int lwid = static_cast<int>(alb);
    // Truncation rounds negative quotients up; the decrement makes -0.5 give -1.
    if (alb < 0) --lwid;
    binLow = binWidth * lwid;
    alb = ah / binWidth + 1.00001;
    int kwid = static_cast<int>(alb);
    if (alb < 0) --kwid;
    binHigh = binWidth * kwid;
    nbins = kwid - lwid;
    if (nold == -1) break;
    if (nold <= 5) {
      if (nold > 1 || nbins == 1) break;
      binWidth *= 2;
      nbins = 1;
      break;
    }
    if (2 * nbins == nold) {
      ++ntemp;
      rounded = false;
    }
  }
  // the outer bins that hold nothing are dropped
  double oldLow = binLow, oldHigh = binHigh;
  int oldN = nbins;
  double atest = binWidth * 0.0001;
  if (al - binLow >= atest) {
    binLow += binWidth;
    --nbins;
  }
  if (binHigh - ah >= atest) {
    binHigh -= binWidth;
    --nbins;
  }
  if (binLow >= binHigh) {
    binLow = oldLow;
    binHigh = oldHigh;
    nbins = oldN;
  }
}

void NiceAxisLimits(int nbins, double xmin, double xmax, bool integer, int& newbins, double& newxmin,
                    double& newxmax) {
  if (xmin >= xmax) {
    xmin -= 1;
    xmax += 1;
  }
  double dx = integer ? 5 * (xmax - xmin) / nbins : 0.1 * (xmax - xmin);
  double umin = xmin - dx, umax = xmax + dx;
  if (umin < 0 && xmin >= 0) umin = 0;
  if (umax > 0 && xmax <= 0) umax = 0;
  double low = 0, high = 0, width = 0;
  int n = 0;
  OptimizeAxis(umin, umax, nbins, low, high, n, width);
  // The width is still 0 if OptimizeAxis stopped before choosing one, as for a raw width of
  // FLT_MAX or more.
  if (width <= 0 || width > 1e39) {
    xmin = -1;
    xmax = 1;
  } else {
    xmin = low;
    xmax = high;
  }
  if (integer) {
    int ixmin = static_cast<int>(xmin), ixmax = static_cast<int>(xmax);
    double dxmin = ixmin, dxmax = ixmax;
    xmin = xmin < 0 && xmin != dxmin ? dxmin - 1 : dxmin;
    if (xmax > 0 && xmax != dxmax) xmax = dxmax + 1;
    else if (xmax == 0 && xmax == dxmax) xmax = 1;
    else xmax = dxmax;
    if (xmin >= xmax) xmax = xmin + 1;
    // Bins are a whole number wide. Integers 0 to 9 with 100 wanted bins arrive here as 0 to 10,
    // so bw becomes 1 and 10 bins result.
    int bw = static_cast<int>((xmax - xmin) / nbins);
    if (bw == 0) bw = 1;
    nbins = static_cast<int>((xmax - xmin) / bw);
    if (xmin + nbins * bw < umax) {
      ++nbins;
      xmax = xmin + nbins * bw;
    }
    if (xmin > umin) {
      ++nbins;
      xmin = xmax - nbins * bw;
    }
  }
  newbins = nbins;
  newxmin = xmin;
  newxmax = xmax;
}

}  // namespace rootlite
