// TH1's arithmetic (Add, Scale, Multiply, Divide, Rebin), random filling, quantiles,
// the Kolmogorov and chi-square tests, and DrawCopy/DrawNormalized.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TF1.h"
#include "TH1.h"
#include "TMath.h"
#include "TRandom.h"
#include "TVirtualPad.h"

namespace {

// A null option yields an empty string, so callers can search the result without a check of their
// own.
std::string Upper(Option_t* option) {
  std::string s = option ? option : "";
  // The cast to unsigned char matters: std::toupper is undefined for negative values, which a
  // plain char may hold for non-ASCII text.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The tolerance follows a's axis length but does not shrink below 1e-10: an axis from 0 to 1000
// allows 1e-7, one from 0 to 0.1 still allows 1e-10. Just the two end points are compared;
// CheckConsistency matches the bin counts separately.
bool SameLimits(const TAxis* a, const TAxis* b) {
  const double tol = 1e-10 * std::max(1.0, std::fabs(a->GetXmax() - a->GetXmin()));
  return std::fabs(a->GetXmin() - b->GetXmin()) <= tol && std::fabs(a->GetXmax() - b->GetXmax()) <= tol;
}

// The integral of f over [a, b] (adaptive Gauss-Kronrod, as ROOT's TF1::Integral).
double IntegrateTF1(const TF1& f, double a, double b) {
  // GSL's default error handler aborts the program. The static initialiser turns it off once, for
  // the whole process, before the first integration.
  static const bool off = (gsl_set_error_handler_off(), true);
  (void)off;
  // The deleter returns the workspace to GSL on exit. Its size, 1000 intervals, must be at least
  // the limit passed to gsl_integration_qags below.
  std::unique_ptr<gsl_integration_workspace, decltype(&gsl_integration_workspace_free)> w(
      gsl_integration_workspace_alloc(1000), gsl_integration_workspace_free);
  gsl_function g;
  // GSL takes a plain C callback, so the lambda captures nothing and receives the function through
  // params. The const dropped to fit void* is restored here before Eval.
  g.function = [](double x, void* p) { return static_cast<const TF1*>(p)->Eval(x); };
  g.params = const_cast<TF1*>(&f);
  double result = 0, error = 0;
  // The absolute tolerance is 0, so the relative 1e-12 governs convergence. If it is not reached,
  // result holds GSL's estimate at that point.
  gsl_integration_qags(&g, a, b, 0, 1e-12, 1000, w.get(), &result, &error);
  return result;
}

}  // namespace

// Gatekeeper for the arithmetic and the tests: once it returns true, both histograms have the same
// dimension and bin counts, so callers can use one global bin number for both. Callers run it
// before changing anything, so a mismatch leaves this histogram as it was.
Bool_t TH1::CheckConsistency(const TH1* h, const char* where) const {
  if (!h) {
    Error(where, "Attempt to use a null histogram");
    return kFALSE;
  }
  // The y and z bin counts matter just for histograms that have those axes. The null test has to
  // come first, as h is dereferenced here.
  if (h->fDimension != fDimension || h->GetNbinsX() != GetNbinsX() ||
      (fDimension > 1 && h->GetNbinsY() != GetNbinsY()) || (fDimension > 2 && h->GetNbinsZ() != GetNbinsZ())) {
    Error(where, "Attempt to operate on histograms with different number of bins: %s and %s", GetName(),
          h->GetName());
    return kFALSE;
  }
  if (!SameLimits(&fXaxis, &h->fXaxis) || (fDimension > 1 && !SameLimits(&fYaxis, &h->fYaxis)) ||
      (fDimension > 2 && !SameLimits(&fZaxis, &h->fZaxis))) {
    Error(where, "Attempt to operate on histograms with different axis limits: %s and %s", GetName(), h->GetName());
    return kFALSE;
  }
  return kTRUE;
}

// Adds c1 times h1 in place. Statistics and entries of both histograms are read before the loop
// and stored after it, so changes to the bins cannot affect the combined values.
Bool_t TH1::Add(const TH1* h1, Double_t c1) {
  if (!CheckConsistency(h1, "Add")) return kFALSE;
  // Errors of a weighted sum need the sum of squares (sqrt(content) would be wrong).
  if (!fSumw2.GetSize() && (h1->GetSumw2N() || c1 != 1)) Sumw2();
  Double_t s1[kNstat] = {0}, s2[kNstat] = {0};
  GetStats(s1);
  h1->GetStats(s2);
  // The absolute value keeps the count non-negative when subtracting: 100 entries minus 150 with
  // c1 = -1 gives 50.
  const Double_t entries = std::fabs(GetEntries() + c1 * h1->GetEntries());
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    if (fSumw2.GetSize()) {
      // Variances add with the square of the coefficient, so subtracting a histogram still
      // increases the error. With variances 9 and 16 and c1 = -1, the result is 25.
      Double_t e1 = h1->GetBinError(bin);
      fSumw2[bin] += c1 * c1 * e1 * e1;
    }
    UpdateBinContent(bin, RetrieveBinContent(bin) + c1 * h1->RetrieveBinContent(bin));
  }
  // Slot 1 holds the sum of squared weights and scales with c1 squared; the other sums are linear
  // in the weight and scale with c1.
  for (Int_t i = 0; i < kNstat; ++i) s1[i] += (i == 1 ? c1 * c1 : c1) * s2[i];
  PutStats(s1);
  SetEntries(entries);
  return kTRUE;
}

// Replaces this histogram's contents with c1*h1 + c2*h2; the previous contents count just if this
// is also passed as an operand. Scale relies on that, passing this twice, so each bin's inputs
// must be read before that bin is written.
Bool_t TH1::Add(const TH1* h1, const TH1* h2, Double_t c1, Double_t c2) {
  if (!CheckConsistency(h1, "Add") || !CheckConsistency(h2, "Add")) return kFALSE;
  if (!fSumw2.GetSize() && (h1->GetSumw2N() || h2->GetSumw2N() || c1 != 1 || c2 != 1)) Sumw2();
  Double_t s1[kNstat] = {0}, s2[kNstat] = {0}, s3[kNstat] = {0};
  h1->GetStats(s1);
  h2->GetStats(s2);
  for (Int_t i = 0; i < kNstat; ++i)
    s3[i] = i == 1 ? c1 * c1 * s1[i] + c2 * c2 * s2[i] : c1 * s1[i] + c2 * s2[i];
  const Double_t entries = std::fabs(c1 * h1->GetEntries() + c2 * h2->GetEntries());
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    Double_t w = c1 * h1->RetrieveBinContent(bin) + c2 * h2->RetrieveBinContent(bin);
    // Both errors are fetched before fSumw2[bin] is overwritten, since h1 or h2 may be this
    // histogram and read its errors from the same array.
    if (fSumw2.GetSize()) {
      Double_t e1 = h1->GetBinError(bin), e2 = h2->GetBinError(bin);
      fSumw2[bin] = c1 * c1 * e1 * e1 + c2 * c2 * e2 * e2;
    }
    UpdateBinContent(bin, w);
  }
  PutStats(s3);
  SetEntries(entries);
  return kTRUE;
}

// Multiplies contents by c1 and errors by its magnitude, keeping the number of entries. With WIDTH
// in the option, each bin is also divided by its width, area or volume, turning counts into a
// density.
void TH1::Scale(Double_t c1, Option_t* option) {
  const std::string opt = Upper(option);
  const Double_t entries = fEntries;
  if (!fSumw2.GetSize() && c1 != 1) Sumw2();
  if (opt.find("WIDTH") == std::string::npos) {
    // The second operand has coefficient 0, so it adds nothing. Add sets the entries to |c1| times
    // the old count, which is why the saved value is put back afterwards.
    Add(this, this, c1, 0);
    fEntries = entries;
    return;
  }
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    Int_t bx, by, bz;
    GetBinXYZ(bin, bx, by, bz);
    Double_t w = fXaxis.GetBinWidth(bx);
    if (fDimension > 1) w *= fYaxis.GetBinWidth(by);
    if (fDimension > 2) w *= fZaxis.GetBinWidth(bz);
    // A cell without a positive size is scaled by c1 alone, which avoids dividing by zero.
    if (w <= 0) w = 1;
    UpdateBinContent(bin, RetrieveBinContent(bin) * c1 / w);
    // The variance takes the square of the factor used on the content. With c1 = 3 and a width of
    // 2, a content of 10 becomes 15 and a variance of 10 becomes 22.5.
    if (fSumw2.GetSize()) fSumw2[bin] *= c1 * c1 / (w * w);
  }
  // Dividing by widths can change each bin by a different factor, so the stored sums cannot simply
  // be multiplied by c1. The entry count is restored after the reset.
  ResetStats();
  fEntries = entries;
}

// Multiplies bin by bin in place, propagating errors as for independent operands. The old content
// and error are copied to locals first, because both are needed after the writes begin.
Bool_t TH1::Multiply(const TH1* h1) {
  if (!CheckConsistency(h1, "Multiply")) return kFALSE;
  if (!fSumw2.GetSize()) Sumw2();
  const Double_t entries = fEntries;
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    Double_t c0 = RetrieveBinContent(bin), c1 = h1->RetrieveBinContent(bin);
    Double_t e0 = GetBinError(bin), e1 = h1->GetBinError(bin);
    // For a product the variance is e0^2*c1^2 + e1^2*c0^2. Contents 10 and 2 with errors 1 and 0.5
    // give 4 + 25 = 29 for a content of 20.
    fSumw2[bin] = e0 * e0 * c1 * c1 + e1 * e1 * c0 * c0;
    UpdateBinContent(bin, c0 * c1);
  }
  // Sums over the original fills do not describe a product, so they are zeroed; the entry count is
  // kept.
  Double_t s[kNstat] = {0};
  PutStats(s);
  SetEntries(entries);
  return kTRUE;
}

Bool_t TH1::Multiply(const TH1* h1, const TH1* h2, Double_t c1, Double_t c2, Option_t*) {
  if (!CheckConsistency(h1, "Multiply") || !CheckConsistency(h2, "Multiply")) return kFALSE;
  if (!fSumw2.GetSize()) Sumw2();
  // The entry count comes from h1, and is read before the loop in case h1 is this histogram.
  const Double_t entries = h1->GetEntries();
  const Double_t c12 = c1 * c2;
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    Double_t b1 = h1->RetrieveBinContent(bin), b2 = h2->RetrieveBinContent(bin);
    Double_t e1 = h1->GetBinError(bin), e2 = h2->GetBinError(bin);
    // The constant factor c1*c2 scales the content, so its square scales the variance.
    fSumw2[bin] = c12 * c12 * (e1 * e1 * b2 * b2 + e2 * e2 * b1 * b1);
    UpdateBinContent(bin, c12 * b1 * b2);
  }
  Double_t s[kNstat] = {0};
  PutStats(s);
  SetEntries(entries);
  return kTRUE;
}

// Divides in place with errors for independent operands. A bin whose divisor is zero gets content
// 0 and error 0 instead of an infinity or NaN.
Bool_t TH1::Divide(const TH1* h1) {
  if (!CheckConsistency(h1, "Divide")) return kFALSE;
  if (!fSumw2.GetSize()) Sumw2();
  const Double_t entries = fEntries;
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    Double_t c0 = RetrieveBinContent(bin), c1 = h1->RetrieveBinContent(bin);
    Double_t e0 = GetBinError(bin), e1 = h1->GetBinError(bin);
    if (c1 == 0) {
      UpdateBinContent(bin, 0);
      fSumw2[bin] = 0;
      continue;
    }
    // This is the quotient rule over a common denominator, which also works when c0 is 0. For 6 ±
    // 1 divided by 2 ± 0.5, the variance is (4 + 9) / 16 = 0.8125 around a ratio of 3.
    fSumw2[bin] = (e0 * e0 * c1 * c1 + e1 * e1 * c0 * c0) / (c1 * c1 * c1 * c1);
    UpdateBinContent(bin, c0 / c1);
  }
  Double_t s[kNstat] = {0};
  PutStats(s);
  SetEntries(entries);
  return kTRUE;
}

// Stores (c1*h1)/(c2*h2) in this histogram. Option B selects binomial errors, meant for an h1
// whose entries are a subset of those in h2, as in an efficiency.
Bool_t TH1::Divide(const TH1* h1, const TH1* h2, Double_t c1, Double_t c2, Option_t* option) {
  if (!CheckConsistency(h1, "Divide") || !CheckConsistency(h2, "Divide")) return kFALSE;
  // Tested before Sumw2 is called, so a rejected call leaves this histogram unchanged.
  if (c2 == 0) {
    Error("Divide", "Coefficient of dividing histogram cannot be zero");
    return kFALSE;
  }
  const bool binomial = Upper(option).find('B') != std::string::npos;
  if (!fSumw2.GetSize()) Sumw2();
  const Double_t entries = h1->GetEntries();
  for (Int_t bin = 0; bin < fNcells; ++bin) {
    // The coefficients go into contents and errors at once, so the formulas below work on the
    // scaled values.
    Double_t b1 = c1 * h1->RetrieveBinContent(bin), b2 = c2 * h2->RetrieveBinContent(bin);
    Double_t e1 = c1 * h1->GetBinError(bin), e2 = c2 * h2->GetBinError(bin);
    if (b2 == 0) {
      UpdateBinContent(bin, 0);
      fSumw2[bin] = 0;
      continue;
    }
    Double_t w = b1 / b2;
    UpdateBinContent(bin, w);
    // For unweighted counts of 3 out of 4, w = 0.75 and the variance is |-0.5*3 + 0.5625*4| / 16 =
    // 0.046875, the same as w(1-w)/4. Equal contents get error 0.
    if (binomial) {
      // Var(w) = |(1 - 2w) e1^2 + w^2 e2^2| / b2^2: w(1-w)/b2 for unweighted counts.
      fSumw2[bin] = b1 != b2 ? std::fabs(((1. - 2. * w) * e1 * e1 + w * w * e2 * e2) / (b2 * b2)) : 0;
    } else {
      fSumw2[bin] = (e1 * e1 * b2 * b2 + e2 * e2 * b1 * b1) / (b2 * b2 * b2 * b2);
    }
  }
  Double_t s[kNstat] = {0};
  PutStats(s);
  SetEntries(entries);
  return kTRUE;
}

// Merges bins in two ways: without xbins, ngroup is the number of old bins per new bin; with
// xbins, it is the number of new bins and xbins must hold ngroup + 1 increasing edges. A non-empty
// newname puts the result in a clone; otherwise this histogram is changed and returned. Invalid
// arguments return null before any change.
TH1* TH1::Rebin(Int_t ngroup, const char* newname, const Double_t* xbins) {
  if (fDimension != 1) {
    Error("Rebin", "Operation valid on 1-D histograms only");
    return nullptr;
  }
  const Int_t nbins = fXaxis.GetNbins();
  if (ngroup <= 0 || ngroup > nbins) {
    Error("Rebin", "Illegal value of ngroup=%d", ngroup);
    return nullptr;
  }
  std::vector<Double_t> edges;
  Int_t newbins;
  if (xbins) {
    newbins = ngroup;
    edges.assign(xbins, xbins + newbins + 1);
    // The negated comparison also rejects NaN edges, which a test with >= would let through.
    for (Int_t i = 0; i < newbins; ++i)
      if (!(edges[i] < edges[i + 1])) {
        Error("Rebin", "the new bin edges are not increasing");
        return nullptr;
      }
  } else {
    // Integer division drops an incomplete last group. Ten bins with ngroup 3 give three new bins,
    // with edges at the low edges of old bins 1, 4, 7 and 10, and old bin 10 goes to the overflow.
    newbins = nbins / ngroup;
    edges.resize(newbins + 1);
    for (Int_t i = 0; i <= newbins; ++i) edges[i] = fXaxis.GetBinLowEdge(1 + i * ngroup);
    if (nbins % ngroup)
      Warning("Rebin", "ngroup=%d is not an exact divider of nbins=%d; the last %d bins go to the overflow", ngroup,
              nbins, nbins % ngroup);
  }
  // Old bin b goes into the new bin holding its centre (under/overflow outside the edges).
  std::vector<Double_t> content(newbins + 2, 0.0), sumw2(newbins + 2, 0.0);
  // The new contents are gathered in separate arrays while the old axis is still intact; with no
  // clone, the same axis and bins are overwritten further down.
  for (Int_t b = 0; b <= nbins + 1; ++b) {
    Int_t nb;
    if (b == 0) {
      nb = 0;
    } else if (b == nbins + 1) {
      nb = newbins + 1;
    } else {
      Double_t c = fXaxis.GetBinCenter(b);
      // The upper_bound position is the new bin number directly. With edges 0, 2, 4, a centre of 1
      // gives bin 1, one of -1 gives the underflow 0, and one of 5 gives the overflow 3. A centre
      // lying on an edge goes to the bin above it.
      nb = static_cast<Int_t>(std::upper_bound(edges.begin(), edges.end(), c) - edges.begin());
      if (nb > newbins) nb = newbins + 1;
    }
    content[nb] += RetrieveBinContent(b);
    if (fSumw2.GetSize()) sumw2[nb] += fSumw2[b];
  }
  // The sums and the entry count are carried over, so regrouping does not replace them with values
  // worked out from the coarser bins.
  Double_t stats[kNstat] = {0};
  GetStats(stats);
  const Double_t entries = fEntries;
  TH1* h = this;
  if (newname && *newname) {
    h = dynamic_cast<TH1*>(Clone(newname));
    if (!h) return nullptr;
  }
  // Must be decided before the axis is set below, because h may be this histogram. Equal bins
  // merged in equal groups stay equal, so two limits describe them; otherwise the full edge list
  // is needed.
  const bool uniform = !xbins && !fXaxis.IsVariableBinSize();
  if (uniform)
    h->fXaxis.Set(newbins, edges.front(), edges.back());
  else
    h->fXaxis.Set(newbins, edges.data());
  // Clears the selected range, whose bin numbers referred to the old binning.
  h->fXaxis.SetRange(0, 0);
  h->SetBinsLength(newbins + 2);
  if (h->fSumw2.GetSize()) h->fSumw2.Set(newbins + 2);
  for (Int_t nb = 0; nb < newbins + 2; ++nb) {
    h->UpdateBinContent(nb, content[nb]);
    if (h->fSumw2.GetSize()) h->fSumw2[nb] = sumw2[nb];
  }
  h->PutStats(stats);
  h->fEntries = entries;
  // The cumulative table is indexed by old bin numbers, so it is dropped and GetRandom builds a
  // new one when needed.
  h->fIntegral.clear();
  return h;
}

// Builds the cumulative table used by GetRandom and GetQuantiles, leaving out underflow and
// overflow. Bins holding 1 and 3 give {0, 0.25, 1, 4}: a leading 0, the normalised running sums,
// then the raw total. A zero total leaves the table empty and returns 0, so callers can test for
// it.
Double_t TH1::ComputeIntegral() {
  const Int_t n = fNcells;
  fIntegral.assign(1, 0.0);
  Int_t nbins = 0;
  for (Int_t bin = 0; bin < n; ++bin) {
    Int_t bx, by, bz;
    GetBinXYZ(bin, bx, by, bz);
    bool inside = bx >= 1 && bx <= fXaxis.GetNbins() && (fDimension < 2 || (by >= 1 && by <= fYaxis.GetNbins())) &&
                  (fDimension < 3 || (bz >= 1 && bz <= fZaxis.GetNbins()));
    if (!inside) continue;
    fIntegral.push_back(fIntegral.back() + RetrieveBinContent(bin));
    ++nbins;
  }
  Double_t sum = fIntegral.back();
  if (sum == 0) {
    fIntegral.clear();
    return 0;
  }
  for (Double_t& v : fIntegral) v /= sum;
  fIntegral.push_back(sum);  // the sum rides in the last slot, as in ROOT
  return sum;
}

// Draws x by inverting the cumulative table, uniformly within the chosen bin. The table is built
// on first use and cached even though the method is const. An empty histogram or one with more
// than one dimension returns 0.
Double_t TH1::GetRandom(TRandom* rng) const {
  if (fDimension > 1) {
    Error("GetRandom", "Function only valid for 1-d histograms");
    return 0;
  }
  auto* self = const_cast<TH1*>(this);
  if (fIntegral.empty() && self->ComputeIntegral() == 0) return 0;
  const Int_t nbins = fXaxis.GetNbins();
  Double_t r1 = (rng ? rng : gRandom)->Rndm();
  // Searching just the first nbins slots keeps ibin + 1 at or below nbins, so the total stored in
  // the last slot is never taken for a probability. With {0, 0.25, 1, 4} and r1 = 0.625, ibin is 1
  // and x is the middle of bin 2.
  Long64_t ibin = TMath::BinarySearch(Long64_t(nbins), fIntegral.data(), r1);
  Double_t x = GetBinLowEdge(Int_t(ibin) + 1);
  if (r1 > fIntegral[ibin])
    x += GetBinWidth(Int_t(ibin) + 1) * (r1 - fIntegral[ibin]) / (fIntegral[ibin + 1] - fIntegral[ibin]);
  return x;
}

// Fills with ntimes values distributed as the named function over the axis's selected range. It
// integrates the function in each bin, then picks bins in proportion and spreads x evenly within
// the bin, so the function's shape inside a bin is not reproduced.
void TH1::FillRandom(const char* fname, Int_t ntimes, TRandom* rng) {
  TF1* f1 = fname ? TF1::GetFunction(fname) : nullptr;
  if (!f1 && fname && std::strcmp(fname, "gaus") == 0) {
    // ROOT's standard function, created on first use over [-1, 1]
    f1 = new TF1("gaus", "gaus", -1, 1);
    f1->SetParameters(1, 0, 1);
  }
  // A null fname always ends here, so the later message can print fname directly.
  if (!f1 || !f1->IsValid()) {
    Error("FillRandom", "Unknown function: %s", fname ? fname : "(null)");
    return;
  }
  if (fDimension != 1) {
    Error("FillRandom", "Function: %s cannot be used to fill a %d-d histogram", fname, fDimension);
    return;
  }
  // Index 0 of the table below is the left edge of bin first, not of bin 1; the axis lookups add
  // that offset.
  const Int_t first = fXaxis.GetFirst(), last = fXaxis.GetLast(), nbinsx = last - first + 1;
  std::vector<Double_t> integral(nbinsx + 1, 0.0);
  for (Int_t binx = 1; binx <= nbinsx; ++binx) {
    Double_t fint = IntegrateTF1(*f1, fXaxis.GetBinLowEdge(binx + first - 1), fXaxis.GetBinUpEdge(binx + first - 1));
    integral[binx] = integral[binx - 1] + fint;
  }
  if (integral[nbinsx] == 0) {
    Error("FillRandom", "Integral = zero");
    return;
  }
  // Going upwards matters: the divisor is the last element and must keep the raw total until the
  // final step turns it into 1.
  for (Int_t bin = 1; bin <= nbinsx; ++bin) integral[bin] /= integral[nbinsx];
  TRandom* r = rng ? rng : gRandom;
  for (Int_t loop = 0; loop < ntimes; ++loop) {
    Double_t r1 = r->Rndm();
    Long64_t ibin = TMath::BinarySearch(Long64_t(nbinsx), integral.data(), r1);
    Double_t x = fXaxis.GetBinLowEdge(Int_t(ibin) + first) +
                 fXaxis.GetBinWidth(Int_t(ibin) + first) * (r1 - integral[ibin]) / (integral[ibin + 1] - integral[ibin]);
    Fill(x);
  }
}

// Samples from h's bins; the binning may differ from this histogram's, as just the dimensions are
// compared.
void TH1::FillRandom(const TH1* h, Int_t ntimes, TRandom* rng) {
  if (!h) {
    Error("FillRandom", "Null histogram");
    return;
  }
  if (fDimension != h->GetDimension() || fDimension != 1) {
    Error("FillRandom", "Histograms with different dimensions or not 1-d: %s", h->GetName());
    return;
  }
  auto* src = const_cast<TH1*>(h);
  // Without this test, GetRandom would return 0 for an empty source and the loop would fill ntimes
  // entries at x = 0.
  if (src->fIntegral.empty() && src->ComputeIntegral() == 0) {
    Error("FillRandom", "Integral of %s is zero", h->GetName());
    return;
  }
  for (Int_t loop = 0; loop < ntimes; ++loop) Fill(h->GetRandom(rng));
}

// Writes to q[i] the x below which the fraction probSum[i] of the contents lies, interpolating
// within the bin, and returns the number of values written, or 0 on failure. q needs room for
// nprobSum values.
Int_t TH1::GetQuantiles(Int_t nprobSum, Double_t* q, const Double_t* probSum) {
  if (fDimension > 1) {
    Error("GetQuantiles", "Only available for 1-d histograms");
    return 0;
  }
  if (nprobSum <= 0 || !q) return 0;
  const Int_t nbins = fXaxis.GetNbins();
  // The table is rebuilt on each call instead of reusing a cached one, so the quantiles reflect
  // the present contents.
  if (ComputeIntegral() == 0) return 0;
  std::vector<Double_t> prob;
  if (!probSum) {
    prob.resize(nprobSum);
    // Default probabilities are evenly spaced and end at 1: four of them are 0.25, 0.5, 0.75 and
    // 1.
    for (Int_t i = 1; i <= nprobSum; ++i) prob[i - 1] = Double_t(i) / nprobSum;
    probSum = prob.data();
  }
  for (Int_t i = 0; i < nprobSum; ++i) {
    Long64_t ibin = TMath::BinarySearch(Long64_t(nbins), fIntegral.data(), probSum[i]);
    // Among empty bins sharing the cumulative value, take the last (as ROOT).
    while (ibin < nbins - 1 && fIntegral[ibin + 1] == probSum[i]) {
      // The bound ibin < nbins - 1 keeps ibin + 2 at or below nbins, short of the slot that holds
      // the total.
      if (fIntegral[ibin + 2] == probSum[i])
        ++ibin;
      else
        break;
    }
    q[i] = GetBinLowEdge(Int_t(ibin) + 1);
    Double_t dint = fIntegral[ibin + 1] - fIntegral[ibin];
    // An empty bin has dint 0; the guard leaves q at its low edge rather than dividing by zero.
    if (dint > 0) q[i] += GetBinWidth(Int_t(ibin) + 1) * (probSum[i] - fIntegral[ibin]) / dint;
  }
  return nprobSum;
}

// Compares the normalised running sums of both histograms and returns the probability for their
// largest distance, or the distance itself with option M. U and O include the underflow and
// overflow. A return of 0 also stands for the error cases.
Double_t TH1::KolmogorovTest(const TH1* h2, Option_t* option) const {
  if (!CheckConsistency(h2, "KolmogorovTest")) return 0;
  if (fDimension != 1) {
    Error("KolmogorovTest", "only 1-d histograms are supported here");
    return 0;
  }
  const std::string opt = Upper(option);
  const Int_t nbins = GetNbinsX();
  const Int_t ibeg = opt.find('U') != std::string::npos ? 0 : 1;
  const Int_t iend = opt.find('O') != std::string::npos ? nbins + 1 : nbins;
  Double_t sum1 = 0, sum2 = 0, w1 = 0, w2 = 0;
  for (Int_t bin = ibeg; bin <= iend; ++bin) {
    sum1 += GetBinContent(bin);
    sum2 += h2->GetBinContent(bin);
    Double_t e1 = GetBinError(bin), e2 = h2->GetBinError(bin);
    w1 += e1 * e1;
    w2 += e2 * e2;
  }
  if (sum1 == 0 || sum2 == 0) {
    Error("KolmogorovTest", "Histogram%s %s integral is zero", sum1 == 0 ? "1" : "2",
          sum1 == 0 ? GetName() : h2->GetName());
    return 0;
  }
  // Effective entries (the sums for unweighted histograms).
  const Double_t esum1 = w1 > 0 ? sum1 * sum1 / w1 : sum1;
  // For weighted fills this is the number of unweighted entries with the same relative precision.
  // A hundred fills of weight 2 have sum 200 and squared errors 400, giving 40000 / 400 = 100.
  const Double_t esum2 = w2 > 0 ? sum2 * sum2 / w2 : sum2;
  Double_t rsum1 = 0, rsum2 = 0, dfmax = 0;
  for (Int_t bin = ibeg; bin <= iend; ++bin) {
    rsum1 += GetBinContent(bin) / sum1;
    rsum2 += h2->GetBinContent(bin) / sum2;
    dfmax = std::max(dfmax, std::fabs(rsum1 - rsum2));
  }
  if (opt.find('M') != std::string::npos) return dfmax;
  // Scales the distance by sample size: 200 effective entries on each side and a distance of 0.1
  // give z = 0.1 * sqrt(100) = 1.
  const Double_t z = dfmax * std::sqrt(esum1 * esum2 / (esum1 + esum2));
  return TMath::KolmogorovProb(z);
}

// Runs Chi2TestX and uses the option to choose what to return: chi2 per degree of freedom, chi2,
// or by default the probability.
Double_t TH1::Chi2Test(const TH1* h2, Option_t* option, Double_t* res) const {
  Double_t chi2 = 0;
  Int_t ndf = 0, igood = 0;
  const std::string opt = Upper(option);
  Double_t prob = Chi2TestX(h2, chi2, ndf, igood, option, res);
  // CHI2/NDF has to be tested first, because it contains CHI2 and would match the next test.
  if (opt.find("CHI2/NDF") != std::string::npos) return ndf > 0 ? chi2 / ndf : 0;
  if (opt.find("CHI2") != std::string::npos) return chi2;
  return prob;
}

// Compares the shapes of two histograms, whose totals may differ. UU is the default and WW uses
// the bin errors. If res is given, it must hold one value per selected bin, in the order of the
// bins list with x running fastest.
Double_t TH1::Chi2TestX(const TH1* h2, Double_t& chi2, Int_t& ndf, Int_t& igood, Option_t* option,
                        Double_t* res) const {
  // The outputs are cleared before any check, so after an early return the caller reads zeros.
  chi2 = 0;
  ndf = 0;
  igood = 0;
  if (!CheckConsistency(h2, "Chi2TestX")) return 0;
  const std::string opt = Upper(option);
  const bool ww = opt.find("WW") != std::string::npos;
  if (opt.find("UW") != std::string::npos) {
    Error("Chi2TestX", "option UW (unweighted against weighted) is not available; use UU or WW");
    return 0;
  }
  const bool under = opt.find("UF") != std::string::npos, over = opt.find("OF") != std::string::npos;
  std::vector<Int_t> bins;
  const Int_t nx = GetNbinsX(), ny = fDimension > 1 ? GetNbinsY() : 1, nz = fDimension > 2 ? GetNbinsZ() : 1;
  // UF and OF widen the loops on the axes that exist; an unused axis stays at index 1.
  for (Int_t bz = (fDimension > 2 && under) ? 0 : 1; bz <= nz + ((fDimension > 2 && over) ? 1 : 0); ++bz)
    for (Int_t by = (fDimension > 1 && under) ? 0 : 1; by <= ny + ((fDimension > 1 && over) ? 1 : 0); ++by)
      for (Int_t bx = under ? 0 : 1; bx <= nx + (over ? 1 : 0); ++bx) bins.push_back(GetBin(bx, by, bz));
  Double_t sum1 = 0, sum2 = 0;
  for (Int_t bin : bins) {
    sum1 += GetBinContent(bin);
    sum2 += h2->GetBinContent(bin);
  }
  if (sum1 == 0 || sum2 == 0) {
    Error("Chi2TestX", "one histogram is empty");
    return 0;
  }
  // One degree of freedom goes to the shared normalisation; each bin that carries no information
  // takes away another below.
  ndf = static_cast<Int_t>(bins.size()) - 1;
  size_t k = 0;
  for (Int_t bin : bins) {
    Double_t c1 = GetBinContent(bin), c2 = h2->GetBinContent(bin);
    Double_t r = 0;
    if (!ww) {
      // Two multinomial samples: expected counts from the pooled proportions.
      Double_t cnt = c1 + c2;
      if (cnt == 0) {
        --ndf;
      } else {
        // With totals 100 and 300 and counts 30 and 50, the pooled 80 splits into expected 20 and
        // 60. The bin adds 100/20 + 100/60 = 6.67 to chi2, with residual 10/sqrt(20) = 2.24.
        Double_t n1 = cnt * sum1 / (sum1 + sum2), n2 = cnt * sum2 / (sum1 + sum2);
        Double_t d1 = c1 - n1, d2 = c2 - n2;
        chi2 += d1 * d1 / n1 + d2 * d2 / n2;
        r = d1 / std::sqrt(n1);
        ++igood;
      }
    } else {
      // Gagunashvili's test for two weighted histograms.
      Double_t e1 = GetBinError(bin), e2 = h2->GetBinError(bin);
      Double_t sigma = sum1 * sum1 * e2 * e2 + sum2 * sum2 * e1 * e1;
      if (sigma == 0) {
        --ndf;
      } else {
        // Cross-multiplying by the totals compares shares without dividing. With both totals 100,
        // contents 30 and 20 and squared errors 30 and 20, delta is -1000 and sigma 500000, adding
        // 2 to chi2.
        Double_t delta = sum1 * c2 - sum2 * c1;
        chi2 += delta * delta / sigma;
        r = delta / std::sqrt(sigma);
        ++igood;
      }
    }
    // Skipped bins store 0, which keeps res aligned with the bins list.
    if (res) res[k] = r;
    ++k;
  }
  if (ndf <= 0) return 0;
  return TMath::Prob(chi2, ndf);
}

// Draws a clone, so later changes to this histogram do not alter the picture. A null postfix keeps
// the name unchanged.
TH1* TH1::DrawCopy(Option_t* option, const char* name_postfix) const {
  std::string name = std::string(GetName()) + (name_postfix ? name_postfix : "");
  auto* copy = dynamic_cast<TH1*>(Clone(name.c_str()));
  if (!copy) return nullptr;
  copy->SetDirectory(nullptr);
  // This bit lets the pad delete the copy when it is cleared, so callers should not delete the
  // returned pointer or rely on it after that.
  copy->SetBit(kCanDelete);
  copy->Draw(option);
  return copy;
}

// Draws a clone scaled so that its sum of weights equals norm; this histogram is not changed. A
// sum of 50 with norm 1 scales the copy by 0.02, errors included. A zero sum is refused before
// anything is cloned.
TH1* TH1::DrawNormalized(Option_t* option, Double_t norm) const {
  Double_t sum = GetSumOfWeights();
  if (sum == 0) {
    Error("DrawNormalized", "Sum of weights is null. Cannot normalize histogram: %s", GetName());
    return nullptr;
  }
  auto* copy = dynamic_cast<TH1*>(Clone(GetName()));
  if (!copy) return nullptr;
  copy->SetDirectory(nullptr);
  copy->SetBit(kCanDelete);
  copy->Scale(norm / sum);
  copy->Draw(option);
  return copy;
}
