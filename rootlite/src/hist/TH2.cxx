/*
 * Implements two-dimensional histograms on top of the one-dimensional base. Constructors add the y
 * axis and enlarge the cell count; a fill turns (x, y) into one linear cell index, then updates
 * that cell and the running weighted sums. Setting a cell directly zeroes the sum of weights,
 * which makes GetStats rebuild the sums from bin centres, and covariance and projections read them
 * through GetStats. Projections and profiles each have one worker, with a flag choosing the
 * surviving axis. The streamers handle the base first and then the y sums, and a macro near the
 * end defines the concrete classes.
 */
#include "TH2.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TDirectory.h"
#include "TProfile.h"
#include "TROOT.h"
#include "bytes/Buffer.h"
#include "hist/HistStorage.h"
#include "objects/ObjectIO.h"

// The 4 equals the version TH2::WriteStreamer writes, and the 3 of the concrete classes equals
// their WrittenVersion, so these numbers have to change together.
RL_CLASS_IMPL(TH2, TH1, 4)
RL_CLASS_IMPL(TH2C, TH2, 3)
RL_CLASS_IMPL(TH2S, TH2, 3)
RL_CLASS_IMPL(TH2I, TH2, 3)
RL_CLASS_IMPL(TH2F, TH2, 3)
RL_CLASS_IMPL(TH2D, TH2, 3)

namespace {
// Namespace-scope objects: their constructors run during static initialisation and tie a class
// name to its type.
rootlite::ClassRegistrar<TH2C> gRegTH2C("TH2C");
rootlite::ClassRegistrar<TH2S> gRegTH2S("TH2S");
rootlite::ClassRegistrar<TH2I> gRegTH2I("TH2I");
rootlite::ClassRegistrar<TH2F> gRegTH2F("TH2F");
rootlite::ClassRegistrar<TH2D> gRegTH2D("TH2D");

// TMath::AreEqualRel
bool AreEqualRel(double a, double b, double eps) {
  // The relative limit is eps times the mean magnitude: for 100 and 100 + 1e-11 with eps 1e-12 it
  // is 1e-10, so they count as equal. Zero matches a nonzero value only when that value is below
  // 1e-300, because a relative limit gives no slack around zero.
  return std::fabs(a - b) <= 0.5 * eps * (std::fabs(a) + std::fabs(b)) || std::fabs(a - b) < 1e-300;
}

// Bin first1 of a1 is lined up with bin 1 of a2. With first1 = 3 and four bins in a2, the low
// edges of bins 3 to 7 are compared with those of bins 1 to 5.
bool SameBinEdges(const TAxis* a1, Int_t first1, const TAxis* a2) {
  // Axes of equal-width bins store no edge array, so two of them pass here uncompared. Callers
  // must therefore have checked bin counts and limits first.
  if (a1->GetXbins()->GetSize() == 0 && a2->GetXbins()->GetSize() == 0) return true;
  // The loop runs one past the last bin because the low edge of the overflow bin is the upper edge
  // of the last real bin.
  for (Int_t i = 1; i <= a2->GetNbins() + 1; ++i)
    if (!AreEqualRel(a1->GetBinLowEdge(first1 + i - 1), a2->GetBinLowEdge(i), 1e-10)) return false;
  return true;
}

// TH1::CheckEqualAxes
bool EqualAxes(const TAxis* a1, const TAxis* a2) {
  // The tests go from cheap to costly, and the edge comparison at the end relies on both earlier
  // ones. A mismatch is reported as information, since the caller decides whether it is an error.
  if (a1->GetNbins() != a2->GetNbins()) {
    ::Info("CheckEqualAxes", "Axes have different number of bins : nbin1 = %d nbin2 = %d", a1->GetNbins(),
           a2->GetNbins());
    return false;
  }
  if (!AreEqualRel(a1->GetXmin(), a2->GetXmin(), 1e-12) || !AreEqualRel(a1->GetXmax(), a2->GetXmax(), 1e-12)) {
    ::Info("CheckEqualAxes", "Axes have different limits");
    return false;
  }
  if (!SameBinEdges(a1, 1, a2)) {
    ::Info("CheckEqualAxes", "Axes have different bin limits");
    return false;
  }
  return true;
}

// TH1::CheckConsistentSubAxes
bool ConsistentSubAxes(const TAxis* a1, Int_t first, Int_t last, const TAxis* a2) {
  // Here a2 must cover exactly bins first to last of a1; for bins 3 to 5 it needs three bins,
  // starting at the low edge of bin 3 and ending at the upper edge of bin 5.
  if (a2->GetNbins() != last - first + 1) {
    ::Info("CheckConsistentSubAxes", "Axes have different number of bins");
    return false;
  }
  if (!AreEqualRel(a1->GetBinLowEdge(first), a2->GetXmin(), 1e-12) ||
      !AreEqualRel(a1->GetBinUpEdge(last), a2->GetXmax(), 1e-12)) {
    ::Info("CheckConsistentSubAxes", "Axes have different limits");
    return false;
  }
  if (!SameBinEdges(a1, first, a2)) {
    ::Info("CheckConsistentSubAxes", "Axes have different bin limits");
    return false;
  }
  return true;
}

// TROOT::FindObject as the projections use it: ROOT's lists, then the current directory.
TObject* FindNamed(const char* name) {
  if (!name) return nullptr;
  if (TObject* o = gROOT->FindObject(name)) return o;
  // The second test avoids asking gROOT again when it is itself the current directory.
  if (gDirectory && gDirectory != gROOT) return gDirectory->Get(name);
  return nullptr;
}
}  // namespace

TH2::TH2() {
  fDimension = 2;
  // One bin plus underflow and overflow on both axes gives 3 * 3 cells.
  fNcells = 9;
}

TH2::TH2(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy, Double_t ylow,
         Double_t yup)
    : TH1(name, title, nbinsx, xlow, xup) {
  // The base constructor knows one dimension, so the dimension is corrected here before the y axis
  // is set up.
  fDimension = 2;
  if (nbinsy <= 0) nbinsy = 1;
  fYaxis.Set(nbinsy, ylow, yup);
  // The base has left the x cell count in fNcells, and the y axis multiplies it. With 10 x bins
  // and 5 y bins, 12 becomes 12 * 7 = 84 cells. This must be done once, and with the corrected
  // nbinsy.
  fNcells = fNcells * (nbinsy + 2);
}

TH2::TH2(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy, Double_t ylow,
         Double_t yup)
    : TH1(name, title, nbinsx, xbins) {
  fDimension = 2;
  if (nbinsy <= 0) nbinsy = 1;
  fYaxis.Set(nbinsy, ylow, yup);
  fNcells = fNcells * (nbinsy + 2);
}

TH2::TH2(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,
         const Double_t* ybins)
    : TH1(name, title, nbinsx, xlow, xup) {
  fDimension = 2;
  if (nbinsy <= 0) nbinsy = 1;
  // The y edges come from the caller's array, which needs nbinsy + 1 values.
  rootlite::SetAxisBins(fYaxis, nbinsy, ybins);
  fNcells = fNcells * (nbinsy + 2);
}

TH2::TH2(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,
         const Double_t* ybins)
    : TH1(name, title, nbinsx, xbins) {
  fDimension = 2;
  if (nbinsy <= 0) nbinsy = 1;
  rootlite::SetAxisBins(fYaxis, nbinsy, ybins);
  fNcells = fNcells * (nbinsy + 2);
}

TH2::~TH2() = default;

// Takes over the one-argument fill of the base class, which makes no sense with two axes; nothing
// is counted, not even an entry.
Int_t TH2::Fill(Double_t) {
  Error("Fill", "Invalid signature - do nothing");
  return -1;
}

// Unit weight: the same as the weighted fill with w = 1 (no sum of squares is created).
Int_t TH2::Fill(Double_t x, Double_t y) { return TH2::Fill(x, y, 1.0); }

// Returns the linear cell index, or -1 when the fill was left out of the statistics. A result of
// -1 does not mean that the cell stayed unchanged: under- and overflow cells still receive their
// weight.
Int_t TH2::Fill(Double_t x, Double_t y, Double_t w) {
  // Counted before the bin lookup, so a fill that is rejected below still raises the number of
  // entries.
  fEntries++;
  Int_t binx = fXaxis.FindBin(x);
  Int_t biny = fYaxis.FindBin(y);
  if (binx < 0 || biny < 0) return -1;
  // The x bin varies fastest. With 10 x bins a row has 12 cells, so binx = 3 and biny = 2 give 2 *
  // 12 + 3 = 27.
  Int_t bin = biny * (fXaxis.GetNbins() + 2) + binx;
  if (bin >= ContentsSize()) return -1;
  // The first weight other than 1 switches on the sums of squares. It happens before the content
  // changes, so this fill enters the array through its own w * w below.
  if (!fSumw2.GetSize() && w != 1.0) Sumw2();
  AddBinContent(bin, w);
  if (bin < fSumw2.GetSize()) fSumw2[bin] += w * w;
  // Cells outside the axes keep their content and squared weight, but unless fgStatOverflows is
  // set they leave the running sums alone, so mean and spread describe the visible region.
  if (binx == 0 || binx > fXaxis.GetNbins()) {
    if (!fgStatOverflows) return -1;
  }
  if (biny == 0 || biny > fYaxis.GetNbins()) {
    if (!fgStatOverflows) return -1;
  }
  // The sums use the exact coordinates, not bin centres. A fill at (2, 3) with w = 0.5 adds 1 to
  // fTsumwx, 2 to fTsumwx2, 1.5 to fTsumwy, 4.5 to fTsumwy2 and 3 to fTsumwxy.
  fTsumw += w;
  fTsumw2 += w * w;
  fTsumwx += w * x;
  fTsumwx2 += w * x * x;
  fTsumwy += w * y;
  fTsumwy2 += w * y * y;
  fTsumwxy += w * x * y;
  return bin;
}

// The entry array holds the weight first and the coordinates after it, whereas Fill takes the
// weight last.
void TH2::FillEntry(const Double_t* e) { Fill(e[1], e[2], e[0]); }

void TH2::SetBinContent(Int_t bin, Double_t content) {
  fEntries++;
  // A sum of weights of zero together with a nonzero entry count is the signal for GetStats to
  // recompute from the bins. Both changes are made even when the index is rejected below.
  fTsumw = 0;
  if (bin < 0 || bin >= fNcells || ContentsSize() < fNcells) return;
  UpdateBinContent(bin, content);
}

// Fills seven slots, which the caller must provide: w, w squared, wx, wx squared, wy, wy squared
// and wxy sums, in that order. PutStats and the projections depend on this order.
void TH2::GetStats(Double_t* stats) const {
  // The stored sums cover the whole histogram, so they cannot serve once an axis has a range, nor
  // after cell contents were set by hand.
  if ((fTsumw == 0 && fEntries > 0) || fXaxis.TestBit(TAxis::kAxisRange) || fYaxis.TestBit(TAxis::kAxisRange)) {
    for (Int_t i = 0; i < 7; ++i) stats[i] = 0;
    Int_t firstX = fXaxis.GetFirst(), lastX = fXaxis.GetLast();
    Int_t firstY = fYaxis.GetFirst(), lastY = fYaxis.GetLast();
    // Flow bins are taken in only on an axis without a range of its own; with 10 bins, 1 to 10
    // becomes 0 to 11. A range chosen by the user is kept as it is.
    if (fgStatOverflows) {
      if (!fXaxis.TestBit(TAxis::kAxisRange)) {
        if (firstX == 1) firstX = 0;
        if (lastX == fXaxis.GetNbins()) lastX += 1;
      }
      if (!fYaxis.TestBit(TAxis::kAxisRange)) {
        if (firstY == 1) firstY = 0;
        if (lastY == fYaxis.GetNbins()) lastY += 1;
      }
    }
    for (Int_t by = firstY; by <= lastY; ++by) {
      // Original coordinates are gone at this point, so bin centres stand in for them and the
      // results can differ slightly from the sums gathered by Fill.
      Double_t y = fYaxis.GetBinCenter(by);
      for (Int_t bx = firstX; bx <= lastX; ++bx) {
        Int_t bin = GetBin(bx, by);
        Double_t x = fXaxis.GetBinCenter(bx);
        Double_t w = GetBinContent(bin);
        Double_t err = std::fabs(GetBinError(bin));
        stats[0] += w;
        stats[1] += err * err;
        stats[2] += w * x;
        stats[3] += w * x * x;
        stats[4] += w * y;
        stats[5] += w * y * y;
        stats[6] += w * x * y;
      }
    }
  } else {
    stats[0] = fTsumw;
    stats[1] = fTsumw2;
    stats[2] = fTsumwx;
    stats[3] = fTsumwx2;
    stats[4] = fTsumwy;
    stats[5] = fTsumwy2;
    stats[6] = fTsumwxy;
  }
}

// Expects the seven-slot layout of GetStats; the base takes the slots it shares with one dimension
// and the y sums follow here.
void TH2::PutStats(Double_t* stats) {
  TH1::PutStats(stats);
  fTsumwy = stats[4];
  fTsumwy2 = stats[5];
  fTsumwxy = stats[6];
}

void TH2::Reset(Option_t* option) {
  TH1::Reset(option);
  std::string opt = option ? option : "";
  for (auto& c : opt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // With ICE but no S in the option the y sums survive, so contents can be cleared while the
  // statistics are kept. ICES falls through and clears them as well.
  if (opt.find("ICE") != std::string::npos && opt.find('S') == std::string::npos) return;
  fTsumwy = fTsumwy2 = fTsumwxy = 0;
}

TH1D* TH2::ProjectionX(const char* name, Int_t firstybin, Int_t lastybin, Option_t* option) const {
  return DoProjection(true, name, firstybin, lastybin, option);
}

TH1D* TH2::ProjectionY(const char* name, Int_t firstxbin, Int_t lastxbin, Option_t* option) const {
  return DoProjection(false, name, firstxbin, lastxbin, option);
}

// Sums cells along the other axis into a TH1D, either a new one or an existing one of the same
// name with matching axes. Returns null when that name belongs to a histogram of another class or
// with other axes.
TH1D* TH2::DoProjection(bool onX, const char* name, Int_t firstbin, Int_t lastbin, Option_t* option) const {
  std::string opt = option ? option : "";
  for (auto& c : opt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool originalRange = opt.find('o') != std::string::npos;
  if (opt.find('[') != std::string::npos)
    Warning("DoProjection", "graphical cuts are not supported; the option %s is ignored", option);

  const char* expectedName = onX ? "_px" : "_py";
  const Int_t inNbin = onX ? fYaxis.GetNbins() : fXaxis.GetNbins();
  const TAxis* outAxis = onX ? &fXaxis : &fYaxis;
  const TAxis* inAxis = onX ? &fYaxis : &fXaxis;

  Int_t firstOutBin = outAxis->GetFirst();
  Int_t lastOutBin = outAxis->GetLast();
  // First and last both zero stand for no selection and are replaced by the real bins.
  if (firstOutBin == 0 && lastOutBin == 0) {
    firstOutBin = 1;
    lastOutBin = outAxis->GetNbins();
  }
  // Reversed limits mean that the caller chose nothing, so a range set on the summed axis is used
  // in their place.
  if (lastbin < firstbin && inAxis->TestBit(TAxis::kAxisRange)) {
    firstbin = inAxis->GetFirst();
    lastbin = inAxis->GetLast();
    if (firstbin == 0 && lastbin == 0) {
      firstbin = 1;
      lastbin = inAxis->GetNbins();
    }
  }
  // The limits 0 and -1 on an unranged axis of 5 bins become 0 to 6, so under- and overflow are
  // summed too. Larger limits are cut to the overflow bin, which keeps the cell lookups inside the
  // histogram.
  if (firstbin < 0) firstbin = 0;
  if (lastbin < 0) lastbin = inNbin + 1;
  if (lastbin > inNbin + 1) lastbin = inNbin + 1;

  std::string pname = name ? name : "";
  // The default suffix is prefixed with this histogram's name: _px on a histogram h gives h_px.
  // Other names are used unchanged.
  if (name && std::strcmp(name, expectedName) == 0) pname = std::string(GetName()) + name;

  TH1D* h1 = nullptr;
  TObject* h1obj = FindNamed(pname.c_str());
  if (h1obj && h1obj->InheritsFrom("TH1")) {
    // The class name must match exactly, because a derived class such as TProfile also passes the
    // inheritance test but stores its bins differently.
    if (std::strcmp(h1obj->ClassName(), "TH1D") != 0) {
      Error("DoProjection", "Histogram with name %s must be a TH1D and is a %s", pname.c_str(), h1obj->ClassName());
      return nullptr;
    }
    h1 = static_cast<TH1D*>(h1obj);
    // A reused histogram is compared with the full axis when all real bins are kept, and otherwise
    // with the selected stretch of it.
    bool useAllBins = (lastOutBin - firstOutBin + 1) == outAxis->GetNbins();
    if (useAllBins && EqualAxes(outAxis, h1->GetXaxis())) {
      originalRange = true;
      h1->Reset();
    } else if (!useAllBins && ConsistentSubAxes(outAxis, firstOutBin, lastOutBin, h1->GetXaxis())) {
      h1->Reset();
    } else {
      Error("DoProjection", "Histogram with name %s already exists and it is not compatible", pname.c_str());
      return nullptr;
    }
  }

  if (!h1) {
    const TArrayD* bins = outAxis->GetXbins();
    // No stored edges means equal-width bins, which the limits describe completely. With the o
    // option the new axis keeps its full length, and bins outside the range stay empty.
    if (bins->GetSize() == 0) {
      if (originalRange)
        h1 = new TH1D(pname.c_str(), GetTitle(), outAxis->GetNbins(), outAxis->GetXmin(), outAxis->GetXmax());
      else
        h1 = new TH1D(pname.c_str(), GetTitle(), lastOutBin - firstOutBin + 1, outAxis->GetBinLowEdge(firstOutBin),
                      outAxis->GetBinUpEdge(lastOutBin));
    } else {
      // Element i - 1 of the edge array is the low edge of bin i. For bins 3 to 5 the pointer
      // moves by 2 and the constructor reads four edges for three bins.
      if (originalRange)
        h1 = new TH1D(pname.c_str(), GetTitle(), outAxis->GetNbins(), bins->GetArray());
      else
        h1 = new TH1D(pname.c_str(), GetTitle(), lastOutBin - firstOutBin + 1, bins->GetArray() + firstOutBin - 1);
    }
    if (opt.find('e') != std::string::npos || GetSumw2N()) h1->Sumw2();
  }

  h1->GetXaxis()->ImportAttributes(outAxis);
  if (THashList* labels = outAxis->GetLabels()) {
    Int_t i = 1;
    for (TObject* lb : *labels) h1->GetXaxis()->SetBinLabel(i++, lb->GetName());
  }
  h1->SetLineColor(GetLineColor());
  h1->SetFillColor(GetFillColor());
  h1->SetMarkerColor(GetMarkerColor());
  h1->SetMarkerStyle(GetMarkerStyle());

  Double_t totcont = 0;
  // Decided by the target histogram, so a reused one that already has sums of squares gets errors
  // without the e option.
  const bool computeErrors = h1->GetSumw2N() != 0;
  for (Int_t outbin = 0; outbin <= outAxis->GetNbins() + 1; ++outbin) {
    // On a ranged axis the bins outside the range, flow bins included, are left out; without a
    // range the loop reaches both flow bins.
    if (outAxis->TestBit(TAxis::kAxisRange) && (outbin < firstOutBin || outbin > lastOutBin)) continue;
    Double_t cont = 0, err2 = 0;
    for (Int_t inbin = firstbin; inbin <= lastbin; ++inbin) {
      Int_t binx = onX ? outbin : inbin;
      Int_t biny = onX ? inbin : outbin;
      cont += GetCellContent(binx, biny);
      if (computeErrors) {
        Double_t exy = GetCellError(binx, biny);
        // Errors of independent cells add in quadrature: 3 and 4 give 5 after the square root
        // below.
        err2 += exy * exy;
      }
    }
    // Going through the bin centre converts between the two numberings. When bins 3 to 5 were cut
    // out, bin 3 here lands in bin 1 of the projection.
    Int_t binOut = h1->GetXaxis()->FindBin(outAxis->GetBinCenter(outbin));
    h1->SetBinContent(binOut, cont);
    if (computeErrors) h1->SetBinError(binOut, std::sqrt(err2));
    totcont += cont;
  }

  // The statistics of this histogram carry over when the projection covers the bins
  // they were made from, or when the total content agrees with them.
  bool reuseStats = false;
  if ((!fgStatOverflows && firstbin == 1 && lastbin == inNbin) ||
      (fgStatOverflows && firstbin == 0 && lastbin == inNbin + 1)) {
    reuseStats = true;
  } else {
    // Float cells hold about seven digits, so their total can drift from the double sums and gets
    // a wider tolerance. With fTsumw = 1000 a TH2F may differ by less than 0.001.
    double eps = std::strcmp(ClassName(), "TH2F") == 0 ? 1e-6 : 1e-12;
    if (fTsumw != 0 && std::fabs(fTsumw - totcont) < std::fabs(fTsumw) * eps) reuseStats = true;
  }
  // The entry count also includes fills in the flow bins, so it carries over only when those bins
  // were summed as well.
  bool reuseEntries = reuseStats && firstbin == 0 && lastbin == inNbin + 1;
  if (reuseStats) {
    Double_t stats[kNstat] = {0};
    GetStats(stats);
    // A one-dimensional histogram keeps the sums of its own axis in slots 2 and 3, so for a
    // projection on y the y sums are moved there.
    if (!onX) {
      stats[2] = stats[4];
      stats[3] = stats[5];
    }
    h1->PutStats(stats);
  } else {
    // SetBinContent zeroed fTsumw, so the statistics come from the bins
    h1->SetEntries(h1->GetEffectiveEntries());
  }
  if (reuseEntries) {
    h1->SetEntries(fEntries);
  } else {
    // Without sums of squares the content is taken as a count and rounded, 2.6 becoming 3; with
    // weights the effective number of entries is the better measure.
    Double_t entries = std::floor(totcont + 0.5);
    if (h1->GetSumw2N()) entries = h1->GetEffectiveEntries();
    h1->SetEntries(entries);
  }
  return h1;
}

TProfile* TH2::ProfileX(const char* name, Int_t firstybin, Int_t lastybin, Option_t* option) const {
  return DoProfile(true, name, firstybin, lastybin, option);
}

TProfile* TH2::ProfileY(const char* name, Int_t firstxbin, Int_t lastxbin, Option_t* option) const {
  return DoProfile(false, name, firstxbin, lastxbin, option);
}

// ROOT's TH2::DoProfile: the bin contents become the weights of fills at the bin centres;
// with sums of squares, a bin's squared weights are the sums of squares of what it holds.
TProfile* TH2::DoProfile(bool onX, const char* name, Int_t firstbin, Int_t lastbin, Option_t* option) const {
  std::string opt = option ? option : "";
  for (auto& c : opt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool originalRange = opt.find('o') != std::string::npos;
  const TAxis* outAxis = onX ? &fXaxis : &fYaxis;
  const TAxis* inAxis = onX ? &fYaxis : &fXaxis;
  const Int_t inN = inAxis->GetNbins();
  if (lastbin < firstbin && inAxis->TestBit(TAxis::kAxisRange)) {
    firstbin = inAxis->GetFirst();
    lastbin = inAxis->GetLast();
    if (firstbin == 0 && lastbin == 0) {
      firstbin = 1;
      lastbin = inN;
    }
  }
  // Unlike the projections, open limits here select the real bins without the flow bins: -1 and -1
  // on 5 bins become 1 to 5. An explicit 6 is still accepted as the overflow bin.
  if (firstbin < 0) firstbin = 1;
  if (lastbin < 0) lastbin = inN;
  if (lastbin > inN + 1) lastbin = inN;

  Int_t firstOut = 1, lastOut = outAxis->GetNbins();
  const bool ranged = outAxis->TestBit(TAxis::kAxisRange);
  if (ranged) {
    firstOut = outAxis->GetFirst();
    lastOut = outAxis->GetLast();
    if (firstOut == 0 && lastOut == 0) {
      firstOut = 1;
      lastOut = outAxis->GetNbins();
    }
  }
  std::string pname = name ? name : "";
  if (pname == (onX ? "_pfx" : "_pfy")) pname = std::string(GetName()) + pname;
  // A profile replaces a histogram of the same name in the current directory, so pointers to the
  // earlier one are invalid after this call.
  if (gDirectory && gDirectory->GetList())
    if (auto* old = dynamic_cast<TH1*>(gDirectory->GetList()->FindObject(pname.c_str()))) delete old;
  const TArrayD* edges = outAxis->GetXbins();
  // The new axis is shortened only for a ranged axis without the o option; otherwise it has the
  // full length and the bins outside the range stay empty.
  const bool sub = ranged && !originalRange;
  const Int_t n = sub ? lastOut - firstOut + 1 : outAxis->GetNbins();
  TProfile* p;
  if (edges->GetSize())
    p = new TProfile(pname.c_str(), GetTitle(), n, edges->GetArray() + (sub ? firstOut - 1 : 0), opt.c_str());
  else if (sub)
    p = new TProfile(pname.c_str(), GetTitle(), n, outAxis->GetBinLowEdge(firstOut), outAxis->GetBinUpEdge(lastOut),
                     opt.c_str());
  else
    p = new TProfile(pname.c_str(), GetTitle(), n, outAxis->GetXmin(), outAxis->GetXmax(), opt.c_str());
  p->GetXaxis()->ImportAttributes(outAxis);
  p->SetLineColor(GetLineColor());
  p->SetFillColor(GetFillColor());
  p->SetMarkerColor(GetMarkerColor());
  p->SetMarkerStyle(GetMarkerStyle());
  const bool useWeights = GetSumw2N() > 0;
  if (useWeights) p->Sumw2();
  // Gathers the true sums of squares per output bin while the profile is filled. A cell of four
  // unit fills holds 4 here, where one fill of weight 4 would count 16.
  std::vector<Double_t> binSumw2(useWeights ? static_cast<size_t>(p->GetNcells()) : 0, 0.0);
  for (Int_t outbin = 0; outbin <= outAxis->GetNbins() + 1; ++outbin) {
    if (ranged && (outbin < firstOut || outbin > lastOut)) continue;
    const Double_t xOut = outAxis->GetBinCenter(outbin);
    const Int_t binOut = p->GetXaxis()->FindBin(xOut);
    // Keeps the index within binSumw2, which has one element per profile cell.
    if (binOut < 0 || binOut >= p->GetNcells()) continue;
    for (Int_t inbin = firstbin; inbin <= lastbin; ++inbin) {
      const Int_t bin = onX ? GetBin(outbin, inbin) : GetBin(inbin, outbin);
      const Double_t c = RetrieveBinContent(bin);
      // An empty cell contributes neither a fill nor a squared weight.
      if (c == 0) continue;
      p->Fill(xOut, inAxis->GetBinCenter(inbin), c);
      if (useWeights) binSumw2[static_cast<size_t>(binOut)] += fSumw2.At(bin);
    }
  }
  // Has to follow the fill loop, since the fills themselves write to the same array.
  if (useWeights)
    for (Int_t b = 0; b < p->GetNcells(); ++b) (*p->GetBinSumw2())[b] = binSumw2[static_cast<size_t>(b)];
  // the fills' statistics count each content as one weight: recomputed from the bins
  p->ResetStats();
  // Comes after the statistics are rebuilt, because the effective number of entries is computed
  // from them.
  p->SetEntries(p->GetEffectiveEntries());
  return p;
}

// Reads the members in the exact order WriteStreamer puts them out, base class first. The byte
// count check at the end catches a record whose length disagrees with what was read.
void TH2::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TH2");
  if (h.version < 3 || h.version > 5)  // version 3 (ROOT 4) has the same members
    rootlite::ThrowFormat("TH2 version %d is not supported (versions 3 to 5 are)", h.version);
  TH1::ReadStreamer(b);
  fScalefactor = b.ReadF64();
  fTsumwy = b.ReadF64();
  fTsumwy2 = b.ReadF64();
  fTsumwxy = b.ReadF64();
  b.CheckByteCount(h, "TH2");
}

void TH2::WriteStreamer(rootlite::WBuffer& b) const {
  // The returned position is handed to SetByteCount after the last member, when the length of the
  // record is known.
  size_t c = b.WriteVersion(4);
  TH1::WriteStreamer(b);
  b.WriteF64(fScalefactor);
  b.WriteF64(fTsumwy);
  b.WriteF64(fTsumwy2);
  b.WriteF64(fTsumwxy);
  b.SetByteCount(c);
}

// Explicit instantiation makes the compiler emit the storage template's members for these five
// cell types in this translation unit.
template class rootlite::THistStorage<Char_t, TH2>;
template class rootlite::THistStorage<Short_t, TH2>;
template class rootlite::THistStorage<Int_t, TH2>;
template class rootlite::THistStorage<Float_t, TH2>;
template class rootlite::THistStorage<Double_t, TH2>;

// Defines the constructors and the write properties of one concrete class. Sumw2 is called in the
// constructor bodies because the axes, the cell count and the storage base are complete by then.
// The default constructor leaves it out.
#define RL_DEFINE_TH2(Name, Writable)                                                                             \
  Name::Name() {}                                                                                                 \
  Name::Name(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,        \
             Double_t ylow, Double_t yup)                                                                         \
      : THistStorage(name, title, nbinsx, xlow, xup, nbinsy, ylow, yup) {                                         \
    if (fgDefaultSumw2) Sumw2();                                                                                  \
  }                                                                                                               \
  Name::Name(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,              \
             Double_t ylow, Double_t yup)                                                                         \
      : THistStorage(name, title, nbinsx, xbins, nbinsy, ylow, yup) {                                             \
    if (fgDefaultSumw2) Sumw2();                                                                                  \
  }                                                                                                               \
  Name::Name(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,        \
             const Double_t* ybins)                                                                               \
      : THistStorage(name, title, nbinsx, xlow, xup, nbinsy, ybins) {                                             \
    if (fgDefaultSumw2) Sumw2();                                                                                  \
  }                                                                                                               \
  Name::Name(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,              \
             const Double_t* ybins)                                                                               \
      : THistStorage(name, title, nbinsx, xbins, nbinsy, ybins) {                                                 \
    if (fgDefaultSumw2) Sumw2();                                                                                  \
  }                                                                                                               \
  Name::~Name() = default;                                                                                        \
  Bool_t Name::CanWrite() const { return Writable; }                                                              \
  Short_t Name::WrittenVersion() const { return 3; }

// Of the five classes, the float and double ones report that they can be written; the three
// integer ones report false.
RL_DEFINE_TH2(TH2C, kFALSE)
RL_DEFINE_TH2(TH2S, kFALSE)
RL_DEFINE_TH2(TH2I, kFALSE)
RL_DEFINE_TH2(TH2F, kTRUE)
RL_DEFINE_TH2(TH2D, kTRUE)

Double_t TH2::GetCovariance(Int_t axis1, Int_t axis2) const {
  if (axis1 < 1 || axis2 < 1 || axis1 > 2 || axis2 > 2) {
    Error("GetCovariance", "Wrong parameters");
    return 0;
  }
  Double_t stats[kNstat] = {0};
  GetStats(stats);
  const Double_t sumw = stats[0];
  // An empty histogram yields 0 and avoids a division by zero.
  if (sumw == 0) return 0;
  const Double_t sumwx = stats[2], sumwx2 = stats[3], sumwy = stats[4], sumwy2 = stats[5], sumwxy = stats[6];
  // Mean of squares minus square of the mean. Unit fills at x = 1 and 3 give 10 / 2 - 2 * 2 = 1.
  // The absolute value hides a tiny negative result from rounding.
  if (axis1 == 1 && axis2 == 1) return std::fabs(sumwx2 / sumw - sumwx / sumw * sumwx / sumw);
  if (axis1 == 2 && axis2 == 2) return std::fabs(sumwy2 / sumw - sumwy / sumw * sumwy / sumw);
  // No absolute value here, since a covariance may be negative. Fills at (1, 2) and (3, 6) give 20
  // / 2 - 2 * 4 = 2.
  return sumwxy / sumw - sumwx / sumw * sumwy / sumw;
}

Double_t TH2::GetCorrelationFactor(Int_t axis1, Int_t axis2) const {
  if (axis1 < 1 || axis2 < 1 || axis1 > 2 || axis2 > 2) {
    Error("GetCorrelationFactor", "Wrong parameters");
    return 0;
  }
  // An axis correlates fully with itself, so 1 is returned without looking at the contents, even
  // for an empty histogram.
  if (axis1 == axis2) return 1;
  Double_t rms1 = GetRMS(axis1), rms2 = GetRMS(axis2);
  // Without spread along one axis the ratio is undefined, and 0 is returned.
  if (rms1 == 0 || rms2 == 0) return 0;
  return GetCovariance(axis1, axis2) / rms1 / rms2;
}
