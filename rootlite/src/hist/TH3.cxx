/*
 * Implements three-dimensional histograms: a fill turns (x, y, z) into one linear cell index and
 * updates that cell plus eleven running sums, which GetStats returns or rebuilds from the bins.
 * Projections pass through two stages: public methods turn names, options and limits into bin
 * ranges, and DoProject1D or DoProject2D then sums the cells along the remaining axes into a new
 * or reused histogram. Small helpers describe the output axis so that both workers treat ranges
 * and variable bins alike. The slot order of the sums is shared by the statistics, covariance and
 * projection code and must stay the same everywhere.
 */
#include "TH3.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "TDirectory.h"
#include "TH2.h"
#include "TROOT.h"
#include "bytes/Buffer.h"
#include "hist/HistStorage.h"
#include "objects/ObjectIO.h"

// The 5 equals the version TH3::WriteStreamer writes and the 3 equals WrittenVersion of the
// concrete classes; they have to be changed together.
RL_CLASS_IMPL(TH3, TH1, 5)
RL_CLASS_IMPL(TH3C, TH3, 3)
RL_CLASS_IMPL(TH3S, TH3, 3)
RL_CLASS_IMPL(TH3I, TH3, 3)
RL_CLASS_IMPL(TH3F, TH3, 3)
RL_CLASS_IMPL(TH3D, TH3, 3)

namespace {
// Constructed during static initialisation, tying the class names to their types.
rootlite::ClassRegistrar<TH3C> gRegTH3C("TH3C");
rootlite::ClassRegistrar<TH3S> gRegTH3S("TH3S");
rootlite::ClassRegistrar<TH3I> gRegTH3I("TH3I");
rootlite::ClassRegistrar<TH3F> gRegTH3F("TH3F");
rootlite::ClassRegistrar<TH3D> gRegTH3D("TH3D");

// A null option becomes an empty string, so callers can search the result without a test of their
// own.
std::string Lower(const char* s) {
  std::string r = s ? s : "";
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool SameAxis(const TAxis& a, const TAxis& b) {
  // Compared exactly, without a tolerance: the projection axes are derived from the same source
  // numbers on repeated calls, so even a small difference means another binning.
  if (a.GetNbins() != b.GetNbins() || a.GetXmin() != b.GetXmin() || a.GetXmax() != b.GetXmax()) return false;
  const TArrayD* ea = a.GetXbins();
  const TArrayD* eb = b.GetXbins();
  if (ea->GetSize() != eb->GetSize()) return false;
  for (Int_t i = 0; i < ea->GetSize(); ++i)
    if (ea->GetAt(i) != eb->GetAt(i)) return false;
  return true;
}

// The histogram of that name in the current directory when it is of class T with the
// axes of `like` (reset for refilling); any other histogram of that name is deleted.
template <typename T>
T* Reusable(const std::string& name, const TH1& like) {
  // Without a current directory there is nothing to search, and the caller creates a new
  // histogram.
  if (!gDirectory) return nullptr;
  TObject* o = gDirectory->GetList() ? gDirectory->GetList()->FindObject(name.c_str()) : nullptr;
  auto* h = dynamic_cast<TH1*>(o);
  if (!h) return nullptr;
  auto* t = dynamic_cast<T*>(h);
  // The class name is compared as well as the cast, because an object of a derived class such as
  // TProfile would pass a cast to TH1D.
  if (t && std::strcmp(h->ClassName(), T::Class_Name()) == 0 && SameAxis(*t->GetXaxis(), *like.GetXaxis()) &&
      SameAxis(*t->GetYaxis(), *like.GetYaxis())) {
    t->Reset();
    return t;
  }
  // After this, pointers to the old histogram are invalid; the null result tells the caller to
  // create its replacement.
  delete h;
  return nullptr;
}

// The output axis of a projection: the whole axis, or the bins of its range.
struct OutAxis {
  // Borrowed from the histogram being projected, not owned.
  const TAxis* axis;
  Int_t first, last;  // bins looped over (0 and N+1 included when there is no range)
  bool sub;           // the new axis covers bins [first, last] only
};

OutAxis MakeOutAxis(const TAxis* a, bool originalRange) {
  // Starts from the unranged case: an axis of 10 bins is looped from 0 to 11 and copied whole.
  OutAxis o{a, 0, a->GetNbins() + 1, false};
  if (a->TestBit(TAxis::kAxisRange)) {
    o.first = a->GetFirst();
    o.last = a->GetLast();
    // A range flag with both limits zero stands for the real bins, without the flow bins.
    if (o.first == 0 && o.last == 0) {
      o.first = 1;
      o.last = a->GetNbins();
    }
    // With the original range requested, the loop is still confined to the selected bins, but the
    // new axis has full length and its other bins stay empty.
    o.sub = !originalRange;
  }
  return o;
}

// nbins, low edge, edges (or null) of the new axis.
void NewAxis(const OutAxis& o, Int_t& n, Double_t& lo, Double_t& hi, const Double_t*& edges) {
  // Returned edges point into the source axis, so they must be used before that axis changes. Null
  // edges mean equal-width bins, described by n, lo and hi.
  const TArrayD* bins = o.axis->GetXbins();
  if (o.sub) {
    n = o.last - o.first + 1;
    lo = o.axis->GetBinLowEdge(o.first);
    hi = o.axis->GetBinUpEdge(o.last);
    // Element i - 1 is the low edge of bin i. For bins 3 to 5 the pointer moves by 2, and n = 3
    // makes the reader take four edges.
    edges = bins->GetSize() ? bins->GetArray() + o.first - 1 : nullptr;
  } else {
    n = o.axis->GetNbins();
    lo = o.axis->GetXmin();
    hi = o.axis->GetXmax();
    edges = bins->GetSize() ? bins->GetArray() : nullptr;
  }
}

void CopyLook(const TH1& from, TH1& to) {
  to.SetLineColor(from.GetLineColor());
  to.SetFillColor(from.GetFillColor());
  to.SetMarkerColor(from.GetMarkerColor());
  to.SetMarkerStyle(from.GetMarkerStyle());
}

// Bin range [lo, hi] of an axis summed over: out-of-range or reversed limits mean up to
// the overflow.
void SummedRange(const TAxis* a, Int_t first, Int_t last, Int_t& lo, Int_t& hi) {
  // With 5 bins, limits 0 and -1 give 0 to 6, limits 2 and 9 give 2 to 6, and limits -3 and 4 give
  // 0 to 4. A range set on the axis is not consulted, unlike in Project3D.
  const Int_t n = a->GetNbins();
  if (last < first) {
    first = 0;
    last = n + 1;
  }
  lo = first < 0 ? 0 : first;
  hi = last > n + 1 ? n + 1 : last;
}
}  // namespace

TH3::TH3() {
  fDimension = 3;
  // One bin plus underflow and overflow on three axes gives 3 * 3 * 3 cells.
  fNcells = 27;
}

TH3::TH3(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy, Double_t ylow,
         Double_t yup, Int_t nbinsz, Double_t zlow, Double_t zup)
    : TH1(name, title, nbinsx, xlow, xup) {
  fDimension = 3;
  // Corrected before the axes are set and the cells counted, so both see the same number of bins.
  if (nbinsy <= 0) nbinsy = 1;
  if (nbinsz <= 0) nbinsz = 1;
  fYaxis.Set(nbinsy, ylow, yup);
  fZaxis.Set(nbinsz, zlow, zup);
  // Flow bins are part of the count: 2, 3 and 4 bins give 4 * 5 * 6 = 120 cells. The x count is
  // read back from the axis that the base constructor built.
  fNcells = (fXaxis.GetNbins() + 2) * (nbinsy + 2) * (nbinsz + 2);
}

TH3::TH3(const char* name, const char* title, Int_t nbinsx, const Float_t* xbins, Int_t nbinsy, const Float_t* ybins,
         Int_t nbinsz, const Float_t* zbins)
    : TH1(name, title, nbinsx, xbins) {
  fDimension = 3;
  if (nbinsy <= 0) nbinsy = 1;
  if (nbinsz <= 0) nbinsz = 1;
  // The edge arrays need one value more than the number of bins on their axis.
  rootlite::SetAxisBins(fYaxis, nbinsy, ybins);
  rootlite::SetAxisBins(fZaxis, nbinsz, zbins);
  fNcells = (fXaxis.GetNbins() + 2) * (nbinsy + 2) * (nbinsz + 2);
}

TH3::TH3(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,
         const Double_t* ybins, Int_t nbinsz, const Double_t* zbins)
    : TH1(name, title, nbinsx, xbins) {
  fDimension = 3;
  if (nbinsy <= 0) nbinsy = 1;
  if (nbinsz <= 0) nbinsz = 1;
  rootlite::SetAxisBins(fYaxis, nbinsy, ybins);
  rootlite::SetAxisBins(fZaxis, nbinsz, zbins);
  fNcells = (fXaxis.GetNbins() + 2) * (nbinsy + 2) * (nbinsz + 2);
}

TH3::~TH3() = default;

// The inherited fills with too few coordinates are refused without counting an entry.
Int_t TH3::Fill(Double_t) {
  Error("Fill", "Invalid signature - do nothing");
  return -1;
}

Int_t TH3::Fill(Double_t, Double_t) {
  Error("Fill", "Invalid signature - do nothing");
  return -1;
}

// Unit weight: the same as the weighted fill with w = 1 (no sum of squares is created).
Int_t TH3::Fill(Double_t x, Double_t y, Double_t z) { return TH3::Fill(x, y, z, 1.0); }

// Returns the cell index, or -1 when the fill did not enter the statistics. Flow cells still
// receive their weight in that case.
Int_t TH3::Fill(Double_t x, Double_t y, Double_t z, Double_t w) {
  // Counted first, so fills rejected below are included in the number of entries.
  fEntries++;
  Int_t binx = fXaxis.FindBin(x);
  Int_t biny = fYaxis.FindBin(y);
  Int_t binz = fZaxis.FindBin(z);
  if (binx < 0 || biny < 0 || binz < 0) return -1;
  // x varies fastest and z slowest. With 2 x bins and 3 y bins, the bins (1, 2, 3) give 1 + 4 * (2
  // + 5 * 3) = 69.
  Int_t bin = binx + (fXaxis.GetNbins() + 2) * (biny + (fYaxis.GetNbins() + 2) * binz);
  if (bin >= ContentsSize()) return -1;
  // Sums of squares start with the first weight other than 1, before the content changes, so this
  // fill is recorded by its own w * w.
  if (!fSumw2.GetSize() && w != 1.0) Sumw2();
  AddBinContent(bin, w);
  if (bin < fSumw2.GetSize()) fSumw2[bin] += w * w;
  // One coordinate outside its axis is enough to keep the fill out of the sums, unless
  // fgStatOverflows is set.
  if (!fgStatOverflows && (binx == 0 || binx > fXaxis.GetNbins() || biny == 0 || biny > fYaxis.GetNbins() ||
                           binz == 0 || binz > fZaxis.GetNbins()))
    return -1;
  // These use the exact coordinates, which the cells do not keep. A later recomputation has to
  // work with bin centres.
  fTsumw += w;
  fTsumw2 += w * w;
  fTsumwx += w * x;
  fTsumwx2 += w * x * x;
  fTsumwy += w * y;
  fTsumwy2 += w * y * y;
  fTsumwxy += w * x * y;
  fTsumwz += w * z;
  fTsumwz2 += w * z * z;
  fTsumwxz += w * x * z;
  fTsumwyz += w * y * z;
  return bin;
}

// The weight comes first in the entry array but last in the call.
void TH3::FillEntry(const Double_t* e) { Fill(e[1], e[2], e[3], e[0]); }

void TH3::SetBinContent(Int_t bin, Double_t content) {
  fEntries++;
  // Zero weight with a nonzero entry count makes GetStats recompute from the bins. It is set even
  // if the index turns out to be invalid.
  fTsumw = 0;
  if (bin < 0 || bin >= fNcells || ContentsSize() < fNcells) return;
  UpdateBinContent(bin, content);
}

// Writes eleven slots: the seven of a two-dimensional histogram in the same order, then wz, wz
// squared, wxz and wyz. The caller must provide room for them.
void TH3::GetStats(Double_t* stats) const {
  const bool ranged = fXaxis.TestBit(TAxis::kAxisRange) || fYaxis.TestBit(TAxis::kAxisRange) ||
                      fZaxis.TestBit(TAxis::kAxisRange);
  // The stored sums describe the whole histogram and are unusable when an axis is ranged or when
  // cells were set directly.
  if ((fTsumw == 0 && fEntries > 0) || ranged) {
    for (Int_t i = 0; i < 11; ++i) stats[i] = 0;
    const TAxis* axes[3] = {&fXaxis, &fYaxis, &fZaxis};
    Int_t first[3], last[3];
    for (int a = 0; a < 3; ++a) {
      first[a] = axes[a]->GetFirst();
      last[a] = axes[a]->GetLast();
      // An axis without a range of its own is widened to its flow bins, 1 to 10 becoming 0 to 11
      // for 10 bins; a chosen range is respected.
      if (fgStatOverflows && !axes[a]->TestBit(TAxis::kAxisRange)) {
        if (first[a] == 1) first[a] = 0;
        if (last[a] == axes[a]->GetNbins()) last[a] += 1;
      }
    }
    for (Int_t bz = first[2]; bz <= last[2]; ++bz) {
      const Double_t z = fZaxis.GetBinCenter(bz);
      for (Int_t by = first[1]; by <= last[1]; ++by) {
        const Double_t y = fYaxis.GetBinCenter(by);
        for (Int_t bx = first[0]; bx <= last[0]; ++bx) {
          const Int_t bin = GetBin(bx, by, bz);
          const Double_t x = fXaxis.GetBinCenter(bx);
          const Double_t w = GetBinContent(bin);
          const Double_t err = std::fabs(GetBinError(bin));
          stats[0] += w;
          // The squared bin error takes the role of the sum of squared weights.
          stats[1] += err * err;
          stats[2] += w * x;
          stats[3] += w * x * x;
          stats[4] += w * y;
          stats[5] += w * y * y;
          stats[6] += w * x * y;
          stats[7] += w * z;
          stats[8] += w * z * z;
          stats[9] += w * x * z;
          stats[10] += w * y * z;
        }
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
    stats[7] = fTsumwz;
    stats[8] = fTsumwz2;
    stats[9] = fTsumwxz;
    stats[10] = fTsumwyz;
  }
}

void TH3::PutStats(Double_t* stats) {
  // The base stores the slots common to all dimensions; the rest follow in the order GetStats
  // produces them.
  TH1::PutStats(stats);
  fTsumwy = stats[4];
  fTsumwy2 = stats[5];
  fTsumwxy = stats[6];
  fTsumwz = stats[7];
  fTsumwz2 = stats[8];
  fTsumwxz = stats[9];
  fTsumwyz = stats[10];
}

void TH3::Reset(Option_t* option) {
  TH1::Reset(option);
  std::string opt = Lower(option);
  // Option ICE without an S clears the histogram but keeps these sums; with ICES they are zeroed
  // too.
  if (opt.find("ice") != std::string::npos && opt.find('s') == std::string::npos) return;
  fTsumwy = fTsumwy2 = fTsumwxy = fTsumwz = fTsumwz2 = fTsumwxz = fTsumwyz = 0;
}

Double_t TH3::Integral(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Int_t binz1, Int_t binz2,
                       Option_t* option) const {
  return DoIntegral(binx1, binx2, biny1, biny2, binz1, binz2, option);
}

// Covariance is the mean of the product minus the product of the means, taken from the sums for
// the current axis ranges.
Double_t TH3::GetCovariance(Int_t axis1, Int_t axis2) const {
  if (axis1 < 1 || axis2 < 1 || axis1 > 3 || axis2 > 3) {
    Error("GetCovariance", "Wrong parameters");
    return 0;
  }
  Double_t stats[kNstat] = {0};
  GetStats(stats);
  const Double_t sumw = stats[0];
  // Nothing to average in an empty histogram, and the divisions below would fail.
  if (sumw == 0) return 0;
  const Int_t sum1[3] = {2, 4, 7};    // sum w*a
  const Int_t sum2[3] = {3, 5, 8};    // sum w*a*a
  // Indexed by the two axes counted from zero. Axes 1 and 3 pick slot 9, the wxz sum, while their
  // means come from slots 2 and 7. The table is symmetric, so the order of the axes does not
  // matter.
  const Int_t cross[3][3] = {{3, 6, 9}, {6, 5, 10}, {9, 10, 8}};
  const Double_t m1 = stats[sum1[axis1 - 1]] / sumw, m2 = stats[sum1[axis2 - 1]] / sumw;
  // The variance of one axis cannot be negative, so the absolute value removes a small negative
  // result of rounding. Mixed covariances below keep their sign.
  if (axis1 == axis2) return std::fabs(stats[sum2[axis1 - 1]] / sumw - m1 * m1);
  return stats[cross[axis1 - 1][axis2 - 1]] / sumw - m1 * m2;
}

Double_t TH3::GetCorrelationFactor(Int_t axis1, Int_t axis2) const {
  if (axis1 < 1 || axis2 < 1 || axis1 > 3 || axis2 > 3) {
    Error("GetCorrelationFactor", "Wrong parameters");
    return 0;
  }
  // Answered before the spreads are computed, so an empty histogram also gives 1 for an axis with
  // itself.
  if (axis1 == axis2) return 1;
  Double_t rms1 = GetRMS(axis1), rms2 = GetRMS(axis2);
  // An axis without spread would cause a division by zero; the result is 0 then.
  if (rms1 == 0 || rms2 == 0) return 0;
  return GetCovariance(axis1, axis2) / rms1 / rms2;
}

// Projections

TH1D* TH3::ProjectionX(const char* name, Int_t firstybin, Int_t lastybin, Int_t firstzbin, Int_t lastzbin,
                       Option_t* option) const {
  // The elements for x stay zero because DoProject1D takes the output axis from its own range and
  // ignores them. The same holds for the output axis in the y and z versions.
  Int_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  SummedRange(&fYaxis, firstybin, lastybin, lo[1], hi[1]);
  SummedRange(&fZaxis, firstzbin, lastzbin, lo[2], hi[2]);
  std::string n = name ? name : "";
  // The default name is completed with the histogram name, so a histogram h gives h_px; other
  // names pass unchanged.
  if (n == "_px") n = std::string(GetName()) + n;
  const std::string opt = Lower(option);
  return DoProject1D(0, n, lo, hi, opt.find('e') != std::string::npos, opt.find('o') != std::string::npos);
}

TH1D* TH3::ProjectionY(const char* name, Int_t firstxbin, Int_t lastxbin, Int_t firstzbin, Int_t lastzbin,
                       Option_t* option) const {
  Int_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  SummedRange(&fXaxis, firstxbin, lastxbin, lo[0], hi[0]);
  // Both summed axes go through the same limit rules, so omitted limits mean the full axis with
  // its flow bins.
  SummedRange(&fZaxis, firstzbin, lastzbin, lo[2], hi[2]);
  std::string n = name ? name : "";
  if (n == "_py") n = std::string(GetName()) + n;
  const std::string opt = Lower(option);
  return DoProject1D(1, n, lo, hi, opt.find('e') != std::string::npos, opt.find('o') != std::string::npos);
}

TH1D* TH3::ProjectionZ(const char* name, Int_t firstxbin, Int_t lastxbin, Int_t firstybin, Int_t lastybin,
                       Option_t* option) const {
  Int_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  SummedRange(&fXaxis, firstxbin, lastxbin, lo[0], hi[0]);
  SummedRange(&fYaxis, firstybin, lastybin, lo[1], hi[1]);
  std::string n = name ? name : "";
  if (n == "_pz") n = std::string(GetName()) + n;
  const std::string opt = Lower(option);
  // The last two arguments are read from single letters: e requests errors, o keeps the full axis
  // length.
  return DoProject1D(2, n, lo, hi, opt.find('e') != std::string::npos, opt.find('o') != std::string::npos);
}

// Picks the projection from the axis letters in the option and returns null if there are none. Two
// adjacent letters give a TH2D, otherwise the first letter gives a TH1D.
TH1* TH3::Project3D(Option_t* option) const {
  const std::string opt = Lower(option);
  std::string axes;
  for (char c : opt)
    if (c == 'x' || c == 'y' || c == 'z') axes += c;
  // ROOT reads the first projection it recognises in the option
  static const char* const kCases[] = {"xy", "yx", "xz", "zx", "yz", "zy"};
  std::string which;
  // The order of the list decides, not the position in the option: zyx contains both zy and yx,
  // and yx wins because it is listed earlier.
  for (const char* c : kCases)
    if (opt.find(c) != std::string::npos) {
      which = c;
      break;
    }
  if (which.empty()) {
    if (axes.empty()) {
      Error("Project3D", "option \"%s\" names no axis (x, y, z, xy, yx, xz, zx, yz or zy)", option ? option : "");
      return nullptr;
    }
    // Reached when no two different axis letters are adjacent. For xey the collected letters are x
    // and y, and the x projection is made.
    which = axes.substr(0, 1);
  }
  const bool errors = opt.find('e') != std::string::npos;
  const bool originalRange = opt.find('o') != std::string::npos;
  const TAxis* axs[3] = {&fXaxis, &fYaxis, &fZaxis};
  // the axes summed over: their range, or every bin with under- and overflow
  Int_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    // The flag passed here has no influence, since the bin limits alone are used and they do not
    // depend on it.
    OutAxis o = MakeOutAxis(axs[a], false);
    lo[a] = o.first;
    hi[a] = o.last;
  }
  // The name is built from the projection, such as h_yx, so repeating a projection finds the
  // earlier result and refills or replaces it.
  const std::string name = std::string(GetName()) + "_" + which;
  // The letters x, y and z are consecutive, so subtracting x gives the axis index 0, 1 or 2.
  if (which.size() == 1) return DoProject1D(which[0] - 'x', name, lo, hi, errors, originalRange);
  // "ab": a against b, so b is the new X axis
  return DoProject2D(which[1] - 'x', which[0] - 'x', name, lo, hi, errors, originalRange);
}

TH1D* TH3::DoProject1D(Int_t out, const std::string& name, const Int_t lo[3], const Int_t hi[3], bool errors,
                       bool originalRange) const {
  const TAxis* axs[3] = {&fXaxis, &fYaxis, &fZaxis};
  // The range of the output axis is taken from the axis itself; lo and hi matter for the two other
  // axes.
  OutAxis oa = MakeOutAxis(axs[out], originalRange);
  Int_t n;
  Double_t xlo, xhi;
  const Double_t* edges;
  NewAxis(oa, n, xlo, xhi, edges);
  // A temporary that carries the wanted axis for the comparison in Reusable. It is detached from
  // the directory so that it does not appear there as a histogram.
  TH1D like("", "", 1, 0, 1);
  like.SetDirectory(nullptr);
  if (edges) like.GetXaxis()->Set(n, edges);
  else like.GetXaxis()->Set(n, xlo, xhi);
  TH1D* h = Reusable<TH1D>(name, like);
  if (!h) {
    h = edges ? new TH1D(name.c_str(), GetTitle(), n, edges) : new TH1D(name.c_str(), GetTitle(), n, xlo, xhi);
  }
  h->SetTitle(GetTitle());
  h->GetXaxis()->ImportAttributes(axs[out]);
  CopyLook(*this, *h);
  // Sums of squares must exist before the bins are written, as their presence decides whether
  // errors are computed. The test avoids switching them on twice in a reused histogram.
  if ((errors || GetSumw2N()) && !h->GetSumw2N()) h->Sumw2();
  const bool withErrors = h->GetSumw2N() != 0;
  // The two axes summed over, found cyclically: for out = 1 these are 2 and 0.
  const Int_t o1 = (out + 1) % 3, o2 = (out + 2) % 3;
  Double_t total = 0;
  Int_t b[3];
  for (Int_t ib = oa.first; ib <= oa.last; ++ib) {
    Double_t cont = 0, err2 = 0;
    b[out] = ib;
    // The loop counters live in b, so GetBin receives x, y and z in the right places whichever
    // axis is projected.
    for (b[o1] = lo[o1]; b[o1] <= hi[o1]; ++b[o1])
      for (b[o2] = lo[o2]; b[o2] <= hi[o2]; ++b[o2]) {
        const Int_t bin = GetBin(b[0], b[1], b[2]);
        cont += GetBinContent(bin);
        if (withErrors) {
          const Double_t e = GetBinError(bin);
          err2 += e * e;
        }
      }
    // The bin centre translates the numbering: when bins 3 to 5 were cut out, bin 3 lands in bin 1
    // of the result.
    const Int_t target = h->GetXaxis()->FindFixBin(axs[out]->GetBinCenter(ib));
    h->SetBinContent(target, cont);
    if (withErrors) h->SetBinError(target, std::sqrt(err2));
    total += cont;
  }
  // the statistics carry over when the projection holds what they were made from
  const double eps = std::strcmp(ClassName(), "TH3F") == 0 ? 1e-6 : 1e-12;
  // For fTsumw = 1000 in a TH3F, the totals must agree to better than 0.001. A sum of zero, as
  // left by SetBinContent, forces the recomputation.
  const bool keepStats = fTsumw != 0 && std::fabs(fTsumw - total) < std::fabs(fTsumw) * eps;
  const bool allSummed = lo[o1] == 0 && hi[o1] == axs[o1]->GetNbins() + 1 && lo[o2] == 0 &&
                         hi[o2] == axs[o2]->GetNbins() + 1;
  if (keepStats) {
    Double_t s[kNstat] = {0};
    GetStats(s);
    const Int_t m1[3] = {2, 4, 7}, m2[3] = {3, 5, 8};
    // One-dimensional statistics expect their axis in slots 2 and 3: for z, slots 7 and 8 are
    // copied there.
    s[2] = s[m1[out]];
    s[3] = s[m2[out]];
    h->PutStats(s);
  } else {
    h->ResetStats();
  }
  // The entry count includes fills into flow bins, so it is kept only if both other axes were
  // summed completely. Otherwise it is the effective number with weights, or the rounded total.
  if (keepStats && allSummed) h->SetEntries(fEntries);
  else h->SetEntries(h->GetSumw2N() ? h->GetEffectiveEntries() : std::floor(total + 0.5));
  return h;
}

TH2D* TH3::DoProject2D(Int_t ax, Int_t ay, const std::string& name, const Int_t lo[3], const Int_t hi[3],
                       bool errors, bool originalRange) const {
  const TAxis* axs[3] = {&fXaxis, &fYaxis, &fZaxis};
  // The axis indices add up to 3, so the remaining one follows: 0 and 2 leave 1. This requires ax
  // and ay to differ.
  const Int_t az = 3 - ax - ay;
  OutAxis ox = MakeOutAxis(axs[ax], originalRange), oy = MakeOutAxis(axs[ay], originalRange);
  Int_t nx, ny;
  Double_t xlo, xhi, ylo, yhi;
  const Double_t *ex, *ey;
  NewAxis(ox, nx, xlo, xhi, ex);
  NewAxis(oy, ny, ylo, yhi, ey);
  TH2D like("", "", 1, 0, 1, 1, 0, 1);
  like.SetDirectory(nullptr);
  if (ex) like.GetXaxis()->Set(nx, ex);
  else like.GetXaxis()->Set(nx, xlo, xhi);
  if (ey) like.GetYaxis()->Set(ny, ey);
  else like.GetYaxis()->Set(ny, ylo, yhi);
  TH2D* h = Reusable<TH2D>(name, like);
  // The name must end in the two axis letters, as Project3D builds it; h_yx gives a title ending
  // in yx projection.
  const std::string title = std::string(GetTitle()) + " " + name.substr(name.size() - 2) + " projection";
  if (!h) {
    h = new TH2D(name.c_str(), title.c_str(), nx, xlo, xhi, ny, ylo, yhi);
    // Variable edges replace the equal-width axis after construction. The number of bins is the
    // same, so the cell count stays valid, and mixed axis types need no separate constructor
    // calls.
    if (ex) h->GetXaxis()->Set(nx, ex);
    if (ey) h->GetYaxis()->Set(ny, ey);
  }
  h->SetTitle(title.c_str());
  h->GetXaxis()->ImportAttributes(axs[ax]);
  h->GetYaxis()->ImportAttributes(axs[ay]);
  CopyLook(*this, *h);
  if ((errors || GetSumw2N()) && !h->GetSumw2N()) h->Sumw2();
  const bool withErrors = h->GetSumw2N() != 0;
  Double_t total = 0;
  Int_t b[3];
  for (b[ay] = oy.first; b[ay] <= oy.last; ++b[ay]) {
    // Depends on the row alone, so it is looked up outside the inner loops.
    const Int_t ty = h->GetYaxis()->FindFixBin(axs[ay]->GetBinCenter(b[ay]));
    for (b[ax] = ox.first; b[ax] <= ox.last; ++b[ax]) {
      const Int_t tx = h->GetXaxis()->FindFixBin(axs[ax]->GetBinCenter(b[ax]));
      Double_t cont = 0, err2 = 0;
      // Collapses the third axis; the errors of the cells on the way are added in quadrature.
      for (b[az] = lo[az]; b[az] <= hi[az]; ++b[az]) {
        const Int_t bin = GetBin(b[0], b[1], b[2]);
        cont += GetBinContent(bin);
        if (withErrors) {
          const Double_t e = GetBinError(bin);
          err2 += e * e;
        }
      }
      const Int_t target = h->GetBin(tx, ty);
      h->SetBinContent(target, cont);
      if (withErrors) h->SetBinError(target, std::sqrt(err2));
      total += cont;
    }
  }
  const double eps = std::strcmp(ClassName(), "TH3F") == 0 ? 1e-6 : 1e-12;
  const bool keepStats = fTsumw != 0 && std::fabs(fTsumw - total) < std::fabs(fTsumw) * eps;
  // A single axis is summed here, so it alone decides whether fills were left out.
  const bool allSummed = lo[az] == 0 && hi[az] == axs[az]->GetNbins() + 1;
  if (keepStats) {
    // A second array is needed because slots trade places: with ax = 1 and ay = 0, slot 4 goes to
    // 2 and slot 2 goes to 4, which would overwrite a value in place.
    Double_t s[kNstat] = {0}, p[kNstat] = {0};
    GetStats(s);
    const Int_t m1[3] = {2, 4, 7}, m2[3] = {3, 5, 8};
    const Int_t cross[3][3] = {{3, 6, 9}, {6, 5, 10}, {9, 10, 8}};
    p[0] = s[0];
    p[1] = s[1];
    p[2] = s[m1[ax]];
    p[3] = s[m2[ax]];
    p[4] = s[m1[ay]];
    p[5] = s[m2[ay]];
    // The mixed sum of the two surviving axes; x and z take slot 9 into slot 6.
    p[6] = s[cross[ax][ay]];
    h->PutStats(p);
  } else {
    h->ResetStats();
  }
  // Set last, because the effective number of entries depends on the statistics stored just
  // before.
  if (keepStats && allSummed) h->SetEntries(fEntries);
  else h->SetEntries(h->GetSumw2N() ? h->GetEffectiveEntries() : std::floor(total + 0.5));
  return h;
}

// Streaming

void TH3::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TH3");
  // The member sequence read below is the same for the accepted versions, so no branch on the
  // version is needed.
  if (h.version < 3 || h.version > 6)
    rootlite::ThrowFormat("TH3 version %d is not supported (versions 3 to 6 are)", h.version);
  TH1::ReadStreamer(b);
  // The empty base class still has a header in the record, which must be consumed for the sums to
  // be read from the right position.
  auto att = b.ReadVersion("TAtt3D");  // TAtt3D: no members
  b.CheckByteCount(att, "TAtt3D");
  fTsumwy = b.ReadF64();
  fTsumwy2 = b.ReadF64();
  fTsumwxy = b.ReadF64();
  fTsumwz = b.ReadF64();
  fTsumwz2 = b.ReadF64();
  fTsumwxz = b.ReadF64();
  fTsumwyz = b.ReadF64();
  b.CheckByteCount(h, "TH3");
}

// Must mirror ReadStreamer member by member, since the order alone identifies the values.
void TH3::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(5);
  TH1::WriteStreamer(b);
  // Writes a record without members; its byte count is closed at once, inside the still open outer
  // record.
  size_t att = b.WriteVersion(1);
  b.SetByteCount(att);
  b.WriteF64(fTsumwy);
  b.WriteF64(fTsumwy2);
  b.WriteF64(fTsumwxy);
  b.WriteF64(fTsumwz);
  b.WriteF64(fTsumwz2);
  b.WriteF64(fTsumwxz);
  b.WriteF64(fTsumwyz);
  b.SetByteCount(c);
}

// Emits the storage template's members for the five cell types in this translation unit.
template class rootlite::THistStorage<Char_t, TH3>;
template class rootlite::THistStorage<Short_t, TH3>;
template class rootlite::THistStorage<Int_t, TH3>;
template class rootlite::THistStorage<Float_t, TH3>;
template class rootlite::THistStorage<Double_t, TH3>;

// Defines a concrete class: equal-width axes, or edge arrays in float or double for all three axes
// together. The constructors taking axes honour fgDefaultSumw2 once the storage base is built; the
// default constructor does not.
#define RL_DEFINE_TH3(Name, Writable)                                                                            \
  Name::Name() {}                                                                                                \
  Name::Name(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,       \
             Double_t ylow, Double_t yup, Int_t nbinsz, Double_t zlow, Double_t zup)                             \
      : THistStorage(name, title, nbinsx, xlow, xup, nbinsy, ylow, yup, nbinsz, zlow, zup) {                     \
    if (fgDefaultSumw2) Sumw2();                                                                                 \
  }                                                                                                              \
  Name::Name(const char* name, const char* title, Int_t nbinsx, const Float_t* xbins, Int_t nbinsy,              \
             const Float_t* ybins, Int_t nbinsz, const Float_t* zbins)                                           \
      : THistStorage(name, title, nbinsx, xbins, nbinsy, ybins, nbinsz, zbins) {                                 \
    if (fgDefaultSumw2) Sumw2();                                                                                 \
  }                                                                                                              \
  Name::Name(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,             \
             const Double_t* ybins, Int_t nbinsz, const Double_t* zbins)                                         \
      : THistStorage(name, title, nbinsx, xbins, nbinsy, ybins, nbinsz, zbins) {                                 \
    if (fgDefaultSumw2) Sumw2();                                                                                 \
  }                                                                                                              \
  Name::~Name() = default;                                                                                       \
  Bool_t Name::CanWrite() const { return Writable; }                                                             \
  Short_t Name::WrittenVersion() const { return 3; }

// As with two dimensions, the integer classes report that they cannot be written, while float and
// double can.
RL_DEFINE_TH3(TH3C, kFALSE)
RL_DEFINE_TH3(TH3S, kFALSE)
RL_DEFINE_TH3(TH3I, kFALSE)
RL_DEFINE_TH3(TH3F, kTRUE)
RL_DEFINE_TH3(TH3D, kTRUE)
