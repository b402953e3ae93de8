// TProfile: the mean of Y in bins of X (ROOT 5.34 semantics). The bins hold what ROOT
// stores: the histogram's contents are the sums of w*y, its sums of squares (fSumw2) the
// sums of w*y*y, fBinEntries the sums of w, and fBinSumw2 the sums of w*w once weights
// other than 1 were filled (or Sumw2 was called).
// - GetBinContent is the mean sum(w*y)/sum(w) (0 for an empty bin); GetBinError follows
//   the error option: "" the error of the mean, "s" the spread, "i" the spread with the
//   1/sqrt(12) floor of integer values, "g" 1/sqrt(sum w) (for w = 1/sigma^2).
// - A profile booked with (ylow, yup), ylow < yup, ignores fills with y outside them.
// - Add and Scale combine the sums as ROOT's profiles do; Multiply, Divide and Rebin are
//   refused with an Error.
#ifndef ROOTLITE_TPROFILE_H
#define ROOTLITE_TPROFILE_H

#include "TH1.h"

enum EErrorType { kERRORMEAN = 0, kERRORSPREAD, kERRORSPREADI, kERRORSPREADG };

namespace rootlite {

// What a profile keeps beside its histogram (ROOT's members after the TH1D or TH2D part),
// with the rules both profile classes share.
struct ProfileBins {
  TArrayD entries;               // fBinEntries: sum of w per bin
  Int_t errorMode = kERRORMEAN;  // fErrorMode
  Double_t vmin = 0, vmax = 0;   // fYmin, fYmax (fZmin, fZmax)
  Double_t tsumwv = 0;           // fTsumwy (fTsumwz)
  Double_t tsumwv2 = 0;          // fTsumwy2 (fTsumwz2)
  TArrayD sumw2;                 // fBinSumw2: sum of w*w per bin, or empty

  // Sizes the arrays for ncells (fBinSumw2 too when sums of squares are the default).
  void Build(Int_t ncells);
  void SetErrorOption(Option_t* option);
  Option_t* GetErrorOption() const;
  // Whether a fill with this value counts (inside [vmin, vmax] when vmin < vmax, not NaN).
  bool Accepts(Double_t v) const { return vmin == vmax || (v >= vmin && v <= vmax); }
  // Adds one weighted value to a bin (the bin weight and its square).
  void Count(Int_t bin, Double_t w) {
    entries[bin] += w;
    if (sumw2.GetSize()) sumw2[bin] += w * w;
  }
  // Creates fBinSumw2 from the bin weights (false when it already existed).
  bool MakeSumw2(Int_t ncells);
  // (sum w)^2 / sum w^2 of a bin.
  Double_t EffectiveEntries(Int_t bin) const;
  // The mean and the error (by errorMode) of a bin from its sums of w*v and w*v*v.
  Double_t Mean(Int_t bin, Double_t sumwv) const;
  Double_t Error(Int_t bin, Double_t sumwv, Double_t sumwv2) const;
  void Reset();
  // The members after the histogram part of a record of `cls` in `version`: the totals from
  // totalsVersion, fBinSumw2 from sumw2Version; sizes are checked against ncells.
  void Read(RBuffer& b, Int_t version, Int_t totalsVersion, Int_t sumw2Version, Int_t ncells, const char* cls,
            const char* name);
  void Write(WBuffer& b) const;
};

}  // namespace rootlite

class TProfile : public TH1D {
  RL_CLASS_DECL(TProfile)
 public:
  TProfile();
  TProfile(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Option_t* option = "");
  TProfile(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Double_t ylow,
           Double_t yup, Option_t* option = "");
  TProfile(const char* name, const char* title, Int_t nbinsx, const Float_t* xbins, Option_t* option = "");
  TProfile(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Option_t* option = "");
  TProfile(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Double_t ylow, Double_t yup,
           Option_t* option = "");
  ~TProfile() override;

  Int_t Fill(Double_t x) override;
  Int_t Fill(Double_t x, Double_t y) override;
  virtual Int_t Fill(Double_t x, Double_t y, Double_t w);

  using TH1::GetBinError;
  Double_t GetBinError(Int_t bin) const override;
  // Sum of the weights in a bin, and its effective number of entries.
  Double_t GetBinEntries(Int_t bin) const;
  Double_t GetBinEffectiveEntries(Int_t bin) const;
  void SetBinEntries(Int_t bin, Double_t w);
  // "" (error of the mean), "s", "i" or "g" (see above).
  void SetErrorOption(Option_t* option = "") { fBins.SetErrorOption(option); }
  Option_t* GetErrorOption() const { return fBins.GetErrorOption(); }
  void Sumw2() override;

  // stats[0..5] = sumw, sumw2, sumwx, sumwx2, sumwy, sumwy2.
  void GetStats(Double_t* stats) const override;
  void PutStats(Double_t* stats) override;
  void Reset(Option_t* option = "") override;

  Bool_t Add(const TH1* h1, Double_t c1 = 1) override;
  Bool_t Add(const TH1* h1, const TH1* h2, Double_t c1 = 1, Double_t c2 = 1) override;
  void Scale(Double_t c1 = 1, Option_t* option = "") override;
  Bool_t Multiply(const TH1* h1) override;
  Bool_t Multiply(const TH1* h1, const TH1* h2, Double_t c1 = 1, Double_t c2 = 1, Option_t* option = "") override;
  Bool_t Divide(const TH1* h1) override;
  Bool_t Divide(const TH1* h1, const TH1* h2, Double_t c1 = 1, Double_t c2 = 1, Option_t* option = "") override;
  TH1* Rebin(Int_t ngroup = 2, const char* newname = "", const Double_t* xbins = nullptr) override;

  // A TH1D of the bins (named name, "_px" giving "<name>_px"), attached to the current
  // directory, with the entries of this profile. Contents: the means, or with option "b"
  // the bin entries, "w" the sums of w*y, "c=e" the errors; "e" keeps the errors.
  TH1D* ProjectionX(const char* name = "_px", Option_t* option = "e") const;

  const TArrayD& GetBinEntriesArray() const { return fBins.entries; }
  const TArrayD& GetBinSumw2Array() const { return fBins.sumw2; }
  // fBinSumw2 (empty until weights other than 1 are filled or Sumw2 is called).
  TArrayD* GetBinSumw2() { return &fBins.sumw2; }
  Int_t GetErrorMode() const { return fBins.errorMode; }
  Double_t GetYmin() const { return fBins.vmin; }
  Double_t GetYmax() const { return fBins.vmax; }
  Double_t GetTsumwy() const { return fBins.tsumwv; }
  Double_t GetTsumwy2() const { return fBins.tsumwv2; }
  // ROOT 5.34's TProfile v6 is written; versions 3 to 7 are read.
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  Double_t RetrieveBinContent(Int_t bin) const override;
  // A fill buffer read from a file waits until the profile's own members are read.
  void FillEntry(const Double_t* e) override;
  Int_t BufferEntrySize() const override { return 3; }

 private:
  void BuildProfile(Double_t ylow, Double_t yup, Option_t* option);
  rootlite::ProfileBins fBins;
  std::vector<Double_t> fPending;  // buffered entries met while reading
};

#endif
