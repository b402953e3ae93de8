// TH3: three-dimensional histograms TH3C, TH3S, TH3I, TH3F, TH3D (ROOT 5.34 semantics;
// see TH1.h). Global bin = binx + (nx+2)*(biny + (ny+2)*binz).
#ifndef ROOTLITE_TH3_H
#define ROOTLITE_TH3_H

#include "TH1.h"

class TH2D;

class TH3 : public TH1 {
  RL_CLASS_DECL(TH3)
 public:
  ~TH3() override;

  using TH1::Fill;
  Int_t Fill(Double_t x) override;
  Int_t Fill(Double_t x, Double_t y) override;
  virtual Int_t Fill(Double_t x, Double_t y, Double_t z);
  virtual Int_t Fill(Double_t x, Double_t y, Double_t z, Double_t w);

  using TH1::SetBinContent;
  // Bins outside [0, fNcells) are ignored; increments fEntries, zeroes fTsumw.
  void SetBinContent(Int_t bin, Double_t content) override;

  // stats[0..10] = sumw, sumw2, sumwx, sumwx2, sumwy, sumwy2, sumwxy, sumwz, sumwz2, sumwxz, sumwyz.
  void GetStats(Double_t* stats) const override;
  void PutStats(Double_t* stats) override;
  void Reset(Option_t* option = "") override;
  // fTsumwy, fTsumwy2, fTsumwxy, fTsumwz, fTsumwz2, fTsumwxz, fTsumwyz as stored.
  void GetStoredStatsYZ(Double_t* s) const {
    s[0] = fTsumwy;
    s[1] = fTsumwy2;
    s[2] = fTsumwxy;
    s[3] = fTsumwz;
    s[4] = fTsumwz2;
    s[5] = fTsumwxz;
    s[6] = fTsumwyz;
  }

  // Sum of contents in the axis ranges ("width": times the bin volumes).
  using TH1::Integral;
  Double_t Integral(Int_t binx1, Int_t binx2, Int_t biny1, Int_t biny2, Int_t binz1, Int_t binz2,
                    Option_t* option = "") const;
  // Covariance and correlation of the axis pair (1 x, 2 y, 3 z) from the statistics.
  Double_t GetCovariance(Int_t axis1 = 1, Int_t axis2 = 2) const;
  Double_t GetCorrelationFactor(Int_t axis1 = 1, Int_t axis2 = 2) const;

  // Projection onto one axis of the bins [first, last] of the two others (0 and N+1 are
  // the under- and overflow; last < first means all bins, or the axis range when one is
  // set). A TH1D named name ("_px" gives "<this name>_px"), titled as this histogram,
  // attached to the current directory; one of that name already there is replaced.
  // Option "e" computes errors (also done when this histogram has Sumw2), "o" keeps the
  // whole original axis when a range is set on it.
  TH1D* ProjectionX(const char* name = "_px", Int_t firstybin = 0, Int_t lastybin = -1, Int_t firstzbin = 0,
                    Int_t lastzbin = -1, Option_t* option = "") const;
  TH1D* ProjectionY(const char* name = "_py", Int_t firstxbin = 0, Int_t lastxbin = -1, Int_t firstzbin = 0,
                    Int_t lastzbin = -1, Option_t* option = "") const;
  TH1D* ProjectionZ(const char* name = "_pz", Int_t firstxbin = 0, Int_t lastxbin = -1, Int_t firstybin = 0,
                    Int_t lastybin = -1, Option_t* option = "") const;
  // Projection on one axis ("x", "y", "z": a TH1D) or two ("xy", "yx", "xz", "zx", "yz",
  // "zy": a TH2D whose X axis is the second letter, as ROOT's) over the axis ranges of
  // the others (all their bins, under- and overflow included, when none is set). The name
  // is "<name>_<option letters>"; "e" computes errors, "o" keeps the original axes.
  TH1* Project3D(Option_t* option = "x") const;

  // The TH3 part (versions 3 to 6 read, 5 written).
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  TH3();
  TH3(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy, Double_t ylow,
      Double_t yup, Int_t nbinsz, Double_t zlow, Double_t zup);
  TH3(const char* name, const char* title, Int_t nbinsx, const Float_t* xbins, Int_t nbinsy, const Float_t* ybins,
      Int_t nbinsz, const Float_t* zbins);
  TH3(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,
      const Double_t* ybins, Int_t nbinsz, const Double_t* zbins);

  void FillEntry(const Double_t* e) override;
  void ReadBase(rootlite::RBuffer& b) override { TH3::ReadStreamer(b); }
  void WriteBase(rootlite::WBuffer& b) const override { TH3::WriteStreamer(b); }

  Double_t fTsumwy = 0;
  Double_t fTsumwy2 = 0;
  Double_t fTsumwxy = 0;
  Double_t fTsumwz = 0;
  Double_t fTsumwz2 = 0;
  Double_t fTsumwxz = 0;
  Double_t fTsumwyz = 0;

 private:
  // The projection on `out` (0 x, 1 y, 2 z) over the bins [lo[a], hi[a]] of the other axes.
  TH1D* DoProject1D(Int_t out, const std::string& name, const Int_t lo[3], const Int_t hi[3], bool errors,
                    bool originalRange) const;
  TH2D* DoProject2D(Int_t ax, Int_t ay, const std::string& name, const Int_t lo[3], const Int_t hi[3], bool errors,
                    bool originalRange) const;
};

#define RL_DECLARE_TH3(Name, Type)                                                                                \
  class Name : public rootlite::THistStorage<Type, TH3> {                                                         \
    RL_HIST_CLASS_DECL(Name)                                                                                      \
    Name();                                                                                                       \
    Name(const char* name, const char* title, Int_t nbinsx, Double_t xlow, Double_t xup, Int_t nbinsy,            \
         Double_t ylow, Double_t yup, Int_t nbinsz, Double_t zlow, Double_t zup);                                 \
    Name(const char* name, const char* title, Int_t nbinsx, const Float_t* xbins, Int_t nbinsy,                   \
         const Float_t* ybins, Int_t nbinsz, const Float_t* zbins);                                               \
    Name(const char* name, const char* title, Int_t nbinsx, const Double_t* xbins, Int_t nbinsy,                  \
         const Double_t* ybins, Int_t nbinsz, const Double_t* zbins);                                             \
  };

RL_DECLARE_TH3(TH3C, Char_t)
RL_DECLARE_TH3(TH3S, Short_t)
RL_DECLARE_TH3(TH3I, Int_t)
RL_DECLARE_TH3(TH3F, Float_t)
RL_DECLARE_TH3(TH3D, Double_t)

#endif
