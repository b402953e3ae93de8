// TH1: the histogram base class, and the one-dimensional histograms TH1C, TH1S,
// TH1I, TH1F and TH1D (one char, short, int, float or double per bin).
//
// Semantics are ROOT 5.34's:
// - A histogram created while TH1::AddDirectoryStatus() is true (the default)
//   belongs to the current directory (gDirectory), replacing a histogram of the
//   same name there; one read from a file belongs to the directory it was read
//   from. A directory deletes its histograms when it is deleted or closed; a
//   histogram never written is simply discarded with its file.
// - Write() (TObject::Write) writes into the current directory.
// - Fill updates the contents and the fill-time statistics (fTsumw...); underflow
//   and overflow bins are counted in fEntries but not in the statistics.
// - SetBinContent increments fEntries and zeroes fTsumw, so that the statistics
//   are recomputed from the bins (GetStats) from then on.
// - SetBinError creates the sum of squares (Sumw2) on first use; Sumw2 fills it
//   with |content| when the histogram already has entries.
// - GetMean/GetRMS/GetMaximum use the bins of the axis range (TAxis::SetRange).
//   With a range set, or when fTsumw is 0 with entries, statistics come from the
//   bin centres inside the range.
// - Fit is the default least-squares fit (see TH1::Fit below).
#ifndef ROOTLITE_TH1_H
#define ROOTLITE_TH1_H

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "TArray.h"
#include "TAttLine.h"
#include "TAxis.h"
#include "TCollection.h"
#include "TFitResultPtr.h"
#include "TNamed.h"

class TDirectory;
class TF1;
class TRandom;

class TH1 : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
  RL_CLASS_DECL(TH1)
 public:
  // Size of the statistics array of GetStats/PutStats.
  enum { kNstat = 13 };
  enum EStatusBits : UInt_t {
    kNoStats = BIT(9),
    kUserContour = BIT(10),
    kCanRebin = BIT(11),
    kLogX = BIT(15),
    kIsZoomed = BIT(16),
    kNoTitle = BIT(17),
    kIsAverage = BIT(18)
  };
  enum EBinErrorOpt { kNormal = 0, kPoisson = 1, kPoisson2 = 2 };

  TH1(const TH1&) = delete;
  TH1& operator=(const TH1&) = delete;
  ~TH1() override;

  // Whether new histograms attach themselves to the current directory.
  static void AddDirectory(Bool_t add = kTRUE);
  static Bool_t AddDirectoryStatus();
  // Whether Fill counts underflow/overflow entries in the statistics (default false).
  static void StatOverflows(Bool_t flag = kTRUE);
  static Bool_t GetStatOverflows();
  // Whether new histograms call Sumw2 at creation (default false).
  static void SetDefaultSumw2(Bool_t sumw2 = kTRUE);
  static Bool_t GetDefaultSumw2();

  // Filling
  virtual Int_t Fill(Double_t x);
  virtual Int_t Fill(Double_t x, Double_t w);
  virtual void AddBinContent(Int_t bin) = 0;
  virtual void AddBinContent(Int_t bin, Double_t w) = 0;

  // Bins (global bin numbers as ROOT's GetBin)
  virtual Int_t GetBin(Int_t binx, Int_t biny = 0, Int_t binz = 0) const;
  virtual void GetBinXYZ(Int_t binglobal, Int_t& binx, Int_t& biny, Int_t& binz) const;
  Int_t FindBin(Double_t x, Double_t y = 0, Double_t z = 0) const { return FindFixBin(x, y, z); }
  Int_t FindFixBin(Double_t x, Double_t y = 0, Double_t z = 0) const;
  Double_t GetBinContent(Int_t bin) const;
  Double_t GetBinContent(Int_t binx, Int_t biny) const { return GetBinContent(GetBin(binx, biny)); }
  Double_t GetBinContent(Int_t binx, Int_t biny, Int_t binz) const { return GetBinContent(GetBin(binx, biny, binz)); }
  Double_t GetCellContent(Int_t binx, Int_t biny) const { return GetBinContent(GetBin(binx, biny)); }
  virtual Double_t GetBinError(Int_t bin) const;
  Double_t GetBinError(Int_t binx, Int_t biny) const { return GetBinError(GetBin(binx, biny)); }
  Double_t GetBinError(Int_t binx, Int_t biny, Int_t binz) const { return GetBinError(GetBin(binx, biny, binz)); }
  Double_t GetCellError(Int_t binx, Int_t biny) const { return GetBinError(GetBin(binx, biny)); }
  virtual void SetBinContent(Int_t bin, Double_t content);
  void SetBinContent(Int_t binx, Int_t biny, Double_t content);
  void SetBinContent(Int_t binx, Int_t biny, Int_t binz, Double_t content);
  virtual void SetBinError(Int_t bin, Double_t error);
  void SetBinError(Int_t binx, Int_t biny, Double_t error);
  void SetBinError(Int_t binx, Int_t biny, Int_t binz, Double_t error);
  Double_t GetBinCenter(Int_t bin) const { return fXaxis.GetBinCenter(bin); }
  Double_t GetBinLowEdge(Int_t bin) const { return fXaxis.GetBinLowEdge(bin); }
  Double_t GetBinWidth(Int_t bin) const { return fXaxis.GetBinWidth(bin); }

  Int_t GetDimension() const { return fDimension; }
  Int_t GetNcells() const { return fNcells; }
  Int_t GetNbinsX() const { return fXaxis.GetNbins(); }
  Int_t GetNbinsY() const { return fYaxis.GetNbins(); }
  Int_t GetNbinsZ() const { return fZaxis.GetNbins(); }
  TAxis* GetXaxis() { return &fXaxis; }
  TAxis* GetYaxis() { return &fYaxis; }
  TAxis* GetZaxis() { return &fZaxis; }
  const TAxis* GetXaxis() const { return &fXaxis; }
  const TAxis* GetYaxis() const { return &fYaxis; }
  const TAxis* GetZaxis() const { return &fZaxis; }

  // Sum of squares of weights
  virtual void Sumw2();
  Int_t GetSumw2N() const { return fSumw2.GetSize(); }
  const TArrayD* GetSumw2() const { return &fSumw2; }
  TArrayD* GetSumw2() { return &fSumw2; }

  // Statistics
  virtual Double_t GetEntries() const { return fEntries; }
  virtual void SetEntries(Double_t n) { fEntries = n; }
  virtual Double_t GetEffectiveEntries() const;
  // stats[0..3] = sumw, sumw2, sumwx, sumwx2 (2D adds sumwy, sumwy2, sumwxy).
  virtual void GetStats(Double_t* stats) const;
  // The sums as stored (fTsumw, fTsumw2, fTsumwx, fTsumwx2), without recomputing them.
  void GetStoredStats(Double_t* s) const {
    s[0] = fTsumw;
    s[1] = fTsumw2;
    s[2] = fTsumwx;
    s[3] = fTsumwx2;
  }
  virtual void PutStats(Double_t* stats);
  virtual void ResetStats();
  // axis 1, 2, 3: mean along X, Y, Z; 11, 12, 13: its standard error.
  virtual Double_t GetMean(Int_t axis = 1) const;
  Double_t GetMeanError(Int_t axis = 1) const { return GetMean(axis + 10); }
  // Standard deviation about the mean (axis as GetMean; 11..13 its error).
  virtual Double_t GetRMS(Int_t axis = 1) const;
  Double_t GetStdDev(Int_t axis = 1) const { return GetRMS(axis); }
  Double_t GetRMSError(Int_t axis = 1) const { return GetRMS(axis + 10); }
  virtual Double_t GetSumOfWeights() const;
  // Adds the histograms of `list`, which must have this one's bins (as hadd merges):
  // contents, errors, statistics and entries. Returns the entries, or -1 (and an
  // Error) when one cannot be added; profiles are not merged.
  virtual Long64_t Merge(TCollection* list);
  // Sum of contents in the axis ranges ("width": times the bin widths).
  Double_t Integral(Option_t* option = "") const;
  // Sum over X bins binx1..binx2 (and, for 2-D and 3-D, every Y and Z bin including under/overflow).
  Double_t Integral(Int_t binx1, Int_t binx2, Option_t* option = "") const;

  // Largest bin content below maxval inside the axis ranges, or the value of SetMaximum.
  virtual Double_t GetMaximum(Double_t maxval = FLT_MAX) const;
  virtual Double_t GetMinimum(Double_t minval = -FLT_MAX) const;
  virtual Int_t GetMaximumBin() const;
  virtual Int_t GetMinimumBin() const;
  Double_t GetMaximumStored() const { return fMaximum; }
  Double_t GetMinimumStored() const { return fMinimum; }
  virtual void SetMaximum(Double_t maximum = -1111) { fMaximum = maximum; }
  virtual void SetMinimum(Double_t minimum = -1111) { fMinimum = minimum; }
  Double_t GetNormFactor() const { return fNormFactor; }
  void SetNormFactor(Double_t f = 1) { fNormFactor = f; }
  Option_t* GetOption() const { return fOption.c_str(); }
  void SetOption(Option_t* option = " ") { fOption = option ? option : ""; }
  Float_t GetBarOffset() const { return Float_t(0.001 * fBarOffset); }
  Float_t GetBarWidth() const { return Float_t(0.001 * fBarWidth); }
  EBinErrorOpt GetBinErrorOption() const { return static_cast<EBinErrorOpt>(fBinStatErrOpt); }

  // Resets contents, errors, statistics and functions ("ICE": contents and errors
  // only; "ICES": also statistics; "M": also minimum and maximum).
  virtual void Reset(Option_t* option = "");

  // Title "t;x;y;z" also sets the axis titles. SetName keeps the directory's list current.
  void SetTitle(const char* title = "") override;
  void SetName(const char* name) override;
  void SetNameTitle(const char* name, const char* title) override;

  TList* GetListOfFunctions() const { return fFunctions; }
  TF1* GetFunction(const char* name) const;
  TObject* FindObject(const char* name) const { return fFunctions ? fFunctions->FindObject(name) : nullptr; }
  void RecursiveRemove(TObject* obj) override;

  // Fit of f1 to the bins of the axis range (a TH2 with a TF2 of x and y): ROOT's
  // chi-square fit, or with "L" the Poisson likelihood (Baker and Cousins' ratio; empty
  // bins count; GetChisquare then gives 2 NLL as ROOT reports it), with "WL" the weighted
  // likelihood of a Sumw2 histogram (ROOT's bin weights e^2/y and its error correction,
  // no MINOS). Options: "R" restricts
  // the bins to the function range, "Q" quiet, "V" verbose, "N" does not store the
  // function, "0" stores it without drawing, "+" adds it to the functions already stored,
  // "B" keeps the user's seeds of built-in functions (otherwise seeded from the data as
  // ROOT does), "W"/"WW" sets all errors to 1 (non-empty/all bins), "I" fits the function's
  // mean over each bin, "E" adds MINOS errors (TFitResult::LowerError/UpperError), "M"
  // searches for a lower minimum, "S" (a result is always attached; so are "G", "C", "F").
  // Parameters fixed (FixParameter) or limited (SetParLimits) as in ROOT, with Minuit's
  // transformations. An unknown option letter, or "U", "LL", is one error and
  // nothing changes. Bins with zero error are left out of chi-square fits; errors are
  // sqrt(content) unless Sumw2 is set. xxmin < xxmax restricts the fit range explicitly.
  // Returns the fit status, or -1 ("Fit data is empty", function untouched) when no bin
  // remains.
  virtual TFitResultPtr Fit(TF1* f1, Option_t* option = "", Option_t* goption = "", Double_t xxmin = 0,
                            Double_t xxmax = 0);
  // Fits the function of that name ("gaus" is created when needed, as ROOT does).
  virtual TFitResultPtr Fit(const char* fname, Option_t* option = "", Option_t* goption = "", Double_t xxmin = 0,
                            Double_t xxmax = 0);

  // Arithmetic, as ROOT's (the sum of squares is created where errors must be kept).
  // Incompatible binning is an Error and returns kFALSE with this histogram unchanged.
  // this += c1*h1
  virtual Bool_t Add(const TH1* h1, Double_t c1 = 1);
  // this = c1*h1 + c2*h2
  virtual Bool_t Add(const TH1* h1, const TH1* h2, Double_t c1 = 1, Double_t c2 = 1);
  // Contents and errors times c1; "width" also divides each bin by its width (area).
  virtual void Scale(Double_t c1 = 1, Option_t* option = "");
  virtual Bool_t Multiply(const TH1* h1);
  virtual Bool_t Multiply(const TH1* h1, const TH1* h2, Double_t c1 = 1, Double_t c2 = 1, Option_t* option = "");
  // Bins where the divisor is 0 become 0. Option "B": binomial errors (efficiencies).
  virtual Bool_t Divide(const TH1* h1);
  virtual Bool_t Divide(const TH1* h1, const TH1* h2, Double_t c1 = 1, Double_t c2 = 1, Option_t* option = "");
  // Merges ngroup adjacent bins (1-D); bins beyond the last full group go to the
  // overflow. With newname, a new histogram is returned and this one is untouched;
  // with xbins (ngroup+1 edges, each an existing edge), the new bins are those.
  virtual TH1* Rebin(Int_t ngroup = 2, const char* newname = "", const Double_t* xbins = nullptr);

  // Fills ntimes with random numbers following the function fname (integrated over
  // each bin) or the histogram h, from rng (gRandom when null), as ROOT does.
  virtual void FillRandom(const char* fname, Int_t ntimes = 5000, TRandom* rng = nullptr);
  virtual void FillRandom(const TH1* h, Int_t ntimes = 5000, TRandom* rng = nullptr);
  // A random number distributed as the contents (1-D).
  virtual Double_t GetRandom(TRandom* rng = nullptr) const;
  // The cumulative distribution of the bins 1..N normalised to 1 (fIntegral, N+2 values
  // with the sum in the last); returns the sum.
  virtual Double_t ComputeIntegral();
  // Quantiles: q[i] for probabilities probSum[i] (i/nprobSum for i=1..n when null),
  // interpolated linearly inside the bins. Returns the number computed.
  virtual Int_t GetQuantiles(Int_t nprobSum, Double_t* q, const Double_t* probSum = nullptr);

  // Kolmogorov test of compatibility (the probability; option "M" the maximum distance,
  // "U"/"O" include under/overflows).
  virtual Double_t KolmogorovTest(const TH1* h2, Option_t* option = "") const;
  // Chi-square test of two histograms: "UU" (both unweighted, the default) or "WW"
  // (both weighted); the probability, or the chi2 with "CHI2", chi2/ndf with "CHI2/NDF".
  virtual Double_t Chi2Test(const TH1* h2, Option_t* option = "UU", Double_t* res = nullptr) const;
  virtual Double_t Chi2TestX(const TH1* h2, Double_t& chi2, Int_t& ndf, Int_t& igood, Option_t* option = "UU",
                             Double_t* res = nullptr) const;

  // Draws a copy (named name+postfix, owned by the pad, in no directory) and returns it.
  virtual TH1* DrawCopy(Option_t* option = "", const char* name_postfix = "_copy") const;
  // Draws a copy scaled to the integral norm (owned by the pad) and returns it.
  virtual TH1* DrawNormalized(Option_t* option = "", Double_t norm = 1) const;

  // Draws into the current pad (gPad), made first when there is none (the default canvas
  // "c1"). Without "same" the pad is cleared first. Options as ROOT's: "hist", "e", "colz",
  // "same", ...; they are passed to the renderer (JSROOT) with the histogram.
  virtual void Draw(Option_t* option = "");
  // Shows (the default) or hides the statistics box (the kNoStats bit).
  void SetStats(Bool_t stats = kTRUE) { SetBit(kNoStats, !stats); }

  TDirectory* GetDirectory() const { return fDirectory; }
  virtual void SetDirectory(TDirectory* dir);
  // New uniform X bins (1-D histograms; the contents are not recomputed, as in ROOT).
  virtual void SetBins(Int_t nx, Double_t xmin, Double_t xmax);

  // A full copy (contents, errors, statistics, functions), attached to the current
  // directory when AddDirectoryStatus() is true.
  TObject* Clone(const char* newname = "") const override;
  void Print(Option_t* option = "") const override;

  // Streaming of the TH1 part (rootlite internals). Versions 6 to 8 are read; 7 is
  // written. The storage classes stream themselves around it.
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  TH1();
  TH1(const char* name, const char* title, Int_t nbins, Double_t xlow, Double_t xup);
  TH1(const char* name, const char* title, Int_t nbins, const Float_t* xbins);
  TH1(const char* name, const char* title, Int_t nbins, const Double_t* xbins);

  // Same number of bins and same limits on every axis (an Error naming `where` otherwise).
  Bool_t CheckConsistency(const TH1* h, const char* where) const;
  // True when each bin number lies within its axis, under- and overflow included.
  bool InAxisRange(Int_t binx, Int_t biny, Int_t binz = 0) const;
  // Storage access; bin is already within [0, fNcells).
  virtual Double_t RetrieveBinContent(Int_t bin) const = 0;
  virtual void UpdateBinContent(Int_t bin, Double_t content) = 0;
  virtual void SetBinsLength(Int_t n = -1) = 0;
  virtual void ResetContents() = 0;
  virtual void ReadContents(rootlite::RBuffer& b) = 0;
  virtual void WriteContents(rootlite::WBuffer& b) const = 0;
  virtual Int_t ContentsSize() const = 0;

  // Fills one entry of a fill buffer: weight then coordinates.
  virtual void FillEntry(const Double_t* e) { Fill(e[1], e[0]); }
  // Values per entry of the fill buffer (the weight and the coordinates; a profile adds its value).
  virtual Int_t BufferEntrySize() const { return fDimension + 1; }
  Double_t DoIntegral(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Int_t binz1, Int_t binz2,
                      Option_t* option) const;
  // The bin range of the Y (2) or Z (3) axis used in loops over the bins.
  void UsedRange(Int_t axis, Int_t& first, Int_t& last) const;
  // Calls f(bin) for every bin inside the axis ranges, x fastest.
  template <typename F>
  void ForEachBinInRange(F&& f) const;
  // Deletes the objects in the list of functions, except keep.
  void DeleteFunctions(TObject* keep);
  // Common construction: axes, attributes, list of functions, directory.
  void Build();
  // Attaches to dir (replacing an object of the same name when replace is true).
  void AttachTo(TDirectory* dir, Bool_t replace);
  // After a complete read: checks sizes, sets parents, attaches to gDirectory when
  // this is the record's top object.
  void FinishRead(rootlite::RBuffer& b);
  // Streams the whole object of a storage class (version window [vmin, vmax]).
  void ReadHistogram(rootlite::RBuffer& b, Int_t vmin, Int_t vmax);
  // check: refuse classes without a built-in StreamerInfo description (Clone does not check).
  void WriteHistogram(rootlite::WBuffer& b, Short_t version, Bool_t check = kTRUE) const;
  // The TH1 or TH2 part of a storage class.
  virtual void ReadBase(rootlite::RBuffer& b) { TH1::ReadStreamer(b); }
  virtual void WriteBase(rootlite::WBuffer& b) const { TH1::WriteStreamer(b); }
  // Whether this class has a built-in StreamerInfo description (written files must list it).
  virtual Bool_t CanWrite() const { return kFALSE; }
  virtual Short_t WrittenVersion() const { return 1; }

  Int_t fNcells = 0;
  TAxis fXaxis;
  TAxis fYaxis;
  TAxis fZaxis;
  Short_t fBarOffset = 0;
  Short_t fBarWidth = 1000;
  Double_t fEntries = 0;
  Double_t fTsumw = 0;
  Double_t fTsumw2 = 0;
  Double_t fTsumwx = 0;
  Double_t fTsumwx2 = 0;
  Double_t fMaximum = -1111;
  Double_t fMinimum = -1111;
  Double_t fNormFactor = 0;
  TArrayD fContour;
  TArrayD fSumw2;
  std::string fOption;
  TList* fFunctions = nullptr;
  Int_t fBufferSize = 0;
  std::vector<Double_t> fBuffer;
  Int_t fBinStatErrOpt = kNormal;
  std::vector<Double_t> fIntegral;  // ComputeIntegral's cumulative sums (not streamed)
  TDirectory* fDirectory = nullptr;
  Int_t fDimension = 1;

  static Bool_t fgAddDirectory;
  static Bool_t fgStatOverflows;
  static Bool_t fgDefaultSumw2;

  friend class TH2;
  friend class TH3;
};

namespace rootlite {

// Bin storage of one type T for a histogram base H (TH1 or TH2). Integer types
// saturate when incremented, as ROOT's TH1C/S/I do.
template <typename T, typename H>
class THistStorage : public H, public TArrayT<T> {
 public:
  using H::GetBinContent;
  using H::SetBinContent;

  void AddBinContent(Int_t bin) override {
    if constexpr (std::is_floating_point_v<T>) {
      this->fData[bin] += 1;
    } else {
      if (this->fData[bin] < std::numeric_limits<T>::max()) this->fData[bin]++;
    }
  }
  void AddBinContent(Int_t bin, Double_t w) override {
    if constexpr (std::is_floating_point_v<T>) {
      this->fData[bin] = static_cast<T>(this->fData[bin] + w);
    } else {
      // ROOT adds Int_t(w) and clamps to [-max, max]
      const Double_t lim = static_cast<Double_t>(std::numeric_limits<T>::max());
      const Double_t iw = w != w ? 0. : std::trunc(w < -4e18 ? -4e18 : (w > 4e18 ? 4e18 : w));
      const Double_t v = static_cast<Double_t>(this->fData[bin]) + iw;
      this->fData[bin] = static_cast<T>(v > lim ? lim : (v < -lim ? -lim : v));
    }
  }
  void Reset(Option_t* option = "") override {
    H::Reset(option);
    TArrayT<T>::Reset();
  }
  void ReadStreamer(RBuffer& b) override;
  void WriteStreamer(WBuffer& b) const override;

 protected:
  template <typename... A>
  explicit THistStorage(A&&... args) : H(std::forward<A>(args)...) {
    TArrayT<T>::Set(this->fNcells);
  }
  Double_t RetrieveBinContent(Int_t bin) const override { return static_cast<Double_t>(this->fData[bin]); }
  void UpdateBinContent(Int_t bin, Double_t content) override {
    if constexpr (std::is_floating_point_v<T>) {
      this->fData[bin] = static_cast<T>(content);
    } else {
      // ROOT converts with a C cast; out-of-range values are clamped here instead of UB.
      const Double_t lo = static_cast<Double_t>(std::numeric_limits<T>::min());
      const Double_t hi = static_cast<Double_t>(std::numeric_limits<T>::max());
      this->fData[bin] = content != content ? T(0)
                                            : static_cast<T>(content < lo ? lo : (content > hi ? hi : content));
    }
  }
  void SetBinsLength(Int_t n = -1) override;
  void ResetContents() override { TArrayT<T>::Reset(); }
  void ReadContents(RBuffer& b) override { TArrayT<T>::ReadArrayBody(b); }
  void WriteContents(WBuffer& b) const override { TArrayT<T>::WriteArrayBody(b); }
  Int_t ContentsSize() const override { return this->fN; }
};

}  // namespace rootlite

#define RL_HIST_CLASS_DECL(Name)                                                         \
  RL_CLASS_DECL(Name)                                                                    \
 public:                                                                                 \
  Name(const Name&) = delete;                                                            \
  Name& operator=(const Name&) = delete;                                                 \
  ~Name() override;                                                                      \
                                                                                         \
 protected:                                                                              \
  Bool_t CanWrite() const override;                                                      \
  Short_t WrittenVersion() const override;                                               \
                                                                                         \
 public:

// One-dimensional histograms: (name, title, nbins, xlow, xup) or variable bins
// (name, title, nbins, xbins[nbins+1]).
#define RL_DECLARE_TH1(Name, Type)                                                        \
  class Name : public rootlite::THistStorage<Type, TH1> {                                 \
    RL_HIST_CLASS_DECL(Name)                                                              \
    Name();                                                                               \
    Name(const char* name, const char* title, Int_t nbins, Double_t xlow, Double_t xup);  \
    Name(const char* name, const char* title, Int_t nbins, const Float_t* xbins);         \
    Name(const char* name, const char* title, Int_t nbins, const Double_t* xbins);        \
  };

RL_DECLARE_TH1(TH1C, Char_t)
RL_DECLARE_TH1(TH1S, Short_t)
RL_DECLARE_TH1(TH1I, Int_t)
RL_DECLARE_TH1(TH1F, Float_t)
RL_DECLARE_TH1(TH1D, Double_t)

#endif
